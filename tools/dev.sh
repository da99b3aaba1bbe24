#!/usr/bin/env bash
# Kestrune developer entry: installs what a fresh Debian 12 machine lacks, builds, and
# either starts the game ("play") or runs every test ("test [--package]"). "bench" builds and runs
# the benchmarks; "fuzz [SECONDS] [NAME...]" fuzzes the targets of tests/fuzz for longer;
# "package" builds the Linux package (build/deb/kestrune_*.deb). "soak [MINUTES [SECONDS]]"
# runs the long soaks of tools/soak.sh with the sanitizer build (not part of "test").
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libepoxy-dev libstb-dev
  libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool
  libgl1-mesa-dri libegl-mesa0 fonts-dejavu-core ca-certificates clang libclang-rt-14-dev
  libssl-dev postgresql-15 postgresql-contrib libpq-dev libcpp-httplib-dev openssl wrk
  iproute2 coturn nftables miniupnpd-nftables
  dpkg-dev file desktop-file-utils appstream systemd debootstrap
  libfreetype-dev)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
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

build_release() {
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKES_BENCH=ON >/dev/null
  cmake --build build/release -j "$jobs"
}

build_tests() {
  cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON -DKES_TESTS=ON >/dev/null
  cmake --build build/asan -j "$jobs"
}

# The fuzz programs need clang's libFuzzer; this tree holds nothing else.
build_fuzz() {
  CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKES_FUZZ=ON "$@" >/dev/null
  cmake --build build/fuzz -j "$jobs"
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
    install_missing
    build_tests
    # The benchmarks are built too, so they keep compiling; they are run by "bench".
    build_release
    # "test --package" also builds the Debian package and tries it in a fresh Debian
    # system (tests/package/chroot.sh, a few minutes; CI runs it). Without the option
    # that one test skips and the install tree is still checked.
    if [ "${1:-}" = --package ]; then
      package_deb
      export KES_DEB=$deb
    fi
    # The tests set their sound driver and leak suppressions themselves (CMakeLists.txt).
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    (cd build/asan && xvfb-run -a -s "-screen 0 1280x720x24" ctest --output-on-failure -j "$jobs" --timeout 600)
    # Each fuzz target runs a few seconds from its seed corpus.
    build_fuzz -DKES_FUZZ_SECONDS=3
    (cd build/fuzz && ctest --output-on-failure -j "$jobs" --timeout 120)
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
  package)
    install_missing
    package_deb
    ;;
  soak)
    shift
    install_missing
    cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKES_SANITIZE=ON -DKES_TESTS=ON >/dev/null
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
    echo "usage: tools/dev.sh play [game options] | test [--package] | bench | fuzz [SECONDS] [NAME...] | soak [MINUTES [SECONDS]] | package" >&2
    exit 2
    ;;
esac
