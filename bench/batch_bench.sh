#!/bin/sh
# Side-by-side figures for the batch run and the listing of idcard-renamer.
#
#   bench/batch_bench.sh [BUILD_DIR]        (default: build)
#
# 1. A batch over PERSONS person folders (default 1000), each with an identity-card photo of
#    about 200 KB and a portrait, against tools/fake-ocr-server on loopback. With photos 480
#    pixels wide: a dry run, a first run (rename and copy) and a second (portraits already
#    renamed, copies refreshed). With wider photos (1000 pixels, still within what the service
#    takes, so sent as they are and never rewritten): a first run. No request limit (--qps 0),
#    four cards at once: the tool's own cost, not an account's pace. Reports persons per second
#    and the program's own CPU time (user + system) per person; the service's time is not in it.
# 2. `idcard-renamer list` over PICTURES pictures (default 40000) against
#    `find DIR -type f -iname '*.jpg'`, best of five runs each, warm cache.
#
# SERVICE_URL=http://127.0.0.1:PORT uses a service that is already running instead of starting
# fake-ocr-server; FAKE_OCR_SERVER=PATH picks another build of the fake service.
set -eu

BUILD=${1:-build}
PERSONS=${PERSONS:-1000}
PICTURES=${PICTURES:-40000}
PROGRAM="$BUILD/bin/idcard-renamer"
SERVER=${FAKE_OCR_SERVER:-"$BUILD/bin/fake-ocr-server"}
for f in "$PROGRAM" "$SERVER"; do
  [ -x "$f" ] || { echo "missing $f (build idcard-renamer and fake-ocr-server)" >&2; exit 2; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/idr-batch-bench.XXXXXX")
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

# CPU seconds (user + system) of a command and its children, and its wall time.
measure() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
code = subprocess.call(sys.argv[1:], stdout=subprocess.DEVNULL)
wall = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{usage.ru_utime + usage.ru_stime:.3f} {wall:.3f} {code}")
PY
}

# ---- 1. batch -----------------------------------------------------------------------------
photo() {  # photo WIDTH HEIGHT FILE: a noisy gradient, about 200 KB as JPEG
  python3 - "$1" "$2" "$WORK/photo.ppm" <<'PY'
import random, sys
random.seed(7)
w, h = int(sys.argv[1]), int(sys.argv[2])
rows = []
for y in range(h):
    row = bytearray()
    for x in range(w):
        v = (x * 3 + y * 5) % 256
        row += bytes(((v + random.randrange(24)) % 256, (v * 2 + random.randrange(24)) % 256,
                      (255 - v + random.randrange(24)) % 256))
    rows.append(bytes(row))
with open(sys.argv[3], "wb") as f:
    f.write(b"P6 %d %d 255\n" % (w, h))
    f.write(b"".join(rows))
PY
  cjpeg -quality 75 "$WORK/photo.ppm" > "$3"
}

people() {  # people PHOTO: PERSONS folders, each an identity card with its own marker + portrait
  rm -rf "$WORK/people" "$WORK/sur"
  python3 - "$WORK/people" "$1" "$PERSONS" <<'PY'
import os, sys
root, photo, persons = sys.argv[1], open(sys.argv[2], "rb").read(), int(sys.argv[3])
weights = [7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2]
for i in range(persons):
    folder = os.path.join(root, f"人员{i:05d}")
    os.makedirs(folder)
    body = f"1101051980{i // 1000 % 12 + 1:02d}{i // 1000 // 12 % 28 + 1:02d}{i % 1000:03d}"
    number = body + "10X98765432"[sum(int(d) * w for d, w in zip(body, weights)) % 11]
    with open(os.path.join(folder, "身份证正面.jpg"), "wb") as f:
        f.write(photo + f"FAKE-ID:{number}:测试{chr(0x4e00 + i % 20000)}\n".encode())
    with open(os.path.join(folder, "人脸.jpg"), "wb") as f:
        f.write(photo)  # a whole picture: portraits are checked to decode
PY
}

if [ -n "${SERVICE_URL:-}" ]; then
  URL=$SERVICE_URL  # another stand-in for the service, already running
else
  PORT_FILE="$WORK/server.out"
  "$SERVER" --port 0 > "$PORT_FILE" 2>&1 &
  SERVER_PID=$!
  for _ in $(seq 50); do grep -q ready "$PORT_FILE" 2>/dev/null && break; sleep 0.1; done
  URL=$(sed -n 's/^listening \(http:[^ ]*\).*/\1/p' "$PORT_FILE" | head -n 1)
  [ -n "$URL" ] || { echo "fake-ocr-server did not start" >&2; exit 1; }
fi

report() {  # label cpu wall code
  python3 - "$@" "$PERSONS" <<'PY'
import sys
label, cpu, wall, code, persons = sys.argv[1], float(sys.argv[2]), float(sys.argv[3]), sys.argv[4], int(sys.argv[5])
print(f"{label}: {persons} persons in {wall:.2f} s = {persons / wall:.0f} persons/s; "
      f"program CPU {cpu * 1000 / persons:.2f} ms/person (exit {code})")
PY
}

set -- "$PROGRAM" batch "$WORK/people" --api-key K --secret-key S --service-url "$URL" \
  --sur-dir "$WORK/sur" --qps 0 --jobs 4
echo "service: $URL"

# Photos of 480 pixels' width are sent as they are: the tool's own work per person.
photo 480 1300 "$WORK/narrow.jpg"
echo "narrow photos: $(wc -c < "$WORK/narrow.jpg") bytes, 480 x 1300; preparing $PERSONS persons ..."
people "$WORK/narrow.jpg"
report "  dry run" $(measure "$@" --dry-run)
report "  run 1 (rename, copy)" $(measure "$@")
report "  run 2 (already renamed, copies refreshed)" $(measure "$@")

# Wider photos: more bytes to read and send; the files stay as they are.
photo 1000 630 "$WORK/wide.jpg"
echo "wide photos: $(wc -c < "$WORK/wide.jpg") bytes, 1000 x 630; preparing $PERSONS persons ..."
people "$WORK/wide.jpg"
report "  run 1 (rename, copy)" $(measure "$@")

[ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
SERVER_PID=""
rm -rf "$WORK/people" "$WORK/sur"

# ---- 2. listing ---------------------------------------------------------------------------
FOLDERS=$((PICTURES / 20))
echo "preparing $PICTURES pictures in $FOLDERS folders ..."
python3 - "$WORK/tree" "$FOLDERS" <<'PY'
import os, sys
root, folders = sys.argv[1], int(sys.argv[2])
for i in range(folders):
    folder = os.path.join(root, f"组{i // 100:03d}", f"人员{i:05d}")
    os.makedirs(folder)
    for k in range(20):
        open(os.path.join(folder, f"照片{k:02d}.jpg" if k % 2 else f"p{k:02d}.JPG"), "wb").close()
    open(os.path.join(folder, "notes.txt"), "wb").close()
PY

best() {  # best wall time of five runs
  b=""
  for _ in 1 2 3 4 5; do
    t=$(measure "$@" | cut -d' ' -f2)
    if [ -z "$b" ] || python3 -c "import sys; sys.exit(0 if $t < $b else 1)"; then b=$t; fi
  done
  echo "$b"
}
"$PROGRAM" list "$WORK/tree" > /dev/null  # warm the cache
LISTED=$("$PROGRAM" list "$WORK/tree" | wc -l)
FOUND=$(find "$WORK/tree" -type f -iname '*.jpg' | wc -l)
T_LIST=$(best "$PROGRAM" list "$WORK/tree")
T_FIND=$(best find "$WORK/tree" -type f -iname '*.jpg')
python3 - "$T_LIST" "$T_FIND" "$LISTED" "$FOUND" <<'PY'
import sys
tl, tf, listed, found = float(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4]
print(f"list: {listed} rows in {tl * 1000:.0f} ms; find: {found} paths in {tf * 1000:.0f} ms; "
      f"ratio {tl / tf:.2f} (goal <= 1.5)")
PY
