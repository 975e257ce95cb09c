# The corpus subset that CI uses, for tests/corpus/run.sh and bench/run.sh:
# the .c files of a fixed list of directories of the kernel source tarball
# that Debian's package linux-source installs under /usr/src.

# ORDER: the subset is these directories' .c files, sorted by path.
corpus_subset=(block crypto drivers/char drivers/tty drivers/usb fs/btrfs fs/ext4 fs/nfs init ipc kernel
               lib mm net/core net/ipv4 security sound/core)

# corpus_extract WORK: extracts the subset of the newest tarball into WORK
# once, and sets corpus_tree to the extracted tree (an absolute path).
corpus_extract() {
  local work=$1 tarball top
  tarball=$(ls /usr/src/linux-source-*.tar.xz 2>/dev/null | sort -V | tail -n 1 || true)
  if [ -z "$tarball" ]; then
    echo "no kernel source tarball under /usr/src: apt-get install linux-source" >&2
    exit 2
  fi
  top=$(basename "$tarball" .tar.xz)
  mkdir -p "$work"
  corpus_tree="$(cd "$work" && pwd)/$top"
  if [ ! -f "$work/$top.done" ]; then
    rm -rf "$corpus_tree"
    tar -xJf "$tarball" -C "$work" --wildcards "${corpus_subset[@]/#/$top/}"
    touch "$work/$top.done"
  fi
}

# corpus_list: the subset's .c files under corpus_tree, sorted, one path a line.
corpus_list() {
  (cd "$corpus_tree" && find "${corpus_subset[@]}" -type f -name '*.c' | LC_ALL=C sort |
     sed "s|^|$corpus_tree/|")
}
