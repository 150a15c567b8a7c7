#!/usr/bin/env bash
# Runs one Windows window test under Wine on a display of its own:
#   run_gui_test.sh TEST.exe SHOT_DIR [test arguments...]
# Xvfb (a free display number, chosen by Xvfb itself), a Wine prefix of its
# own beside the screenshots (made once: Chinese font links, Wine drawing
# its own window frames as Windows does), a wineserver of that prefix, and a
# screenshot service: the test writes NAME.request into SHOT_DIR and waits
# for NAME.png. Everything started here is ended here, by its pid.
set -euo pipefail
exe=$1 shots=$2
shift 2
mkdir -p "$shots"
work=$(cd "$shots/.." && pwd)/wine-gui
mkdir -p "$work/prefix" "$work/home"
export WINEPREFIX=$work/prefix HOME=$work/home XDG_CACHE_HOME=$work/home/.cache
export XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
export ZORBIT_SHOT_DIR=$shots

pids=()
cleanup() {
  wineserver -k 2>/dev/null || true
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# Xvfb writes the display number it took to the given descriptor.
display_file=$(mktemp)
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$display_file" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "run_gui_test: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$display_file")
rm -f "$display_file"

wineserver -k 2>/dev/null || true
wineserver -p
if [ ! -f "$work/prefix/.zorbit-ready" ]; then
  wine cmd /c exit 0 >/dev/null 2>&1 || true
  # Chinese glyphs come from Noto CJK through the dialog fonts' font links.
  for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "SimSun"; do
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
      /v "$face" /t REG_MULTI_SZ /d 'NotoSansCJK-Regular.ttc,Noto Sans CJK SC' /f >/dev/null 2>&1
  done
  # No window manager runs: Wine draws captions and frames itself.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
  touch "$work/prefix/.zorbit-ready"
fi

# The screenshot service.
(
  while true; do
    for request in "$shots"/*.request; do
      [ -e "$request" ] || continue
      name=$(basename "$request" .request)
      import -display "$DISPLAY" -window root "png:$shots/$name.png.part" 2>/dev/null || true
      mv -f "$shots/$name.png.part" "$shots/$name.png" 2>/dev/null || : >"$shots/$name.png"
      rm -f "$request"
    done
    sleep 0.1
  done
) &
pids+=($!)

wine "$exe" "$@"
