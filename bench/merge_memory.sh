#!/bin/sh
# Peak memory of a READ merge of about 50 MB: ten download files of one
# output name, run through the built termlink_s without a display.
#   bench/merge_memory.sh build/app/termlink_s
# Prints the peak resident set size; the merge should hold at most about 3x
# its input (the program itself takes a few MB).
set -eu
program=$(realpath "${1:?path of termlink_s}")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/ini" "$home/data/bak" "$home/data/download"
printf '[File]\r\n1=A#,1,Code\r\n' > "$home/ini/file.ini"

# 2^17 GBK lines of 30 bytes: about 3.9 MB a file.
printf '6901234567890,\311\314\306\267\303\373,12,3.50\r\n' > "$home/chunk"
i=0
while [ $i -lt 17 ]; do
  cat "$home/chunk" "$home/chunk" > "$home/chunk2"
  mv "$home/chunk2" "$home/chunk"
  i=$((i + 1))
done
n=1
while [ $n -le 13 ]; do
  { printf 'Code,Name,Qty,Price\r\n'; cat "$home/chunk"; } > "$home/data/download/A#$n#20240101_0800$(printf %02d $n).txt"
  n=$((n + 1))
done
rm "$home/chunk"
input=$(du -sk "$home/data/download" | cut -f1)

KYR_HEADLESS=1 KYR_HOME="$home" /usr/bin/time -f '%M' -o "$home/peak" "$program" READ1 < /dev/null > /dev/null
echo "input ${input} KB, peak resident $(cat "$home/peak") KB, msg.txt: $(head -c 20 "$home/msg.txt")"
