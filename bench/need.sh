# need TOOL:PACKAGE ...: installs from the distribution the packages of the
# tools that are missing (a TOOL with a '/' is a file that must exist, a
# glob is tried with ls); for bench/run.sh and bench/tree.sh.
need() {
  local missing=() pair tool
  for pair in "$@"; do
    tool=${pair%%:*}
    if [[ $tool == */* ]]; then
      ls $tool >/dev/null 2>&1 || missing+=("${pair#*:}")
    else
      command -v "$tool" >/dev/null || missing+=("${pair#*:}")
    fi
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}
