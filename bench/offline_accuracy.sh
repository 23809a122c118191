#!/bin/sh
# Accuracy and speed of the offline engine: 60 synthetic cards at each of the levels clean,
# mild and hard, and 40 trap pictures that must rename nothing (two cards in one photo, a label
# word as the name, card-shaped things and pages without the card's labels, a printed birth date
# that is not the number's), made once into BUILD/bench-cards-SEED, read on two threads.
#   bench/offline_accuracy.sh [BUILD] [SEED] [--for-renaming] [--threads N] ...
# Tune on one seed and report on another: SEED=1 is the default. Further arguments go to
# BUILD/bin/offline_accuracy (--for-renaming: as a batch run without a roster reads).
set -eu
BUILD=${1:-build}
SEED=${2:-1}
shift $(($# < 2 ? $# : 2))
MAKE_CARDS="$(dirname "$0")/../tools/synthetic-cards/make-cards.py"
CARDS="$BUILD/bench-cards-$SEED"
if [ ! -f "$CARDS/truth.tsv" ]; then
  /usr/bin/python3 "$MAKE_CARDS" "$CARDS.tmp" --count 60 --seed "$SEED"
  /usr/bin/python3 "$MAKE_CARDS" "$CARDS.traps" --count 40 --seed "$((SEED + 1000))" --traps
  mv "$CARDS.traps/traps" "$CARDS.tmp/traps"
  tail -n +2 "$CARDS.traps/truth.tsv" >> "$CARDS.tmp/truth.tsv"
  rm -rf "$CARDS.traps"
  mv "$CARDS.tmp" "$CARDS"
fi
"$BUILD/bin/offline_accuracy" "$CARDS" --threads 2 "$@"
