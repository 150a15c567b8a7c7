#!/usr/bin/env bash
# Runs one Windows window test under Wine on a display of its own:
#   run_gui_test.sh TEST.exe SHOT_DIR [test arguments...]
# Xvfb, a Wine prefix of its own beside the screenshots (made once: Chinese
# font links, Wine drawing its own window frames as Windows does), a
# wineserver of that prefix, and a screenshot service: the test writes
# NAME.request into SHOT_DIR and waits for NAME.png. Everything started
# here is ended here, by its pid (scripts/wine-session.sh).
set -euo pipefail
exe=$1 shots=$2
shift 2
mkdir -p "$shots"
. "$(cd "$(dirname "$0")/../.." && pwd)/scripts/wine-session.sh"
wine_session "$(cd "$shots/.." && pwd)/wine-gui"
export ZORBIT_SHOT_DIR=$shots

wine_display
wine_server -p
if [ ! -f "$WINEPREFIX/.zorbit-ready" ]; then
  wine_prefix
  # No window manager runs: Wine draws captions and frames itself.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
fi

# The screenshot service.
shoot() {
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
}
wine_start shooter shoot

wine "$exe" "$@"
