# Shared steps of the scripts that drive the real program under Xvfb with real X events:
# a display of its own, the program started with its item geometry log, and clicks at the
# places that log gives. Sourced by tests/x11/mouse_paths.sh and scripts/screenshots.sh.

# Starts Xvfb on a free display (1400 x 900, no window manager) and exports DISPLAY.
x11_start_display() {
  local fd_file="$1/display"
  Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp 3>"$fd_file" 2>"$1/xvfb.log" &
  X11_XVFB_PID=$!
  local i
  for i in $(seq 100); do
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  [ -s "$fd_file" ] || { echo "Xvfb did not start:" >&2; cat "$1/xvfb.log" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$fd_file")"
}

# Starts the program in the background with its log at $X11_LOG; any arguments go to it.
# It runs on the X display even where the tests' environment asks for the offscreen one.
x11_start_program() {
  QT_QPA_PLATFORM=xcb TESSARINE_ITEM_GEOMETRY="$X11_LOG" "$@" >"$X11_WORK/program.out" 2>&1 &
  X11_PROGRAM_PID=$!
}

# Ends process $1 (started here): TERM, then KILL after 5 s.
x11_end() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || return 0
  local i
  for i in $(seq 50); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

x11_stop() {
  x11_end "${X11_PROGRAM_PID:-}"
  x11_end "${X11_XVFB_PID:-}"
  X11_PROGRAM_PID=""
  X11_XVFB_PID=""
}

# Waits up to 10 s until the log holds a line matching the extended regex $1.
x11_wait_for() {
  local i
  for i in $(seq 100); do
    if [ -f "$X11_LOG" ] && grep -Eq -- "$1" "$X11_LOG"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1" >&2
  [ -f "$X11_LOG" ] && grep -E '^window' "$X11_LOG" >&2
  return 1
}

# The centre "x y" of the item of view $2 (object name) in window $1 with the full path $3.
x11_item_centre() {
  awk -F'\t' -v w="$1" -v v="$2" -v p="$3" \
    '$1 == "item" && $2 == w && $3 == v && $4 == p { split($5, r, " "); print int(r[1] + r[3] / 2), int(r[2] + r[4] / 2); exit }' \
    "$X11_LOG"
}

# The centre "x y" of the button $2 (object name) in window $1.
x11_button_centre() {
  awk -F'\t' -v w="$1" -v b="$2" \
    '$1 == "button" && $2 == w && $3 == b { split($4, r, " "); print int(r[1] + r[3] / 2), int(r[2] + r[4] / 2); exit }' \
    "$X11_LOG"
}

# Clicks (real X button events through the server) item $3 of view $2 in window $1, once,
# or twice as a double click when $4 is 2.
x11_click_item() {
  x11_wait_for "^item	$1	$2	$3	" || return 1
  local xy
  xy=$(x11_item_centre "$1" "$2" "$3")
  # A view that has just changed folder may still be laying out its rows: click where the
  # item stays over two rewrites of the log (it is rewritten every 150 ms), as a person
  # clicks what has stopped moving.
  local i previous=""
  for i in $(seq 30); do
    [ -n "$xy" ] && [ "$xy" = "$previous" ] && break
    previous=$xy
    sleep 0.35
    xy=$(x11_item_centre "$1" "$2" "$3")
  done
  [ -n "$xy" ] || return 1
  # shellcheck disable=SC2086
  xdotool mousemove $xy click --repeat "${4:-1}" --delay 80 1
}

x11_click_button() {
  x11_wait_for "^button	$1	$2	" || return 1
  local xy
  xy=$(x11_button_centre "$1" "$2")
  # shellcheck disable=SC2086
  xdotool mousemove $xy click 1
}

# Waits until a shown window has exactly the title $1.
x11_wait_for_title() {
  x11_wait_for "^window	$(printf '%s' "$1" | sed 's/[][\.*^$+?(){}|]/\\&/g')	"
}
