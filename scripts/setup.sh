#!/bin/sh
# scripts/setup.sh [PACKAGE...]
#
# Installs the Debian packages that building and testing zemmorlax needs, or
# the packages named (the fuzz, bench and memcheck scripts name theirs).
# When expat is among them, it is also brought to the newest version the
# package registry serves: expat's security updates fix faults that the
# driver meets in hostile documents. Safe to run again: packages already
# installed (and an expat already the newest) are left alone, and nothing is
# printed when all of them are there. Exits non-zero when it could not
# install; an expat it could not upgrade is only warned about.
set -eu

packages="cmake ninja-build g++ clang python3 mypy pyflakes3 libgtest-dev googletest libexpat1-dev"
[ $# -gt 0 ] && packages="$*"

missing=""
expat=""
for package in $packages; do
    case "$package" in
        libexpat1-dev | libexpat1) expat="libexpat1 libexpat1-dev" ;;
    esac
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    case "$status" in
        *" ok installed") ;;
        *) missing="$missing $package" ;;
    esac
done

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        env DEBIAN_FRONTEND=noninteractive "$@"
    elif command -v sudo >/dev/null 2>&1; then
        sudo env DEBIAN_FRONTEND=noninteractive "$@"
    else
        return 1
    fi
}
can_be_root() { [ "$(id -u)" -eq 0 ] || command -v sudo >/dev/null 2>&1; }

updated=""
update() {
    [ -n "$updated" ] && return 0
    as_root apt-get update -q || return 1
    updated=yes
}

if [ -n "$missing" ]; then
    if ! can_be_root; then
        echo "setup.sh: need root (or sudo) to install:$missing" >&2
        exit 1
    fi
    echo "setup.sh: installing$missing"
    update
    # shellcheck disable=SC2086  # one word per package
    as_root apt-get install -y -q --no-install-recommends $missing
fi

[ -z "$expat" ] && exit 0

# The installed and the newest version of each expat package, the same when
# nothing is to be done. The package lists are read afresh once a day.
installed_version() { dpkg-query -W -f='${Version}' "$1:$(dpkg --print-architecture)" 2>/dev/null || true; }
candidate_version() { apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: *//p'; }
behind() {
    for package in $expat; do
        installed=$(installed_version "$package")
        candidate=$(candidate_version "$package")
        [ -z "$installed" ] || [ -z "$candidate" ] || [ "$candidate" = "(none)" ] && continue
        dpkg --compare-versions "$installed" lt "$candidate" && return 0
    done
    return 1
}

lists_fresh() {
    [ -n "$updated" ] && return 0
    [ -n "$(find /var/lib/apt/lists -maxdepth 1 -name '*Packages*' -mmin -1440 2>/dev/null | head -n 1)" ]
}

if ! can_be_root; then
    behind && echo "setup.sh: expat is not the newest the registry has; run as root to upgrade it" >&2
    exit 0
fi
if ! lists_fresh; then
    update >/dev/null 2>&1 || echo "setup.sh: could not read the package lists afresh" >&2
fi
if behind; then
    echo "setup.sh: upgrading expat"
    # shellcheck disable=SC2086  # one word per package
    as_root apt-get install -y -q --only-upgrade $expat ||
        echo "setup.sh: could not upgrade expat" >&2
fi
exit 0
