// The replay command's files: the rename that keeps half-written files away,
// the PNG and the GIF as a reader decodes them, and which passes the frames show.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "hosts/headless/headless_host.h"
#include "platform/vga_palette.h"
#include "replay/atomic_file.h"
#include "replay/gif_writer.h"
#include "replay/png_writer.h"
#include "replay/replay_host.h"
#include "replay/screen_hash.h"

namespace gravbox::replay {
namespace {

namespace fs = std::filesystem;

class ReplayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "gravbox-replay-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void put(std::FILE* f, const std::string& text) { std::fwrite(text.data(), 1, text.size(), f); }

// A screen with every colour, in no pattern a writer could get right by luck.
std::unique_ptr<Framebuffer> testPicture(unsigned seed) {
  auto fb = std::make_unique<Framebuffer>();
  unsigned s = seed;
  for (auto& row : fb->pixels)
    for (auto& p : row) {
      s = s * 1103515245U + 12345U;
      p = static_cast<std::uint8_t>((s >> 16) & 15U);
    }
  return fb;
}

std::vector<std::uint8_t> indices(const Framebuffer& fb) {
  return {&fb.pixels[0][0], &fb.pixels[0][0] + sizeof fb.pixels};
}

// ---- the rename ----

TEST_F(ReplayFiles, NothingHasTheTargetNameUntilTheCommit) {
  AtomicFile file;
  ASSERT_TRUE(file.open(path("out.txt"))) << file.error();
  put(file.stream(), "complete");
  ASSERT_EQ(entries().size(), 1U);
  EXPECT_NE(entries()[0], "out.txt");
  EXPECT_EQ(fs::path(file.temporaryPath()).parent_path(), folder_) << "beside the target, for the rename";
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(contents(path("out.txt")), "complete");
}

TEST_F(ReplayFiles, ACommitReplacesAnOldFileWhichStaysWholeUntilThen) {
  std::ofstream(path("out.txt")) << "old";
  AtomicFile file;
  ASSERT_TRUE(file.open(path("out.txt"))) << file.error();
  put(file.stream(), "new and longer");
  ASSERT_TRUE(file.close()) << file.error();
  EXPECT_EQ(contents(path("out.txt")), "old");
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(contents(path("out.txt")), "new and longer");
}

TEST_F(ReplayFiles, AFileNeverCommittedLeavesNothingAndTheOldFileAsItWas) {
  std::ofstream(path("kept.txt")) << "old";
  {
    AtomicFile fresh, replacing;
    ASSERT_TRUE(fresh.open(path("fresh.txt")));
    ASSERT_TRUE(replacing.open(path("kept.txt")));
    put(fresh.stream(), "half");
    put(replacing.stream(), "half");
    ASSERT_TRUE(replacing.close());
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(contents(path("kept.txt")), "old");
}

TEST_F(ReplayFiles, AWriteThatFailsLeavesNeitherTargetNorTemporary) {
  std::ofstream(path("kept.txt")) << "old";
  // A file size limit makes the writes fail as a full disk would.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  AtomicFile fresh, replacing;
  ASSERT_TRUE(fresh.open(path("fresh.txt")));
  ASSERT_TRUE(replacing.open(path("kept.txt")));
  const std::string big(100000, 'x');
  put(fresh.stream(), big);
  put(replacing.stream(), big);
  const bool freshCommitted = fresh.commit();
  const bool replacingCommitted = replacing.commit();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(freshCommitted);
  EXPECT_FALSE(replacingCommitted);
  EXPECT_NE(fresh.error().find("fresh.txt"), std::string::npos) << fresh.error();
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(contents(path("kept.txt")), "old");
}

TEST_F(ReplayFiles, ARenameThatFailsLeavesNoTemporary) {
  AtomicFile file;
  ASSERT_TRUE(file.open(path("late")));
  put(file.stream(), "data");
  fs::create_directory(path("late"));  // the name is taken by a folder meanwhile
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(entries(), std::vector<std::string>{"late"});
  EXPECT_TRUE(fs::is_directory(path("late")));
}

TEST_F(ReplayFiles, ATargetThatCannotBeCreatedFailsAtOpenWithItsName) {
  fs::create_directory(path("folder"));
  for (const std::string& target : {path("missing/out.png"), path("folder"), path("folder/"), path("")}) {
    AtomicFile file;
    EXPECT_FALSE(file.open(target)) << target;
    EXPECT_EQ(file.stream(), nullptr) << target;
    EXPECT_NE(file.error().find("cannot write " + target + ": "), std::string::npos) << file.error();
    EXPECT_EQ(file.error().find('\n'), std::string::npos);
  }
  AtomicFile file;
  EXPECT_FALSE(file.open(path("missing/two\nlines")));
  EXPECT_NE(file.error().find("missing/two?lines: "), std::string::npos) << "one line: " << file.error();
  EXPECT_EQ(entries(), std::vector<std::string>{"folder"});
  EXPECT_TRUE(fs::is_empty(path("folder")));
}

TEST_F(ReplayFiles, TheFileGetsTheModeOfANewlyCreatedFile) {
  const mode_t oldMask = ::umask(022);
  AtomicFile file;
  const bool opened = file.open(path("out.png"));
  ::umask(oldMask);
  ASSERT_TRUE(opened);
  ASSERT_TRUE(file.commit());
  struct stat st {};
  ASSERT_EQ(::stat(path("out.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644U) << "readable by others, like any picture one shares";
}

// ---- the PNG ----

struct DecodedPng {
  png_uint_32 width = 0, height = 0;
  int colourType = -1;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> pixels;  // one byte a pixel, row by row
};

// Apart so that no local of this frame changes after setjmp.
bool readPng(png_structp png, png_infop info, std::FILE* file, DecodedPng& out) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int count = 0;
  if (png_get_PLTE(png, info, &palette, &count) != 0)
    for (int i = 0; i < count; ++i) out.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
  png_set_packing(png);
  png_read_update_info(png, info);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (png_uint_32 y = 0; y < out.height; ++y) png_read_row(png, out.pixels.data() + y * out.width, nullptr);
  png_read_end(png, nullptr);
  return true;
}

DecodedPng decodePng(const std::string& path) {
  DecodedPng out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (!readPng(png, info, file, out)) out.pixels.clear();
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return out;
}

void expectVgaPalette(const std::vector<Rgb>& palette) {
  ASSERT_EQ(palette.size(), 16U);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(palette[i].red, vgaPalette[i].red) << i;
    EXPECT_EQ(palette[i].green, vgaPalette[i].green) << i;
    EXPECT_EQ(palette[i].blue, vgaPalette[i].blue) << i;
  }
}

TEST_F(ReplayFiles, ThePngIsIndexedWithTheVgaPaletteAndDecodesToTheScreen) {
  const auto picture = testPicture(7);
  AtomicFile file;
  ASSERT_TRUE(file.open(path("shot.png")));
  ASSERT_TRUE(writePng(file.stream(), *picture));
  ASSERT_TRUE(file.commit()) << file.error();

  EXPECT_EQ(contents(path("shot.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const DecodedPng png = decodePng(path("shot.png"));
  EXPECT_EQ(png.width, 640U);
  EXPECT_EQ(png.height, 480U);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  expectVgaPalette(png.palette);
  EXPECT_TRUE(png.pixels == indices(*picture)) << "every pixel decodes to its colour index";
}

TEST_F(ReplayFiles, APngThatCannotBeWrittenIsAFailure) {
  const auto picture = testPicture(1);
  std::FILE* readOnly = std::fopen("/dev/null", "rb");
  ASSERT_NE(readOnly, nullptr);
  EXPECT_FALSE(writePng(readOnly, *picture));
  std::fclose(readOnly);
}

// ---- the GIF ----

struct DecodedGif {
  std::string signature;
  bool loopsForever = false;
  std::vector<Rgb> palette;
  struct Frame {
    int left, top, width, height, delay, disposal;
    std::vector<std::uint8_t> picture;  // what a viewer shows after this frame
  };
  std::vector<Frame> frames;
};

DecodedGif decodeGif(const std::string& path) {
  DecodedGif out;
  out.signature = contents(path).substr(0, 6);
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) return out;
  if (DGifSlurp(gif) == GIF_OK) {
    if (gif->SColorMap != nullptr)
      for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
        const GifColorType& c = gif->SColorMap->Colors[i];
        out.palette.push_back({c.Red, c.Green, c.Blue});
      }
    std::vector<std::uint8_t> shown(static_cast<std::size_t>(gif->SWidth) * gif->SHeight,
                                    static_cast<std::uint8_t>(gif->SBackGroundColor));
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& b = image.ExtensionBlocks[e];
        const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0" && next.ByteCount == 3 &&
            next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
          out.loopsForever = true;
      }
      GraphicsControlBlock control{};
      control.DelayTime = -1;
      DGifSavedExtensionToGCB(gif, i, &control);
      const GifImageDesc& d = image.ImageDesc;
      for (int y = 0; y < d.Height; ++y)
        std::copy(image.RasterBits + y * d.Width, image.RasterBits + (y + 1) * d.Width,
                  shown.begin() + (d.Top + y) * gif->SWidth + d.Left);
      out.frames.push_back({d.Left, d.Top, d.Width, d.Height, control.DelayTime, control.DisposalMode, shown});
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST_F(ReplayFiles, TheGifShowsEachFrameStoringOnlyWhatChanged) {
  const auto first = testPicture(3);
  auto second = std::make_unique<Framebuffer>(*first);
  second->pixels[100][200] ^= 1;  // the changes span x 37..200, y 100..311
  second->pixels[311][37] ^= 9;
  second->pixels[250][150] ^= 4;
  const auto third = testPicture(4);

  AtomicFile file;
  ASSERT_TRUE(file.open(path("run.gif")));
  GifWriter writer;
  ASSERT_TRUE(writer.open(file.stream())) << writer.error();
  for (const Framebuffer* fb : {first.get(), second.get(), second.get(), third.get()})
    ASSERT_TRUE(writer.addFrame(*fb)) << writer.error();
  ASSERT_TRUE(writer.close()) << writer.error();
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(writer.frames(), 4);

  const DecodedGif gif = decodeGif(path("run.gif"));
  EXPECT_EQ(gif.signature, "GIF89a");
  EXPECT_TRUE(gif.loopsForever);
  expectVgaPalette(gif.palette);
  ASSERT_EQ(gif.frames.size(), 4U);
  const Framebuffer* expected[] = {first.get(), second.get(), second.get(), third.get()};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(gif.frames[i].picture == indices(*expected[i])) << "frame " << i;
    EXPECT_EQ(gif.frames[i].delay, gifFrameDelay) << "frame " << i;
    EXPECT_EQ(gif.frames[i].disposal, DISPOSE_DO_NOT) << "frame " << i;
  }
  const auto& f = gif.frames;
  EXPECT_EQ(std::vector<int>({f[0].left, f[0].top, f[0].width, f[0].height}), std::vector<int>({0, 0, 640, 480}));
  EXPECT_EQ(std::vector<int>({f[1].left, f[1].top, f[1].width, f[1].height}),
            std::vector<int>({37, 100, 200 - 37 + 1, 311 - 100 + 1}));
  EXPECT_EQ(f[2].width * f[2].height, 1) << "an unchanged screen still takes its frame's time";
}

TEST_F(ReplayFiles, AGifThatCannotBeWrittenIsAFailure) {
  std::FILE* readOnly = std::fopen("/dev/null", "rb");
  ASSERT_NE(readOnly, nullptr);
  GifWriter writer;
  EXPECT_FALSE(writer.open(readOnly));
  EXPECT_FALSE(writer.error().empty());
  std::fclose(readOnly);
}

// ---- which passes the frames show ----

// The hash of the screen after a plain run of `passes` passes with this script.
std::uint64_t screenAfter(long passes, const std::vector<ScriptedKey>& script) {
  HeadlessHost host(43200.0F, script, passes);
  host.run();
  return screenHash(screen);
}

TEST_F(ReplayFiles, TheGifHasAFrameAfterEveryKthPassTheLastOneIncluded) {
  const std::vector<ScriptedKey> trails = {{2, Key::character('t')}};
  const std::vector<ScriptedKey> trailsThenExit = {{2, Key::character('t')}, {5, Key::character('x')}};
  const struct {
    long passes, every;
    const std::vector<ScriptedKey>& script;
    std::vector<long> framePasses;
  } cases[] = {
      {8, 3, trails, {3, 6}},                   // the last pass is not a multiple
      {9, 3, trails, {3, 6, 9}},                // the last pass is, and has no next pass to see it
      {1, 1, trails, {1}},
      {20, 2, trailsThenExit, {2, 4}},          // "x" in pass 5 ends the run
      {20, 5, trailsThenExit, {5}},             // ... after drawing the EXIT button of pass 5
  };
  for (const auto& c : cases) {
    const std::string name = std::string("p") + std::to_string(c.passes) + "k" + std::to_string(c.every) + ".gif";
    std::FILE* file = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    GifWriter writer;
    ASSERT_TRUE(writer.open(file));
    ReplayHost host(43200.0F, c.script, c.passes, &writer, c.every);
    const RunResult result = host.run();
    EXPECT_FALSE(host.captureFailed());
    ASSERT_TRUE(writer.close());
    std::fclose(file);
    EXPECT_EQ(result.status, 0);

    const DecodedGif gif = decodeGif(path(name));
    ASSERT_EQ(gif.frames.size(), c.framePasses.size()) << name;
    for (std::size_t i = 0; i < c.framePasses.size(); ++i)
      EXPECT_EQ(fnv1a64(gif.frames[i].picture), screenAfter(c.framePasses[i], c.script))
          << name << ": frame " << i << " shows the screen after pass " << c.framePasses[i];
  }
}

TEST_F(ReplayFiles, WithoutAGifTheReplayHostRunsAsTheHeadlessHost) {
  const std::vector<ScriptedKey> script = {{3, Key::character('t')}, {3, Key::character('c')}};
  ReplayHost host(1234.5F, script, 40, nullptr, 1);
  const RunResult r = host.run();
  EXPECT_EQ(r.passes, 40);
  EXPECT_FALSE(r.ended);
  const std::uint64_t replayed = screenHash(screen);
  HeadlessHost plain(1234.5F, script, 40);
  plain.run();
  EXPECT_EQ(replayed, screenHash(screen));
}

}  // namespace
}  // namespace gravbox::replay
