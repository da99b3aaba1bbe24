#!/usr/bin/env bash
# Cross-builds Kestrune's Windows dependencies from Debian 12's own source packages (with
# Debian's patches), into the folder named as the first argument:
#   bash tools/windeps.sh DEST
# DEST gets bin/ (the DLLs), include/, lib/ (import libraries, pkg-config and CMake files).
# Needs the MinGW-w64 packages that tools/dev.sh installs; no root: the source
# packages are fetched through a private apt configuration, the machine's is left alone.
# SDL2, libcurl and FreeType are DLLs; stb and GoogleTest static libraries. OpenGL needs no
# library of its own: src/platform/glload.cpp fetches it through SDL.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
dest=${1:?usage: windeps.sh DEST}
mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
jobs=${JOBS:-$(nproc)}
toolchain=$here/cmake/mingw-w64-x86_64.cmake
work=$(mktemp -d "${TMPDIR:-/tmp}/kes-windeps.XXXXXX")
trap 'rm -rf "$work"' EXIT
stamp() { echo "[windeps $(date +%T)] $*"; }

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# A project's configure step is hundreds of one-at-a-time trial compiles ("is there a
# strcasecmp?"), minutes of a CI run. Their answers for this toolchain and these sources are
# kept in tools/windeps/<name>.cmake and given to CMake first, which then skips those checks;
# a check without a kept answer still runs. KES_WINDEPS_ANSWERS=DIR writes fresh answer files
# into DIR (copy them to tools/windeps/ when a source package or the toolchain changes).
answers=$here/tools/windeps
save_answers() {  # name build: the check results of a configured build as CMake cache lines
  [ -n "${KES_WINDEPS_ANSWERS:-}" ] || return 0
  mkdir -p "$KES_WINDEPS_ANSWERS"
  {
    echo "# Configure-check answers for $1 cross-built with cmake/mingw-w64-x86_64.cmake (tools/windeps.sh)."
    grep -E '^[A-Za-z0-9_]+:INTERNAL=' "$2/CMakeCache.txt" |
      grep -vE '^(CMAKE_|_|FIND_PACKAGE_MESSAGE_DETAILS_)|(_BINARY_DIR|_SOURCE_DIR|_IS_TOP_LEVEL|-ADVANCED):' |
      grep -vE ':INTERNAL=.*[/"\\$;]' |
      sed -E 's/^([^:]+):INTERNAL=(.*)$/set(\1 "\2" CACHE INTERNAL "")/'
  } >"$KES_WINDEPS_ANSWERS/$1.cmake"
}
cmake_cross() {  # name source build [options...]: configure, build and install one CMake project
  local name=$1 src=$2 bld=$3 seed=()
  shift 3
  [ -f "$answers/$name.cmake" ] && seed=(-C "$answers/$name.cmake")
  cmake "${seed[@]}" -S "$src" -B "$bld" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DWINDEPS="$dest" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$dest" "${launcher[@]}" \
    "$@" >"$bld.log"
  save_answers "$name" "$bld"
  cmake --build "$bld" -j "$jobs" >>"$bld.log"
  cmake --install "$bld" >>"$bld.log"
}

# ---- Sources: Debian's source packages of the versions the Linux build uses -----------
stamp "source packages"
apt_dir=$work/apt
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$work/src"
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
mirror=${mirror:-$(awk '$1 == "deb" && $2 !~ /^\[/ {print $2; exit}' /etc/apt/sources.list 2>/dev/null)}
: "${mirror:?no Debian mirror found in /etc/apt}"
key=/usr/share/keyrings/debian-archive-keyring.gpg
{
  echo "deb-src [signed-by=$key] $mirror bookworm main"
  echo "deb-src [signed-by=$key] $mirror bookworm-updates main"
  echo "deb-src [signed-by=$key] ${mirror%/debian}/debian-security bookworm-security main"
} >"$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/none"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User=root -q)
# The security suite may be missing on a mirror; the main suites are enough then.
apt-get "${apt_opts[@]}" update >"$work/apt.log" 2>&1 || true
(cd "$work/src" && apt-get "${apt_opts[@]}" source --download-only libsdl2 curl freetype \
  >>"$work/apt.log" 2>&1) || true
unpack() {  # package: Debian's patched tree when the .dsc is complete, else the orig tarball
  local pkg=$1 dsc
  dsc=$(ls "$work"/src/"${pkg}"_*.dsc | head -n 1)
  if ! dpkg-source --no-check -x "$dsc" "$work/src/$pkg" >>"$work/apt.log" 2>&1; then
    rm -rf "$work/src/$pkg" && mkdir -p "$work/src/$pkg"
    tar xf "$(ls "$work"/src/"${pkg}"_*.orig.tar.* | grep -v '\.asc$' | head -n 1)" \
      -C "$work/src/$pkg" --strip-components=1
  fi
}
for p in libsdl2 curl freetype; do
  ls "$work"/src/"${p}"_*.dsc >/dev/null 2>&1 || { cat "$work/apt.log"; echo "no source of $p"; exit 1; }
  unpack "$p"
done

# ---- SDL2: window, GL context, input, audio. No renderer, joystick or haptics: the game
# draws with GL and reads keyboard and mouse only.
stamp "SDL2"
cmake_cross sdl2 "$work/src/libsdl2" "$work/sdl2" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
  -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF

# ---- stb: Debian's stb.pc says -lstb, a library of the implementations; the same here.
stamp "stb"
mkdir -p "$work/stb" "$dest/include/stb" "$dest/lib/pkgconfig"
cp /usr/include/stb/*.h "$dest/include/stb/"
objs=()
for h in stb_image stb_image_write stb_truetype stb_rect_pack; do
  printf '#define %s_IMPLEMENTATION\n#include <%s.h>\n' "${h^^}" "$h" >"$work/stb/$h.c"
  x86_64-w64-mingw32-gcc-posix -O2 -I"$dest/include/stb" -c "$work/stb/$h.c" -o "$work/stb/$h.o"
  objs+=("$work/stb/$h.o")
done
rm -f "$dest/lib/libstb.a"
x86_64-w64-mingw32-ar rcs "$dest/lib/libstb.a" "${objs[@]}"
cat >"$dest/lib/pkgconfig/stb.pc" <<EOF
prefix=\${pcfiledir}/../..
libdir=\${prefix}/lib
includedir=\${prefix}/include/stb

Name: stb
Description: stb single-file libraries (image, image_write, truetype, rect_pack)
Version: 0.0
Libs: -L\${libdir} -lstb
Cflags: -I\${includedir}
EOF

# ---- FreeType, the TrueType rasterizer; no zlib, bzip2, PNG, HarfBuzz or Brotli (the game
# loads plain TrueType files).
stamp "FreeType"
cmake_cross freetype "$work/src/freetype" "$work/freetype" -DBUILD_SHARED_LIBS=ON \
  -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON \
  -DFT_DISABLE_BROTLI=ON

# ---- GoogleTest and GoogleMock from the sources that libgtest-dev installs.
stamp "GoogleTest"
cmake_cross gtest /usr/src/googletest "$work/gtest" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON

# ---- libcurl over Schannel (Windows' own TLS), HTTP and HTTPS only.
stamp "libcurl"
cmake_cross curl "$work/src/curl" "$work/curl" -DBUILD_SHARED_LIBS=ON -DHTTP_ONLY=ON \
  -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_ZLIB=OFF \
  -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DENABLE_UNICODE=ON \
  -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DCURL_DISABLE_LDAP=ON -DBUILD_CURL_EXE=OFF \
  -DBUILD_TESTING=OFF -DENABLE_MANUAL=OFF
# The folder may be moved or reached under another name (tools/dev.sh builds it under a
# temporary one): the pkg-config files find their prefix from where they lie, and the CMake
# package files do so already.
sed -i "s|$dest|\${pcfiledir}/../..|g" "$dest"/lib/pkgconfig/*.pc
if grep -rlF "$dest" "$dest/lib/pkgconfig" "$dest/lib/cmake"; then
  echo "these files still name the build folder $dest"
  exit 1
fi
stamp "done: $dest"
