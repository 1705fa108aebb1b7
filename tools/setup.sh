#!/usr/bin/env bash
# Sets up a fresh Debian bookworm machine for Mendkit and builds it.
#   tools/setup.sh run         install what is missing, build the window program (Release), start it
#   tools/setup.sh test        install what is missing, build, run every test
#   tools/setup.sh sanitize    install what is missing, build in build-asan with AddressSanitizer and
#                              UndefinedBehaviorSanitizer, run every test there, leaks checked
#   tools/setup.sh fuzz-tools  install what is missing, clang and libFuzzer too (for tools/fuzz.sh)
# Works as root and through sudo; installs only packages that are missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build qt6-base-dev qt6-base-dev-tools libgl-dev zlib1g-dev)
fuzz_packages=(clang libclang-rt-14-dev)

install_missing() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

configure() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

build() {
    configure "$@"
    cmake --build "$1" --parallel
}

# tools/package.sh takes the packages and functions above.
(return 0 2>/dev/null) && return 0

case "${1:-}" in
run)
    install_missing "${packages[@]}"
    # Only the window program: the tests and benchmarks wait for `test`.
    configure build
    cmake --build build --parallel --target mendkit
    exec build/mendkit
    ;;
test)
    install_missing "${packages[@]}"
    build build
    QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure --parallel "$(nproc)"
    ;;
sanitize)
    install_missing "${packages[@]}"
    build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMENDKIT_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure --parallel "$(nproc)"
    ;;
fuzz-tools)
    install_missing "${packages[@]}" "${fuzz_packages[@]}"
    ;;
*)
    echo "usage: $0 run|test|sanitize|fuzz-tools" >&2
    exit 2
    ;;
esac
