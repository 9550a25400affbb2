#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, ASan and UBSan into
# build-fuzz/ and runs each for a while on its corpus.
#
# Usage: tools/fuzz.sh [seconds-per-target] [target...]
#   seconds-per-target  how long each target runs (default 60)
#   target...           the targets to run (default: every fuzz/corpus/<target>)
#
# Each target runs on its seeds (fuzz/corpus/<target>), the inputs that once
# found faults (fuzz/reproducers/<target>) and what earlier runs found
# interesting (build-fuzz/corpus/<target>, where new inputs go; the seeds
# stay as they are). An input that crashes, leaks, hangs or breaks a
# property is kept in fuzz/reproducers/<target>/, where the normal suite's
# fuzz_replay test replays it. The summary gives each target's executions
# and findings; the exit status is 1 when anything was found.
#
# KYR_FUZZ_IGNORE=<property>,... lets a known finding that waits for its fix
# pass by (harness.h), so that a run looks for others.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
  echo "usage: tools/fuzz.sh [seconds-per-target] [target...]" >&2
  exit 2
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  for folder in fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
install() {
  echo "Installing: $*"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
}

# clang, and libFuzzer's runtime for its version (a package of its own).
command -v clang++ >/dev/null || install clang
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
printf '#include <cstddef>\n#include <cstdint>\nextern "C" int LLVMFuzzerTestOneInput(const uint8_t*, size_t) { return 0; }\n' \
  >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  version=$(clang++ -dumpversion | cut -d. -f1)
  install "libclang-rt-$version-dev"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKYR_FUZZ=ON -DKYR_TESTS=OFF -DKYR_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j2 --target "${targets[@]/#/fuzz_}"

summary=()
found=0
for target in "${targets[@]}"; do
  work="build-fuzz/corpus/$target"
  artifacts="build-fuzz/artifacts/$target"
  log="build-fuzz/fuzz_$target.log"
  mkdir -p "$work" "$artifacts"
  rm -f "$artifacts"/*
  corpora=("$work" "fuzz/corpus/$target")
  [ -d "fuzz/reproducers/$target" ] && corpora+=("fuzz/reproducers/$target")
  echo "== $target: $seconds s"
  status=0
  "build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${corpora[@]}" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  kept=0
  for artifact in "$artifacts"/*; do
    [ -e "$artifact" ] || continue
    mkdir -p "fuzz/reproducers/$target"
    cp "$artifact" "fuzz/reproducers/$target/"
    echo "   kept fuzz/reproducers/$target/$(basename "$artifact")"
    kept=$((kept + 1))
  done
  if ((status != 0 || kept > 0)); then
    found=1
    grep -E "^(==[0-9]+==ERROR|SUMMARY|property )|runtime error" "$log" | head -n 5 | sed 's/^/   /' || true
    echo "   log: $log"
  fi
  ignored=$(grep -c "ignored from here on" "$log" || true)
  summary+=("$(printf '%-20s %6ss %12s executions  %s' "$target" "$seconds" "${executions:-?}" \
    "$( ((status != 0 || kept > 0)) && echo "FINDING (exit $status, $kept kept)" || echo "no finding")$( ((ignored > 0)) && echo ", $ignored ignored properties broken")")")
done

echo
echo "target                 time   executions  outcome"
printf '%s\n' "${summary[@]}"
exit "$found"
