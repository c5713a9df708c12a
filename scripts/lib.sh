# Shared by scripts/test and scripts/demo: sourced, not run.

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Starts a virtual X server when no display is set; it is stopped when the script exits.
# Xvfb picks a free display number itself (-displayfd): a number that looks free here may be
# taken by an X server of another root on this machine, whose abstract socket we share.
ensure_display() {
  if [ -n "${DISPLAY:-}" ]; then
    return 0
  fi
  local fifo number=""
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "could not start Xvfb" >&2
    return 1
  fi
  export DISPLAY=":$number"
}

configure_and_build() {
  local preset=$1
  echo "== build $preset"
  cmake --preset "$preset" >"$repo/build/$preset-configure.log" 2>&1 || {
    tail -40 "$repo/build/$preset-configure.log"
    return 1
  }
  cmake --build --preset "$preset" >"$repo/build/$preset-build.log" 2>&1 || {
    grep -E -B2 -A6 'error|FAILED' "$repo/build/$preset-build.log" | head -80
    return 1
  }
}

# Ends the Wine session of a prefix: its services would keep our output pipes open.
stop_wine() {
  "$repo/scripts/wine-run" --prefix "$1" --wineserver -k 2>/dev/null || true
}
