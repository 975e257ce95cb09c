# release_build TARGET...: makes TARGETs of the Release build that the
# benchmarks time, in $build, from the checkout at $root.
release_build() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKELT_TESTS=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)" --target "$@" >/dev/null
}
