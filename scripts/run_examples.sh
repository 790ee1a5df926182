#!/usr/bin/env bash
# Sets up, builds and runs the whole pipeline on the example data in
# examples/. Every program runs in examples/run/ (a fresh copy of the data),
# answering its console questions from examples/<program>.answers.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"
rm -rf examples/run
mkdir -p examples/run
cp examples/*.dat examples/*.loc examples/*.map examples/*.qua examples/run/ 2>/dev/null || true
programs=(segregation linkgroups pairwise qtlprob qtlmodel qtlperm qtlpermall)
for p in "${programs[@]}"; do
  answers="examples/$p.answers"
  [ -f "$answers" ] || continue
  echo "=== $p ($(tr '\n' ' ' < "$answers"))"
  (cd examples/run && "../../build/bin/$p" < "../../$answers" > "$p.console.txt")
  echo "    console: examples/run/$p.console.txt"
done
echo "=== outputs in examples/run/:"
ls -l examples/run
