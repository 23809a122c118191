#!/bin/sh
# Accuracy and speed of the offline engine: 60 synthetic cards at each of the levels clean,
# mild and hard (made once into BUILD/bench-cards), read on two threads.
#   bench/offline_accuracy.sh [BUILD]
set -eu
BUILD=${1:-build}
CARDS="$BUILD/bench-cards"
if [ ! -f "$CARDS/truth.tsv" ]; then
  /usr/bin/python3 "$(dirname "$0")/../tools/synthetic-cards/make-cards.py" "$CARDS" --count 60 --seed 1
fi
"$BUILD/bin/offline_accuracy" "$CARDS" --threads 2
