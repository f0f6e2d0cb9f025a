#!/usr/bin/env bash
# Installs what the build needs, builds Quillop in Release and installs the plug-in.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$QUILLOP_ROOT/build/release"
quillop_configure "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir"
