#!/usr/bin/env bash
# Builds the Debian package of a build folder into a temporary folder and checks it: the files an install
# needs are in it, its programs are stripped and start, its dependencies are Debian's Qt packages, and
# the manual page of quillan-run names every option that quillan-run --help names, and lintian finds no
# error in it.
# Usage: check-deb.sh BUILD_FOLDER PATH... (the paths the package must hold, below /)
set -euo pipefail
build=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
    exit 1
fi
debs=("$work"/out/quillan_*.deb)
[ -f "${debs[0]}" ] || { cat "$work/cpack.log" >&2; fail "no quillan_*.deb in $work/out"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

listing=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for path in "$@"; do
    grep -qxF "/$path" <<<"$listing" || fail "the package does not hold /$path"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6webenginecore6 libqt6webenginewidgets6 libqt6pdf6 \
    libqt6webenginecore6-bin; do
    grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends does not name $package"
done

dpkg-deb -x "$deb" "$work/root"
for program in "$work"/root/usr/bin/*; do
    if readelf -S "$program" | grep -q '\.debug_info'; then
        fail "$(basename "$program") is not stripped"
    fi
done
if ! help=$("$work/root/usr/bin/quillan-run" --help); then
    fail "the packaged quillan-run --help failed"
fi
manual=$(zcat "$work/root/usr/share/man/man1/quillan-run.1.gz" | sed 's/\\-/-/g')
for option in $(grep -oE -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
    grep -qF -- "$option" <<<"$manual" || fail "quillan-run(1) does not name $option"
done

# Debian's own check of a package. Installed here when it is missing and this user may install it
# without being asked (root, or sudo without a password); where it cannot be had, that check is skipped.
if ! command -v lintian >/dev/null 2>&1; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
    if [ -z "$sudo" ] || sudo -n true 2>/dev/null; then
        echo "installing lintian (Debian package lintian) for the package check"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends lintian \
            >"$work/apt.log" 2>&1 || tail -n 5 "$work/apt.log" >&2
    fi
fi
if command -v lintian >/dev/null 2>&1; then
    # Errors fail the package; warnings and the rest are shown for whoever reads the log.
    if ! lintian --fail-on error "$deb"; then
        fail "lintian reports errors in the package"
    fi
else
    echo "SKIP: lintian is not installed and cannot be installed here, so the package was not checked by" \
        "it (scripts/install-deps.sh --tests installs it)"
fi

[ "$failed" -eq 0 ] && echo "the package holds what an install needs"
exit "$failed"
