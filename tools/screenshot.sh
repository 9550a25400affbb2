#!/bin/sh
# Saves a PNG of the real window with its Chinese captions, for a look by eye.
#
#   tools/screenshot.sh [--xvfb] [build-dir] [output.png]
#
# Builds nothing: the build directory must hold the GUI tests (gui_tests). Renders on
# Qt's offscreen platform by default; --xvfb runs it on a virtual X server
# instead (xvfb-run), which goes through the X11 platform plugin.
set -eu

use_xvfb=no
if [ "${1:-}" = "--xvfb" ]; then
  use_xvfb=yes
  shift
fi
build_dir=${1:-build}
output=${2:-window.png}

test_program="$build_dir/tests/gui_tests"
if [ ! -x "$test_program" ]; then
  echo "screenshot.sh: $test_program not found; build the target gui_tests first" >&2
  exit 1
fi
case "$output" in
  /*) ;;
  *) output="$(pwd)/$output" ;;
esac

if [ "$use_xvfb" = yes ]; then
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "screenshot.sh: xvfb-run not found (Debian package xvfb)" >&2
    exit 1
  fi
  KYR_SCREENSHOT="$output" QT_QPA_PLATFORM=xcb \
    xvfb-run -a -s "-screen 0 1024x768x24 -dpi 96" \
    "$test_program" --gtest_filter=ShellGuiTest.Screenshot
else
  KYR_SCREENSHOT="$output" QT_QPA_PLATFORM=offscreen \
    "$test_program" --gtest_filter=ShellGuiTest.Screenshot
fi
echo "$output"
