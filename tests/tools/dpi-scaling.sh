#!/usr/bin/env bash
# Runs the DPI tests of windows_tests in a Wine prefix whose session has LogPixels = DPI.
# Wine takes the monitors' DPI from LogPixels when the prefix's desktop starts and keeps it
# while anything of the prefix runs, so the value is written first and the prefix's session
# ended before the tests start a new one.
#   tests/tools/dpi-scaling.sh DPI WINE_RUN PREFIX WINDOWS_TESTS [MORE_TESTS]
# MORE_TESTS: a gtest filter of further tests to run at that density (":"-separated).
set -euo pipefail
dpi=$1 wine_run=$2 prefix=$3 program=$4 more=${5:-}
"$wine_run" --prefix "$prefix" --wineserver -k 2>/dev/null || true
"$wine_run" --prefix "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f \
  >/dev/null
"$wine_run" --prefix "$prefix" --wineserver -k 2>/dev/null || true
"$wine_run" --prefix "$prefix" --wineserver -w 2>/dev/null || true
LUMIVANE_TEST_DPI=$dpi exec "$wine_run" --prefix "$prefix" "$program" --gtest_filter="DpiScaling.WindowsDialogs*${more:+:$more}"
