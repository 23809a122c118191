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
echo "runs per tool: $runs (whole processes, warm cache; medians)"
echo

have() { command -v "$1" >/dev/null 2>&1; }
have python3 || { echo "python3 is needed for the timing" >&2; exit 1; }

# report NAME COMMAND: runs the command $runs times after one warm-up and prints the median wall
# time, the median processor time (user + system, all processes of a pipeline together; the
# fairer figure on a busy machine) and the peak resident memory of its largest process.
report() {
  python3 - "$1" "$2" "$runs" <<'PY'
import resource, statistics, subprocess, sys, time
name, command, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
def run():
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall * 1000, cpu * 1000
run()
samples = [run() for _ in range(runs)]
# Peak memory through GNU time: a child forked from Python would count Python's own pages.
peak = "n/a"
try:
    measured = subprocess.run(["/usr/bin/time", "-f", "%M", "sh", "-c", command + " >/dev/null 2>&1"],
                              check=True, capture_output=True, text=True)
    peak = "%.1f" % (int(measured.stderr.strip().splitlines()[-1]) / 1024)
except (OSError, subprocess.CalledProcessError, ValueError, IndexError):
    pass
print("%-42s %8.1f ms wall %8.1f ms cpu %7s MiB peak" % (
    name, statistics.median(s[0] for s in samples), statistics.median(s[1] for s in samples), peak))
PY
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

# The picture of a recognition request, made in memory: the photo itself (sent as it is when
# it fits), and a 48-megapixel one that has to be made anew. Peak memory is the figure to watch:
# no input may take the program much beyond 256 MiB.
report "idcard requestPicture (photo)" "'$tool' request '$photo'"
"$tool" make-photo "$work/large.jpg" 8000 6000 92
echo "large photo: $(wc -c <"$work/large.jpg") bytes, $("$tool" request "$work/large.jpg")"
report "idcard requestPicture (8000 x 6000)" "'$tool' request '$work/large.jpg'"

echo
if [ -x "$bench" ]; then
  echo "In one process (Google Benchmark, mean of repetitions):"
  IDR_BENCH_PHOTO="$photo" "$bench" --benchmark_min_time=0.5 2>/dev/null |
    awk '/^(readWholeFile|readThenPictureWidth|pictureWidthOfPath|pictureWidthOfBytes|downscalePicture|decodeAndStretch|encodeStretched) / {
           printf "  %-24s %10s %s\n", $1, $2, $3; t[$1] = $2 }
         END { if (t["readWholeFile"] > 0)
                 printf "  read + width / read alone = %.2f\n", t["readThenPictureWidth"] / t["readWholeFile"] }'
else
  echo "pictureWidth: skipped (build the picture_bench target)"
fi
