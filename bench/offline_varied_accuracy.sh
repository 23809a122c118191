#!/bin/sh
# Accuracy and speed of the offline engine on cards it was not tuned on: 30 synthetic cards from
# tools/synthetic-cards/make-varied-cards.py (other fonts and sizes, moved fields, grounds),
# each as a clean picture, a grey copy, a scan, an A4 copy page, a screenshot, a small turned
# picture and a phone photo, and 28 trap pictures (pages with two fronts, pages with only the
# back, and make-cards.py's traps), made once into BUILD/varied-cards-SEED, read on two threads.
#   bench/offline_varied_accuracy.sh [BUILD] [SEED] [--for-renaming] [--verbose] ...
# SEED=2029 is held out: never tune on it. Further arguments go to BUILD/bin/offline_accuracy.
set -eu
BUILD=${1:-build}
SEED=${2:-2029}
shift $(($# < 2 ? $# : 2))
MAKE_CARDS="$(dirname "$0")/../tools/synthetic-cards/make-varied-cards.py"
CARDS="$BUILD/varied-cards-$SEED"
if [ ! -f "$CARDS/truth.tsv" ]; then
  rm -rf "$CARDS.tmp" "$CARDS.traps"
  /usr/bin/python3 "$MAKE_CARDS" "$CARDS.tmp" --count 30 --seed "$SEED"
  /usr/bin/python3 "$MAKE_CARDS" "$CARDS.traps" --count 28 --seed "$((SEED + 1000))" --traps
  mv "$CARDS.traps/traps" "$CARDS.tmp/traps"
  tail -n +2 "$CARDS.traps/truth.tsv" >> "$CARDS.tmp/truth.tsv"
  rm -rf "$CARDS.traps"
  mv "$CARDS.tmp" "$CARDS"
fi
"$BUILD/bin/offline_accuracy" "$CARDS" --threads 2 "$@"
