#!/usr/bin/env bash
# How close the upload's stream comes to the line's limit: a table that fills
# the larger flash (flash type 8: 98304 slots of 64 bytes from 100000 to
# 700000, two of them the end-of-table records) uploaded by termlink_s
# against kyrsim keeping to the line rate of 115200 bit/s.
#   bench/upload_stream.sh [BUILD-DIR [REPETITIONS [RECORDS]]]
# (defaults: build, 3, 98302; a full table takes about 8 minutes a run).
#
# Efficiency = line time / wall time, line time being what the line carried
# both ways at 11,520 bytes a second: every line and its CR, every block and
# its 00, every "%" the terminal answered (one for each wait). Two windows:
#   blocks       from the first block's progress line to the program's end;
#   definitions  from the last progress line the preparation prints (the
#                first step of its sort: the rest of the sort, the prepared
#                copy and the packing count against it), the definitions
#                included: their fixed pauses (300 ms after each line that
#                waits for no answer) are taken off the wall time, and the
#                lines sent before a pause off the line time.
# The wall times come from timestamps of the headless window's status lines,
# which it flushes at once; the lines are told apart by their texts, so the
# program runs with the simplified Chinese ones (KYR_LANG=2052).
set -euo pipefail
build=$(realpath "${1:-build}")
repetitions=${2:-3}
records=${3:-98302}
. "$(dirname "$0")/paced_run.sh"

# Small goods records: a 13-digit barcode and five short fields, each
# record's body at most 62 bytes, so that every one takes a 64-byte slot.
awk -v n="$records" 'BEGIN {
  srand(20240101)
  split("Green Tea Apple Salt Sugar Rice Milk Soap Paper Juice Noodle Bread Oil Coffee Water Candy", w, " ")
  split("pc box kg bag btl can", u, " ")
  printf "CODE,NAME,PRICE,UNIT,SHELF,STOCK\r\n"
  for (i = 0; i < n; i++)
    printf "69%011.0f,%s %s %d,%d.%02d,%s,%c%02d,%d\r\n", int(rand() * 1e11), w[1 + int(rand() * 16)],
           w[1 + int(rand() * 16)], int(rand() * 1000), int(rand() * 200), int(rand() * 100),
           u[1 + int(rand() * 6)], 65 + int(rand() * 8), int(rand() * 40), int(rand() * 1000)
}' > "$work/goods.txt"

# One upload into a fresh terminal; leaves $work/run.log and $work/dump.
run_once() {
  fresh_home 'DATA=goods.txt\r\nSTART=1\r\nFIELDS=44\r\nPINYIN=0\r\n'
  cp "$work/goods.txt" "$home/ini/goods.txt"
  start_kyrsim
  run_program UPLOAD | stamp > "$work/run.log"
  stop_kyrsim
  outcome=$(head -c 40 "$home/msg.txt" 2>/dev/null || echo '(none)')
}

# From the dump and the timestamps: one line of figures.
figures() {
  awk -v stamps="$work/run.log" '
    BEGIN {
      while ((getline entry < stamps) > 0) {
        time = substr(entry, 1, index(entry, " ") - 1)
        if (entry ~ /status: [0-9]+ \/ [0-9]+ \/ 资料排序中/ && first_block == "") prepared = time
        if (entry ~ /status: [0-9]+ \/ [0-9]+ \/ 上传资料中/ && first_block == "") first_block = time
        if (entry ~ / end$/) finished = time
      }
    }
    /^line=HEX ECHO$/ { defining = 1 }
    /^line=UL1$/ { defining = 0; streaming = 1 }
    # A line that waits for no answer travels during its pause: neither
    # counts.
    /^line=/ && defining {
      if ($0 ~ /ECHO$/) { definition_bytes += length($0) - 5 + 1; answers++ } else pauses++
    }
    /^line=/ && streaming {
      block_bytes += length($0) - 5 + 1
      if ($0 ~ /^line=(UL1|ECHO|UL2)$/) block_answers++
    }
    # The dump shows a block with its 00; UL1 answers it.
    /^block=/ && streaming { block_bytes += (length($0) - 6) / 2; block_answers++; blocks++ }
    END {
      rate = 11520
      block_line = (block_bytes + block_answers) / rate
      all_line = block_line + (definition_bytes + answers) / rate
      block_wall = finished - first_block
      all_wall = finished - prepared - 0.3 * pauses
      printf "blocks %d  bytes %d  line %.2f s  wall %.2f s  efficiency %.4f  |  ",
             blocks, block_bytes + block_answers, block_line, block_wall, block_line / block_wall
      printf "with definitions: pauses %d  line %.2f s  wall-pauses %.2f s  efficiency %.4f\n",
             pauses, all_line, all_wall, all_line / all_wall
    }' "$work/dump"
}

echo "termlink_s UPLOAD of $records records ($(wc -c < "$work/goods.txt") bytes) against kyrsim --pace, flash type 8"
for ((r = 1; r <= repetitions; r++)); do
  run_once
  printf 'run %d (msg.txt %s): ' "$r" "$(printf %s "$outcome" | tr -d '\r\n')"
  figures
done
