#pragma once
// The two frames of a picture's 16 x 16 left block. '.' is a space (black),
// '+' the 8 x 8 area that the icon glyph fills; every other character is
// stored as it stands ("O" white, "H" dark grey).

#include <array>
#include <string_view>

namespace gravbox {

using LeftBlock = std::array<std::string_view, 16>;

// Normal pictures: white top and left, a dark-grey outline inside, black right and bottom.
inline constexpr LeftBlock raisedFrame = {
    "OOOOOOOOOOOOOOOO",
    "OHHHHHHHHHHHHHH.",
    "OH............H.",
    "OH.HHHHHHHHHH.H.",
    "OH.H++++++++H.H.",
    "OH.H++++++++H.H.",
    "OH.H++++++++H.H.",
    "OH.H++++++++H.H.",
    "OH.H++++++++H.H.",
    "OH.H++++++++H.H.",
    "OH.H++++++++H.H.",
    "OH.H++++++++H.H.",
    "OH.HHHHHHHHHH.H.",
    "OH............H.",
    "OHHHHHHHHHHHHHH.",
    "O...............",
};

// Lit pictures and ERASE: a solid dark-grey border two pixels wide.
inline constexpr LeftBlock sunkenFrame = {
    "HHHHHHHHHHHHHHHH",
    "HHHHHHHHHHHHHHHH",
    "HH............HH",
    "HH.HHHHHHHHHH.HH",
    "HH.H++++++++H.HH",
    "HH.H++++++++H.HH",
    "HH.H++++++++H.HH",
    "HH.H++++++++H.HH",
    "HH.H++++++++H.HH",
    "HH.H++++++++H.HH",
    "HH.H++++++++H.HH",
    "HH.H++++++++H.HH",
    "HH.HHHHHHHHHH.HH",
    "HH............HH",
    "HHHHHHHHHHHHHHHH",
    "HHHHHHHHHHHHHHHH",
};

// Where the icon glyph's first row and column stand in the left block (from 0).
inline constexpr int iconGlyphTop = 4;
inline constexpr int iconGlyphLeft = 4;

}  // namespace gravbox
