#!/usr/bin/env bash
# Runs one Windows program under Wine, headless and quiet: no Mono or Gecko
# prompt, no menu entries written to a real home, and a crash exits instead
# of waiting in the debugger. The prefix is the caller's scratch prefix
# (scripts/windows.sh test sets it); the user's own ~/.wine is never used.
set -euo pipefail
: "${WINEPREFIX:?set WINEPREFIX to a scratch prefix (scripts/windows.sh test does)}"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"}
exec wine "$@"
