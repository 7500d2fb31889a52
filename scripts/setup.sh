#!/bin/sh
# scripts/setup.sh [PACKAGE...]
#
# Installs the Debian packages that building and testing zemmorlax needs, or
# the packages named (the fuzz, bench and memcheck scripts name theirs).
# Safe to run again: packages already installed are left alone, and nothing
# is printed when all of them are there. Exits non-zero when it could not
# install.
set -eu

packages="cmake ninja-build g++ clang python3 libgtest-dev googletest libexpat1-dev"
[ $# -gt 0 ] && packages="$*"

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *" ok installed") ;;
        *) missing="$missing $package" ;;
    esac
done
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "setup.sh: need root (or sudo) to install:$missing" >&2
    exit 1
fi

echo "setup.sh: installing$missing"
$as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
# shellcheck disable=SC2086  # one word per package
$as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
