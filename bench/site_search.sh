#!/usr/bin/env bash
# Benchmark of a site's search in the Debian chromium: the first use of the
# search (the index loaded piece by piece, then searched) and each query
# with the whole index loaded (median of five), and the script heap then.
#
# Usage: bench/site_search.sh SITE [QUERY...]   (SITE: a directory kelt -s wrote;
#        the queries default to two of six letters, "llseek" and "openat")
# Needs node, /usr/bin/chromium and the npm tools of tests/site/node (npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."
site=$(cd "$1" && pwd)
shift
[ $# -gt 0 ] || set -- llseek openat
cd tests/site/node
node search_timing.mjs /usr/bin/chromium "$site" "$@"
