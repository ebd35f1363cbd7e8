#!/usr/bin/env bash
# Pictures of both windows at their opening size for the README, made from the real
# program under Xvfb (no window manager) and driven with real X events:
#   doc/main-window.png  the main window on Wine's shell32.dll, a group icon's frame chosen
#   doc/icon-viewer.png  the icon viewer on a folder of the .ico files the CLI writes
# Usage: scripts/screenshots.sh [BIN_DIR] (default build/bin). Needs Xvfb, xdotool and
# ImageMagick (scripts/setup.sh installs them) and a build with the GUI.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
bin_dir=$(cd "${1:-$repo/build/bin}" && pwd)
module=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/shell32.dll
[ -f "$module" ] || { echo "no $module (Debian's libwine)" >&2; exit 1; }

X11_WORK=$(mktemp -d)
X11_LOG="$X11_WORK/items.log"
# shellcheck source=tests/x11/x11_session.sh
source "$repo/tests/x11/x11_session.sh"
trap 'x11_stop; rm -rf "$X11_WORK"' EXIT

# A fresh home: no stored settings, so both windows open at their default size.
export HOME="$X11_WORK/home" XDG_CONFIG_HOME="$X11_WORK/home/.config" XDG_RUNTIME_DIR="$X11_WORK/run"
mkdir -p "$HOME/Documents" "$HOME/Desktop" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
icons="$X11_WORK/shell32-icons"
"$bin_dir/tessarine-cli" save-group-icons "$module" --root "$icons" --quiet >/dev/null
icon_folder=$(dirname "$(find "$icons" -name '*.ico' | sort | head -n1)")

# The window's own area: the screen is as large as the display, the window sits on it.
shoot() {
  local geometry
  geometry=$(awk -F'\t' -v t="$1" '$1 == "window" && index($2, t) > 0 { print $3; exit }' "$X11_LOG")
  read -r x y w h <<<"$geometry"
  sleep 0.5
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$2"
  echo "wrote $2 (${w} x ${h})"
}

x11_start_display "$X11_WORK"
x11_start_program "$bin_dir/tessarine" "$module"
x11_wait_for_title "Tessarine - $module"
# The group icon type, its first group, then that group's first frame.
x11_click_item FormTessarine TreeView1 GroupIcon
x11_wait_for "^item	FormTessarine	TreeView1	Shell32DLL GroupIcon "
group=$(awk -F'\t' '$1 == "item" && $3 == "TreeView1" && $4 ~ /GroupIcon / { print $4; exit }' "$X11_LOG")
x11_click_item FormTessarine TreeView1 "$group"
x11_wait_for "^item	FormTessarine	TreeView1	[0-9]+ x [0-9]+ "
frame=$(awk -F'\t' '$1 == "item" && $3 == "TreeView1" && $4 ~ /^[0-9]+ x [0-9]+ / { print $4 }' "$X11_LOG" | tail -n1)
x11_click_item FormTessarine TreeView1 "$frame"
shoot "Tessarine - " "$repo/doc/main-window.png"

# The viewer, opened at the folder of icons, one of them chosen in its icon view.
printf '[ViewIcons]\nStartupFolder=%s\n' "$icon_folder" >"$XDG_CONFIG_HOME/Tessarine/ViewIcons.ini"
x11_click_button FormTessarine View1
x11_wait_for_title "View Icons- $icon_folder"
chosen=$(awk -F'\t' -v f="$icon_folder/" '$1 == "item" && $2 == "FormViewIcons" && $3 == "ShellListView1" && index($4, f) == 1 { print $4 }' "$X11_LOG" | sed -n 4p)
x11_click_item FormViewIcons ShellListView1 "$chosen"
x11_wait_for_title " View Icons- $chosen"
shoot "View Icons- " "$repo/doc/icon-viewer.png"
