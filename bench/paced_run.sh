# What the paced end-to-end benchmarks share (sourced, not run): the built
# programs, a work folder removed at exit with kyrsim stopped, a fresh
# program directory, kyrsim on the paced line, and timestamps of the headless
# window's lines.
#
# The sourcing script sets `build` first (the build folder).
# Decimal points in $EPOCHREALTIME and awk whatever the caller's locale.
export LC_ALL=C
program="$build/app/termlink_s"
kyrsim="$build/sim/kyrsim"

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then kill -TERM "$sim_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Prints "<seconds> <line>" for every line read, and "<seconds> end" at the end.
stamp() {
  local line
  while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done
  printf '%s end\n' "$EPOCHREALTIME"
}

# A fresh program directory $work/home with ini/file.ini holding the [File]
# lines given ($1, CR LF ended) and a sys.ini; kyrsim's files go too.
fresh_home() {
  home="$work/home"
  rm -rf "$home" "$work/ready" "$work/dump"
  mkdir -p "$home/ini" "$home/data/bak" "$home/data/download"
  printf '[File]\r\n%b' "$1" > "$home/ini/file.ini"
  printf '[System]\r\nYEAR=2026\r\n' > "$home/ini/sys.ini"
}

# kyrsim on a pty at the line rate of its speed (flash type 8), with the
# options given; its port is $work/port, its dump $work/dump at stop_kyrsim.
start_kyrsim() {
  "$kyrsim" --speed 19200 --id 4660 --flash-type 8 --pace "$@" \
    --link "$work/port" --ready "$work/ready" --dump "$work/dump" > /dev/null &
  sim_pid=$!
  for _ in $(seq 100); do [ -e "$work/ready" ] && break; sleep 0.05; done
}

stop_kyrsim() {
  kill -TERM "$sim_pid"
  wait "$sim_pid" || true
  sim_pid=
}

# termlink_s headless with the simplified Chinese texts (the figures tell
# its status lines apart by them) on kyrsim's port, running the command
# word $1.
run_program() {
  KYR_HEADLESS=1 KYR_LANG=2052 KYR_HOME="$home" KYR_PORTS="$work/port" "$program" "$1" < /dev/null || true
}
