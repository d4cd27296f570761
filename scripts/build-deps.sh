#!/usr/bin/env bash
# Cross-builds the third-party libraries of one target (libjpeg-turbo, libmpg123 and, for the
# browser, SDL2) as static libraries from Debian 12's source packages, into one cached prefix.
set -euo pipefail

# Debian 12 source package versions: the only place they are named. Changing one (or the
# recipe number, when the build flags below change) builds a new prefix beside the old ones.
# apt-get source fetches exactly these; when Debian replaces one with an update, the archive
# drops it and the fetch fails ("Can not find version"): set the new version here.
readonly JPEG_VERSION="1:2.1.5-2"            # libjpeg-turbo, the libjpeg 6.2 API
readonly MPG123_VERSION="1.31.2-1+deb12u1"   # mpg123 (libmpg123 only)
readonly SDL2_VERSION="2.26.5+dfsg-1"        # libsdl2 (emscripten only)
readonly RECIPE=2

readonly TARGETS="i686-w64-mingw32 x86_64-w64-mingw32 emscripten"
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    cat <<EOF
Usage: scripts/build-deps.sh TARGET
       scripts/build-deps.sh --help

Builds static libjpeg-turbo and libmpg123 (and SDL2 for emscripten) for TARGET from Debian 12's
source packages and installs them into one prefix per target and source versions:

  \${VESPERINE_CACHE_DIR:-~/.cache/vesperine}/deps/TARGET-jpeg_V-mpg123_V[-sdl2_V]-rN/
      include/  lib/*.a  lib/pkgconfig/  (and lib/cmake/SDL2/ for emscripten)

TARGET is one of: $TARGETS.

A complete prefix (its stamp file is written last) is reused at once. Otherwise the script
installs the Debian packages it needs and adds a deb-src entry to the apt sources when there
is none (both through sudo when not root), fetches the sources with apt-get source, and builds
in a scratch folder that it removes afterwards. Progress goes to stderr, the build output to a log file
beside the prefix (named on failure). The last line of stdout is the prefix:

  prefix=\$(scripts/build-deps.sh i686-w64-mingw32 | tail -n1)
  cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake \\
        -DVESPERINE_DEPS_PREFIX="\$prefix" ...
EOF
}

# Strips the epoch and the Debian revision: 1:2.1.5-2 -> 2.1.5.
upstreamVersion() { local v=${1#*:}; echo "${v%-*}"; }
# Strips the epoch only: 1:2.1.5-2 -> 2.1.5-2.
debianVersion() { echo "${1#*:}"; }

# One progress line per step, with the time since the start.
step() { printf '[build-deps %s %dm%02ds] %s\n' "$target" $((SECONDS / 60)) $((SECONDS % 60)) "$*" >&2; }
# Runs a command with its output in the log.
quiet() { "$@" >>"$log" 2>&1; }

# ---------------------------------------------------------------------------------------------
# Debian packages

neededPackages() {
    local common="dpkg-dev patch make cmake bzip2 xz-utils"
    case "$target" in
        i686-w64-mingw32)   echo "$common g++-mingw-w64-i686-posix binutils-mingw-w64-i686 nasm" ;;
        x86_64-w64-mingw32) echo "$common g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nasm" ;;
        emscripten)         echo "$common emscripten nodejs" ;;
    esac
}

# Runs a command as root: directly when we are root, else through sudo.
asRoot() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt-get source needs a deb-src entry; Debian 12 images often ship binary entries only.
ensureDebSrc() {
    if grep -qsE '^\s*(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
            /etc/apt/sources.list.d/*.sources; then
        return
    fi
    step "adding a deb-src entry to the apt sources"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources |
            asRoot tee /etc/apt/sources.list.d/vesperine-deb-src.sources >/dev/null
    elif grep -qsE '^\s*deb\s' /etc/apt/sources.list; then
        sed -n 's/^\s*deb\s/deb-src /p' /etc/apt/sources.list |
            asRoot tee /etc/apt/sources.list.d/vesperine-deb-src.list >/dev/null
    else
        echo "build-deps: no Debian entry in the apt sources to derive a deb-src entry from" >&2
        return 1
    fi
}

aptGet() {
    asRoot env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=900 "$@"
}

installPackages() {
    local pkg missing=()
    for pkg in $(neededPackages); do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    ensureDebSrc
    step "apt-get update"
    quiet aptGet update
    if [ ${#missing[@]} -gt 0 ]; then
        step "installing ${missing[*]}"
        quiet aptGet install -y --no-install-recommends "${missing[@]}"
    fi
}

# ---------------------------------------------------------------------------------------------
# Tool settings per target

configureMingw() {
    local t=$target
    env CC="$t-gcc-posix" AR="$t-ar" RANLIB="$t-ranlib" STRIP="$t-strip" CFLAGS="-O2" \
        PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH= \
        ./configure --host="$t" "$@"
}

cmakeMingw() {
    cmake -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/$target.cmake" \
        -DVESPERINE_DEPS_PREFIX="$prefix" "$@"
}

configureEmscripten() {
    env CFLAGS="-O2" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH= \
        emconfigure ./configure "$@"
}

# emcmake's default emulator flag breaks CMake's checks under node 20; run node plainly.
cmakeEmscripten() {
    emcmake cmake -G "Unix Makefiles" \
        "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" "$@"
}

# ---------------------------------------------------------------------------------------------
# The libraries

buildJpeg() {
    local src simd=ON runCmake=cmakeMingw
    src="$scratch/libjpeg-turbo-$(upstreamVersion "$JPEG_VERSION")"
    if [ "$target" = emscripten ]; then simd=OFF; runCmake=cmakeEmscripten; fi
    step "fetching libjpeg-turbo $JPEG_VERSION"
    (cd "$scratch" && quiet apt-get source -q "libjpeg-turbo=$JPEG_VERSION")
    step "configuring libjpeg-turbo"
    # Debian's libjpeg62-turbo: the libjpeg 6.2 API (no WITH_JPEG7/8), static only.
    quiet $runCmake -S "$src" -B "$scratch/jpeg-build" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF \
        -DWITH_SIMD="$simd" -DREQUIRE_SIMD="$simd"
    # Only the library: its install rule would also build the programs and test tools.
    step "building libjpeg-turbo"
    local build="$scratch/jpeg-build"
    quiet make -C "$build" -j"$(nproc)" jpeg-static
    install -d "$prefix/include" "$prefix/lib/pkgconfig"
    install -m 644 "$build/libjpeg.a" "$prefix/lib/"
    install -m 644 "$src/jpeglib.h" "$src/jerror.h" "$src/jmorecfg.h" "$build/jconfig.h" "$prefix/include/"
    install -m 644 "$build/pkgscripts/libjpeg.pc" "$prefix/lib/pkgconfig/"
}

# The mpg123 source package has no signature file for its orig tarball in the archive, so
# apt-get source cannot unpack it: download the files, check them against the .dsc, then
# unpack the orig tarball and apply the packaging's patch series by hand.
fetchMpg123() {
    local dsc f sum name
    dsc="$scratch/mpg123_$(debianVersion "$MPG123_VERSION").dsc"
    (cd "$scratch" && quiet apt-get source -q --download-only "mpg123=$MPG123_VERSION") || true
    [ -f "$dsc" ] || { echo "build-deps: apt-get source did not fetch $dsc" >&2; return 1; }
    while read -r sum _ name; do
        f="$scratch/$name"
        case "$name" in *.asc) continue ;; esac
        [ -f "$f" ] || { echo "build-deps: apt-get source did not fetch $name" >&2; return 1; }
        echo "$sum  $f" | quiet sha256sum -c -
    done < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/{/^ /p}' "$dsc")

    local src patchName opts
    src="$scratch/mpg123-$(upstreamVersion "$MPG123_VERSION")"
    tar -xjf "$scratch/mpg123_$(upstreamVersion "$MPG123_VERSION").orig.tar.bz2" -C "$scratch"
    tar -xJf "$scratch/mpg123_$(debianVersion "$MPG123_VERSION").debian.tar.xz" -C "$src"
    while read -r patchName opts; do
        case "$patchName" in ''|\#*) continue ;; esac
        # A series line may carry patch options after the name (word-split on purpose).
        # shellcheck disable=SC2086
        quiet patch -d "$src" --forward --batch ${opts:--p1} -i "debian/patches/$patchName"
    done < "$src/debian/patches/series"
}

buildMpg123() {
    local src
    src="$scratch/mpg123-$(upstreamVersion "$MPG123_VERSION")"
    step "fetching mpg123 $MPG123_VERSION"
    fetchMpg123
    step "configuring libmpg123"
    local flags=(--prefix="$prefix" --enable-static --disable-shared --disable-modules --with-audio=dummy)
    if [ "$target" = emscripten ]; then
        (cd "$src" && quiet configureEmscripten --host=wasm32-unknown-linux --with-cpu=generic_fpu "${flags[@]}")
    else
        (cd "$src" && quiet configureMingw "${flags[@]}")
    fi
    # Only the decoding library: no programs, no libout123 or libsyn123.
    step "building libmpg123"
    quiet make -C "$src" -j"$(nproc)" src/libmpg123/libmpg123.la
    install -d "$prefix/include" "$prefix/lib/pkgconfig"
    install -m 644 "$src/src/libmpg123/.libs/libmpg123.a" "$prefix/lib/"
    install -m 644 "$src/src/libmpg123/mpg123.h" "$src/src/libmpg123/fmt123.h" "$prefix/include/"
    install -m 644 "$src/libmpg123.pc" "$prefix/lib/pkgconfig/"
}

buildSdl2() {
    local src
    src="$scratch/libsdl2-$(upstreamVersion "$SDL2_VERSION")"
    step "fetching libsdl2 $SDL2_VERSION"
    (cd "$scratch" && quiet apt-get source -q "libsdl2=$SDL2_VERSION")
    step "configuring SDL2 (takes a few minutes)"
    # The canvas, its events and Web Audio; no threads (no shared memory in the page).
    quiet cmakeEmscripten -S "$src" -B "$scratch/sdl2-build" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
        -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
        -DSDL_THREADS=OFF -DSDL_PTHREADS=OFF \
        -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF -DSDL_POWER=OFF
    step "building SDL2"
    quiet make -C "$scratch/sdl2-build" -j"$(nproc)"
    quiet make -C "$scratch/sdl2-build" install
}

# Fails unless every library, header and pkg-config file the project links with is in place.
checkPrefix() {
    local f files=(lib/libjpeg.a include/jpeglib.h lib/pkgconfig/libjpeg.pc
                   lib/libmpg123.a include/mpg123.h lib/pkgconfig/libmpg123.pc)
    if [ "$target" = emscripten ]; then
        files+=(lib/libSDL2.a include/SDL2/SDL.h lib/pkgconfig/sdl2.pc)
    fi
    for f in "${files[@]}"; do
        [ -f "$prefix/$f" ] || { echo "build-deps: $prefix/$f was not installed" >&2; return 1; }
    done
}

# ---------------------------------------------------------------------------------------------

finish() {
    local status=$?
    [ -n "${scratch:-}" ] && rm -rf "$scratch"
    if [ $status -ne 0 ] && [ -n "${log:-}" ]; then
        echo "build-deps: building the $target dependencies failed; the log is $log" >&2
        [ -f "$log" ] && tail -n 25 "$log" | sed 's/^/    /' >&2
    fi
}

main() {
    case "${1:-}" in
        -h|--help) usage; exit 0 ;;
    esac
    if [ $# -ne 1 ] || ! [[ " $TARGETS " == *" $1 "* ]]; then
        usage >&2
        exit 2
    fi
    target=$1

    local key
    key="$target-jpeg_$(debianVersion "$JPEG_VERSION")-mpg123_$MPG123_VERSION"
    if [ "$target" = emscripten ]; then key+="-sdl2_$SDL2_VERSION"; fi
    key+="-r$RECIPE"
    local cache="${VESPERINE_CACHE_DIR:-$HOME/.cache/vesperine}/deps"
    prefix="$cache/$key"
    local stamp="$prefix/.complete"
    if [ -f "$stamp" ]; then
        echo "$prefix"
        return
    fi

    # One build per prefix at a time; a second caller waits and then reuses it.
    mkdir -p "$cache"
    exec 9>"$cache/$key.lock"
    if ! flock -n 9; then
        step "waiting for another build of $prefix"
        flock 9
    fi
    if [ -f "$stamp" ]; then
        echo "$prefix"
        return
    fi

    log="$cache/$key.log"
    : >"$log"
    trap finish EXIT
    trap 'exit 130' INT TERM
    installPackages
    if [ "$target" = emscripten ]; then
        # emcc runs its JavaScript tools with node, which needs Debian's node modules.
        export NODE_PATH=/usr/share/nodejs
    fi

    step "building into $prefix (log: $log)"
    rm -rf "$prefix"
    scratch=$(mktemp -d "${TMPDIR:-/tmp}/vesperine-deps.XXXXXX")
    buildJpeg
    buildMpg123
    if [ "$target" = emscripten ]; then buildSdl2; fi
    # SDL2's install brings sdl2-config, which Debian's packaging patches to look in the
    # system's library folder, so it would point outside the prefix: use sdl2.pc instead.
    rm -rf "${prefix:?}/bin" "${prefix:?}/share"
    checkPrefix
    printf 'target=%s\njpeg=%s\nmpg123=%s\nsdl2=%s\nrecipe=%s\n' "$target" "$JPEG_VERSION" \
        "$MPG123_VERSION" "$([ "$target" = emscripten ] && echo "$SDL2_VERSION" || echo -)" \
        "$RECIPE" >"$stamp"
    step "done"
    echo "$prefix"
}

main "$@"
