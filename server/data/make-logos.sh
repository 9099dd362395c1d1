#!/usr/bin/env bash
# Regenerates the demo logos in logo/ with ImageMagick: one 210x225 GIF per demo site (the alert
# popup's background, so the name sits at the bottom and the rest stays light) and the attention
# picture used for system messages and missing logos.
set -euo pipefail
cd "$(dirname "$0")/logo"
logo() { # id name colour
    convert -size 210x225 gradient:'#ffffff'-'#ffe9a8' +dither -colors 16 \
        -fill "$3" -draw "circle 186,24 186,10" \
        -font DejaVu-Sans-Bold -pointsize 16 -fill '#2C3A81' -gravity south -annotate +0+10 "$2" \
        "$1_logo.gif"
}
logo 101 "Lucky Lantern Bingo" '#e0503a'
logo 102 "Meadow Bingo" '#4caf50'
logo 103 "Daub Street" '#7e57c2'
logo 104 "Bingo Harbour UK" '#1e88e5'
logo 105 "Thistle & Rose Bingo" '#ad1457'
logo 106 "Pennyworth Bingo" '#8d6e63'
logo 107 "Starlight Halls" '#3949ab'
logo 108 "Full House Club" '#00897b'
logo 109 "Rainbow Ball Bingo" '#fb8c00'
logo 110 "Clover Bingo" '#2e7d32'
logo 111 "Teatime Bingo" '#6d4c41'
logo 112 "Moonbeam Bingo" '#5c6bc0'
convert -size 210x225 gradient:'#ffffff'-'#ffd962' +dither -colors 16 \
    -fill '#d32f2f' -draw "circle 186,24 186,8" -fill white -font DejaVu-Sans-Bold -pointsize 22 \
    -gravity northeast -annotate +20+9 '!' mess-attention.gif
