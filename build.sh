#!/usr/bin/env bash
# ./build.sh run [DOS command line]  build, then boot the ready drive tree build/pc/
#                                   (default command line: NIMBRO.BAT, the browser;
#                                   "-- URL" or "NIMBRO.BAT URL" opens URL as its start page)
# ./build.sh test                   build, lint and run every test
# ./build.sh sanitize               build with ASan and UBSan and run the unit tests
# ./build.sh fuzz [SECONDS]         build the fuzz targets (clang) and run each for
#                                   SECONDS (default 60)
set -euo pipefail
cd "$(dirname "$0")"
jobs=${NIMBRO_JOBS:-$(nproc)}

build() {  # build DIR [cmake options...]
  local dir=$1; shift
  tools/install-deps
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

cmd=${1:-run}; shift || true
case "$cmd" in
  run)
    build build
    # Without a DOS command line among the arguments the browser starts.
    # A URL in place of the command line is the browser's start page.
    given=0 skip=0 url=0
    for a in "$@"; do
      if [ $skip = 1 ]; then skip=0; continue; fi
      case "$a" in
        --drive|--script|--screenshot|--profile) skip=1 ;;
        -*) ;;
        *://*|file:*|about:*) url=1; break ;;
        *) given=1; break ;;
      esac
    done
    if [ $url = 1 ]; then
      opts=() rest=()
      for a in "$@"; do
        if [ ${#rest[@]} = 0 ] && case "$a" in *://*|file:*|about:*) false ;; *) true ;; esac; then
          opts+=("$a")
        else
          rest+=("$a")
        fi
      done
      set -- "${opts[@]}" NIMBRO.BAT "${rest[@]}"
    elif [ $given = 0 ]; then
      set -- "$@" NIMBRO.BAT
    fi
    exec build/pc/nimbro-pc "$@"
    ;;
  test)
    build build
    tools/lint-host-calls
    tools/check-layers
    tools/check-format
    cd build && ctest --output-on-failure -j "$jobs" --timeout 600
    ;;
  sanitize)
    build build-asan -DNIMBRO_SANITIZE=ON
    cd build-asan && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j "$jobs" -L unit --timeout 900
    ;;
  fuzz)
    secs=${1:-60}
    tools/install-deps
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DNIMBRO_FUZZ=ON >/dev/null
    cmake --build build-fuzz -j "$jobs" --target fuzz-all
    fuzz/run build-fuzz "$secs"
    ;;
  *)
    echo "usage: $0 run [DOS command line] | test | sanitize | fuzz [SECONDS]" >&2
    exit 2
    ;;
esac
