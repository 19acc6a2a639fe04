// The module's face to the page's script: plain numbers and one text buffer,
// since a WebAssembly call passes nothing else. The page runs a link's run as
// read_parameter for each and read_link_end (or a run file's as
// read_run_file), start, then run_passes in slices, with present once a frame.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <wasm_simd128.h>

#include "hosts/browser/browser_host.h"
#include "hosts/browser/link.h"
#include "panel/button.h"
#include "panel/picture.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/vga_palette.h"
#include "runs/body_report.h"
#include "runs/run_file.h"
#include "state/commands.h"
#include "state/program_state.h"
#include "state/world.h"

#define PAGE_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace gravbox {
namespace {

BrowserHost page;
LinkReader linkReader;
std::optional<Run> fileRun;  // a run file's run, which start takes instead of the link's
RunFileRefusal fileRefusal;  // where a refused run file went wrong

// Text both ways: a link's parameters in, a report line out.
constexpr int textCapacity = 1 << 20;
char text[textCapacity];

// The canvas's pixels, R, G, B, A in memory order.
std::uint32_t canvasPixels[screenHeight][screenWidth];

// One row of colour indices into the canvas's RGBA, sixteen pixels at a
// time: each channel looked up by a swizzle of a 16-entry table, the channels
// then interleaved. A running frame converts some 300 rows.
void convertRow(const std::uint8_t* from, std::uint32_t* to) {
  static constexpr auto channel = [](std::uint8_t Rgb::*which) {
    std::array<std::uint8_t, 16> c{};
    for (int i = 0; i < 16; ++i) c[i] = vgaPalette[i].*which;
    return c;
  };
  static constexpr auto red = channel(&Rgb::red), green = channel(&Rgb::green), blue = channel(&Rgb::blue);
  const v128_t reds = wasm_v128_load(red.data());
  const v128_t greens = wasm_v128_load(green.data());
  const v128_t blues = wasm_v128_load(blue.data());
  const v128_t opaque = wasm_i8x16_splat(-1);
  const v128_t low = wasm_i8x16_splat(15);
  static_assert(screenWidth % 16 == 0);
  for (int x = 0; x < screenWidth; x += 16) {
    const v128_t index = wasm_v128_and(wasm_v128_load(from + x), low);
    const v128_t r = wasm_i8x16_swizzle(reds, index);
    const v128_t g = wasm_i8x16_swizzle(greens, index);
    const v128_t b = wasm_i8x16_swizzle(blues, index);
    const v128_t rgLow = wasm_i8x16_shuffle(r, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t rgHigh = wasm_i8x16_shuffle(r, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    const v128_t baLow = wasm_i8x16_shuffle(b, opaque, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
    const v128_t baHigh = wasm_i8x16_shuffle(b, opaque, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
    wasm_v128_store(to + x, wasm_i16x8_shuffle(rgLow, baLow, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(to + x + 4, wasm_i16x8_shuffle(rgLow, baLow, 4, 12, 5, 13, 6, 14, 7, 15));
    wasm_v128_store(to + x + 8, wasm_i16x8_shuffle(rgHigh, baHigh, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(to + x + 12, wasm_i16x8_shuffle(rgHigh, baHigh, 4, 12, 5, 13, 6, 14, 7, 15));
  }
}

// The last link_text.
std::string linkQuery;

// The switches the panel shows, by the command that toggles each: bit i of
// `switches` is the i-th, and `switch_keys` names them to the page.
struct Switch {
  int command;
  const float& lit;
};
const Switch switchTable[] = {
    {commandNumber('g'), showGauges}, {commandNumber('t'), showTrails}, {commandNumber('c'), colorBodies},
    {commandNumber('f'), frictionOn}, {commandNumber('h'), halted},
};

// The keys the run has taken by the pass on the screen, scripted and typed, in the order queued.
// The run so far, as the page keeps and shares it: its time, the passes run
// and the keys they took. Save run and Copy link both write this one record.
// Save GIF's run ends earlier, at the last pass of its frames.
Run runSoFar(std::int64_t lastPass) {
  Run run;
  run.timeOfDay = page.timeOfDay();
  if (lastPass > 0) run.passLimit = lastPass;
  for (const QueuedKey& k : page.keysQueued()) {
    if (k.pass <= lastPass) run.keys.push_back({k.pass, k.key});
  }
  return run;
}
Run runSoFar() { return runSoFar(page.passes()); }

int writeText(std::string_view line) {
  const int length = static_cast<int>(std::min<std::size_t>(line.size(), textCapacity));
  std::copy_n(line.data(), length, text);
  return length;
}

}  // namespace
}  // namespace gravbox

using namespace gravbox;

PAGE_EXPORT("text") char* pageText() { return text; }
PAGE_EXPORT("text_capacity") int pageTextCapacity() { return textCapacity; }

// The text holds a parameter's name and then its value. 0 when it is good;
// else the length of the one line, now in the text, that refuses the link.
PAGE_EXPORT("read_parameter") int readParameter(int nameLength, int valueLength) {
  const std::string_view name(text, nameLength);
  const std::string_view value(text + nameLength, valueLength);
  return linkReader.add(name, value) ? 0 : writeText(linkReader.error());
}

// After the last parameter: 0 when the link is good, else as read_parameter.
PAGE_EXPORT("read_link_end") int readLinkEnd() { return linkReader.finish() ? 0 : writeText(linkReader.error()); }

// A run file of this many bytes, in the text, read as gravbox-replay --keys
// reads one; 0 when it is good, else the length of its one error line.
PAGE_EXPORT("read_run_file") int readRunFileText(int length) {
  Run run;
  std::string error;
  if (!readRunFile(std::string_view(text, length), run, error, fileRefusal)) return writeText(error);
  fileRun = std::move(run);
  return 0;
}

// The last refusal, of a link or of a run file, as the page words it in its
// own language, into the text: "link", the parameter its line starts with
// (or nothing), or "file", its line and column; then the wording's kind and
// values; all between tabs. Its length.
PAGE_EXPORT("refusal_parts") int refusalParts() {
  std::string parts;
  const Wording* wording = nullptr;
  if (fileRefusal.line > 0) {
    parts = "file\t" + std::to_string(fileRefusal.line) + "\t" + std::to_string(fileRefusal.column);
    wording = &fileRefusal.wording;
  } else {
    parts = "link\t" + std::string(linkReader.within());
    wording = &linkReader.wording();
  }
  parts.append("\t").append(wording->kind);
  for (const std::string& value : wording->values) parts.append("\t").append(value);
  return writeText(parts);
}

// What the run file just read holds, so that the page can say what it will
// do with it: its last pass (0 when it gives none), its keys' count, whether
// it gives a time, and into the text the keys that are no command, as
// "PASS:NAME" items a line (the program takes them and does nothing).
PAGE_EXPORT("file_run_passes") double fileRunPasses() {
  return fileRun && fileRun->passLimit ? static_cast<double>(*fileRun->passLimit) : 0.0;
}
PAGE_EXPORT("file_run_keys") int fileRunKeys() { return fileRun ? static_cast<int>(fileRun->keys.size()) : 0; }
PAGE_EXPORT("file_run_has_time") int fileRunHasTime() { return fileRun && fileRun->timeOfDay ? 1 : 0; }
PAGE_EXPORT("file_run_other_keys") int fileRunOtherKeys() {
  std::string others;
  if (fileRun) {
    for (const ScriptedKey& k : fileRun->keys) {
      const std::string_view letters(commandKeyLetters.data(), commandKeyLetters.size());
      if (k.key.length == 1 && letters.find(k.key.text[0]) != std::string_view::npos) continue;
      const std::string_view name = k.key.view() == " " ? std::string_view("space") : nameOfKey(k.key);
      others.append(std::to_string(k.pass)).append(":").append(name).append("\n");
    }
  }
  return writeText(others);
}

// The run so far as a run file, into the text: its time, the passes run and
// the keys they took. Its length, or -1 when it does not fit.
PAGE_EXPORT("run_file") int runFileText() {
  const std::string file = formatRunFile(runSoFar());
  return file.size() > textCapacity ? -1 : writeText(file);
}

// The run up to pass `last` (at most the passes run) as a run file, as run_file.
PAGE_EXPORT("run_file_to") int runFileTo(double last) {
  const std::string file = formatRunFile(runSoFar(std::min(static_cast<std::int64_t>(last), page.passes())));
  return file.size() > textCapacity ? -1 : writeText(file);
}

// The same run as a link's query (time=...&keys=...&passes=...), ended by a
// 0: kept apart from the text, which a long link's keys may outgrow.
PAGE_EXPORT("link_text") const char* linkText() {
  linkQuery = formatLink(runSoFar());
  return linkQuery.c_str();
}

// Start-up, on the link's time or else the page's time of day (seconds since
// local midnight); the host's clock cuts either to whole ticks.
PAGE_EXPORT("start") void start(double pageSecondsSinceMidnight) {
  page.start(fileRun ? *fileRun : linkReader.link(), static_cast<float>(pageSecondsSinceMidnight));
}

PAGE_EXPORT("run_passes") int runPasses(int count) { return page.runPasses(count); }

// Going back and forth: go_near(P) stands the run on the checkpoint it is
// best run on from towards pass P, then run_toward(P, N) in slices runs it
// there, each pass as the run first ran it; both give the pass reached.
PAGE_EXPORT("go_near") double goNear(double target) {
  return static_cast<double>(page.goNear(static_cast<std::int64_t>(target)));
}
PAGE_EXPORT("run_toward") int runToward(double target, int count) {
  return page.runToward(static_cast<std::int64_t>(target), count);
}
// The last pass run on this run's way: going back keeps what lies beyond until a key is typed.
PAGE_EXPORT("furthest") double furthest() { return static_cast<double>(page.furthest()); }
// The checkpoints: what they hold, by the store's own accounting, its bound, how many and how far apart.
PAGE_EXPORT("checkpoint_bytes") double checkpointBytes() { return static_cast<double>(page.checkpoints().bytesHeld()); }
PAGE_EXPORT("checkpoint_bound") double checkpointBound() { return static_cast<double>(page.checkpoints().bound()); }
PAGE_EXPORT("checkpoint_count") int checkpointCount() { return page.checkpoints().count(); }
PAGE_EXPORT("checkpoint_interval") double checkpointInterval() {
  return static_cast<double>(page.checkpoints().interval());
}
PAGE_EXPORT("keep_checkpoints") void keepCheckpoints(int on) { page.keepCheckpoints(on != 0); }
// The whole state as a checkpoint holds it (its padding zeroed), for the tests to hold a landing
// to a straight run: state_image_size bytes at the pointer returned.
PAGE_EXPORT("state_image_size") int stateImageSize() { return static_cast<int>(BrowserHost::snapshotBytes()); }
PAGE_EXPORT("state_image") std::byte* stateImage() {
  static std::vector<std::byte> image(BrowserHost::snapshotBytes());
  page.stateImage(image);
  return image.data();
}
PAGE_EXPORT("passes") double passes() { return static_cast<double>(page.passes()); }
PAGE_EXPORT("at_pass_limit") int atPassLimit() { return page.atPassLimit() ? 1 : 0; }
PAGE_EXPORT("waits_for_key") int waitsForKey() { return page.waitsForKey() ? 1 : 0; }
PAGE_EXPORT("lift_pass_limit") void liftPassLimit() { page.liftPassLimit(); }
PAGE_EXPORT("before_pass_limit") int beforePassLimit() { return page.beforePassLimit() ? 1 : 0; }
// The switches the panel shows as lit, as bits: bit i for the i-th key of switch_keys.
PAGE_EXPORT("switches") int pageSwitches() {
  int bits = 0;
  for (std::size_t i = 0; i < std::size(switchTable); ++i) bits |= switchTable[i].lit == 1.0F ? 1 << i : 0;
  return bits;
}
// The keys of the switches into the text, in the order of their bits; returns their count.
PAGE_EXPORT("switch_keys") int switchKeys() {
  int count = 0;
  for (const Switch& s : switchTable) text[count++] = commands[s.command - 1].key;
  return count;
}
// For the page's description of the world: the bodies in use, and how many
// of them stand where the program draws bodies. Both only read the state.
PAGE_EXPORT("body_count") int bodyCount() { return lastBodyIndex() + 1; }
PAGE_EXPORT("bodies_inside") int bodiesInside() {
  int inside = 0;
  for (int i = 0; i <= lastBodyIndex(); ++i) inside += insideVisibleWindow(bodies.x[i], bodies.y[i]) ? 1 : 0;
  return inside;
}
PAGE_EXPORT("time_of_day") float timeOfDay() { return page.timeOfDay(); }

// A typed key: a character, or with first 0 an extended key's scan code. The
// pass that will take it (a whole number, as passes gives one), or 0 when the
// buffer was full.
PAGE_EXPORT("type_key") double typeKey(int first, int second) {
  const Key key = first != 0 ? Key::character(static_cast<unsigned char>(first))
                             : Key::extended(static_cast<unsigned char>(second));
  return static_cast<double>(page.typeKey(key));
}

// The name a link gives the key, into the text; 0 for a key without one.
PAGE_EXPORT("key_name") int keyName(int first, int second) {
  const Key key = first != 0 ? Key::character(static_cast<unsigned char>(first))
                             : Key::extended(static_cast<unsigned char>(second));
  return writeText(nameOfKey(key));
}

// The command table into the text, "KEY\tLABEL\tMEANING\tBUTTON" a line
// (BUTTON 1 when the command has a panel button); returns its length.
PAGE_EXPORT("command_table") int commandTable() {
  return static_cast<int>(writeCommandTable(std::span<char>(text, textCapacity)));
}

// The panel's buttons into the text, "KEY\tLEFT\tTOP\tRIGHT\tBOTTOM" a line
// in screen pixels, edges included, top to bottom as the command table has
// them; returns its length. A click on the screen types the key of the button under it.
PAGE_EXPORT("panel_buttons") int panelButtons() {
  std::string lines;
  const int left = static_cast<int>(startingWorldWidth - panelLeftOfWorldEdge) + 1;
  for (const int row : panelRows) {
    const int top = pictureTop(row);
    lines += std::string(1, commands[row - 1].key) + '\t' + std::to_string(left) + '\t' + std::to_string(top) + '\t' +
             std::to_string(left + buttonWidth(row) - 1) + '\t' + std::to_string(top + pictureHeight - 1) + '\n';
  }
  return writeText(lines);
}

// The framebuffer: a colour index a byte, row by row, as the program drew it.
PAGE_EXPORT("screen_pixels") std::uint8_t* screenPixels() { return &screen.pixels[0][0]; }
// What present fills: the canvas's RGBA, row by row.
PAGE_EXPORT("canvas_pixels") std::uint32_t* pageCanvasPixels() { return &canvasPixels[0][0]; }
// The changed rows into the canvas's pixels. 0 when none changed; else the
// band of rows to show again, first + 65536 * (last + 1).
PAGE_EXPORT("present") int present() {
  if (!screen.changed) return 0;
  int first = screenHeight, end = 0;
  for (int y = 0; y < screenHeight; ++y) {
    if (!screen.rowChanged[y]) continue;
    convertRow(screen.pixels[y], canvasPixels[y]);
    screen.rowChanged[y] = false;
    first = std::min(first, y);
    end = y + 1;
  }
  screen.changed = false;
  return end == 0 ? 0 : first + (end << 16);
}

// After a jump the whole screen is shown again: every row to the canvas at the next present.
PAGE_EXPORT("repaint") void repaint() {
  std::fill(std::begin(screen.rowChanged), std::end(screen.rowChanged), true);
  screen.changed = true;
}

// The replay command's report without its screen line: "passes N" and the
// bodies, so that a test compares a run in the module with a native one.
PAGE_EXPORT("report") int report() {
  return writeText("passes " + std::to_string(page.passes()) + "\n" + formatBodies());
}
