# Reads a screenshot of a terminal window as a plain grey-scale PGM (P2)
# and measures it in character cells. The cell grid starts at x0,y0 (the
# internal border) and each cell is cw by ch pixels; brightness is 0 to 1.
#
#   what=rows  from=C1 to=C2   the terminal's background (a pixel of the
#              border) and, for each row, the mean brightness of columns
#              C1..C2, where the list draws blanks only: "bg B" and "row N B"
#   what=cell  col=C row=R     what is drawn in that cell, which is blank
#              but for the cursor: the share of its pixels that differ
#              clearly from the background and their bounding box inside
#              the cell: "ink SHARE LEFT RIGHT TOP BOTTOM" (-1s when none)
{
  for (i = 1; i <= NF; i++) {
    if ($i ~ /^#/) break
    token[n++] = $i
  }
}
END {
  if (token[0] != "P2") { print "not a plain PGM" > "/dev/stderr"; exit 1 }
  width = token[1]; height = token[2]; maxval = token[3]
  for (i = 4; i < n; i++) pixel[i - 4] = token[i] / maxval
  bg = pixel[1 * width + 1]
  if (what == "rows") {
    print "bg", sprintf("%.3f", bg)
    rows = int((height - 2 * y0) / ch)
    for (r = 1; r <= rows; r++) {
      sum = 0; count = 0
      for (y = y0 + (r - 1) * ch; y < y0 + r * ch; y++)
        for (x = x0 + (from - 1) * cw; x < x0 + to * cw && x < width; x++) {
          sum += pixel[y * width + x]; count++
        }
      print "row", r, sprintf("%.3f", count ? sum / count : bg)
    }
  } else if (what == "cell") {
    left = cw; right = -1; top = ch; bottom = -1; inked = 0
    for (dy = 0; dy < ch; dy++)
      for (dx = 0; dx < cw; dx++) {
        v = pixel[(y0 + (row - 1) * ch + dy) * width + x0 + (col - 1) * cw + dx]
        if (v - bg > 0.25 || bg - v > 0.25) {
          inked++
          if (dx < left) left = dx
          if (dx > right) right = dx
          if (dy < top) top = dy
          if (dy > bottom) bottom = dy
        }
      }
    if (!inked) { left = -1; top = -1 }
    print "ink", sprintf("%.2f", inked / (cw * ch)), left, right, top, bottom
  }
}
