// The thirteen button pictures and their renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "panel/draw_picture.h"
#include "platform/platform_state.h"
#include "panel/picture_catalogue.h"
#include "panel_checks.h"
#include "state/program_state.h"

namespace gravbox {
namespace {

// Character c (from 1) of row r.
char at(const Picture& p, int r, int c) { return p.rows[r][c - 1]; }

// The table writes each space as a dot, so that trailing blanks and the width of a row can be
// seen. Columns 1 to 16 hold the frame and icon, and the word starts at column 18.
TEST(Pictures, ExitPictureHoldsItsRowsCharacterForCharacter) {
  const char* const rows[] = {
      "OOOOOOOOOOOOOOOO..................................................",
      "OHHHHHHHHHHHHHH..OOOOOOOO..OO....OO....OOOO....OOOOOOOO...........",
      "OH............H..OOOOOOOO..OO....OO....OOOO....OOOOOOOO...........",
      "OH.HHHHHHHHHH.H..OO.........OO..OO......OO........OO..............",
      "OH.HOHHHHHHOH.H..OO.........OO..OO......OO........OO..............",
      "OH.HHOHHHHOHH.H..OO..........OOOO.......OO........OO..............",
      "OH.HHHOHHOHHH.H..OO..........OOOO.......OO........OO..............",
      "OH.HHHHOOHHHH.H..OOOOOOOO.....OO........OO........OO..............",
      "OH.HHHHOOHHHH.H..OOOOOOOO.....OO........OO........OO..............",
      "OH.HHHOHHOHHH.H..OO..........OOOO.......OO........OO..............",
      "OH.HHOHHHHOHH.H..OO..........OOOO.......OO........OO..............",
      "OH.HOHHHHHHOH.H..OO.........OO..OO......OO........OO..............",
      "OH.HHHHHHHHHH.H..OO.........OO..OO......OO........OO..............",
      "OH............H..OOOOOOOO..OO....OO....OOOO.......OO..............",
      "OHHHHHHHHHHHHHH..OOOOOOOO..OO....OO....OOOO.......OO..............",
      "O.................................................................",
  };
  ASSERT_EQ(exitPicture.width, 66);
  for (int r = 0; r < pictureHeight; ++r) {
    // The row is copied into a string so that its dots can be turned back into the spaces the
    // picture holds.
    std::string want = rows[r];
    for (char& ch : want)
      if (ch == '.') ch = ' ';
    // A stored row may be longer than the picture's width but not shorter. This stops the test
    // before a short row is cut and compared.
    ASSERT_GE(exitPicture.rows[r].size(), 66U) << r;
    EXPECT_EQ(exitPicture.rows[r].substr(0, 66), want) << "row " << r;
  }
  // Only the first 66 characters of this row belong to the picture. Code that took a row's own
  // length for the width would run 11 pixels too far here.
  EXPECT_EQ(exitPicture.rows[15].size(), 77U) << "the bottom row is the 77-wide one of the raised pictures";
}

const Picture* const pictureCatalogue[] = {
    &gaugesNormal, &gaugesLit,  &trailsNormal, &trailsLit,   &colorsNormal, &colorsLit, &frictionNormal,
    &frictionLit,  &eraseFlash, &eraseNormal,  &exitPicture, &haltNormal,   &haltLit,
};

// Identical rows counted once: a wrong glyph, frame or letter form anywhere changes the counts.
TEST(Pictures, TheCatalogueHoldsItsDistinctRowsByWidth) {
  // The key is the stored length of the row, not the picture's width, so the bottom row of
  // exitPicture counts under 77. The views compare by content, which makes equal rows of different
  // pictures fall together.
  std::map<std::size_t, std::set<std::string_view>> distinct;
  int references = 0;
  for (const Picture* p : pictureCatalogue)
    for (const std::string_view row : p->rows) {
      ASSERT_GE(row.size(), static_cast<std::size_t>(p->width));
      distinct[row.size()].insert(row);
      ++references;
    }
  // Thirteen pictures of 16 rows each make 13 * 16 = 208.
  EXPECT_EQ(references, 208);
  // The number of lengths must be read before the lookups below, because operator[] adds an empty
  // set for a length that is missing and would change it.
  EXPECT_EQ(distinct.size(), 3U);
  EXPECT_EQ(distinct[77].size(), 103U);
  EXPECT_EQ(distinct[66].size(), 27U);
  EXPECT_EQ(distinct[97].size(), 26U);
}

// FNV-1a over the first W characters of each row, each row ended by a newline.
std::uint64_t fingerprint(const Picture& p) {
  // The standard 64-bit starting value of FNV-1a. The multiplications wrap modulo 2^64, which
  // unsigned arithmetic defines and the hash relies on.
  std::uint64_t h = 0xcbf29ce484222325U;
  for (const std::string_view row : p.rows) {
    // Cutting the row at the width keeps characters stored beyond it out of the hash. The cast
    // below keeps a negative char from being sign-extended into the upper bits.
    for (const char ch : row.substr(0, static_cast<std::size_t>(p.width)))
      h = (h ^ static_cast<unsigned char>(ch)) * 0x100000001b3U;
    h = (h ^ '\n') * 0x100000001b3U;
  }
  return h;
}

// The fingerprints were taken from the printed glyph, frame and catalogue
// tables by a separate script, not from this code: they catch a single wrong
// pixel that leaves the row counts alone.
TEST(Pictures, EveryPictureHasTheFingerprintOfItsTables) {
  const struct {
    const Picture* picture;
    std::uint64_t fingerprint;
  } cases[] = {
      {&gaugesNormal, 0xcba65f145e9f1c32U},   {&gaugesLit, 0x2ed4635b5b24de6dU},   {&trailsNormal, 0x07e3cdc75188253aU},
      {&trailsLit, 0xf6c5985fbbbe353dU},      {&colorsNormal, 0x856a894475b0de16U}, {&colorsLit, 0xdcd72f4948e1600dU},
      {&frictionNormal, 0xe8015c64472ba7e6U}, {&frictionLit, 0xd4c93be14e4565edU}, {&eraseFlash, 0x7725b528d9ffc799U},
      {&eraseNormal, 0x65286d9147a328a5U},    {&exitPicture, 0xdb3448033c34f35aU}, {&haltNormal, 0x247196429b3004a6U},
      {&haltLit, 0xfdda7f294880a0edU},
  };
  // The expectation does not stop the loop, so one run reports each picture that differs, by its
  // index in the table above.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(fingerprint(*cases[i].picture), cases[i].fingerprint) << "case " << i;
}

// A raised frame has a white top and left edge and a black bottom and right edge around grey; a
// sunken one is grey on all four sides.
enum class Frame { raised, sunken };

// The frame's pixel at row r, column c of the left block, outside the icon tile.
char frameCharacter(Frame frame, int r, int c) {
  // The bounds take in the tile as well. What is left once the caller has handled the tile is a
  // ring one pixel wide.
  const bool ring = r >= 2 && r <= 13 && c >= 3 && c <= 14;  // black between frame and tile
  if (frame == Frame::sunken) return ring ? ' ' : 'H';
  // This must come before the black edges, because white wins both shared corners: row 0, column
  // 16 and row 15, column 1 are 'O'.
  if (r == 0 || c == 1) return 'O';
  if (r == 15 || c == 16 || ring) return ' ';
  return 'H';
}

struct Anatomy {
  const Picture* picture;
  const char* name;
  int width;
  Frame frame;
  int lastInkColumn;  // where the word ends; 0 for no word
  char labelInk;
};

// Letters start at column 18, are 8 wide and stand 10 apart, so a word of n letters ends at 18 +
// 10 * (n - 1) + 7: 55 for four letters, 65 for five, 75 for six and 95 for eight.
const Anatomy anatomies[] = {
    {&gaugesNormal, "gaugesNormal", 77, Frame::raised, 75, 'B'},
    {&gaugesLit, "gaugesLit", 77, Frame::sunken, 75, 'J'},
    {&trailsNormal, "trailsNormal", 77, Frame::raised, 75, 'B'},
    {&trailsLit, "trailsLit", 77, Frame::sunken, 75, 'J'},
    {&colorsNormal, "colorsNormal", 77, Frame::raised, 75, 'B'},
    {&colorsLit, "colorsLit", 77, Frame::sunken, 75, 'J'},
    {&frictionNormal, "frictionNormal", 97, Frame::raised, 95, 'B'},
    {&frictionLit, "frictionLit", 97, Frame::sunken, 95, 'J'},
    {&eraseFlash, "eraseFlash", 66, Frame::sunken, 0, ' '},
    {&eraseNormal, "eraseNormal", 66, Frame::sunken, 65, 'O'},
    {&exitPicture, "exitPicture", 66, Frame::raised, 55, 'O'},
    {&haltNormal, "haltNormal", 77, Frame::raised, 55, 'B'},
    {&haltLit, "haltLit", 77, Frame::sunken, 55, 'J'},
};

TEST(Pictures, EveryPictureIsAFramedIconTileAndAWordOfOneInk) {
  for (const Anatomy& a : anatomies) {
    SCOPED_TRACE(a.name);
    const Picture& p = *a.picture;
    // The loops below read up to p.width, so a wrong width ends the test before the pixels are
    // judged against the wrong layout.
    ASSERT_EQ(p.width, a.width);
    int lastInk = 0;
    for (int r = 0; r < pictureHeight; ++r)
      for (int c = 1; c <= p.width; ++c) {
        const char ch = at(p, r, c);
        // The tile is 10 by 10 pixels; its outer ring is grey, which leaves 8 by 8 for the glyph.
        const bool tile = r >= 3 && r <= 12 && c >= 4 && c <= 13;
        const bool tileRing = tile && (r == 3 || r == 12 || c == 4 || c == 13);
        if (c <= 16 && !tile) {
          ASSERT_EQ(ch, frameCharacter(a.frame, r, c)) << "frame at row " << r << " column " << c;
        } else if (tileRing) {
          ASSERT_EQ(ch, 'H') << "tile ring at row " << r << " column " << c;
        } else if (tile) {
          ASSERT_TRUE(ch == 'O' || ch == 'H') << "glyph at row " << r << " column " << c;
        } else {
          // Columns 18 to 25 hold the first letter, 26 and 27 are a gap, and 28 starts the next.
          // The test c >= 18 is needed: for column 17 the remainder is -1, which would pass as
          // less than 8.
          const bool letterCell = c >= 18 && r >= 1 && r <= 14 && (c - 18) % 10 < 8;
          // This lets a 'B' pass anywhere in the word of frictionLit; the exact places are checked
          // by the test that compares the normal and lit pictures.
          const bool greenKeptInLit = &p == &frictionLit && ch == 'B';
          if (!letterCell) {
            ASSERT_EQ(ch, ' ') << "gap at row " << r << " column " << c;
          }
          ASSERT_TRUE(ch == ' ' || ch == a.labelInk || greenKeptInLit) << "row " << r << " column " << c;
          if (ch != ' ') lastInk = std::max(lastInk, c);
        }
      }
    // For eraseFlash the ink is a space, so the checks above admit only blanks and lastInk stays
    // 0.
    EXPECT_EQ(lastInk, a.lastInkColumn);
  }
}

// The ten pixels of frictionLit's N that keep the normal green, as (row, column).
const std::set<std::pair<int, int>> frictionLitGreen = {{2, 94},  {7, 89},  {7, 92},  {8, 89},  {9, 89},
                                                        {10, 89}, {11, 89}, {12, 89}, {13, 89}, {14, 89}};

TEST(Pictures, NormalAndLitPicturesShareWidthIconAndWord) {
  const std::pair<const Picture*, const Picture*> pairs[] = {
      {&gaugesNormal, &gaugesLit},     {&trailsNormal, &trailsLit}, {&colorsNormal, &colorsLit},
      {&frictionNormal, &frictionLit}, {&haltNormal, &haltLit},
  };
  for (const auto& [normal, lit] : pairs) {
    ASSERT_EQ(normal->width, lit->width);
    std::set<std::pair<int, int>> differ;
    for (int r = 0; r < pictureHeight; ++r) {
      // The row condition sits in the loop's own test, so rows outside the tile run no iteration.
      for (int c = 4; c <= 13 && r >= 3 && r <= 12; ++c)
        EXPECT_EQ(at(*normal, r, c), at(*lit, r, c)) << "icon row " << r << " column " << c;
      // The comparison resumes at column 17. The frame around the tile is left out, because it is
      // raised in the normal picture and sunken in the lit one.
      for (int c = 17; c <= normal->width; ++c) {
        // The normal pixel is recoloured as the lit word should be. Where frictionLit keeps its
        // 'B', this gives 'J' and the position lands in the set of differences.
        const char relit = at(*normal, r, c) == 'B' ? 'J' : at(*normal, r, c);
        if (relit != at(*lit, r, c)) differ.insert({r, c});
      }
    }
    if (lit == &frictionLit) {
      EXPECT_EQ(differ, frictionLitGreen);
      // The set shows only where the pictures differ. This shows how: a pixel missing from the
      // letter would differ there too.
      for (const auto& [r, c] : frictionLitGreen) EXPECT_EQ(at(frictionLit, r, c), 'B');
    } else {
      EXPECT_TRUE(differ.empty()) << differ.size() << " pixels of the word differ";
    }
  }
  // The two ERASE pictures are compared in the left block only, since eraseFlash has no word. Both
  // are sunken, so here the frame must match as well.
  for (int r = 0; r < pictureHeight; ++r)
    EXPECT_EQ(eraseFlash.rows[r].substr(0, 16), eraseNormal.rows[r].substr(0, 16)) << "ERASE left block, row " << r;
}

TEST(Pictures, EachWordUsesItsFormsOfIAndS) {
  enum class Form { iWide, iNarrow, sSerifed, sPlain };
  const struct {
    const Picture* picture;
    int letter;  // k, from 0
    Form form;
  } cases[] = {
      {&trailsNormal, 3, Form::iWide},      {&frictionNormal, 2, Form::iNarrow}, {&frictionNormal, 5, Form::iNarrow},
      {&exitPicture, 2, Form::iNarrow},     {&gaugesNormal, 5, Form::sSerifed},  {&trailsNormal, 5, Form::sSerifed},
      {&colorsNormal, 5, Form::sSerifed},   {&eraseNormal, 3, Form::sPlain},
  };
  for (const auto& k : cases) {
    // Glyph row g, column i (from 1) of letter k.
    const auto ink = [&](int g, int i) { return at(*k.picture, g, 18 + 10 * k.letter + i - 1) != ' '; };
    switch (k.form) {
      case Form::iWide:
      case Form::iNarrow:
        // These pixels are inked in both forms of the letter, so a wrong index k fails here
        // instead of being taken for the other form.
        EXPECT_TRUE(ink(1, 3) && ink(1, 6) && ink(14, 3) && ink(4, 4)) << "not an I";
        // The equality works both ways: the wide form must have ink at this end of its bar, and
        // the narrow form must be blank there.
        EXPECT_EQ(ink(1, 2), k.form == Form::iWide);
        EXPECT_EQ(ink(13, 7), k.form == Form::iWide);
        break;
      case Form::sSerifed:
      case Form::sPlain:
        EXPECT_TRUE(ink(7, 2) && ink(8, 7) && !ink(7, 8)) << "not an S";
        EXPECT_EQ(ink(4, 8), k.form == Form::sSerifed);
        EXPECT_EQ(ink(11, 1), k.form == Form::sSerifed);
        break;
    }
  }
}

// Subtracting 64 leaves the low four bits alone, as 64 is a multiple of 16. The cases below 64 and
// above 127 hold the function to this for negative differences and for either signedness of char:
// '9' is 57, 57 - 64 = -7, and its low four bits are 9.
TEST(PictureColour, IsTheLowFourBitsOfTheCodeLessSixtyFour) {
  const struct {
    char ch;
    int colour;
  } cases[] = {{'@', 0},  {'A', 1},  {'B', 2},  {'G', 7},   {'H', 8},   {'J', 10}, {'O', 15},
               {' ', 0},  {'P', 0},  {'Q', 1},  {'0', 0},   {'9', 9},   {'a', 1},  {'~', 14},
               {'\0', 0}, {'?', 15}, {'\x7f', 15}, {static_cast<char>(0xC8), 8}, {static_cast<char>(0xFF), 15}};
  for (const auto& k : cases) EXPECT_EQ(pictureColour(k.ch), k.colour) << static_cast<int>(k.ch);
}

class DrawPicture : public ::testing::Test {
 protected:
  void SetUp() override { resetProgramState(); }
};

// Drawn over white, and then over the picture it takes turns with: every pixel of
// its rectangle is its own, spaces black, and nothing outside is touched.
TEST_F(DrawPicture, RewritesExactlyItsRectangleFromLeftPlusOne) {
  // The exit picture has no second form and is paired with itself.
  const std::map<const Picture*, const Picture*> partner = {
      {&gaugesNormal, &gaugesLit},     {&gaugesLit, &gaugesNormal},     {&trailsNormal, &trailsLit},
      {&trailsLit, &trailsNormal},     {&colorsNormal, &colorsLit},     {&colorsLit, &colorsNormal},
      {&frictionNormal, &frictionLit}, {&frictionLit, &frictionNormal}, {&eraseFlash, &eraseNormal},
      {&eraseNormal, &eraseFlash},     {&exitPicture, &exitPicture},    {&haltNormal, &haltLit},
      {&haltLit, &haltNormal},
  };
  constexpr int left = 300;
  constexpr int top = 200;
  for (const Anatomy& a : anatomies) {
    SCOPED_TRACE(a.name);
    const Rect full{0, 0, screenWidth - 1, screenHeight - 1};
    // Both corners are inclusive and column c lands at left + c, so column x = left is outside.
    // For a 97-wide picture the rectangle is x 301 to 397, y 200 to 215.
    const Rect own{left + 1, top, left + a.width, top + 15};
    // On a white ground, a space that was skipped instead of drawn black would stay 15 and show
    // up.
    paint(full, 15);
    drawPicture(*a.picture, left, top);
    EXPECT_TRUE(screenShows(*a.picture, left, top)) << "over white";
    int outside = 0;
    for (int y = 0; y < screenHeight; ++y)
      for (int x = 0; x < screenWidth; ++x) outside += !own.contains(x, y) && pixelAt(x, y) != 15;
    EXPECT_EQ(outside, 0) << "drawn beyond x " << left + 1 << ".." << left + a.width;

    // The partner leaves its own ink and frame behind, so a pixel that the second drawing fails to
    // replace shows where the two differ.
    drawPicture(*partner.at(a.picture), left, top);
    drawPicture(*a.picture, left, top);
    EXPECT_TRUE(screenShows(*a.picture, left, top)) << "over its partner";
  }
}

TEST_F(DrawPicture, EraseFlashOverEraseNormalSweepsTheWordAwayAndKeepsTheLeftBlock) {
  drawPicture(eraseNormal, 464, 380);
  drawPicture(eraseFlash, 464, 380);
  for (int y = 380; y <= 395; ++y) {
    // With left at 464 these are columns 17 to 66, the whole part right of the left block. The
    // word disappears only because the spaces of eraseFlash are drawn in black.
    for (int x = 481; x <= 530; ++x) ASSERT_EQ(pixelAt(x, y), 0) << x << ", " << y;
    EXPECT_EQ(pixelAt(465, y), 8) << "the sunken frame stays";
  }
  // Column 470 - 464 = 6 of row 386 - 380 = 6, inside the tile.
  EXPECT_EQ(pixelAt(470, 386), 15) << "the E of the icon stays";
}

}  // namespace
}  // namespace gravbox
