# The builds the scripts make, each a named configuration in build/NAME of the checkout:
#
#   release   the program alone, optimised (scripts/run, scripts/screenshot)
#   test      with the tests and benchmarks, AddressSanitizer and UndefinedBehaviorSanitizer,
#             warnings as errors (scripts/test)
#   bench     with the benchmarks, optimised (scripts/bench)
#   fuzz      the core library and the position reader's fuzzer, built with clang (scripts/test)
#
# build_configuration NAME [TARGET...] configures build/NAME (quietly) and builds it, or only the
# targets named, with HEXLIFE_BUILD_JOBS jobs (every CPU unless set).

build_configuration() {
    local name=$1 root
    shift
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
    local options=() compilers=()
    case $name in
        release) options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DHEXLIFE_BENCH=OFF) ;;
        test) options=(-DCMAKE_BUILD_TYPE=Debug -DHEXLIFE_SANITIZE=ON -DBUILD_TESTING=ON
                       -DHEXLIFE_BENCH=ON -DHEXLIFE_WERROR=ON) ;;
        bench) options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DHEXLIFE_BENCH=ON) ;;
        fuzz) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXLIFE_CORE_ONLY=ON -DHEXLIFE_FUZZ=ON
                       -DBUILD_TESTING=OFF -DHEXLIFE_WERROR=ON)
              compilers=(CC=clang CXX=clang++) ;;
        *) echo "build_configuration: no configuration $name" >&2; return 2 ;;
    esac
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    env "${compilers[@]}" cmake -S "$root" -B "$root/build/$name" -G Ninja "${options[@]}" \
        >/dev/null
    cmake --build "$root/build/$name" -j "${HEXLIFE_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
}
