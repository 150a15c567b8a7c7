# Sourced by the Windows build's tests that run programs under Wine: a Wine
# prefix and home of the test's own, a display, a window manager and a tray
# when asked, a wineserver, and the end of everything started here, by pid.
#
#   . scripts/wine-session.sh
#   wine_session WORK_DIR          prefix, home and Wine's settings under WORK_DIR; cleanup on exit
#   wine_display [WxH]             Xvfb on a free display (Xvfb picks it); exports DISPLAY
#   wine_window_manager            openbox (frameless windows stay frameless, hidden ones unmapped)
#   wine_tray                      trayer: an XEmbed tray, where Wine docks tray icons
#   wine_server [-p]               a fresh wineserver for the prefix (-p: it stays until the end)
#   wine_prefix                    makes the prefix once, with Chinese font links
#   wine_start NAME COMMAND...     runs COMMAND in the background; its pid in the variable NAME
#   wine_session_cleanup_hook=FN   FN runs at exit once everything has ended (the test's own cleanup)
#
# The wineserver must live in the same network namespace as the loopback
# peers of a test, because Wine opens every socket in the wineserver's.

wine_session_pids=()
wine_session_cleanup_hook=
wine_session_dir=

wine_session_cleanup() {
  wineserver -k 2>/dev/null || true
  local pid
  for pid in "${wine_session_pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -z "$wine_session_cleanup_hook" ] || "$wine_session_cleanup_hook"
}

wine_session() {
  wine_session_dir=$1
  mkdir -p "$wine_session_dir/prefix" "$wine_session_dir/home"
  export WINEPREFIX=$wine_session_dir/prefix HOME=$wine_session_dir/home
  export XDG_CACHE_HOME=$HOME/.cache XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
  trap wine_session_cleanup EXIT
}

wine_start() {  # wine_start NAME COMMAND...
  local name=$1
  shift
  "$@" &
  wine_session_pids+=($!)
  printf -v "$name" '%s' "$!"
}

wine_display() {
  local display_file=$wine_session_dir/display pid
  rm -f "$display_file"
  # Xvfb writes the display number it took to the given descriptor.
  Xvfb -displayfd 5 -screen 0 "${1:-1024x768}x24" -nolisten tcp 5>"$display_file" >/dev/null 2>&1 &
  wine_session_pids+=($!)
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "wine-session: Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(head -1 "$display_file")
}

wine_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  wine_session_pids+=($!)
  # Ready once it has taken the root window's window-manager selection.
  for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0; sleep 0.1; done
}

wine_tray() {
  trayer --edge bottom --align right --widthtype request --height 24 --transparent false >/dev/null 2>&1 &
  wine_session_pids+=($!)
  # Ready once it owns the tray selection of screen 0.
  for _ in $(seq 50); do xdotool search --class trayer >/dev/null 2>&1 && return 0; sleep 0.1; done
}

wine_server() {
  wineserver -k 2>/dev/null || true
  [ "${1:-}" = -p ] && wineserver -p
  return 0
}

wine_prefix() {
  [ -f "$WINEPREFIX/.zorbit-ready" ] && return 0
  wine cmd /c exit 0 >/dev/null 2>&1 || true
  # Chinese glyphs come from Noto CJK through the dialog fonts' font links.
  local face
  for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "SimSun"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK SC' /f >/dev/null 2>&1
  done
  touch "$WINEPREFIX/.zorbit-ready"
}
