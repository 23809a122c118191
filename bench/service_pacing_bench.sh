#!/bin/sh
# Persons per second of a batch run against an account's request limit.
#
#   bench/service_pacing_bench.sh [BUILD_DIR]        (default: build)
#
# PERSONS person folders (default 100) against tools/fake-ocr-server answering after LATENCY_MS
# (default 150) and refusing with error 18 above its limit, once with a limit of 2 and once of
# 10 requests per second, the run told the same limit with --qps. Prints persons per second,
# the share of the limit that is, the failed persons and the token requests of each run.
# Goal: at least 0.9 x the limit, no failure, one token request per run. LIMITS="10" runs
# only the limits given.
set -eu

BUILD=${1:-build}
PERSONS=${PERSONS:-100}
LATENCY_MS=${LATENCY_MS:-150}
PROGRAM="$BUILD/bin/idcard-renamer"
SERVER="$BUILD/bin/fake-ocr-server"
for f in "$PROGRAM" "$SERVER"; do
  [ -x "$f" ] || { echo "missing $f (build idcard-renamer and fake-ocr-server)" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/idr-pacing-bench.XXXXXX")
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# PERSONS folders, each with a small identity-card photo carrying its own valid number.
python3 -c 'import sys; sys.stdout.buffer.write(b"P6 64 48 255\n" + bytes(range(256)) * 36)' \
  > "$WORK/card.ppm"
cjpeg -quality 75 "$WORK/card.ppm" > "$WORK/card.jpg"
python3 - "$WORK/people" "$PERSONS" "$WORK/card.jpg" <<'PY'
import os, sys
root, persons, jpeg = sys.argv[1], int(sys.argv[2]), open(sys.argv[3], "rb").read()
weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
for i in range(persons):
    body = f"11010519800101{i:03d}"
    check = "10X98765432"[sum(int(d) * w for d, w in zip(body, weights)) % 11]
    folder = os.path.join(root, f"人员{i:05d}")
    os.makedirs(folder)
    with open(os.path.join(folder, "身份证正面.jpg"), "wb") as f:
        f.write(jpeg + f"FAKE-ID:{body}{check}:测试{chr(0x4e00 + i)}\n".encode())
    with open(os.path.join(folder, "人脸.jpg"), "wb") as f:
        f.write(b"portrait")
PY

stats() {  # the stand-in's counters as "token_requests qps_refusals"
  python3 - "$1" <<'PY'
import json, sys, urllib.request
s = json.load(urllib.request.urlopen(sys.argv[1] + "/__stats"))
print(s["token_requests"], s["qps_refusals"])
PY
}

for LIMIT in ${LIMITS:-2 10}; do
  rm -rf "$WORK/sur"
  python3 - "$WORK/people" <<'PY'
import os, sys
for folder in os.scandir(sys.argv[1]):  # back to the state before a run
    for entry in os.scandir(folder.path):
        if entry.name != "身份证正面.jpg" and entry.name != "人脸.jpg":
            os.replace(entry.path, os.path.join(folder.path, "人脸.jpg"))
PY
  PORT_FILE="$WORK/server.out"
  "$SERVER" --port 0 --no-record --latency-ms "$LATENCY_MS" --qps-limit "$LIMIT" \
    > "$PORT_FILE" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 50); do grep -q ready "$PORT_FILE" 2>/dev/null && break; sleep 0.1; done
  URL=$(sed -n 's/^listening \(http:[^ ]*\).*/\1/p' "$PORT_FILE" | head -n 1)
  [ -n "$URL" ] || { echo "fake-ocr-server did not start" >&2; exit 1; }

  START=$(python3 -c 'import time; print(time.monotonic())')
  "$PROGRAM" batch "$WORK/people" --api-key K --secret-key S --service-url "$URL" \
    --sur-dir "$WORK/sur" --qps "$LIMIT" > "$WORK/log" 2>&1 || true
  END=$(python3 -c 'import time; print(time.monotonic())')
  FAILED=$(grep -c '处理失败' "$WORK/log" || true)
  set -- $(stats "$URL")
  python3 - "$LIMIT" "$PERSONS" "$START" "$END" "$FAILED" "$1" "$2" <<'PY'
import sys
limit, persons, start, end, failed, tokens, refusals = sys.argv[1:]
rate = int(persons) / (float(end) - float(start))
print(f"limit {limit}/s: {persons} persons in {float(end) - float(start):.2f} s = {rate:.2f} persons/s "
      f"({rate / int(limit):.2f} x the limit); failed {failed}; token requests {tokens}; "
      f"error 18 answers {refusals}")
PY
  kill "$SERVER_PID" 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=""
done
