#pragma once
// The 8 x 8 glyphs of the icon tiles, stored as drawn: "O" white ink on "H"
// dark grey. Each button carries its initial letter.

#include "panel/glyph_sheet.h"

namespace gravbox {

using IconGlyph = Glyph<8>;

inline constexpr IconGlyph iconSheet = {
    // G        T        C        F        E        X        H
    "HHOOOOHH OOOOOOOO HHOOOOHH OOOOOOOO OOOOOOOO OHHHHHHO OOHHHHOO",
    "HOOOOOOH OOOOOOOO HOOOOOOH OOOOOOOO OOOOOOOO HOHHHHOH OOHHHHOO",
    "OOHHHHOO HHHOOHHH OOHHHHOO OOHHHHHH OOHHHHHH HHOHHOHH OOHHHHOO",
    "OOHHHHHH HHHOOHHH OOHHHHHH OOOOOOOO OOOOOOOO HHHOOHHH OOOOOOOO",
    "OOHHOOOO HHHOOHHH OOHHHHHH OOOOOOOO OOOOOOOO HHHOOHHH OOOOOOOO",
    "OOHHHHOO HHHOOHHH OOHHHHOO OOHHHHHH OOHHHHHH HHOHHOHH OOHHHHOO",
    "HOOOOOOH HHHOOHHH HOOOOOOH OOHHHHHH OOOOOOOO HOHHHHOH OOHHHHOO",
    "HHOOOOHH HHHOOHHH HHOOOOHH OOHHHHHH OOOOOOOO OHHHHHHO OOHHHHOO",
};
static_assert(wellFormedSheet(iconSheet, 7, 'O', 'H'));

struct IconFont {
  IconGlyph g, t, c, f, e, x, h;
};

inline constexpr IconFont iconFont = {
    .g = glyphOf(iconSheet, 0),
    .t = glyphOf(iconSheet, 1),
    .c = glyphOf(iconSheet, 2),
    .f = glyphOf(iconSheet, 3),
    .e = glyphOf(iconSheet, 4),
    .x = glyphOf(iconSheet, 5),
    .h = glyphOf(iconSheet, 6),
};

}  // namespace gravbox
