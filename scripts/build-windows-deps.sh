#!/usr/bin/env bash
# Cross-builds, for 32-bit Windows (i686-w64-mingw32, posix threads), the libraries the Windows
# client links: Qt 6 (qtbase), OpenSSL, libsodium, libmspack, pugixml and GoogleTest, each from
# Debian's source package of the same suite. Each library goes into a prefix of its own under
# the cache folder, named for its version, the toolchain and its recipe; a prefix that is there
# is reused, one whose name changed is built again.
#
#   scripts/build-windows-deps.sh             build what is missing
#   scripts/build-windows-deps.sh --prefixes  print the prefixes (fails when one is missing)
#
# DAUBMATE_WINDEPS_CACHE sets the cache folder (default ~/.cache/daubmate/windows-deps).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache=${DAUBMATE_WINDEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/daubmate/windows-deps}
triple=i686-w64-mingw32
jobs=$(nproc)

libraries=(openssl libsodium libmspack pugixml googletest qt6-base)

# Source package versions of the machine's Debian suite, pinned so that a prefix's name says
# what is in it (the security suite serves no sources here, so its versions cannot be taken).
declare -A version=(
    [qt6-base]=6.4.2+dfsg-10
    [openssl]=3.0.20-1~deb12u2
    [libsodium]=1.0.18-1+deb12u1
    [libmspack]=0.11-1
    [pugixml]=1.13-0.2
    [googletest]=1.12.1-0.2
)

# Qt's host tools are the build machine's: the target Qt must be the same release.
check_host_qt() {
    local host_qt
    host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/[+-].*//')
    [[ ${version[qt6-base]%%[+-]*} == "$host_qt" ]] ||
        { echo "Qt ${version[qt6-base]} for Windows would not match the host's Qt $host_qt" >&2; return 1; }
}

build_openssl() {
    ./Configure mingw --cross-compile-prefix=$triple- --prefix="$1" --libdir=lib \
        no-shared no-asm no-tests no-engine no-module >/dev/null
    # Only the compilers carry the -posix name of the thread model.
    local tools=(CC=$triple-gcc-posix CXX=$triple-g++-posix)
    make -j"$jobs" "${tools[@]}" build_libs >/dev/null
    make "${tools[@]}" install_dev >/dev/null
}

build_libsodium() {
    [[ -x configure ]] || ./autogen.sh -s >/dev/null 2>&1 || autoreconf -fi >/dev/null 2>&1
    ./configure --host=$triple CC=$triple-gcc-posix --prefix="$1" --disable-shared --enable-static \
        --disable-dependency-tracking >/dev/null
    make -j"$jobs" >/dev/null
    make install >/dev/null
    # A static libsodium must be declared so on Windows, or its headers ask for DLL imports.
    sed -i 's/^Cflags: \(.*\)$/Cflags: \1 -DSODIUM_STATIC=1/' "$1/lib/pkgconfig/libsodium.pc"
}

build_libmspack() {
    [[ -x configure ]] || autoreconf -fi >/dev/null 2>&1
    ./configure --host=$triple CC=$triple-gcc-posix --prefix="$1" --disable-shared --enable-static \
        --disable-dependency-tracking >/dev/null
    make -j"$jobs" libmspack.la >/dev/null
    make install-libLTLIBRARIES install-includeHEADERS install-pkgconfigDATA >/dev/null
}

cmake_build() {
    local prefix=$1
    shift
    DAUBMATE_WINDEPS_PREFIXES="" cmake -S . -B _build -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchain-i686-w64-mingw32.cmake" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache "$@" >/dev/null
    DAUBMATE_WINDEPS_PREFIXES="" cmake --build _build -j"$jobs" >/dev/null
    cmake --install _build >/dev/null
}

build_pugixml() { cmake_build "$1" -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF; }

build_googletest() { cmake_build "$1" -DBUILD_SHARED_LIBS=OFF -DINSTALL_GTEST=ON -DBUILD_GMOCK=ON; }

build_qt6-base() {
    # Debian's source leaves out wintab (so no tablet events) and iaccessible2 (UI Automation does
    # not need it). The Windows platform plugin of 6.4 needs OpenGL on; TLS is our own OpenSSL.
    cmake_build "$1" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DINPUT_optimize_size=ON \
        -DFEATURE_tabletevent=OFF -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF \
        -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_icu=OFF -DFEATURE_openssl=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
}

toolchain_version=$($triple-g++-posix -dumpfullversion 2>/dev/null || echo none)

# pkg-config files name their prefix relative to themselves, so a prefix works wherever it lies.
relocate_pkgconfig() {
    local pc
    for pc in "$1"/lib/pkgconfig/*.pc; do
        [[ -f $pc ]] && sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$pc"
    done
}

prefix_of() {
    local lib=$1 recipe
    recipe=$(declare -f "build_$lib")
    # The CMake-built libraries depend on the toolchain file too.
    if [[ $lib == pugixml || $lib == googletest || $lib == qt6-base ]]; then
        recipe+=$(declare -f cmake_build; cat "$here/cmake/toolchain-i686-w64-mingw32.cmake")
    fi
    echo "$cache/$lib-${version[$lib]}-$triple-gcc$toolchain_version-$(sha256sum <<<"$recipe" | cut -c1-10)"
}

if [[ ${1:-} == --prefixes ]]; then
    for lib in "${libraries[@]}"; do
        p=$(prefix_of "$lib")
        [[ -f $p/.complete ]] || { echo "missing: $p" >&2; exit 1; }
        printf '%s;' "$p"
    done | sed 's/;$//'
    echo
    exit 0
fi

bash "$here/scripts/install-windows-tools.sh"
toolchain_version=$($triple-g++-posix -dumpfullversion)
check_host_qt
mkdir -p "$cache"
for lib in "${libraries[@]}"; do
    prefix=$(prefix_of "$lib")
    if [[ -f $prefix/.complete ]]; then
        relocate_pkgconfig "$prefix"
        continue
    fi
    echo "Building $lib ${version[$lib]} for $triple into $prefix"
    start=$SECONDS
    work=$(mktemp -d "$cache/.work-$lib-XXXXXX")
    (
        cd "$work"
        apt-get source -qq "$lib=${version[$lib]}" >/dev/null 2>&1 ||
            { echo "cannot fetch the source of $lib ${version[$lib]} (deb-src entry?)" >&2; exit 1; }
        cd "$(find . -mindepth 1 -maxdepth 1 -type d | head -n1)"
        rm -rf "$prefix"
        "build_$lib" "$prefix"
    )
    relocate_pkgconfig "$prefix"
    touch "$prefix/.complete"
    rm -rf "$work"
    echo "  $lib done in $((SECONDS - start)) s"
done
