#!/bin/sh
# scripts/windows.sh
#
# Cross-builds the 32-bit Windows DLLs and their unit tests with Debian's
# MinGW-w64 (posix threads) and runs the tests under wine, headless: the
# win32 workflow preset, into build/win32. Installs what it needs first: the
# cross compiler, GoogleTest's source (built there for the target) and wine
# with its 32-bit half, which needs the i386 architecture. The host side
# (expat) is not in this build: Debian has no expat for MinGW.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)

# --- what the build needs ------------------------------------------------------
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    if [ "$(id -u)" -eq 0 ]; then
        dpkg --add-architecture i386
    elif command -v sudo >/dev/null 2>&1; then
        sudo dpkg --add-architecture i386
    else
        echo "windows.sh: need root (or sudo) to add the i386 architecture" >&2
        exit 1
    fi
fi
"$root/scripts/setup.sh" cmake ninja-build python3 googletest g++-mingw-w64-i686 wine wine32:i386

# --- wine ----------------------------------------------------------------------
# A prefix of the build's own, as the win32 preset sets it, without the Mono
# and Gecko installers (nothing here needs them, and they would ask).
WINEPREFIX="$root/build/win32/wine"
WINEDEBUG=-all
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
mkdir -p "$WINEPREFIX"
# One server for the whole run. Otherwise the first test to start wine starts
# the server too, with that test's output pipe as its own: CTest would wait
# for the pipe to close, so for the server, which outlives its clients. (One
# left running for this prefix does as well.)
wineserver -p </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
trap 'exit 130' INT TERM
wineboot --init </dev/null >/dev/null 2>&1

# --- build and test ------------------------------------------------------------
# Each test is a wine process of its own: run them side by side.
CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL
cd "$root"
cmake --workflow --preset win32
