#!/usr/bin/env bash
# Benchmark of kelt on generated C sources of 1, 10 and 100 MB (or the sizes
# given as arguments), beside two references on the same data: GNU indent
# reformatting the source, and cp copying kelt's finished .nas file; and
# kelt -g, which also writes the SVG picture, against kelt alone.
#
# Usage: bench/run.sh [SIZE_MB ...]
# Environment: BENCH_RUNS (timed runs per command, default 5),
#              BENCH_DIR (where sources and outputs go, default build-bench/data),
#              BENCH_CPUS (a CPU list for taskset, so that every command runs on
#              the same cores; default: no pinning).
# MB here is 2^20 bytes, the unit of the source generator. Times are medians
# of the runs, with the fastest and slowest run beside kelt's.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1 10 100)
runs=${BENCH_RUNS:-5}
pin=()
[ -z "${BENCH_CPUS:-}" ] || pin=(taskset -c "$BENCH_CPUS")
build=$root/build-bench
data=${BENCH_DIR:-$build/data}

# the tools, installed from the distribution when missing
need=()
command -v indent >/dev/null || need+=(indent)
command -v hyperfine >/dev/null || need+=(hyperfine)
[ -x /usr/bin/time ] || need+=(time)
command -v python3 >/dev/null || need+=(python3)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELT_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kelt >/dev/null
kelt=$build/kelt
mkdir -p "$data"
results=$data/results.txt
: >"$results"

for mb in "${sizes[@]}"; do
  src=$data/src$mb.c
  nas=$data/src$mb.nas
  svg=$data/src$mb.svg
  if [ ! -s "$src" ] || [ bench/generate_source.py -nt "$src" ]; then
    python3 bench/generate_source.py "$mb" "$src"
  fi

  # one run for the console, the output size and the peak resident memory
  rm -f "$nas"
  console=$(cd "$data" && "${pin[@]}" /usr/bin/time -f "peak_kb %M" -o "$data/time.txt" "$kelt" "src$mb.c")
  if ! grep -q "generated" <<<"$console" || grep -q "not completed" <<<"$console"; then
    echo "kelt did not draw src$mb.c:" >&2
    echo "$console" >&2
    exit 1
  fi
  # the same with the picture: its peak memory and the picture's size
  rm -f "$svg"
  (cd "$data" && "${pin[@]}" /usr/bin/time -f "peak_kb %M" -o "$data/time_g.txt" "$kelt" -g "src$mb.c" >/dev/null)
  if [ ! -s "$svg" ]; then
    echo "kelt -g wrote no picture of src$mb.c" >&2
    exit 1
  fi

  "${pin[@]}" hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$data/times$mb.json" \
    --command-name kelt --prepare "rm -f '$nas'" "cd '$data' && '$kelt' 'src$mb.c'" \
    --command-name kelt-g --prepare "rm -f '$nas' '$svg'" "cd '$data' && '$kelt' -g 'src$mb.c'" \
    --command-name indent --prepare "rm -f '$data/indent$mb.c'" \
    "indent -npro '$src' -o '$data/indent$mb.c'" \
    --command-name cp --prepare "rm -f '$data/copy$mb.nas'" "cp '$nas' '$data/copy$mb.nas'" \
    >/dev/null 2>"$data/hyperfine.err" || { cat "$data/hyperfine.err" >&2; exit 1; }
  echo "$mb $(stat -c %s "$src") $(stat -c %s "$nas") $(awk '/peak_kb/ {print $2}' "$data/time.txt")" \
    "$(stat -c %s "$svg") $(awk '/peak_kb/ {print $2}' "$data/time_g.txt")" >>"$results"
  rm -f "$data/indent$mb.c" "$data/copy$mb.nas" "$svg"
done

python3 - "$data" "$results" <<'EOF'
import json
import sys

data, results = sys.argv[1], sys.argv[2]
MB = 1024 * 1024
rows = []
for line in open(results):
    mb, src, nas, peak_kb, svg, peak_g_kb = line.split()
    times = json.load(open("%s/times%s.json" % (data, mb)))["results"]
    median = {t["command"]: t["median"] for t in times}
    spread = {t["command"]: (t["min"], t["max"]) for t in times}
    rows.append((mb, int(src), int(nas), int(peak_kb), median["kelt"], median["indent"],
                 median["cp"], spread["kelt"], int(svg), int(peak_g_kb), median["kelt-g"]))

head = "%-6s %9s %15s %9s %9s %10s %9s %9s %11s %8s %8s"
print(head % ("source", "kelt s", "kelt min-max", "src MB/s", "out MB/s", "output MB",
              "peak MiB", "indent s", "kelt/indent", "cp s", "kelt/cp"))
for mb, src, nas, peak_kb, kelt, indent, cp, (lo, hi), _, _, _ in rows:
    print("%-6s %9.3f %7.3f-%-7.3f %9.1f %9.1f %10.1f %9.2f %9.3f %11.2f %8.3f %8.2f" % (
        mb + "MB", kelt, lo, hi, src / MB / kelt, nas / MB / kelt, nas / MB, peak_kb / 1024,
        indent, kelt / indent, cp, kelt / cp))

print()
head = "%-6s %9s %10s %11s %10s %12s"
print(head % ("source", "kelt s", "kelt -g s", "-g / kelt", "SVG MB", "-g peak MiB"))
for mb, _, _, _, kelt, _, _, _, svg, peak_g_kb, kelt_g in rows:
    print("%-6s %9.3f %10.3f %11.2f %10.1f %12.2f" % (
        mb + "MB", kelt, kelt_g, kelt_g / kelt, svg / MB, peak_g_kb / 1024))

def verdict(ok):
    return "met" if ok else "missed"

largest = max(rows, key=lambda r: r[1])
mb, _, _, _, kelt, indent, cp, _, _, peak_g_kb, kelt_g = largest
print()
print("targets, on the %sMB source:" % mb)
print("  kelt / indent = %.2f (at most 1.0): %s" % (kelt / indent, verdict(kelt <= indent)))
print("  kelt / cp     = %.2f (at most 3.0): %s" % (kelt / cp, verdict(kelt <= 3 * cp)))
peak = max(r[3] for r in rows) / 1024
print("  peak RSS      = %.2f MiB at most (below 16 MiB at every size): %s" % (peak, verdict(peak < 16)))
print("  kelt -g / kelt = %.2f (at most 2.0): %s" % (kelt_g / kelt, verdict(kelt_g <= 2 * kelt)))
peak_g = max(r[9] for r in rows) / 1024
print("  peak RSS -g   = %.2f MiB at most (below 16 MiB at every size): %s" % (peak_g, verdict(peak_g < 16)))
EOF
