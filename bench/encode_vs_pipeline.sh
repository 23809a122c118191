#!/bin/sh
# Times the encoding of a photo for the recognition request (Base64, then percent-encoding)
# against the shell pipeline base64 | sed doing the same work, on the same file in one run.
# Usage: bench/encode_vs_pipeline.sh [BUILD_DIR] [FILE]   (FILE defaults to 4 MiB of random bytes)
set -eu
BUILD=${1:-build}
FILE=${2:-}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
if [ -z "$FILE" ]; then
  FILE=$TMP/picture.bin
  head -c 4194304 /dev/urandom > "$FILE"
fi
SIZE=$(stat -c %s "$FILE")
RUNS=10

pipeline() {
  base64 -w0 "$1" | sed -e 's/+/%2B/g; s/\//%2F/g; s/=/%3D/g'
}

# Both must produce the same bytes before their times mean anything.
pipeline "$FILE" > "$TMP/pipeline.out"
"$BUILD/bin/encode_file" "$FILE" > "$TMP/ours.out"
cmp -s "$TMP/pipeline.out" "$TMP/ours.out" || { echo "outputs differ" >&2; exit 1; }

now() { date +%s%N; }
start=$(now)
i=0; while [ $i -lt $RUNS ]; do pipeline "$FILE" > /dev/null; i=$((i + 1)); done
pipe_ns=$(( ($(now) - start) / RUNS ))

# The program encodes the file RUNS times in-process and prints nanoseconds per encoding.
ours_ns=$("$BUILD/bin/encode_file" --time $RUNS "$FILE")

awk -v size="$SIZE" -v p="$pipe_ns" -v o="$ours_ns" 'BEGIN {
  printf "input %.1f MiB\n", size / 1048576
  printf "base64 | sed pipeline : %8.2f ms  %7.0f MB/s\n", p / 1e6, size / (p / 1e9) / 1e6
  printf "base64Encode+urlEncode: %8.2f ms  %7.0f MB/s  (%.1fx faster)\n", o / 1e6, size / (o / 1e9) / 1e6, p / o
}'
