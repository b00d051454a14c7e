#!/bin/sh
# Draws the PNG icons from the one SVG, at the sizes the hicolor theme and the window icon use.
# Run after changing dist/icons/net.hollowfen.Wrennick.svg; the PNGs are kept in the
# repository so that a build needs no SVG renderer.
set -e
cd "$(dirname "$0")/../dist/icons"
for size in 16 22 24 32 48 64 128 256; do
	rsvg-convert -w "$size" -h "$size" net.hollowfen.Wrennick.svg -o "net.hollowfen.Wrennick-$size.png"
done
