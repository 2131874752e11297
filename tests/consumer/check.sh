#!/usr/bin/env bash
# Installs durmalt from the build tree into a scratch prefix, then configures, builds and runs
# the consumer project against it. Usage: check.sh <build-dir> <scratch-dir>
set -euo pipefail
build=$1 scratch=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
cmake -S "$here" -B "$scratch/build" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" >/dev/null
cmake --build "$scratch/build" >/dev/null
"$scratch/build/consumer"
# The pkg-config file describes the same library: build and run the consumer with it alone.
flags=$(PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig" pkg-config --cflags --libs durmalt)
c++ -std=c++20 "$here/main.cpp" -o "$scratch/consumer-pkgconfig" $flags
"$scratch/consumer-pkgconfig"
