#!/usr/bin/env bash
# Installs what the build needs, builds Quillop (Release) and installs Quillop.vst3 into ~/.vst3.
# Only what the plug-in needs is built: no test and no benchmark.
#
#   bash scripts/build.sh               the plug-in
#   bash scripts/build.sh --benchmarks  the plug-in and the benchmarks (build/release/bench/)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

benchmarks=OFF
case "${1:-}" in
  "") ;;
  --benchmarks) benchmarks=ON ;;
  *) echo "usage: bash scripts/build.sh [--benchmarks]" >&2; exit 2 ;;
esac

build_dir="$QUILLOP_ROOT/build/release"
quillop_configure "$build_dir" -DCMAKE_BUILD_TYPE=Release -DQUILLOP_BUILD_TESTS=OFF \
  -DQUILLOP_BUILD_BENCHMARKS="$benchmarks"
cmake --build "$build_dir" --target quillop_install_vst3
echo "Installed: ${HOME}/.vst3/Quillop.vst3"

if [ "$benchmarks" = ON ]; then
  cmake --build "$build_dir"
  echo "Benchmarks: $build_dir/bench/quillop_*_bench"
fi
