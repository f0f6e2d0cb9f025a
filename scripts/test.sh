#!/usr/bin/env bash
# Installs what the build needs, builds every test and runs them all.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$QUILLOP_ROOT/build/test"
quillop_configure "$build_dir" -DCMAKE_BUILD_TYPE=Debug -DQUILLOP_WARNINGS_AS_ERRORS=ON
cmake --build "$build_dir"

# A real X display for the tests that open windows.
cd "$build_dir"
xvfb-run -a -s "-screen 0 1920x1080x24" \
  ctest --output-on-failure --no-tests=error -j "$(nproc)"
