# Shared by the build and test scripts: where things are, and how the project is configured.
set -euo pipefail

QUILLOP_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
QUILLOP_JUCE_DIR="$(bash "$QUILLOP_ROOT/scripts/setup.sh" | tail -n 1)"

# quillop_configure BUILD_DIR [CMAKE ARGS...]
quillop_configure() {
  local dir="$1"; shift
  cmake -S "$QUILLOP_ROOT" -B "$dir" -G Ninja \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache \
    -DQUILLOP_JUCE_DIR="$QUILLOP_JUCE_DIR" "$@"
}
