#!/usr/bin/env bash
# Fails when an executable imports at load time any DLL but kernel32 and msvcrt (every
# other system DLL must be delay-loaded, see cmake/SystemLibraries.cmake), or when one of
# its delay imports could not load its DLL: a slot that holds no stub, a stub without its
# DLL's descriptor, or no delay-import directory (tools/pe/delayimports.py).
#   tools/check-imports.sh FILE.exe...
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
status=0
for exe in "$@"; do
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  unexpected=$(grep -v -x -e kernel32.dll -e msvcrt.dll <<<"$imports" || true)
  if [ -n "$unexpected" ]; then
    echo "$exe imports at load time: $(echo $unexpected)" >&2
    status=1
  fi
  python3 "$here/pe/delayimports.py" check "$exe" || status=1
done
exit $status
