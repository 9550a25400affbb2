#!/usr/bin/env bash
# How close the download's reception comes to the line's limit: termlink_s
# DOWNLOAD fetching 50,000 records (two identifiers) from kyrsim keeping to
# the line rate of 115200 bit/s.
#   bench/download_receive.sh [BUILD-DIR [REPETITIONS [RECORDS]]]
# (defaults: build, 2, 50000; a run takes about a minute and a half).
#
# Efficiency = line time / wall time, line time being what the line carried
# both ways at 11,520 bytes a second: "HEX ECHO" and its "%", every request
# ("<n> >DATA+", "<n> >DATA") and its CR, every reply (the block's records,
# an 02 after each, the 01 that ends it). The wall time runs from the first
# status line of the download (shown just before "HEX ECHO") to the end of
# the last block, which two status lines bound:
#   steady  up to the last block count the status shows (every 50 blocks,
#           just before it asks for that block): exact, the tail left out;
#   whole   up to the first status line after the reception (the mapping's
#           first progress line): the tail included, and with it the few
#           milliseconds of splitting the records, so a little low.
# The wall times come from timestamps of the headless window's status lines,
# which it flushes at once; the lines are told apart by their texts, so the
# program runs with the simplified Chinese ones (KYR_LANG=2052). Between two
# block counts the line time of the 50 blocks against their wall time shows
# whether the loss is spread evenly or comes in stalls.
#
# kyrsim lets a paced reply that starts less than 2 ms after the previous
# one's line time keep that schedule: the request's line time and both
# turnarounds then vanish, and the figure comes out a little above 1. Below
# 1 means the turnarounds outgrew those 2 ms (on a busy machine, mostly).
set -euo pipefail
build=$(realpath "${1:-build}")
repetitions=${2:-2}
records=${3:-50000}
. "$(dirname "$0")/paced_run.sh"

# Records as the terminal holds them: four in five are stock counts (file 1:
# a 13-digit barcode and a quantity), the rest shelf counts (file 2), each
# with its trailer character. The first is file 1's, whose column map makes
# the mapping show its progress right after the reception.
awk -v n="$records" 'BEGIN {
  srand(20240101)
  for (i = 0; i < n; i++) {
    if (i % 5 == 4)
      printf "2\003%c%02d\003%d\0030\n", 65 + int(rand() * 8), int(rand() * 40), 1 + int(rand() * 20)
    else
      printf "1\00369%011.0f\003%d\0030\n", int(rand() * 1e11), 1 + int(rand() * 200)
  }
}' > "$work/records.txt"

# One download from a fresh terminal into a fresh program directory; leaves
# $work/run.log, $work/dump, $outcome and $stored_lines.
run_once() {
  fresh_home 'DATA=goods.txt\r\nSTART=0\r\nFIELDS=44\r\nRECORD=13,10\r\nCLTOT=1\r\n1=stock,1,Code,2,Qty\r\n2=shelf\r\n'
  start_kyrsim --records "$work/records.txt"
  {
    printf '%s start\n' "$EPOCHREALTIME"
    run_program DOWNLOAD | stamp
  } > "$work/run.log"
  stop_kyrsim
  outcome=$(head -c 40 "$home/msg.txt" 2>/dev/null | tr -d '\r\n' || true)
  stored_lines=$(cat "$home"/data/*.txt 2>/dev/null | wc -l)
}

# From the records, the dump and the timestamps: the figures of one run.
figures() {
  awk -v records="$work/records.txt" -v stamps="$work/run.log" '
    function hex(text,   value, i) {
      value = 0
      for (i = 1; i <= length(text); i++) value = value * 16 + index("0123456789ABCDEF", substr(text, i, 1)) - 1
      return value
    }
    BEGIN {
      rate = 11520
      stored = 0
      while ((getline record < records) > 0) size[stored++] = length(record)
    }
    /^line=HEX ECHO$/ && !done { receiving = 1; bytes += length($0) - 5 + 1 + 1; next }
    # Block n of a store: records 31(n-1)+1 to 31n, each and its 02, then 01.
    # The ">DATA+" store is empty here: its one reply is a lone 01.
    receiving && /^line=[0-9A-F]+ >DATA\+?$/ {
      bytes += length($0) - 5 + 1 + 1
      split(substr($0, 6), word, " ")
      if (word[2] == ">DATA") {
        n = hex(word[1])
        for (i = 31 * (n - 1); i < 31 * n && i < stored; i++) bytes += size[i] + 1
        blocks++
        through[n] = bytes
      }
      next
    }
    /^line=/ && receiving { receiving = 0; done = 1 }
    END {
      while ((getline entry < stamps) > 0) {
        time = substr(entry, 1, index(entry, " ") - 1)
        text = substr(entry, index(entry, " ") + 1)
        if (text == "start") started = time
        if (text ~ /^end$/) finished = time
        if (text !~ /^status: /) continue
        if (first == "") {
          if (text ~ /^status: 下载资料中/) first = time
          continue
        }
        if (after != "") continue
        if (text ~ /^status: [0-9]+ \/ 下载资料中/) {
          split(text, part, " ")
          mark[++marks] = time
          at_block[marks] = part[2]
        } else {
          after = time
        }
      }
      last = at_block[marks]
      steady_line = through[last - 1] / rate
      steady_wall = mark[marks] - first
      whole_line = bytes / rate
      whole_wall = after - first
      printf "  blocks %d  bytes %d  line %.2f s\n", blocks, bytes, whole_line
      printf "  steady (to block %d): line %.2f s  wall %.3f s  efficiency %.4f  loss %.2f ms a block\n",
             last - 1, steady_line, steady_wall, steady_line / steady_wall,
             1000 * (steady_wall - steady_line) / (last - 1)
      printf "  whole  (to the mapping): wall %.3f s  efficiency %.4f  (after the last count: line %.3f s, wall %.3f s)\n",
             whole_wall, whole_line / whole_wall, whole_line - steady_line, after - mark[marks]
      # Every 50 blocks: the worst and the median stretch.
      for (k = 2; k <= marks; k++) {
        line50 = (through[at_block[k] - 1] - through[at_block[k - 1] - 1]) / rate
        ratio[k - 1] = line50 / (mark[k] - mark[k - 1])
      }
      count = marks - 1
      for (i = 2; i <= count; i++) {
        v = ratio[i]
        for (j = i - 1; j >= 1 && ratio[j] > v; j--) ratio[j + 1] = ratio[j]
        ratio[j + 1] = v
      }
      printf "  stretches of 50 blocks: efficiency min %.4f  median %.4f  max %.4f\n",
             ratio[1], ratio[int((count + 1) / 2)], ratio[count]
      printf "  whole run (program start to end): %.2f s  (start-up %.2f s, after the reception %.2f s)\n",
             finished - started, first - started, finished - after
    }' "$work/dump"
}

echo "termlink_s DOWNLOAD of $records records ($(wc -c < "$work/records.txt") bytes with their line ends) from kyrsim --pace"
for ((r = 1; r <= repetitions; r++)); do
  run_once
  printf 'run %d: msg.txt "%s", %d lines in data/*.txt\n' "$r" "$outcome" "$stored_lines"
  figures
done
