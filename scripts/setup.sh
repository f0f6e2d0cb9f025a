#!/usr/bin/env bash
# Prepares a Debian 12 machine for building Quillop: installs the system packages, fetches
# JUCE 8.0.6 as Debian's source package into a cache outside the repository, and prints the
# path of the unpacked JUCE tree on its last line. Safe to run again: every step that is
# already done is skipped.
set -euo pipefail

JUCE_VERSION="8.0.6+ds-2"
JUCE_ORIG_SHA256="4126ec8066866a1ccbc9cdd2beac712fd51e55ac7f24d8fdc45077b187a358ef"
CACHE_DIR="${QUILLOP_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quillop}"
JUCE_DIR="$CACHE_DIR/juce-$JUCE_VERSION"

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache dpkg-dev git ca-certificates
  debian-archive-keyring
  libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev
  libxcursor-dev libxext-dev libxtst-dev libgl-dev zlib1g-dev libpng-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb xauth fonts-dejavu-core
)

log() { echo "setup: $*" >&2; }

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# The mirror that this machine's own apt sources name.
debian_mirror() {
  local uri=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; exit } }' /etc/apt/sources.list)
  fi
  [ -n "$uri" ] || { log "no Debian mirror found in this machine's apt sources"; exit 1; }
  echo "${uri%/}"
}

fetch_juce() {
  [ -f "$JUCE_DIR/CMakeLists.txt" ] && return 0

  local apt_dir="$CACHE_DIR/apt" src_dir="$CACHE_DIR/src"
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src_dir"
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(debian_mirror) trixie main" \
    > "$apt_dir/sources.list"
  # A private apt configuration: the machine's own sources and lists stay untouched.
  local apt_opts=(
    -o "Dir::Etc::sourcelist=$apt_dir/sources.list"
    -o "Dir::Etc::sourceparts=/dev/null"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
  )
  local orig="juce_${JUCE_VERSION%-*}.orig.tar.xz"
  if [ ! -f "$src_dir/$orig" ] || [ ! -f "$src_dir/juce_$JUCE_VERSION.dsc" ]; then
    log "fetching JUCE $JUCE_VERSION source"
    apt-get "${apt_opts[@]}" update -qq >&2
    (cd "$src_dir" && apt-get "${apt_opts[@]}" source --download-only "juce=$JUCE_VERSION" >&2)
  fi
  echo "$JUCE_ORIG_SHA256  $src_dir/$orig" | sha256sum --check --quiet - >&2 \
    || { log "checksum mismatch for $orig"; rm -f "$src_dir/$orig"; exit 1; }

  log "unpacking JUCE into $JUCE_DIR"
  rm -rf "$JUCE_DIR.partial"
  (cd "$src_dir" && dpkg-source --no-check -x "juce_$JUCE_VERSION.dsc" "$JUCE_DIR.partial" >&2)
  mv "$JUCE_DIR.partial" "$JUCE_DIR"
}

install_packages
fetch_juce
echo "$JUCE_DIR"
