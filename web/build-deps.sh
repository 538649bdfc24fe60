#!/usr/bin/env bash
# Builds the libraries of the browser build with Emscripten, static, from
# Debian's source packages: SDL2, FreeType, SDL2_ttf, SDL2_image (its own
# stb_image and nanosvg loaders) and SDL2_mixer (its own stb_vorbis). The
# result lands in DIR/prefix (default build/web-deps/prefix) and is reused
# while the source versions stay the same; a second run takes a moment.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cache=${1:-$root/build/web-deps}
mkdir -p "$cache/src"
cache=$(cd "$cache" && pwd)
prefix=$cache/prefix
export EM_CACHE=${EM_CACHE:-/usr/share/emscripten/cache}
# Emscripten's optimiser needs acorn, which Debian keeps in its own folder.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs

packages=(libsdl2 freetype libsdl2-ttf libsdl2-image libsdl2-mixer)
versions=""
for p in "${packages[@]}"; do
  v=$(apt-cache showsrc "$p" 2>/dev/null | sed -n 's/^Version: //p' | head -1)
  if [ -z "$v" ]; then
    echo "build-deps: no source package $p: run scripts/setup as root (it adds deb-src to apt)" >&2
    exit 1
  fi
  versions+="$p=$v "
done
stamp=$prefix/.versions
write_pc() {
  # The game finds its libraries by pkg-config (as on the desktop): the CMake
  # builds of the three SDL add-ons write no .pc file, so they get one here.
  for lib in SDL2_image:freetype2 SDL2_ttf:freetype2 SDL2_mixer:; do
    name=${lib%%:*} extra=${lib#*:}
    cat >"$prefix/lib/pkgconfig/$name.pc" <<PC
prefix=$prefix
libdir=\${prefix}/lib
includedir=\${prefix}/include
Name: $name
Description: $name for the browser build
Version: 2
Requires: sdl2 $([ "$name" = SDL2_ttf ] && echo "$extra")
Libs: -L\${libdir} -l$name
Cflags: -I\${includedir}/SDL2
PC
  done
  # nlohmann-json is headers only: Debian's copy joins the cache folder, so
  # the browser build never looks into the desktop's /usr/include.
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
  cp -r /usr/include/nlohmann "$prefix/include/nlohmann"
  cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/nlohmann_json"
}
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$versions" ]; then
  write_pc
  exit 0
fi
echo "build-deps: building $versions into $prefix"
rm -rf "$prefix"

# Sources, unpacked once per version.
cd "$cache/src"
for p in "${packages[@]}"; do
  v=$(apt-cache showsrc "$p" | sed -n 's/^Version: //p' | head -1)
  upstream=${v%-*}
  upstream=${upstream#*:}
  name=$p
  [ "$p" = libsdl2 ] && name=libsdl2
  if ! ls -d "$cache/src/$p-${upstream%+dfsg}"*/ >/dev/null 2>&1; then
    apt-get source -q "$p" >"$cache/src/$p.log" 2>&1 || { cat "$cache/src/$p.log" >&2; exit 1; }
  fi
done
dir_of() { ls -d "$cache/src/$1"-[0-9]*/ | head -1; }

build() {  # build NAME SOURCE_DIR CMAKE_ARGS...
  local name=$1 src=$2
  shift 2
  local out=$cache/build-$name
  rm -rf "$out"
  emcmake cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" \
    >"$out.log" 2>&1 || { tail -40 "$out.log" >&2; exit 1; }
  cmake --build "$out" >>"$out.log" 2>&1 || { tail -40 "$out.log" >&2; exit 1; }
  cmake --install "$out" >>"$out.log" 2>&1 || { tail -40 "$out.log" >&2; exit 1; }
  echo "build-deps: $name done"
}

sdl_dir="$prefix/lib/cmake/SDL2"
build sdl2 "$(dir_of libsdl2)" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
build freetype "$(dir_of freetype)" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_BROTLI=ON -DFT_DISABLE_ZLIB=ON
build sdl2_ttf "$(dir_of libsdl2-ttf)" -DSDL2_DIR="$sdl_dir" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
  -DFREETYPE_INCLUDE_DIRS="$prefix/include/freetype2"
build sdl2_image "$(dir_of libsdl2-image)" -DSDL2_DIR="$sdl_dir" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF \
  -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_JPG=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
build sdl2_mixer "$(dir_of libsdl2-mixer)" -DSDL2_DIR="$sdl_dir" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_DEPS_SHARED=OFF \
  -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_SAMPLES=OFF
write_pc
echo "$versions" >"$stamp"
