#!/bin/sh
# Recomputes tests/data/bates-references.csv on 4 cores (about 35 minutes).
# Usage: scripts/references/regenerate_bates.sh [build-dir]   (default build-refs)
set -eu
target=bates-references
. "$(dirname "$0")/build_refs.sh"
# Two runs of the ladders, each about 5 minutes.
/usr/bin/python3 "$here/ql_bates_ladders.py" bates-fd-a.json ql-bates-american-put-90,ql-bates-american-put-100,ql-bates-bermudan-put-quarterly
/usr/bin/python3 "$here/ql_bates_ladders.py" bates-fd-b.json ql-bates-american-put-110,ql-bates-american-put-100-t05,ql-bates-american-put-100-q02
export OMP_NUM_THREADS=4
# One run a few cases, each under 5 minutes.
"$build/bin/bates-references" bates-mc-eu.csv mc-bates-european-put-100
"$build/bin/bates-references" bates-mc-a.csv mc-bates-dnt-80-120-n52
"$build/bin/bates-references" bates-mc-b.csv mc-bates-doc-100-90-n52 mc-bates-touch-110-n52
"$build/bin/bates-references" bates-mc-c.csv mc-bates-uoc-100-120-n52
"$build/bin/bates-references" bates-mc-d.csv mc-bates-doc-100-90-continuous
"$build/bin/bates-references" bates-mc-e.csv mc-bates-uoc-100-120-continuous
"$build/bin/bates-references" bates-mc-f.csv mc-bates-dop-100-90-n12 mc-bates-dop-110-85-n12
"$build/bin/bates-references" bates-mc-g.csv mc-bates-doc-100-90-continuous-x2
"$build/bin/bates-references" bates-mc-h.csv mc-bates-uoc-100-120-continuous-x2
/usr/bin/python3 "$here/assemble_bates.py" "$root/tests/data/bates-references.csv"
