#!/usr/bin/env bash
# Rebuilds the kit's resource bundle, Resources/OrvaneResources.bundle:
# the placemark icon font, the text fonts, the images, the English strings,
# the licence notices and the bundle's README. The output is committed;
# ./run does not call this script.
#
# Needs these Debian packages (none of them is in ./run's list):
#   python3 python3-fontforge librsvg2-bin
#   fonts-material-design-icons-iconfont fonts-open-sans fonts-inconsolata
# Install them with:
#   sudo apt-get install python3-fontforge librsvg2-bin \
#        fonts-material-design-icons-iconfont fonts-open-sans fonts-inconsolata
#
# Usage:
#   tools/build_resources.sh            rewrite the bundle in place
#   tools/build_resources.sh --verify   build into a temporary folder and
#                                       compare it with the committed bundle
set -euo pipefail
cd "$(dirname "$0")/.."

BUNDLE=Resources/OrvaneResources.bundle
MAX_BYTES=$((1024 * 1024))
# The system Python carries the fontforge module (not a virtualenv's).
PY=/usr/bin/python3
export PYTHONDONTWRITEBYTECODE=1

die() { echo "build_resources: $*" >&2; exit 1; }

need_file() { [ -e "$1" ] || die "$1 is missing; install the Debian package $2"; }
[ -x "$PY" ] || die "$PY is missing; install the Debian package python3"
"$PY" -c 'import fontforge' 2>/dev/null || die "the Python module fontforge is missing; install python3-fontforge"
command -v rsvg-convert >/dev/null || die "rsvg-convert is missing; install librsvg2-bin"
need_file /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf fonts-material-design-icons-iconfont
need_file /usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss fonts-material-design-icons-iconfont
need_file /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf fonts-open-sans
need_file /usr/share/fonts/truetype/inconsolata/Inconsolata.otf fonts-inconsolata
need_file /usr/share/common-licenses/Apache-2.0 base-files

verify=no
case "${1:-}" in
  "") ;;
  --verify) verify=yes ;;
  *) die "unknown option $1 (use --verify or nothing)" ;;
esac

out=$BUNDLE
if [ $verify = yes ]; then
  out=$(mktemp -d)/OrvaneResources.bundle
  trap 'rm -rf "$(dirname "$out")"' EXIT
fi

# Start from an empty folder so that nothing stale survives.
rm -rf "$out"
mkdir -p "$out"
export ORVANE_BUNDLE_OUT=$PWD/$out
[ $verify = yes ] && ORVANE_BUNDLE_OUT=$out

"$PY" tools/build_icon_font.py
"$PY" tools/check_icon_font.py "$ORVANE_BUNDLE_OUT/map-icons.ttf"
"$PY" tools/build_text_fonts.py
"$PY" tools/build_images.py
"$PY" tools/build_strings.py
"$PY" tools/build_notices.py

# The images that start-up and the screens look up must all be there.
for name in PlacemarkIcon MapWatermark IconX IconCheckmark IconLocation IconLevels IconSettings \
            IconOverview IconAccessible IconBack IconClose IconAssetPin SearchTagIcon HUDSuccess HUDError TableArrow \
            ExpandableDropShadow DirectionArrowStraight DirectionArrowLeft DirectionArrowRight \
            DirectionArrowLeftSoft DirectionArrowRightSoft DirectionArrowLeftHard DirectionArrowRightHard \
            DirectionsArrived; do
  for file in "$name.png" "$name@2x.png"; do
    [ -s "$ORVANE_BUNDLE_OUT/$file" ] || die "the bundle lacks $file"
  done
done

bytes=$(du -sb "$ORVANE_BUNDLE_OUT" | cut -f1)
[ "$bytes" -lt $MAX_BYTES ] || die "the bundle has $bytes bytes, more than $MAX_BYTES"
echo "bundle: $(find "$ORVANE_BUNDLE_OUT" -type f | wc -l) files, $((bytes / 1024)) KiB"

if [ $verify = yes ]; then
  if diff -r "$out" "$BUNDLE" >/dev/null; then
    echo "the committed bundle matches a fresh build"
  else
    diff -rq "$out" "$BUNDLE" >&2 || true
    die "the committed bundle differs from a fresh build; run tools/build_resources.sh"
  fi
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1 && ! git diff --quiet -- tools/images; then
    echo "note: tools/images/ changed; commit it with the bundle"
  fi
fi
