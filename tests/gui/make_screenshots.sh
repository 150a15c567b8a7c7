#!/usr/bin/env bash
# Screenshots of the client as a user sees it (main window with the portal,
# main menu, tray menu, About box, plain frame, the page shown while the
# portal cannot be reached, the menu opened with F10), made by the GUI tests.
# Usage: make_screenshots.sh <build dir> <output dir>
set -euo pipefail
build=$(realpath "${1:?build dir}")
out=$(realpath -m "${2:?output dir}")
cd "$(dirname "$0")"
ZORBIT_BUILD_DIR=$build ZORBIT_GUI_SHOTS=$out QTWEBENGINE_DISABLE_SANDBOX=1 \
  python3 -m unittest test_zorbit_window.ShowsPortal test_zorbit_window.MainMenu test_zorbit_window.TrayMenu \
  test_zorbit_window.SecondStart.test_second_copy_brings_the_about_box_to_front \
  test_zorbit_window.NoisyPortalAndGarbageSkin test_zorbit_window.PortalUnreachable \
  test_zorbit_window.Keyboard.test_f10_down_enter_reaches_about
ls "$out"
