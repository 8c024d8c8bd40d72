# Sourced by scripts/test and scripts/demo: installs the Debian packages the build
# needs, quietly and only those that are missing.
velt_packages=(g++ cmake ninja-build pkg-config qt6-base-dev libasio-dev zlib1g-dev
               libssl-dev libgtest-dev libgmock-dev fonts-nanum-coding openssl
               dpkg-dev desktop-file-utils xvfb openbox x11-utils lintian
               clang-14 libclang-rt-14-dev)

# The Windows pass: the MinGW-w64 cross compiler, zlib and libgcrypt built for it,
# GoogleTest's sources (compiled in the build), Wine to run the tests, NSIS for the
# installer, and Xvfb and a Korean font for the window's tests under Wine.
velt_windows_packages=(cmake ninja-build g++-mingw-w64-x86-64-posix libz-mingw-w64-dev
                       libgcrypt-mingw-w64-dev googletest wine64
                       nsis xvfb fonts-nanum-coding)

velt_install_deps() { velt_install_packages "${velt_packages[@]}" "$@"; }

# Exactly the packages named, those that are missing.
velt_install_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
        --no-install-recommends "${missing[@]}" >/dev/null
}
