#!/usr/bin/env bash
# Installs what is missing, builds Gearloft, then starts it ("run") or runs the
# whole test suite ("test"). Works on a fresh Debian 12 machine as root or with sudo.
set -euo pipefail

mode="${1:-run}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="${GEARLOFT_BUILD_DIR:-$here/build}"

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  qt6-webengine-dev qt6-multimedia-dev libzxing-dev
  libgtest-dev libgmock-dev
  libsqlite3-dev libssl-dev libpcre2-dev zlib1g-dev libcurl4-openssl-dev
  fonts-dejavu-core fonts-liberation
  # references the comparison tests check against (they skip without them)
  sqlite3 libxml2-utils unicode-data curl php-cli php-curl cmark golang-go
  # allocators the program is run with in front of glibc's (tests skip without them)
  libjemalloc2 libgoogle-perftools4 valgrind
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  # env carries DEBIAN_FRONTEND through sudo as well.
  as_root=(env DEBIAN_FRONTEND=noninteractive)
  if [[ $(id -u) -ne 0 ]]; then as_root=(sudo env DEBIAN_FRONTEND=noninteractive); fi
  echo "Installing: ${missing[*]}"
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

jobs="$(nproc 2>/dev/null || echo 2)"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGEARLOFT_TESTS=ON
cmake --build "$build" --parallel "$jobs"

case "$mode" in
  run)
    exec "$build/src/main/gearloft"
    ;;
  test)
    cd "$build"
    export QT_QPA_PLATFORM=offscreen
    exec ctest --output-on-failure --parallel "$jobs" --timeout 600
    ;;
  *)
    echo "usage: $0 [run|test]" >&2
    exit 2
    ;;
esac
