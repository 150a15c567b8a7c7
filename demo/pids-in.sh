#!/usr/bin/env bash
# Prints the ids of this user's processes whose executable lies in DIR.
dir=$(cd "$1" && pwd)
for exe in /proc/[0-9]*/exe; do
  target=$(readlink "$exe" 2>/dev/null) || continue
  case "$target" in "$dir"/*) pid=${exe#/proc/}; echo "${pid%/exe}" ;; esac
done
