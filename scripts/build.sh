#!/usr/bin/env bash
# build.sh DIR BUILD_TYPE [cmake options...]: configures and builds into DIR,
# with THRONG_JOBS parallel jobs (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; type="$2"; shift 2
jobs="${THRONG_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
cmake --build "$dir" -j "$jobs"
