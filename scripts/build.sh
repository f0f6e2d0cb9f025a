#!/usr/bin/env bash
# Installs what the build needs, builds Quillop in Release and installs Quillop.vst3 into ~/.vst3.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build_dir="$QUILLOP_ROOT/build/release"
quillop_configure "$build_dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir"
cmake --build "$build_dir" --target quillop_install_vst3
echo "Installed: ${HOME}/.vst3/Quillop.vst3"
