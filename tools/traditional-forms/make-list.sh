#!/bin/sh
# Writes src/recognition/offline/traditional_forms.inc: the recogniser's characters that are
# traditional forms of a simplified character, as OpenCC's t2s conversion tells (Debian's
# opencc). Cards print the simplified forms; a traditional one in a read name means the
# recogniser met a character it does not know and took a look-alike. The forms that the
# standard list of characters keeps for names (於 乾 昇 甯 徵 吒 喆 堃 陞 甦 邨) stay out.
#   tools/traditional-forms/make-list.sh MODEL_FOLDER
set -eu
KEYS="$1/ppocr_keys_v1.txt"
OUT="$(dirname "$0")/../../src/recognition/offline/traditional_forms.inc"
SIMPLIFIED=$(mktemp)
trap 'rm -f "$SIMPLIFIED"' EXIT
opencc -c t2s -i "$KEYS" -o "$SIMPLIFIED"
{
  echo "// Made by tools/traditional-forms/make-list.sh from the recogniser's character list; do"
  echo "// not edit. Code points, ascending."
  paste "$KEYS" "$SIMPLIFIED" | awk -F'\t' '$1 != $2 && length($1) > 0 { print $1 }' |
    grep -v -x -e '於' -e '乾' -e '昇' -e '甯' -e '徵' -e '吒' -e '喆' -e '堃' -e '陞' -e '甦' -e '邨' |
    /usr/bin/python3 -c 'import sys; print(",\n".join("0x%X" % ord(l.strip()) for l in sorted(set(sys.stdin), key=lambda l: ord(l.strip()))))'
} > "$OUT"
