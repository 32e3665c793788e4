# The one rule for what the Debian package built on this machine is called (sourced by
# scripts/package, scripts/check-install, scripts/test-debian13 and the fresh-system test).
#
# debian/changelog's top entry is the source package's own version (1.0.0-1). A build on a Debian
# stable release is a local rebuild, not an upload, and gets an entry of its own in the form
# Debian uses for rebuilds for a release: 1.0.0-1~deb12u1 on Debian 12 (suite bookworm),
# 1.0.0-1~deb13u1 on Debian 13 (trixie). Each sorts below the archive's 1.0.0-1 and any later
# version, and the one built on 12 below the one built on 13, so an upgrade from 12 to 13 replaces
# it. Elsewhere (testing, unstable, not Debian) the package keeps the source's own version.
# Only sed and the shell: the fresh-system test reads it without dpkg-dev.

release_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# The program's version, from CMakeLists.txt (what hexlife --version prints).
upstream_version() {
    sed -n 's/^project(hexlife VERSION \([^ ]*\) .*/\1/p' "$release_root/CMakeLists.txt"
}

# debian/changelog's top version (1.0.0-1).
source_version() {
    sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$release_root/debian/changelog"
}

# Sets release_number (12), release_codename (bookworm), release_suffix (~deb12u1) and
# release_standards (the newest Debian policy the release's lintian knows, where it is older than
# debian/control's); all empty where this is not a Debian stable release.
release_number=
release_codename=
release_suffix=
release_standards=
if [ -r /etc/os-release ]; then
    eval "$(. /etc/os-release
        if [ "${ID:-}" = debian ] && [[ ${VERSION_ID:-} =~ ^[0-9]+$ ]] && [ -n "${VERSION_CODENAME:-}" ]; then
            printf 'release_number=%q release_codename=%q\n' "$VERSION_ID" "$VERSION_CODENAME"
        fi)"
fi
if [ -n "$release_number" ]; then
    release_suffix="~deb${release_number}u1"
    # Debian 12's lintian knows policy 4.6.2 as the newest and warns of a newer one.
    [ "$release_codename" != bookworm ] || release_standards=4.6.2
fi

# The version of the package built here: 1.0.0-1~deb12u1 on Debian 12.
package_version() {
    echo "$(source_version)$release_suffix"
}

# The time the package's dates come from, in seconds since 1970: SOURCE_DATE_EPOCH where the
# caller set it, else the time of the checkout's commit, else (a tree without git) the date of
# debian/changelog's top entry. One commit thus gives one package, byte for byte.
source_date_epoch() {
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif git -C "$release_root" rev-parse --verify -q HEAD >/dev/null 2>&1; then
        git -C "$release_root" log -1 --format=%ct HEAD
    else
        date -d "$(sed -n '0,/^ -- /s/^ -- .*>  //p' "$release_root/debian/changelog")" +%s
    fi
}
