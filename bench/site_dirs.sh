#!/usr/bin/env bash
# Benchmark of a site's pages in the Debian chromium: the load of each page
# given and the sort of its table of functions (medians of five).
#
# Usage: bench/site_dirs.sh SITE PAGE...   (SITE: a directory kelt -s wrote;
#        PAGE: relative to it, e.g. index.html kernel/index.html)
# Needs node, /usr/bin/chromium and the npm tools of tests/site/node (npm ci).
set -euo pipefail
cd "$(dirname "$0")/.."
site=$(cd "$1" && pwd)
shift
cd tests/site/node
node dirs_timing.mjs /usr/bin/chromium "$site" "$@"
