#!/usr/bin/env bash
# Sets up (packages, build) and runs the demo: kyrsim plays the terminal on a
# pseudo-terminal and termlink_s, with examples/demo as its program directory,
# finds it and talks to it. With a display the real window opens (close it to
# end); without one the headless front end runs the command word given
# (default: CHECK, which names no operation: find the terminal, start it up,
# end with "OK").
# Usage: tools/demo.sh [COMMAND-WORD]
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

home="$PWD/examples/demo"
work="$(mktemp -d)"
trap 'kill "$sim_pid" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

build/sim/kyrsim --speed 19200 --id 12345 --flash-type 8 --records "$home/records.txt" \
  --link "$work/ttyKYR" --ready "$work/ready" --dump "$work/terminal.dump" >/dev/null &
sim_pid=$!
for _ in $(seq 100); do [ -e "$work/ready" ] && break; sleep 0.05; done

export KYR_HOME="$home" KYR_PORTS="$work/ttyKYR"
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${KYR_HEADLESS:-}" ]; then
  echo "termlink_s: the window is open; close it to end the demo."
  build/app/termlink_s || true
else
  word="${1:-CHECK}"
  echo "termlink_s $word (headless; KYR_HOME=$home)"
  status=0
  KYR_HEADLESS=1 build/app/termlink_s "$word" </dev/null || status=$?
  echo "exit status: $status"
  echo "msg.txt: $(iconv -f GBK -t UTF-8 "$home/msg.txt" 2>/dev/null || echo '(none)')"
  if [[ "$word" == DOWNLOAD* ]]; then
    # What the download wrote (the newest backups, the files themselves).
    for file in "$home"/data/*.txt "$home"/data/download/*.txt; do
      [ -e "$file" ] || continue
      echo "--- ${file#"$home"/} ---"
      iconv -f GBK -t UTF-8 "$file" | head -n 12
      echo
    done
    echo "--- data/bak: $(find "$home/data/bak" -name '*.txt' | wc -l) backups ---"
  fi
fi

kill -TERM "$sim_pid" 2>/dev/null || true
wait "$sim_pid" 2>/dev/null || true
echo "--- what reached the terminal (kyrsim's state) ---"
# Data blocks and flash pages in short: their sizes, not their bytes.
# The form lines F>> stored show once more as form.<n>=; texts are GBK.
iconv -c -f GBK -t UTF-8 "$work/terminal.dump" |
  awk '/^flash\./ { next }
       /^line=F>> / { stored++; next }
       /^block=/ { printf "block=(%d bytes)\n", (length($0) - 6) / 2; next }
       /^page\./ { pages++; bytes += (length($0) - index($0, "=")) / 2; next }
       { print }
       END {
         if (stored) printf "(%d F>> lines stored form text: see form.<n>)\n", stored
         if (pages) printf "flash: %d pages written (%d bytes, each page up to its last written byte)\n", pages, bytes
       }'
