#!/bin/sh
# Recomputes tests/data/schedule-references.csv on 4 cores (about 15 minutes).
# Usage: scripts/references/regenerate.sh [build-dir]   (default build-refs)
set -eu
target=schedule-references
. "$(dirname "$0")/build_refs.sh"
OMP_NUM_THREADS=4 OPENBLAS_NUM_THREADS=4 /usr/bin/python3 "$here/bs_discrete_barrier.py" bs-discrete-barrier.json
OMP_NUM_THREADS=4 "$build/bin/schedule-references" schedule-mc.csv
/usr/bin/python3 "$here/ql_fd_ladders.py" ql-fd-ladders.json
/usr/bin/python3 "$here/ql_fd_ladders.py" ql-fd-ladders-balanced.json 50x100x50,100x200x100,200x400x200,400x800x400
/usr/bin/python3 "$here/assemble.py" "$root/tests/data/schedule-references.csv"
