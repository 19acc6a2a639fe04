#include "panel/picture_catalogue.h"

#include <cstddef>
#include <span>

#include "panel/frames.h"
#include "panel/icon_font.h"
#include "panel/label_font.h"

// Every picture is composed here, at compile time, from its frame, its icon
// glyph and its word: the fonts and frames stand in the source once, and
// nothing is built or allocated while the program runs.

namespace gravbox {

namespace {

template <std::size_t W>
using PictureText = std::array<std::array<char, W>, pictureHeight>;

using Word = std::span<const LabelGlyph* const>;

constexpr int wordLeft = 18;     // column of the first letter's first pixel
constexpr int letterPitch = 10;  // eight columns of letter, two of gap

// Character c (from 1) of row r: left block, then column 17 and the word.
constexpr char pictureCharacter(const LeftBlock& frame, const IconGlyph& icon, Word word, char labelInk, int r,
                                int c) {
  if (c <= 16) {
    const char f = frame[r][c - 1];
    if (f == '+') return icon[r - iconGlyphTop][c - 1 - iconGlyphLeft];
    return f == '.' ? ' ' : f;
  }
  if (c < wordLeft || r < 1 || r > 14) return ' ';
  const auto k = static_cast<std::size_t>((c - wordLeft) / letterPitch);
  const int within = (c - wordLeft) % letterPitch;
  if (k >= word.size() || within >= glyphWidth) return ' ';
  const char g = (*word[k])[r - 1][within];
  if (g == '.') return ' ';
  return g == '#' ? labelInk : g;  // any other character is stored ink of its own
}

template <std::size_t W>
constexpr PictureText<W> compose(const LeftBlock& frame, const IconGlyph& icon, Word word, char labelInk) {
  PictureText<W> text{};
  for (int r = 0; r < pictureHeight; ++r)
    for (std::size_t c = 1; c <= W; ++c)
      text[r][c - 1] = pictureCharacter(frame, icon, word, labelInk, r, static_cast<int>(c));
  return text;
}

template <std::size_t W>
constexpr Picture pictureOf(const PictureText<W>& text) {
  Picture p{static_cast<int>(W), {}};
  for (int r = 0; r < pictureHeight; ++r) p.rows[r] = std::string_view(text[r].data(), W);
  return p;
}

// The bottom row of a 66-wide picture holds nothing but its frame's lower edge,
// so it is the one stored for the 77-wide pictures of that frame; the
// characters past the 66th are never read.
constexpr Picture withBottomRowOf(Picture p, const Picture& wider) {
  p.rows[pictureHeight - 1] = wider.rows[pictureHeight - 1];
  return p;
}

// The N of frictionLit keeps ten pixels of the normal green ink ("B").
constexpr LabelGlyph frictionLitN = {
    "##....##",
    "##....B#",
    "###...##",
    "####..##",
    "####..##",
    "#####.##",
    "#B.#B.##",
    "#B.##.##",
    "#B.#####",
    "#B..####",
    "#B..####",
    "#B...###",
    "#B....##",
    "#B....##",
};

constexpr bool sameShape(const LabelGlyph& variant, const LabelGlyph& letter) {
  for (std::size_t r = 0; r < letter.size(); ++r)
    for (std::size_t i = 0; i < glyphWidth; ++i)
      if ((variant[r][i] == '.') != (letter[r][i] == '.')) return false;
  return true;
}
static_assert(sameShape(frictionLitN, labelFont.n), "only the ink differs, never the letter");

constexpr const LabelFont& font = labelFont;
constexpr std::array gaugesWord = {&font.g, &font.a, &font.u, &font.g, &font.e, &font.sSerifed};
constexpr std::array trailsWord = {&font.t, &font.r, &font.a, &font.iWide, &font.l, &font.sSerifed};
constexpr std::array colorsWord = {&font.c, &font.o, &font.l, &font.o, &font.r, &font.sSerifed};
constexpr std::array frictionWord = {&font.f, &font.r,       &font.iNarrow, &font.c,
                                     &font.t, &font.iNarrow, &font.o,       &font.n};
constexpr std::array frictionLitWord = {&font.f, &font.r,       &font.iNarrow, &font.c,
                                        &font.t, &font.iNarrow, &font.o,       &frictionLitN};
constexpr std::array eraseWord = {&font.e, &font.r, &font.a, &font.sPlain, &font.e};
constexpr std::array exitWord = {&font.e, &font.x, &font.iNarrow, &font.t};
constexpr std::array haltWord = {&font.h, &font.a, &font.l, &font.t};

constexpr char greenInk = 'B';       // colour 2
constexpr char lightGreenInk = 'J';  // colour 10
constexpr char whiteInk = 'O';       // colour 15

constexpr auto gaugesNormalText = compose<77>(raisedFrame, iconFont.g, gaugesWord, greenInk);
constexpr auto gaugesLitText = compose<77>(sunkenFrame, iconFont.g, gaugesWord, lightGreenInk);
constexpr auto trailsNormalText = compose<77>(raisedFrame, iconFont.t, trailsWord, greenInk);
constexpr auto trailsLitText = compose<77>(sunkenFrame, iconFont.t, trailsWord, lightGreenInk);
constexpr auto colorsNormalText = compose<77>(raisedFrame, iconFont.c, colorsWord, greenInk);
constexpr auto colorsLitText = compose<77>(sunkenFrame, iconFont.c, colorsWord, lightGreenInk);
constexpr auto frictionNormalText = compose<97>(raisedFrame, iconFont.f, frictionWord, greenInk);
constexpr auto frictionLitText = compose<97>(sunkenFrame, iconFont.f, frictionLitWord, lightGreenInk);
constexpr auto eraseFlashText = compose<66>(sunkenFrame, iconFont.e, {}, ' ');
constexpr auto eraseNormalText = compose<66>(sunkenFrame, iconFont.e, eraseWord, whiteInk);
constexpr auto exitPictureText = compose<66>(raisedFrame, iconFont.x, exitWord, whiteInk);
constexpr auto haltNormalText = compose<77>(raisedFrame, iconFont.h, haltWord, greenInk);
constexpr auto haltLitText = compose<77>(sunkenFrame, iconFont.h, haltWord, lightGreenInk);

}  // namespace

constexpr Picture gaugesNormal = pictureOf(gaugesNormalText);
constexpr Picture gaugesLit = pictureOf(gaugesLitText);
constexpr Picture trailsNormal = pictureOf(trailsNormalText);
constexpr Picture trailsLit = pictureOf(trailsLitText);
constexpr Picture colorsNormal = pictureOf(colorsNormalText);
constexpr Picture colorsLit = pictureOf(colorsLitText);
constexpr Picture frictionNormal = pictureOf(frictionNormalText);
constexpr Picture frictionLit = pictureOf(frictionLitText);
constexpr Picture eraseFlash = withBottomRowOf(pictureOf(eraseFlashText), gaugesLit);
constexpr Picture eraseNormal = withBottomRowOf(pictureOf(eraseNormalText), gaugesLit);
constexpr Picture exitPicture = withBottomRowOf(pictureOf(exitPictureText), gaugesNormal);
constexpr Picture haltNormal = pictureOf(haltNormalText);
constexpr Picture haltLit = pictureOf(haltLitText);

}  // namespace gravbox
