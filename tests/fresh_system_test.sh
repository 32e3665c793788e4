#!/usr/bin/env bash
# What a newcomer meets on a fresh Debian (a minbase system, as root, with no sudo), and the
# source package's build with nothing but its Build-Depends. scripts/test-debian13 runs it in a
# throwaway copy of such a system, with a copy of the checkout in CHECKOUT.
#
#   fresh_system_test.sh running CHECKOUT     scripts/setup running and scripts/run
#   fresh_system_test.sh build-deps CHECKOUT  build-essential, apt-get build-dep, scripts/package
#   fresh_system_test.sh older-package CHECKOUT DEB   the package of an older release installs
#                                                      and shows its window (needs Xvfb, xdotool)
#
# running: a user who is neither root nor has sudo gets the apt-get line to run as root and a
# failure; as root, scripts/setup running asks apt for no package that only the tests or the
# packaging name (what is installed of those came as a dependency of running's own); scripts/run
# builds and starts the program from another folder; scripts/setup --remove leaves the system with
# the packages it had before.
#
# build-deps: with build-essential and what apt-get build-dep ./ brings, scripts/setup packaging
# finds nothing missing, and scripts/package builds the packages (their check is the caller's).
set -euo pipefail
mode=$1
checkout=$2
cd "$checkout"

fail() {
    echo "fresh_system_test: FAIL: $*" >&2
    exit 1
}
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | sed -n 's/^ii  *//p' | sort; }
apt=(apt-get -o DPkg::Lock::Timeout=900 -q)

apt-get -o DPkg::Lock::Timeout=900 update -qq

if [ "$mode" = build-deps ]; then
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends build-essential \
        >/dev/null
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" build-dep -y ./ >/dev/null
    out=$(scripts/setup packaging)
    [ -z "$out" ] || fail "after apt-get build-dep, scripts/setup packaging still installs: $out"
    scripts/package
    echo "fresh_system_test: the source package built with only its Build-Depends"
    exit 0
fi

if [ "$mode" = older-package ]; then
    deb=$3
    DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "$deb" >/dev/null ||
        fail "$deb does not install"
    [ "$(dpkg-query -W -f='${Version}' hexlife)" = "$(dpkg-deb -f "$deb" Version)" ] ||
        fail "$deb is not what is installed"
    runtime=$(mktemp -d)
    chmod 700 "$runtime"
    scripts/xvfb bash -c '
        XDG_RUNTIME_DIR=$1 QT_QPA_PLATFORM=xcb /usr/games/hexlife >"$1/log" 2>&1 &
        app=$!
        window=$(timeout 60 xdotool search --sync --onlyvisible --name "^Гексагональная игра" | head -n 1) || true
        kill "$app"
        wait "$app" || true
        [ -n "$window" ] || { cat "$1/log" >&2; exit 1; }
    ' bash "$runtime" || fail "the installed $deb showed no main window"
    echo "fresh_system_test: $(basename "$deb") installs and shows its window here"
    exit 0
fi

[ "$mode" = running ] || fail "unknown mode $mode"
! command -v sudo >/dev/null || fail "this system has sudo"
before=$(installed)

# Neither root nor sudo: the line to run, and a failure. Run from a folder the user may enter.
user_copy=$(mktemp -d)
cp -a scripts "$user_copy/"
chmod -R a+rX "$user_copy"
status=0
setpriv --reuid=65534 --regid=65534 --clear-groups "$user_copy/scripts/setup" running \
    >/dev/null 2>"$user_copy/err" || status=$?
[ "$status" -ne 0 ] || fail "scripts/setup running succeeded for a user without root or sudo"
grep -qx "  apt-get install --no-install-recommends $(scripts/setup --list running | tr '\n' ' ' |
    sed 's/ $//')" "$user_copy/err" || { cat "$user_copy/err"; fail "no apt-get line to run as root"; }
rm -rf "$user_copy"

scripts/setup running
# What setup asked apt for by name is marked as installed by hand; nothing of it may be a package
# that only the tests or the packaging name.
only_others=$(comm -23 <(scripts/setup --list testing | sort -u) <(scripts/setup --list running | sort -u))
asked=$(comm -12 <(apt-mark showmanual | sort) <(printf '%s\n' "$only_others"))
[ -z "$asked" ] || fail "scripts/setup running installed by name: $asked"
# The heavy tools of the tests are not even pulled in.
for tool in clang sway weston lintian xvfb xdotool imagemagick debootstrap libgtest-dev \
    libbenchmark-dev debhelper; do
    ! dpkg-query -W -f='${Status}' "$tool" 2>/dev/null | grep -q 'install ok installed' ||
        fail "scripts/setup running installed $tool"
done

# scripts/run from another folder: the program starts there. Without a display it answers
# --version; a relative file name is taken from that folder (here a missing one, whose message
# the program gives before it needs a display).
elsewhere=$(mktemp -d)
version=$(cd "$elsewhere" && "$checkout/scripts/run" --version 2>/dev/null | tail -n 1)
[[ $version == *"$(. scripts/lib/release.sh && upstream_version)"* ]] ||
    fail "scripts/run --version from another folder said '$version'"
rm -rf "$elsewhere"

# Removal: what setup installed goes, with what only it needed. apt keeps what a package the
# system had before recommends (libc6 recommends libidn2-0, say) and what that depends on: such
# a package was installed as a dependency and autoremove would not take it; nothing else stays.
noted=$(cat /var/lib/hexlife-setup/installed)
scripts/setup --remove >/dev/null < <(yes)
after=$(installed)
missing=$(comm -23 <(echo "$before") <(echo "$after"))
[ -z "$missing" ] || fail "scripts/setup --remove also removed: $missing"
kept=$(comm -13 <(echo "$before") <(echo "$after"))
left=$(comm -12 <(echo "$kept") <(sort <<<"$noted"))
[ -z "$left" ] || fail "scripts/setup --remove left what it had installed: $left"
by_hand=$(comm -23 <(echo "$kept") <(apt-mark showauto | sort))
[ -z "$by_hand" ] || fail "after scripts/setup --remove these stay as installed by hand: $by_hand"
more=$(apt-get -s autoremove | sed -n 's/^Remv \([^ ]*\).*/\1/p')
[ -z "$more" ] || fail "after scripts/setup --remove apt would still autoremove: $more"
[ -z "$kept" ] || echo "fresh_system_test: apt keeps, for what the fresh system recommends:" $kept
echo "fresh_system_test: scripts/setup running, scripts/run and scripts/setup --remove on a fresh system"
