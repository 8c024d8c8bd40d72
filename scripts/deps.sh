# Sourced by scripts/test and scripts/demo: installs the Debian packages the build
# needs, quietly and only those that are missing.
velt_packages=(g++ cmake ninja-build pkg-config qt6-base-dev libasio-dev zlib1g-dev
               libssl-dev libgtest-dev libgmock-dev fonts-nanum-coding openssl
               dpkg-dev desktop-file-utils xvfb openbox x11-utils
               clang-14 libclang-rt-14-dev)

velt_install_deps() {
    local missing=()
    for p in "${velt_packages[@]}" "$@"; do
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
