# Sourced by the regenerate scripts, with target set: root, here and build
# (the caller's first argument, default build-refs), and the target built
# there in Release on 4 cores.
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-refs}
here=$root/scripts/references
mkdir -p "$build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRANTEL_TESTS=OFF >/dev/null
cmake --build "$build" --target "$target" -j4
cd "$build"
