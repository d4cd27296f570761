#!/usr/bin/env bash
# Builds the web version of the demo and lays out the folder a web server serves.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    cat <<EOF
Usage: scripts/build-web.sh [--native DIR] [--build DIR] [--dist DIR] [--test-program DIR]

Builds the demo for web browsers with Debian's emscripten and writes the static folder DIST
(default dist/web): index.html, vesperine.js, vesperine.wasm and the show's data (data/, gfx/,
res/) exactly as the native build generated it, with a gzip-compressed copy (NAME.gz) of the
program and of the files that shrink, which the page fetches and decompresses itself, and
sw.js, the page's own cache of a complete visit. Nothing else, and nothing from another host.

  --native DIR  the native build whose generated data is served (default build/; its content
                targets are built when the data is missing)
  --build DIR   the emscripten build folder (default build-web/)
  --dist DIR    the folder to write (default dist/web/; replaced)
  --test-program DIR
                also link the web tests' program, the same objects with the test hooks
                (?test-step, ?test-pace, ?test-bench), and write its vesperine.js and
                vesperine.wasm to DIR (replaced); the web tests serve them beside DIST's page
                and data. DIST never holds them.

Installs the Debian packages of scripts/packages-web.txt that are missing (as root), and gets
SDL2, libjpeg-turbo and libmpg123 built for emscripten from scripts/build-deps.sh (cached).
Watch the result with any static server, e.g.: python3 -m http.server -d dist/web 8000
EOF
}

native=$here/build
build=$here/build-web
dist=$here/dist/web
test_program=
while [ $# -gt 0 ]; do
    case "$1" in
        --native) native=$(realpath -m "$2"); shift 2 ;;
        --build) build=$(realpath -m "$2"); shift 2 ;;
        --dist) dist=$(realpath -m "$2"); shift 2 ;;
        --test-program) test_program=$(realpath -m "$2"); shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "build-web: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
done

step() { printf '[build-web] %s\n' "$*" >&2; }

"$here/scripts/install-packages.sh" "$here/scripts/packages-web.txt"

# emcc's JavaScript tools need Debian's node modules.
export NODE_PATH=/usr/share/nodejs

step "libraries for emscripten"
prefix=$("$here/scripts/build-deps.sh" emscripten | tail -n1)

if [ ! -f "$native/bin/data/track.mp3" ] || [ ! -f "$native/bin/res/dialog.png" ]; then
    step "generating the show's data in $native"
    [ -f "$native/CMakeCache.txt" ] || cmake -S "$here" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
    cmake --build "$native" --target vesperine_content -j2 >&2
fi

step "building in $build"
# Node 20 refuses CMake's checks with emcmake's default node flag; the program is a release build.
emcmake cmake -S "$here" -B "$build" -DVESPERINE_BACKEND=web -DVESPERINE_DEPS_PREFIX="$prefix" \
    -DVESPERINE_TESTS=OFF -DVESPERINE_CONTENT=OFF -DCMAKE_BUILD_TYPE=Release \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" >&2
cmake --build "$build" --target vesperine ${test_program:+vesperine_test} -j2 >&2

step "laying out $dist"
rm -rf "$dist"
mkdir -p "$dist"
cp "$build/bin/vesperine.js" "$build/bin/vesperine.wasm" "$dist/"
(cd "$native/bin" && cp -r data gfx res "$dist/")
# The program and the files that shrink well (the scenes, their animations and textures) also
# go compressed, as NAME.gz beside NAME, which the page fetches and decompresses itself: a plain
# static server then sends them small. The pictures and the soundtrack are compressed already.
# gzip -n leaves out the name and time, so the same build gives the same bytes.
(cd "$dist" && for f in vesperine.js vesperine.wasm data/*.qzt gfx/*; do gzip -9 -n -k "$f"; done)
# The page names every file the program reads with its size and, for those compressed, the
# compressed copy's size, for the progress bar while they load: data/ and gfx/ (res/ is the
# page's picture and the icons, which the program never reads); and which of the program's two
# files have a compressed copy.
wire() { if [ -f "$dist/$1.gz" ]; then printf ',"gz":%s' "$(stat -c %s "$dist/$1.gz")"; fi; }
files=$(cd "$dist" && find data gfx -type f ! -name '*.gz' | LC_ALL=C sort | while read -r f; do
    printf '{"path":"%s","size":%s%s},' "$f" "$(stat -c %s "$f")" "$(wire "$f")"
done)
# The release's version, which the page asks for every file with and its cache (sw.js) is kept
# by: the first 16 hex digits of a hash of every file served and of the page, so that any
# change makes a new one.
version=$(cd "$dist" && { find . -type f | LC_ALL=C sort | xargs sha256sum; sha256sum <"$build/bin/index.html"
    sha256sum <"$here/app/web/sw.js"; } | sha256sum | cut -c1-16)
cp "$here/app/web/sw.js" "$dist/sw.js"
code=$(printf '{"js":%s,"wasm":%s}' "$(stat -c %s "$dist/vesperine.js.gz")" "$(stat -c %s "$dist/vesperine.wasm.gz")")
sed -e "s#/\*VESPERINE_FILES\*/\[\]#[${files%,}]#" -e "s#/\*VESPERINE_CODE\*/{}#${code}#" -e "s#__VESPERINE_VERSION__#${version}#g" \
    "$build/bin/index.html" >"$dist/index.html"
grep -q '"path":"data/track.mp3"' "$dist/index.html" && grep -q '"wasm":[0-9]' "$dist/index.html" ||
    { echo "build-web: file list missing" >&2; exit 1; }
if [ -n "$test_program" ]; then
    step "the web tests' program in $test_program"
    rm -rf "$test_program"
    mkdir -p "$test_program"
    cp "$build/bin/test/vesperine.js" "$build/bin/test/vesperine.wasm" "$test_program/"
    (cd "$test_program" && gzip -9 -n -k vesperine.js vesperine.wasm)
fi
echo "$dist"
