#!/bin/sh
# Renders the main window picture and the application icon from their SVG sources, then checks the
# picture's fixed facts: the program finds its four string buttons by position and colour, so a
# render that moves or tints them must fail here rather than in the running program.
#
# Usage: resources/render.sh            render the picture and the icons next to this script, then check
#        resources/render.sh --check    only check the committed background.png and background-2x.png
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert, /usr/bin/python3, and the fonts
# "Noto Sans CJK SC" (fonts-noto-cjk) and "DejaVu Sans" (fonts-dejavu-core).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
background=$here/background.png
icon=$here/violin-tuner.png
# The smaller icon sizes desktops look for in the hicolor theme; the 256-pixel one is $icon.
icon_sizes="48 64 128"
# The checks read and write PNG files through the harness's reader.
export PYTHONPATH="$here/../python${PYTHONPATH:+:$PYTHONPATH}"

if [ "${1:-}" != "--check" ]; then
    tmp=$(mktemp -d)
    trap 'rm -rf "$tmp"' EXIT INT TERM

    # One render per screen density the tuner ships a picture for, each from the vector source.
    for scale in 1 2; do
        out=$background
        [ "$scale" = 1 ] || out=$here/background-${scale}x.png
        rsvg-convert --width $((729 * scale)) --height $((346 * scale)) "$here/background.svg" \
            -o "$tmp/background.png"
        # Flat 8-bit RGB without alpha; dates and other metadata are left out so that the same
        # source always gives the same bytes.
        convert "$tmp/background.png" -background black -alpha remove -alpha off \
            -define png:color-type=2 -define png:bit-depth=8 -interlace none \
            -strip -define png:exclude-chunks=date,time,bKGD -define png:compression-level=9 \
            -define png:compression-strategy=1 -define png:compression-filter=5 \
            "PNG24:$tmp/background.out.png"
        # Rows unfiltered and quickly compressed: the tuner decodes its picture at every start.
        /usr/bin/python3 "$here/refilter.py" "$tmp/background.out.png" "$out"
    done

    rsvg-convert --width 256 --height 256 "$here/violin-tuner.svg" -o "$tmp/icon.png"
    convert "$tmp/icon.png" -strip -define png:exclude-chunks=date,time,bKGD \
        -define png:compression-level=9 "PNG32:$tmp/icon.out.png"
    mv "$tmp/icon.out.png" "$icon"
    # Each size is rendered from the vector source rather than scaled down from the large PNG, so
    # that thin lines stay sharp.
    mkdir -p "$here/icons"
    for size in $icon_sizes; do
        rsvg-convert --width "$size" --height "$size" "$here/violin-tuner.svg" -o "$tmp/icon-$size.png"
        convert "$tmp/icon-$size.png" -strip -define png:exclude-chunks=date,time,bKGD \
            -define png:compression-level=9 "PNG32:$here/icons/violin-tuner-$size.png"
    done
fi

/usr/bin/python3 "$here/check_picture.py" "$background" "$icon"
/usr/bin/python3 "$here/check_picture.py" --scale 2 "$here/background-2x.png" "$icon"
