#!/usr/bin/env bash
# Installs the Debian packages the build, the game and the tests need, when any
# is missing. Needs root for apt-get; says what to install otherwise.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config
          libglfw3-dev libgles-dev libegl-dev libbullet-dev nlohmann-json3-dev libstb-dev libglm-dev
          libopenal-dev libgtest-dev libbenchmark-dev fonts-dejavu-core xvfb xauth
          clang-14 libfuzzer-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]}; run as root or: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq || true
apt-get install -y -qq "${missing[@]}"
