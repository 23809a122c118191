#!/bin/sh
# Side-by-side timing of the 480 x 302 downscale against common tools, on one phone-sized JPEG,
# plus peak memory and the cost of measuring the width next to reading the file.
#
#   bench/picture_bench.sh [BUILD_DIR] [PHOTO]
#
# BUILD_DIR defaults to ./build (it needs bin/picture_tool and bin/picture_bench, built with
# IDR_BENCH=ON). Without PHOTO a synthetic 4000 x 3000 JPEG of about 2.2 MB is made. RUNS sets
# the number of timed runs per tool (median reported). Tools that are not installed are skipped.
set -eu

build=${1:-build}
photo=${2:-}
runs=${RUNS:-15}
tool="$build/bin/picture_tool"
bench="$build/bin/picture_bench"
[ -x "$tool" ] || { echo "missing $tool: build the picture_tool target" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -z "$photo" ]; then
  photo="$work/photo.jpg"
  "$tool" make-photo "$photo" 4000 3000 85
fi
echo "photo: $photo, $(wc -c <"$photo") bytes, width $("$tool" width "$photo")"
echo "runs per tool: $runs (median wall time of whole processes, warm cache)"
echo

have() { command -v "$1" >/dev/null 2>&1; }

now_ns() { date +%s%N; }

# median_ms COMMAND: runs it $runs times after one warm-up, prints the median in ms.
median_ms() {
  sh -c "$1" >/dev/null 2>&1
  i=0
  : >"$work/times"
  while [ "$i" -lt "$runs" ]; do
    start=$(now_ns)
    sh -c "$1" >/dev/null 2>&1
    end=$(now_ns)
    echo $(((end - start) / 1000)) >>"$work/times"
    i=$((i + 1))
  done
  sort -n "$work/times" | awk '{ t[NR] = $1 } END { m = t[int((NR + 1) / 2)]; printf "%.1f", m / 1000 }'
}

# peak_mib COMMAND: largest resident set of the command (the largest process of a pipeline).
peak_mib() {
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M -o "$work/rss" sh -c "$1" >/dev/null 2>&1 || true
    awk '{ printf "%.1f", $1 / 1024 }' "$work/rss"
  else
    printf "n/a"
  fi
}

report() {  # NAME COMMAND
  ms=$(median_ms "$2")
  mib=$(peak_mib "$2")
  printf "%-44s %9s ms %9s MiB peak\n" "$1" "$ms" "$mib"
}

report "idcard downscalePicture" "'$tool' downscale '$photo' '$work/ours.jpg'"

if have djpeg && have pamscale && have cjpeg; then
  report "djpeg -scale 1/8 | pamscale | cjpeg" \
    "djpeg -scale 1/8 '$photo' | pamscale -xsize 480 -ysize 302 | cjpeg -quality 75 -optimize >'$work/djpeg.jpg'"
else
  echo "djpeg | pamscale | cjpeg: skipped (libjpeg-turbo-progs and netpbm not installed)"
fi

if have vipsthumbnail; then
  report "vipsthumbnail --size 480x302!" \
    "vipsthumbnail '$photo' --size '480x302!' -o '$work/vips.jpg[Q=75,optimize_coding]'"
else
  echo "vipsthumbnail: skipped (libvips-tools not installed)"
fi

# ImageMagick itself, as the distribution installs it.
magick=""
for candidate in magick convert-im6.q16 convert-im7.q16; do
  if have "$candidate"; then magick=$(command -v "$candidate"); break; fi
done
if [ -n "$magick" ]; then
  report "ImageMagick -resize 480x302! -quality 75" \
    "'$magick' '$photo' -resize '480x302!' -quality 75 '$work/magick.jpg'"
else
  echo "ImageMagick: skipped (imagemagick not installed)"
fi

echo
if [ -x "$bench" ]; then
  echo "pictureWidth next to reading the file (Google Benchmark):"
  IDR_BENCH_PHOTO="$photo" "$bench" --benchmark_min_time=0.2 2>/dev/null |
    awk '/^(readWholeFile|readThenPictureWidth|pictureWidthOfPath|pictureWidthOfBytes) / {
           printf "  %-24s %10s %s\n", $1, $2, $3; t[$1] = $2 }
         END { if (t["readWholeFile"] > 0)
                 printf "  read + width / read alone = %.2f\n", t["readThenPictureWidth"] / t["readWholeFile"] }'
else
  echo "pictureWidth: skipped (build the picture_bench target)"
fi
