#!/usr/bin/env bash
# Renders every screen of the reference game into docs/screens/*.png.
#   tools/resgen/docs_screens.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/../.."
mimbo="${1:-build/native}/tools/mimbo/mimbo"
out=docs/screens
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$out"
shot() {  # name, render arguments...
  local name=$1
  shift
  "$mimbo" render "$@" "$tmp/$name.bmp" >/dev/null
  convert "$tmp/$name.bmp" "$out/$name.png"
}
shot board --seed 7 --screen board --moves 25
shot board-zoom-110 --seed 7 --screen board --moves 25 --zoom 110
shot panel-a --seed 7 --screen panel-a --moves 400
shot panel-b --seed 11 --screen panel-b --moves 400
# The portal's interstitials as the game shows them (over the home icon), and
# its lobby, where the icon is in sight.
shot continue --seed 1 --screen continue --no-home
shot continue-2 --seed 1 --screen continue --variant 1 --no-home
shot continue-game --seed 1 --screen continue-game --no-home
shot back-to-game --seed 1 --screen back-to-game --variant 1 --no-home
shot lobby --seed 1 --screen lobby

# The program's own artwork, enlarged.
convert res/bitmaps/156.bmp -scale 200% "$out/skin.png"
convert res/bitmaps/167.bmp -scale 300% "$out/piece-sheet.png"
montage -background '#808080' -geometry +3+3 -tile 4x \
  res/bitmaps/{150,151,152,164,153,154,155,159,147,148,149,163,144,145,146,162,138,139,140,160,141,142,143,161}.bmp \
  "$out/buttons.png"
