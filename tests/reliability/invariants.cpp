#include "invariants.h"
#include "platform/platform_state.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "instruments/gauge.h"
#include "panel/picture_catalogue.h"
#include "platform/faults.h"
#include "screen_layout.h"
#include "state/program_state.h"

namespace gravbox::reliability {

namespace {

constexpr int bodiesInUse = 15;
constexpr int frameColour = 11;
constexpr int gaugeOutline = 15;
constexpr int outline = gaugeOutlineHalfWidth;  // from the centre
// No pixel of the rounded needle lies farther from the centre than its
// length and one more (81 for a needle 8 long).
constexpr int needleReachSquared = (needleEndReach + 1) * (needleEndReach + 1);

// A gauge cell's pixels by the rule of checkGaugeCellSlowly, as the two
// colours each may show: the outline's colour twice; at the centre, the
// needle's twice; where the needle may reach (no farther from the centre
// than its length and one more), 0 or the needle's; 0 twice elsewhere. The
// needle's colour is each gauge's own: the table holds where it goes.
constexpr int cellWidth = 2 * outline + 1;
struct CellRule {
  std::uint8_t fixed[cellWidth][cellWidth];       // the outline's colour on it, else 0
  std::uint8_t needleOnly[cellWidth][cellWidth];  // 0xFF at the centre
  std::uint8_t needleMay[cellWidth][cellWidth];   // 0xFF where the needle may reach
  constexpr CellRule() : fixed(), needleOnly(), needleMay() {
    for (int dy = -outline; dy <= outline; ++dy)
      for (int dx = -outline; dx <= outline; ++dx) {
        const bool onOutline = dx == -outline || dx == outline || dy == -outline || dy == outline;
        const int r = dy + outline, c = dx + outline;
        fixed[r][c] = onOutline ? gaugeOutline : 0;
        needleOnly[r][c] = !onOutline && dx == 0 && dy == 0 ? 0xFF : 0;
        needleMay[r][c] = !onOutline && dx * dx + dy * dy <= needleReachSquared ? 0xFF : 0;
      }
  }
};
constexpr CellRule cellRule;

// The gauge grid: square cells a pitch apart, cell 0's outline at its top
// left corner and that of cell 15, which no body has, at its bottom right.
constexpr int cellPitch = gaugeCentre(1).x - gaugeCentre(0).x;
static_assert(gaugeCentre(gaugesPerRow).y - gaugeCentre(0).y == cellPitch, "square cells");
constexpr int gridLeft = gaugeCentre(0).x - outline, gridTop = gaugeCentre(0).y - outline;
constexpr int gridRight = gaugeCentre(15).x + outline, gridBottom = gaugeCentre(15).y + outline;

constexpr bool onBox(int x, int y, int x1, int y1, int x2, int y2) {
  const bool inside = x >= x1 && x <= x2 && y >= y1 && y <= y2;
  return inside && (x == x1 || x == x2 || y == y1 || y == y2);
}

// The word of the button in panel row `row` (a literal, so it ends in a null), or null for a row without one.
const char* buttonName(int row) {
  if (row < 1 || row > commandCount || !commands[row - 1].hasButton) return nullptr;
  return commands[row - 1].label.data();
}

// The command of a key by the rule of the keyboard: one of the command keys,
// compared exactly; everything else is no command.
int commandOf(const Key& key) {
  if (key.length != 1) return 0;
  for (int n = 1; n <= commandCount; ++n)
    if (key.text[0] == commands[n - 1].key) return n;
  return 0;
}

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool allFinite(const Body& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.vx) && std::isfinite(b.vy) &&
         std::isfinite(b.mass) && std::isfinite(b.prevX) && std::isfinite(b.prevY);
}

bool sameBody(const Body& a, const Body& b) {
  return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.vx, b.vx) && sameBits(a.vy, b.vy) &&
         sameBits(a.mass, b.mass) && sameBits(a.prevX, b.prevX) && sameBits(a.prevY, b.prevY);
}

// Where a pixel lies, for the report.
void describe(int x, int y, char* out, std::size_t size) {
  for (int row = 1; row <= 9; ++row) {
    const char* name = buttonName(row);
    const Picture* widest = row == 4 ? &frictionNormal : (row == 5 || row == 9 ? &eraseNormal : &gaugesNormal);
    if (name != nullptr && x > panelLeft && x <= panelLeft + widest->width && y >= pictureTop(row) &&
        y < pictureTop(row) + pictureHeight) {
      std::snprintf(out, size, "the %s button", name);
      return;
    }
  }
  const char* what = "outside every drawn area";
  if (onBox(x, y, 20, 20, 459, 459)) what = "the outer frame line";
  else if (onBox(x, y, 22, 22, 457, 457)) what = "the inner frame line";
  else if (onBox(x, y, 21, 21, 458, 458)) what = "the line between the frame lines";
  else if (onBox(x, y, 23, 23, 456, 456)) what = "the margin inside the frame";
  else if (x >= 24 && x <= 455 && y >= 24 && y <= 455) what = "the world";
  else if (x >= gridRight - 2 * outline && x <= gridRight && y >= gridBottom - 2 * outline && y <= gridBottom)
    what = "gauge cell 15 (row 3, column 3), which no body has";
  else if (x >= gridLeft && x <= gridRight && y >= gridTop && y <= gridBottom) what = "the gauge grid";
  else if (x > panelLeft && y >= pictureTop(6) && y < pictureTop(8)) what = "the empty panel rows 6 and 7";
  else if (x == panelLeft && y >= pictureTop(1) && y < pictureTop(10)) {
    std::snprintf(out, size, "the column x = %d left of the panel", panelLeft);
    return;
  }
  else if (x > panelLeft && y >= pictureTop(1) && y < pictureTop(10)) what = "the panel beside its buttons";
  std::snprintf(out, size, "%s", what);
}

const Picture* pictureFor(int row, float showGauges, float showTrails, float colorBodies, float frictionOn,
                          float halted) {
  switch (row) {
    case 1: return showGauges == 1.0F ? &gaugesLit : &gaugesNormal;
    case 2: return showTrails == 1.0F ? &trailsLit : &trailsNormal;
    case 3: return colorBodies == 1.0F ? &colorsLit : &colorsNormal;
    case 4: return frictionOn == 1.0F ? &frictionLit : &frictionNormal;
    case 5: return &eraseNormal;
    case 8: return halted == 1.0F ? &haltLit : &haltNormal;
    case 9: return &exitPicture;
    default: return nullptr;
  }
}

void toggleModel(float& s) { s = s == 0.0F ? 1.0F : 0.0F; }

}  // namespace

void InvariantChecker::broken(const char* format, ...) {
  if (violation_[0] != '\0') return;  // the first one explains the rest
  va_list args;
  va_start(args, format);
  std::vsnprintf(violation_, sizeof violation_, format, args);
  va_end(args);
}

void InvariantChecker::begin() {
  // The switches as start-up leaves them.
  model_ = Model{0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 9.0F};
  steps_ = captures_ = blankedDrawn_ = 0;
  firstBlankedX_ = firstBlankedY_ = -1;
  gaugesDrawn_ = false;
  exited_ = false;
  violation_[0] = '\0';
  blanked_.clear();
  std::memset(reference_, 0, sizeof reference_);
  for (int a = 20; a <= 459; ++a) {
    reference_[20][a] = reference_[459][a] = reference_[a][20] = reference_[a][459] = frameColour;
  }
  for (int a = 22; a <= 457; ++a) {
    reference_[22][a] = reference_[457][a] = reference_[a][22] = reference_[a][457] = frameColour;
  }
  for (const Picture*& p : referencePicture_) p = nullptr;
  rebaseBodies();
}

void InvariantChecker::rebaseBodies() {
  for (int i = 0; i < bodiesInUse; ++i) before_[i] = bodyAt(i);
}

bool InvariantChecker::marked(int x, int y) const {
  for (const Pixel& p : blanked_)
    if (p.x == x && p.y == y) return true;
  return false;
}

void InvariantChecker::unmarkRect(int x1, int y1, int x2, int y2) {
  std::erase_if(blanked_, [&](const Pixel& p) { return p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2; });
}

void InvariantChecker::blankAt(float x, float y) {
  const double px = std::nearbyint(static_cast<double>(x));  // ties to even, as the pixel services round
  const double py = std::nearbyint(static_cast<double>(y));
  if (!(px >= 0 && px < screenWidth && py >= 0 && py < screenHeight)) return;
  const int ix = static_cast<int>(px), iy = static_cast<int>(py);
  if (referenceColour(ix, iy) != 0) {
    if (blankedDrawn_++ == 0) {
      firstBlankedX_ = ix;
      firstBlankedY_ = iy;
    }
  }
  // Inside the visible window anything goes anyway.
  if (ix >= 24 && ix <= 455 && iy >= 24 && iy <= 455) return;
  if (!marked(ix, iy)) blanked_.push_back({ix, iy});
}

// What a pixel outside the world shows when nothing blanked it: the reference,
// or, in a drawn gauge cell, its outline (the face varies with the needle).
int InvariantChecker::referenceColour(int x, int y) const {
  if (gaugesDrawn_) {
    for (int i = 0; i < bodiesInUse; ++i) {
      const GaugeCentre c = gaugeCentre(i);
      if (onBox(x, y, c.x - outline, c.y - outline, c.x + outline, c.y + outline)) return gaugeOutline;
      if (x == c.x && y == c.y) return needleColour_[i];
    }
  }
  return reference_[y][x];
}

void InvariantChecker::followPass(const Key& taken) {
  const int command = taken.empty() ? -1 : commandOf(taken);
  bool setupRan = false;
  int redrawnRow = 0;
  if (command >= 0) {
    model_.commandIndex = static_cast<float>(command);
    switch (command) {
      case 1: toggleModel(model_.showGauges); redrawnRow = 1; break;
      case 2: toggleModel(model_.showTrails); redrawnRow = 2; break;
      case 3: toggleModel(model_.colorBodies); redrawnRow = 3; break;
      case 4: toggleModel(model_.frictionOn); redrawnRow = 4; break;
      case 5: redrawnRow = 5; break;
      case 6:
      case 7: setupRan = true; break;
      case 8: toggleModel(model_.halted); redrawnRow = 8; break;
      case 9: redrawnRow = 9; exited_ = true; break;
      default: break;
    }
  }
  // A redrawn button has its picture back whole: no blank of it survives.
  if (redrawnRow != 0)
    unmarkRect(panelLeft + 1, pictureTop(redrawnRow), panelLeft + frictionNormal.width,
               pictureTop(redrawnRow) + pictureHeight - 1);

  const bool stepRan = model_.halted == 0.0F && command != 9;
  if (stepRan) {
    ++steps_;
    if (model_.showGauges == 1.0F) {
      gaugesDrawn_ = true;
      for (int i = 0; i < bodiesInUse; ++i) {
        needleColour_[i] = static_cast<int>(15.0F - model_.colorBodies * static_cast<float>(i));
        const GaugeCentre c = gaugeCentre(i);
        unmarkRect(c.x - outline, c.y - outline, c.x + outline, c.y + outline);
      }
    }
  }
  followBodies(stepRan, setupRan);
  rebaseBodies();
}

void InvariantChecker::followBodies(bool stepRan, bool setupRan) {
  for (int i = 0; i < bodiesInUse; ++i) {
    const Body& was = before_[i];
    const Body now = bodyAt(i);
    if (!stepRan) {
      // Without a step only a setup moves bodies, and it leaves the previous positions.
      const bool unchanged = setupRan ? sameBits(now.prevX, was.prevX) && sameBits(now.prevY, was.prevY)
                                      : sameBody(now, was);
      if (!unchanged) broken("body %d changed in a pass that ran no step%s", i, setupRan ? " (after a setup)" : "");
      continue;
    }
    // The move pass: from the previous position by the velocity.
    if (!sameBits(now.x, now.prevX + now.vx) || !sameBits(now.y, now.prevY + now.vy))
      broken("body %d at (%g, %g) is not its previous position (%g, %g) plus its velocity (%g, %g)", i, now.x, now.y,
             now.prevX, now.prevY, now.vx, now.vy);
    if (setupRan) continue;  // the step started from the setup's places, which only the program saw
    // The previous position is where the step started from, unless the body
    // was captured: then it is where it was placed anew, outside the world.
    if (sameBits(now.prevX, was.x) && sameBits(now.prevY, was.y)) continue;
    ++captures_;
    const bool outsideOnBothAxes =
        (now.prevX <= 0.0F || now.prevX >= 480.0F) && (now.prevY <= 0.0F || now.prevY >= 480.0F);
    if (!outsideOnBothAxes)
      broken("body %d was placed anew at (%g, %g), inside the world on an axis", i, now.prevX, now.prevY);
    if (std::isfinite(was.x) && std::isfinite(was.y)) blankAt(was.x, was.y);
  }
}

const char* InvariantChecker::check(const bool* rows) {
  if (violation_[0] == '\0' && checkState()) checkScreen(rows);
  return violation_;
}

bool InvariantChecker::checkState() {
  if (pendingFault() != Fault::none) {
    broken("an arithmetic fault is pending: %s in %s", faultName(pendingFault()), pendingFaultPlace());
    return false;
  }
  const struct {
    const char* name;
    float value, model;
  } switches[] = {
      {"showGauges", showGauges, model_.showGauges}, {"showTrails", showTrails, model_.showTrails},
      {"colorBodies", colorBodies, model_.colorBodies}, {"frictionOn", frictionOn, model_.frictionOn},
      {"halted", halted, model_.halted},
  };
  for (const auto& s : switches) {
    if (!sameBits(s.value, 0.0F) && !sameBits(s.value, 1.0F)) {
      broken("switch %s holds %g, not 0 or 1", s.name, s.value);
      return false;
    }
    if (s.value != s.model) {
      broken("switch %s is %g, but the keys taken make it %g", s.name, s.value, s.model);
      return false;
    }
  }
  if (!(commandIndex >= 0.0F && commandIndex <= 9.0F && std::floor(commandIndex) == commandIndex)) {
    broken("commandIndex holds %g, not a whole number 0 to 9", commandIndex);
    return false;
  }
  if (commandIndex != model_.commandIndex) {
    broken("commandIndex is %g, but the last key taken makes it %g", commandIndex, model_.commandIndex);
    return false;
  }
  for (int i = 0; i < bodiesInUse; ++i) {
    const Body b = bodyAt(i);
    if (!allFinite(b)) {
      broken("body %d holds a value that is not finite: x %g y %g vx %g vy %g mass %g prev %g %g", i, b.x, b.y, b.vx,
             b.vy, b.mass, b.prevX, b.prevY);
      return false;
    }
    if (b.mass < 0.0F) {
      broken("body %d has the negative mass %g", i, b.mass);
      return false;
    }
  }
  const float* const fields[] = {bodies.x, bodies.y, bodies.vx, bodies.vy, bodies.mass, bodies.prevX, bodies.prevY};
  for (const float* field : fields)
    for (int i = bodiesInUse; i < bodySlots; ++i)
      if (std::bit_cast<std::uint32_t>(field[i]) != 0) {
        broken("slot %d of the body table, never in use, holds %g", i, field[i]);
        return false;
      }
  return true;
}

void InvariantChecker::drawReference(int row) {
  const Picture* p = pictureFor(row, model_.showGauges, model_.showTrails, model_.colorBodies, model_.frictionOn,
                                model_.halted);
  if (p == referencePicture_[row]) return;
  referencePicture_[row] = p;
  for (int c = 1; c <= p->width; ++c)
    for (int r = 0; r < pictureHeight; ++r)
      reference_[pictureTop(row) + r][panelLeft + c] = static_cast<std::uint8_t>(pictureColour(p->rows[r][c - 1]));
}

// Pixels x1..x2 of row y show the reference, or 0 where a capture blanked them.
bool InvariantChecker::checkRowAgainstReference(int y, int x1, int x2) {
  const std::uint8_t* shown = screen.pixels[y];
  const std::uint8_t* want = reference_[y];
  unsigned differs = 0;  // an OR of XORs: vectorized, and no library call
  for (int x = x1; x <= x2; ++x) differs |= shown[x] ^ want[x];
  if (differs == 0) return true;
  for (int x = x1; x <= x2; ++x) {
    if (shown[x] == want[x] || (shown[x] == 0 && marked(x, y))) continue;
    char where[80];
    describe(x, y, where, sizeof where);
    broken("pixel (%d, %d) in %s is colour %d, not %d", x, y, where, shown[x], want[x]);
    return false;
  }
  return true;
}

// A drawn gauge: a white outline, a black face, and the needle in its body's
// colour from the centre no farther than its length reaches.
bool InvariantChecker::checkGaugeCells(const bool* rows) {
  for (int i = 0; i < bodiesInUse; ++i) {
    const GaugeCentre c = gaugeCentre(i);
    if (rows != nullptr) {
      bool crossed = false;
      for (int y = c.y - outline; y <= c.y + outline; ++y) crossed = crossed || rows[y];
      if (!crossed) continue;
    }
    const auto needle = static_cast<std::uint8_t>(needleColour_[i]);
    // A pixel that shows neither of its two colours leaves a byte of `bad`
    // nonzero: the smaller of its differences from the two. Bytes only and
    // no branches, so that the compiler vectorizes each row; the slow look
    // finds the pixel and lets blanked ones pass.
    // Gathered by column over the rows, and only then into one byte.
    std::uint8_t badColumns[cellWidth] = {};
    for (int r = 0; r < cellWidth; ++r) {
      const std::uint8_t* row = screen.pixels[c.y - outline + r] + c.x - outline;
      const std::uint8_t* fixed = cellRule.fixed[r];
      const std::uint8_t* only = cellRule.needleOnly[r];
      const std::uint8_t* may = cellRule.needleMay[r];
      for (int k = 0; k < cellWidth; ++k) {
        const auto one = static_cast<std::uint8_t>(fixed[k] | (only[k] & needle));
        const auto other = static_cast<std::uint8_t>(fixed[k] | (may[k] & needle));
        badColumns[k] |= std::min(static_cast<std::uint8_t>(row[k] ^ one), static_cast<std::uint8_t>(row[k] ^ other));
      }
    }
    std::uint8_t bad = 0;
    for (const std::uint8_t b : badColumns) bad |= b;
    if (bad != 0 && !checkGaugeCellSlowly(i)) return false;
  }
  return true;
}

bool InvariantChecker::checkGaugeCellSlowly(int i) {
  const GaugeCentre c = gaugeCentre(i);
  for (int dy = -outline; dy <= outline; ++dy)
    for (int dx = -outline; dx <= outline; ++dx) {
      const int x = c.x + dx, y = c.y + dy;
      const int p = pixelAt(x, y);
      const bool onOutline = dx == -outline || dx == outline || dy == -outline || dy == outline;
      bool fine = false;
      if (onOutline) fine = p == gaugeOutline;
      else if (dx == 0 && dy == 0) fine = p == needleColour_[i];
      else if (dx * dx + dy * dy > needleReachSquared) fine = p == 0;
      else fine = p == 0 || p == needleColour_[i];
      if (fine || (p == 0 && marked(x, y))) continue;
      broken("pixel (%d, %d) of gauge %d's %s is colour %d (needle colour %d)", x, y, i, onOutline ? "outline" : "face",
             p, needleColour_[i]);
      return false;
    }
  return true;
}

namespace {

// Which pixels of a row checkRow holds to the reference: all but the world's
// visible window on its rows, and on a row of drawn gauges all but the cells
// of the gauges that have a body. One mask for each kind of row, so that a
// row that shows its reference is found so in one pass over it.
constexpr int noGaugeRow = 4;
struct ReferenceMasks {
  std::uint8_t mask[2][noGaugeRow + 1][screenWidth];  // [in the world's rows][gauge row, or noGaugeRow]
  constexpr ReferenceMasks() : mask() {
    for (int world = 0; world < 2; ++world)
      for (int gaugeRow = 0; gaugeRow <= noGaugeRow; ++gaugeRow)
        for (int x = 0; x < screenWidth; ++x) {
          bool held = world == 0 || x < 24 || x > 455;
          if (gaugeRow < noGaugeRow && x >= gridLeft && x <= gridRight) {
            const int column = (x - gridLeft) / cellPitch;
            const bool inCell = (x - gridLeft) % cellPitch < cellWidth;
            if (inCell && gaugesPerRow * gaugeRow + column < bodiesInUse) held = false;
          }
          mask[world][gaugeRow][x] = held ? 0xFF : 0;
        }
  }
};
constexpr ReferenceMasks referenceMasks;

}  // namespace

bool InvariantChecker::checkScreen(const bool* rows) {
  for (const int row : {1, 2, 3, 4, 5, 8, 9}) drawReference(row);
  for (int y = 0; y < screenHeight; ++y) {
    if (rows != nullptr && !rows[y]) continue;
    const bool inWorldRows = y >= 24 && y <= 455;
    const bool inGaugeRow = gaugesDrawn_ && y >= gridTop && y <= gridBottom && (y - gridTop) % cellPitch < cellWidth;
    const std::uint8_t* held = referenceMasks.mask[inWorldRows][inGaugeRow ? (y - gridTop) / cellPitch : noGaugeRow];
    const std::uint8_t* shown = screen.pixels[y];
    const std::uint8_t* want = reference_[y];
    std::uint8_t differs = 0;  // an OR of masked XORs: vectorized, and no library call
    const auto differsIn = [&](int from, int to) {
      for (int x = from; x < to; ++x) differs |= static_cast<std::uint8_t>((shown[x] ^ want[x]) & held[x]);
    };
    // On the world's rows, most of the row is the world: only its sides are held.
    if (inWorldRows) {
      differsIn(0, 24);
      differsIn(456, screenWidth);
    } else {
      differsIn(0, screenWidth);
    }
    if (differs != 0 && !checkRow(y, inWorldRows, inGaugeRow)) return false;
  }
  return !gaugesDrawn_ || checkGaugeCells(rows);
}

// The row part by part, which lets blanked pixels pass and names the first
// that is wrong.
bool InvariantChecker::checkRow(int y, bool inWorldRows, bool inGaugeRow) {
  // The world's visible window and the drawn gauge cells are checked on their
  // own terms; the rest of the row must match the reference.
  int x = 0;
  if (inWorldRows) {
    if (!checkRowAgainstReference(y, 0, 23)) return false;
    x = 456;
  }
  if (inGaugeRow) {
    const int gaugeRow = (y - gridTop) / cellPitch;
    if (!checkRowAgainstReference(y, x, gridLeft - 1)) return false;
    for (int column = 0; column < gaugesPerRow; ++column) {
      const int left = gridLeft + cellPitch * column;
      const bool hasBody = gaugesPerRow * gaugeRow + column < bodiesInUse;
      if (!hasBody && !checkRowAgainstReference(y, left, left + cellWidth - 1)) return false;
      const bool gapAfter = column < gaugesPerRow - 1;
      if (gapAfter && !checkRowAgainstReference(y, left + cellWidth, left + cellPitch - 1)) return false;
    }
    x = gridRight + 1;
  }
  return checkRowAgainstReference(y, x, screenWidth - 1);
}

// ---------------------------------------------------------------------------

namespace {
// Leaves the main loop from a check: the run is over.
struct RunStopped {};
}  // namespace

CheckedHost::CheckedHost(float timeOfDay, long passLimit, long stepLimit)
    : HeadlessHost(timeOfDay, {}, passLimit), checker_(std::make_unique<InvariantChecker>()), stepLimit_(stepLimit) {}

CheckedHost::~CheckedHost() = default;

bool CheckedHost::offer(Key key) {
  if (!pushKey(key)) return false;
  waiting_[(oldest_ + count_) % keyBufferCapacity] = key;
  ++count_;
  return true;
}

void CheckedHost::service() {
  HeadlessHost::service();
  const long pass = passesStarted();
  queueKeys(pass);
  taken_ = Key{};
  if (keysWaiting() != count_) {
    std::snprintf(hostViolation_, sizeof hostViolation_,
                  "the keyboard buffer holds %d keys, but %d were offered and not yet taken", keysWaiting(), count_);
    violationPass_ = pass;
    throw RunStopped{};
  }
  if (count_ > 0) {  // the key that this pass's poll takes, oldest first
    taken_ = waiting_[oldest_];
    oldest_ = (oldest_ + 1) % keyBufferCapacity;
    --count_;
  }
}

void CheckedHost::checkNow(long pass, bool wholeScreen) {
  ++checks_;
  const bool byRows = changedRowsOnly_ && !wholeScreen;
  if (checker_->check(byRows ? screen.rowChanged : nullptr)[0] != '\0') {
    violationPass_ = pass;
    throw RunStopped{};
  }
  if (!changedRowsOnly_) return;
  marksClearing();
  std::fill(std::begin(screen.rowChanged), std::end(screen.rowChanged), false);
  screen.changed = false;
}

void CheckedHost::beforePass(std::int64_t pass) {
  if (pass == 1) {
    checker_->begin();
    checkNow(0, true);
    return;
  }
  checker_->followPass(taken_);
  passEnded(pass - 1, taken_);
  if (stepLimit_ >= 0 && checker_->steps() >= stepLimit_) {
    checkNow(pass - 1, true);
    throw RunStopped{};
  }
  if (checkAfter(pass - 1, taken_)) checkNow(pass - 1, false);
}

CheckedHost::Outcome CheckedHost::runChecked() {
  Outcome out{};
  oldest_ = count_ = 0;
  checks_ = 0;
  violationPass_ = 0;
  hostViolation_[0] = '\0';
  try {
    out.run = run();
    // The last pass: the limit stopped the loop, or the program ended in it.
    const long last = out.run.passes;
    if (last >= 1) {
      checker_->followPass(taken_);
      passEnded(last, taken_);
    }
    if (out.run.ended && out.run.status != 0) {
      std::snprintf(hostViolation_, sizeof hostViolation_, "the program ended with status %d: %s", out.run.status,
                    out.run.failure);
      violationPass_ = last;
    } else if (out.run.ended != checker_->exited()) {
      std::snprintf(hostViolation_, sizeof hostViolation_, "%s",
                    out.run.ended ? "the program ended, but no exit key was taken"
                                  : "the exit key was taken, but the program went on");
      violationPass_ = last;
    } else {
      checkNow(last, true);
    }
  } catch (const RunStopped&) {
    out.run.passes = passesStarted() - 1;  // the pass that was to start next never ran
  }
  out.checks = checks_;
  out.pass = violationPass_;
  out.violation = hostViolation_[0] != '\0' ? hostViolation_ : checker_->check();
  return out;
}

}  // namespace gravbox::reliability
