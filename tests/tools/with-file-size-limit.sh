#!/usr/bin/env bash
# Runs a program under Wine where it may not make any file larger than LIMIT bytes: the
# system refuses the write that would pass it (EFBIG), as a full disk refuses one, and the
# program goes on. The limit is also in LUMIVANE_FILE_SIZE_LIMIT for the tests that need it.
#   tests/tools/with-file-size-limit.sh LIMIT WINE_RUN PREFIX PROGRAM ARGS...
# The Wine server of the prefix is started first without the limit: it saves the registry,
# which is larger than a small limit.
set -euo pipefail
limit=$1 wine_run=$2 prefix=$3
shift 3
"$wine_run" --prefix "$prefix" --wineserver -p10
export LUMIVANE_FILE_SIZE_LIMIT=$limit
# Ignored, the signal a write past the limit raises no longer ends the program: the write fails.
trap '' XFSZ
exec prlimit --fsize="$limit" "$wine_run" --prefix "$prefix" "$@"
