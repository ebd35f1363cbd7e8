#!/usr/bin/env bash
# The mouse paths of both windows, driven as a person drives them: the real program under
# Xvfb (no window manager), clicks sent through the X server with xdotool at the places the
# program's item geometry log gives. Checks the caption, the file list and the files
# written. Usage: mouse_paths.sh BIN_DIR MODULE. Exit 77 (skipped) without Xvfb or xdotool.
set -euo pipefail

bin_dir=$1
module=$2
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
[ -f "$module" ] || { echo "skipped: no module at $module"; exit 77; }

# Not below /tmp: other tests create and remove folders there all the time, and the folder
# tree, which shows /tmp's children, would move its rows under the mouse between the moment
# an item's place is read and the click.
X11_WORK=$(mktemp -d "${TESS_X11_BASE:-/var/tmp}/tessarine-x11.XXXXXX")
X11_LOG="$X11_WORK/items.log"
# shellcheck source=tests/x11/x11_session.sh
source "$(dirname "$0")/x11_session.sh"
trap 'x11_stop; rm -rf "$X11_WORK"' EXIT

fail() { echo "FAIL: $*" >&2; [ -f "$X11_LOG" ] && grep -E '^window' "$X11_LOG" >&2; exit 1; }

# A home of its own: settings, a destination root, and two sibling folders, the module in
# the first one.
export HOME="$X11_WORK/home" XDG_CONFIG_HOME="$X11_WORK/home/.config" XDG_RUNTIME_DIR="$X11_WORK/run"
mkdir -p "$HOME/Documents" "$HOME/Desktop" "$XDG_CONFIG_HOME/Tessarine" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
walk="$X11_WORK/walk"
# The default destination root, where the viewer looks for a module's group icons.
root="$HOME/Images/Extracted Images"
mkdir -p "$walk/first" "$walk/second"
cp "$module" "$walk/first/"
name=$(basename "$module")
touch "$walk/second/marker.txt"
printf '[Form Main]\nLeft=10\nTop=10\nStartupFolder=%s\n' "$walk/first" >"$XDG_CONFIG_HOME/Tessarine/Tessarine.ini"
printf '[ViewIcons]\nLeft=20\nTop=20\nStartupFolder=%s\n' "$walk" >"$XDG_CONFIG_HOME/Tessarine/ViewIcons.ini"

x11_start_display "$X11_WORK"
x11_start_program "$bin_dir/tessarine"
x11_wait_for_title "Tessarine - $walk/first" || fail "the main window did not open at $walk/first"

# A single click on a sibling folder in the tree: caption and file list follow.
x11_click_item FormTessarine ShellTreeView1 "$walk/second"
x11_wait_for_title "Tessarine - $walk/second" || fail "a click in the folder tree did not change folder"
x11_wait_for "^item	FormTessarine	ShellListView1	$walk/second/marker.txt	" ||
  fail "the file list does not show the clicked folder"

# A double click on the first one goes back there.
sleep 0.6
x11_click_item FormTessarine ShellTreeView1 "$walk/first" 2
x11_wait_for_title "Tessarine - $walk/first" || fail "a double click in the folder tree did not change folder"

# A click on the module in the file list scans it; Save All Group Icons writes its icons.
# (After the double-click interval, so this click starts a click of its own.)
sleep 0.6
x11_click_item FormTessarine ShellListView1 "$walk/first/$name"
x11_wait_for_title "Tessarine - $walk/first/$name" || fail "a click in the file list did not scan the module"
x11_click_button FormTessarine SaveGroupIcons1
for _ in $(seq 100); do
  [ -n "$(find "$root" -name '*.ico' -print -quit)" ] && break
  sleep 0.1
done
icons=$(find "$root/GROUPICONS" -name '*.ico' | sort)
[ -n "$icons" ] || fail "Save All Group Icons wrote nothing below $root"
first_icon=$(head -n1 <<<"$icons")
icon_folder=$(dirname "$first_icon")

# The viewer opens at the group icons just written; a click on one in its icon view lists
# its frames (the caption names the file), a click in its tree changes folder.
sleep 1
x11_click_button FormTessarine View1
x11_wait_for_title "View Icons- $icon_folder" || fail "the viewer did not open at $icon_folder"
x11_click_item FormViewIcons ShellListView1 "$first_icon"
x11_wait_for_title " View Icons- $first_icon" || fail "a click in the viewer's icon view did not choose the file"
x11_click_item FormViewIcons ShellTreeView1 "$(dirname "$icon_folder")"
x11_wait_for_title "View Icons- $(dirname "$icon_folder")" || fail "a click in the viewer's folder tree did not change folder"
echo "ok: folder clicks, file list, Save All Group Icons ($(wc -l <<<"$icons") files) and the viewer"
