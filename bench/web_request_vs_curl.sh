#!/bin/sh
# Per-request time of webExchange against the curl command, both posting 600 KB of form data to
# the fake OCR service on loopback and reading a 2 KB JSON reply.
#   bench/web_request_vs_curl.sh [build-dir] [requests]
# Also over HTTPS when IDR_BENCH_TLS=1 (a throwaway certificate is made).
set -eu
BUILD=${1:-build}
N=${2:-200}
BIN="$BUILD/bin"
[ -x "$BIN/fake-ocr-server" ] || BIN="$BUILD"
WORK=$(mktemp -d)
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT INT TERM

TLS_ARGS=""
SCHEME=http
CURL_CA=""
if [ "${IDR_BENCH_TLS:-0}" = 1 ]; then
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$WORK/key.pem" -out "$WORK/cert.pem" >/dev/null 2>&1
  TLS_ARGS="--cert $WORK/cert.pem --key $WORK/key.pem"
  SCHEME=https
  CURL_CA="--cacert $WORK/cert.pem"
  export IDR_BENCH_CA="$WORK/cert.pem"
fi

# shellcheck disable=SC2086
"$BIN/fake-ocr-server" --no-record --token-mode oversized --oversize-bytes 2048 $TLS_ARGS >"$WORK/banner" &
SERVER_PID=$!
while ! grep -q ready "$WORK/banner" 2>/dev/null; do sleep 0.05; done
URL=$(grep -o "$SCHEME://[0-9.:]*" "$WORK/banner" | head -n 1)/oauth/2.0/token?

# The same 600 KB form body for both.
python3 -c "
import sys
a='ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%2B%2F'
b='image='
while len(b) < 600*1024-19: b += a[len(b)%68]
sys.stdout.write(b+'&id_card_side=front')" >"$WORK/body"

now_ns() { date +%s%N; }
per_request_us() { echo "($2 - $1) / $N / 1000" | bc; }

# One curl run doing N POSTs (keeps its connection).
ARGS="-s -o /dev/null"
i=0
: >"$WORK/config"
while [ $i -lt "$N" ]; do
  printf 'url = "%s"\n' "$URL" >>"$WORK/config"
  i=$((i + 1))
done
t0=$(now_ns)
# shellcheck disable=SC2086
curl -s $CURL_CA --data-binary @"$WORK/body" -H 'Expect:' -K "$WORK/config" >/dev/null
t1=$(now_ns)
echo "curl, one run of $N POSTs:      $(per_request_us "$t0" "$t1") us per request"

# One curl process per POST.
t0=$(now_ns)
i=0
while [ $i -lt "$N" ]; do
  # shellcheck disable=SC2086
  curl $ARGS $CURL_CA --data-binary @"$WORK/body" -H 'Expect:' "$URL"
  i=$((i + 1))
done
t1=$(now_ns)
echo "curl, one process per POST:    $(per_request_us "$t0" "$t1") us per request"

IDR_BENCH_URL="$URL" "$BIN/web_request_bench" --benchmark_min_time=2 \
  --benchmark_format=console 2>/dev/null | grep BM_
