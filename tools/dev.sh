#!/usr/bin/env bash
# Kestrune developer entry: installs what a fresh Debian 12 machine lacks, builds, and
# either starts the game ("play") or runs every test ("test [--package] [--windows]"; the
# Windows stage cross-builds and runs the tests under Wine). "bench" builds and runs the
# benchmarks; "fuzz [SECONDS] [NAME...]" fuzzes the targets of tests/fuzz for longer; "windows"
# cross-builds the Windows programs and tests; "package" builds the Linux package
# (build/deb/kestrune_*.deb) and the Windows zip. "soak [MINUTES [SECONDS]]" runs the long
# soaks of tools/soak.sh with the sanitizer build (not part of "test").
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libepoxy-dev libstb-dev
  libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool
  libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core ca-certificates clang libclang-rt-14-dev
  libssl-dev postgresql-15 postgresql-contrib libpq-dev libcpp-httplib-dev openssl wrk
  iproute2 coturn nftables miniupnpd-nftables
  dpkg-dev file desktop-file-utils appstream systemd debootstrap
  libfreetype-dev)
# The Windows build: MinGW-w64 (posix threads), Wine to run its tests, dpkg-dev to build the
# dependencies from Debian's source packages (tools/windeps.sh).
win_packages=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine
  fonts-wine dpkg-dev util-linux)

install_missing() {
  local missing=()
  for p in "${packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    # The backend's tests run throw-away clusters of their own; the package's default cluster,
    # started by its installation, is not needed.
    if [[ " ${missing[*]} " == *" postgresql-15 "* ]]; then
      $sudo pg_ctlcluster 15 main stop 2>/dev/null || true
    fi
  fi
}

jobs=$(nproc)

# stage NAME command...: runs one stage and reports its wall-clock and processor seconds
# (the latter from "times", which must run in this shell, not in a command substitution).
stage_times=$(mktemp)
trap 'rm -f "$stage_times"' EXIT
stage() {
  local name=$1 start=$SECONDS t0 t1
  shift
  times >"$stage_times"
  t0=$(cpu_seconds)
  "$@"
  times >"$stage_times"
  t1=$(cpu_seconds)
  echo "[dev.sh] $name: $((SECONDS - start)) s ($((t1 - t0)) s of processor time)"
}
cpu_seconds() {  # user + system time of the finished children, from the last "times"
  tail -n 1 "$stage_times" | awk '{ s = 0
    for (i = 1; i <= 2; i++) { split($i, p, "m"); s += p[1] * 60 + p[2] } printf "%d", s }'
}

build_release() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKES_BENCH=ON >/dev/null
  cmake --build build/release -j "$jobs"
}

# The benchmarks are built here as well, so that they keep compiling without a second build
# of the whole game; they are measured in the release tree ("bench").
build_tests() {
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON -DKES_TESTS=ON \
    -DKES_BENCH=ON >/dev/null
  cmake --build build/asan -j "$jobs"
}

# The Windows dependencies are built once per machine into a cache outside the clone (named
# by the build script's and toolchain file's contents, so a change to either builds anew),
# and reused by every checkout; KES_WINDEPS names another folder.
windeps() {
  local key
  key=$(cat tools/windeps.sh tools/windeps/*.cmake cmake/mingw-w64-x86_64.cmake | sha256sum | cut -c1-12)
  WINDEPS=${KES_WINDEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/kestrune/windeps-$key}
  [ -f "$WINDEPS/.complete" ] && return
  mkdir -p "$(dirname "$WINDEPS")"
  # One build at a time: another checkout waits here and then takes the finished folder,
  # which appears under its name only once complete.
  (
    flock 9
    if [ ! -f "$WINDEPS/.complete" ]; then
      rm -rf "$WINDEPS.part"
      bash tools/windeps.sh "$WINDEPS.part"
      touch "$WINDEPS.part/.complete"
      rm -rf "$WINDEPS"
      mv "$WINDEPS.part" "$WINDEPS"
    fi
  ) 9>"$WINDEPS.lock"
}

build_windows() {
  windeps
  cmake -S . -B build/windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DWINDEPS="$WINDEPS" -DCMAKE_BUILD_TYPE=Release -DKES_TESTS=ON >/dev/null
  cmake --build build/windows -j "$jobs"
}

# Runs the Windows tests through Wine inside a virtual X server, with a warm wineserver: a
# test that started Wine's background services itself would hand them CTest's output pipe,
# and CTest would wait for them. The Wine prefix lives in the build folder. A test under
# Wine spends most of its time waiting on the wineserver and on process starts, not on the
# processor, so four run per core.
test_windows() {
  export WINEPREFIX=$PWD/build/windows/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  xvfb-run -a -s "-screen 0 1280x720x24" bash -c '
    set -e
    # A new prefix (a fresh clone has none): its wineserver must be gone before the
    # persistent one starts, or "wineserver -p" finds it and fails.
    if [ ! -d "$WINEPREFIX/drive_c" ]; then
      wineboot -i </dev/null >/dev/null 2>&1
      wineserver -w
    fi
    wineserver -p
    trap "wineserver -k || true" EXIT
    wine cmd /c ver </dev/null >/dev/null 2>&1
    ctest --test-dir build/windows --output-on-failure -j "$1" --timeout 600' _ "$((jobs * 4))"
}

# The fuzz programs need clang's libFuzzer; this tree holds nothing else.
build_fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKES_FUZZ=ON "$@" >/dev/null
  cmake --build build/fuzz -j "$jobs" --target fuzz_programs
}

# The Debian package, from a tree of its own configured for /usr (CPack, dependencies
# from dpkg-shlibdeps). Sets $deb to its path.
package_deb() {
  cmake -S . -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
  cmake --build build/deb -j "$jobs"
  rm -f build/deb/kestrune_*.deb
  (cd build/deb && cpack -G DEB >cpack.log) || { cat build/deb/cpack.log >&2; return 1; }
  deb=$(ls "$PWD"/build/deb/kestrune_*.deb)
  echo "package: $deb"
}

case "${1:-}" in
  play)
    shift
    install_missing
    build_release
    exec build/release/kestrune "$@"
    ;;
  test)
    shift
    # "test --package" also builds the Debian package and tries it in a fresh Debian
    # system (tests/package/chroot.sh, a few minutes). Without the option that one test
    # skips and the install tree is still checked. "test --windows" then also cross-builds
    # the Windows programs and runs the same tests under Wine (the zip included); on a fresh
    # machine that stage (dependencies and build from nothing, then the tests) takes about as
    # long as the Linux ones together, more than CI's run has left, so it is asked for by name.
    with_package=0 with_windows=0
    for a in "$@"; do
      case "$a" in
        --package) with_package=1 ;;
        --windows) with_windows=1 ;;
        *) echo "test: unknown option $a" >&2; exit 2 ;;
      esac
    done
    if [ "$with_windows" = 1 ]; then
      stage "packages" install_missing "${win_packages[@]}"
    else
      stage "packages" install_missing
    fi
    stage "Linux sanitizer build" build_tests
    if [ "$with_package" = 1 ]; then
      stage "Linux package" package_deb
      export KES_DEB=$deb
    fi
    # The tests set their sound driver and leak suppressions themselves (CMakeLists.txt).
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    stage "Linux tests" bash -c 'cd build/asan && xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j "$1" --timeout 600' _ "$jobs"
    # Each fuzz target runs a few seconds from its seed corpus.
    stage "fuzz build" build_fuzz -DKES_FUZZ_SECONDS=3
    stage "fuzz runs" bash -c 'cd build/fuzz && ctest --output-on-failure -j "$1" --timeout 120' _ "$jobs"
    if [ "$with_windows" = 1 ]; then
      # The same sources for Windows: cross-built, then tested under Wine (the zip included).
      stage "Windows dependencies" windeps
      stage "Windows build" build_windows
      stage "Windows zip" cmake --build build/windows --target package_zip
      stage "Windows tests" test_windows
    fi
    ;;
  windows)
    install_missing "${win_packages[@]}"
    build_windows
    echo "Windows programs and tests: build/windows (dependencies: $WINDEPS)"
    ;;
  package)
    install_missing "${win_packages[@]}"
    package_deb
    build_windows
    cmake --build build/windows --target package_zip
    echo "Windows zip: $PWD/build/windows/Kestrune-windows.zip"
    ;;
  fuzz)
    shift
    seconds=${1:-300}
    [ $# -gt 0 ] && shift
    install_missing
    build_fuzz -DKES_FUZZ_SECONDS="$seconds"
    cd build/fuzz
    if [ $# -gt 0 ]; then
      for n in "$@"; do ctest --output-on-failure --timeout $((seconds + 120)) -R "^fuzz_${n}\$"; done
    else
      ctest --output-on-failure -j "$jobs" --timeout $((seconds + 120))
    fi
    echo "new inputs: build/fuzz/fuzz-work/<name>/corpus; crashes: build/fuzz/fuzz-work/<name>/artifacts"
    echo "a crash found goes into tests/fuzz/regress/<name>/ so the replay test keeps it"
    ;;
  soak)
    shift
    install_missing
    cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON -DKES_TESTS=ON \
      -DKES_BENCH=ON >/dev/null
    cmake --build build/asan -j "$jobs" --target matchrun kestrune-host netclient
    # A network namespace of its own: nothing the soak sends leaves the loopback.
    unshare=(unshare -n)
    [ "$(id -u)" = 0 ] || unshare=(unshare -rn)
    exec "${unshare[@]}" bash tools/soak.sh build/asan "$@"
    ;;
  bench)
    install_missing
    build_release
    for b in build/release/*_bench; do "$b" --benchmark_min_time=0.2; done
    ;;
  *)
    echo "usage: tools/dev.sh play [game options] | test [--package] [--windows] | bench | fuzz [SECONDS] [NAME...] | soak [MINUTES [SECONDS]] | windows | package" >&2
    exit 2
    ;;
esac
