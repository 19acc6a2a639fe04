// The replay command's files: where each kind of name is written, the rename
// that keeps half-written files away,
// the PNG and the GIF as a reader decodes them, and which passes the frames show.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "pictures/gif_writer.h"
#include "pictures/png_writer.h"
#include "platform/framebuffer.h"
#include "platform/platform_state.h"
#include "platform/vga_palette.h"
#include "replay/output_file.h"
#include "replay/replay_host.h"
#include "replay/screen_hash.h"

namespace gravbox::replay {
namespace {

namespace fs = std::filesystem;

// Each test works in a temporary folder of its own, made before it and removed after it with all
// it holds. path() gives a name in that folder and entries() lists it, so a test can show both
// what was written and that nothing else was left behind.
class ReplayFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string; afterwards
    // it holds the name of the new folder.
    std::string pattern = (fs::temp_directory_path() / "gravbox-replay-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // Bare names, sorted because a directory iterator has no fixed order. Hidden names are listed
  // too, so a forgotten temporary shows up. Subfolders are listed but not entered, and a symbolic
  // link is listed by its own name even if it points nowhere.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path folder_;
};

// A file that cannot be opened reads as an empty string, just like an empty file, so tests of
// absence use entries() instead. On a FIFO this reads until the writer closes its end.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The result of fwrite is dropped here: the tests want a failed write to be reported later, by
// finish() or commit().
void put(std::FILE* f, const std::string& text) { std::fwrite(text.data(), 1, text.size(), f); }

// A screen with every colour, in no pattern a writer could get right by luck;
// every row marked as written, as after a drawing that covered the screen.
std::unique_ptr<Framebuffer> testPicture(unsigned seed) {
  auto fb = std::make_unique<Framebuffer>();
  unsigned s = seed;
  for (auto& row : fb->pixels)
    for (auto& p : row) {
      // Unsigned arithmetic wraps, so one seed gives one picture on each run. The colour is taken
      // from bit 16 up because the lowest bits of such a generator repeat after a few steps. With
      // seed 1, s becomes 1103527590, s >> 16 is 16838, and its low four bits give colour 6.
      s = s * 1103515245U + 12345U;
      p = static_cast<std::uint8_t>((s >> 16) & 15U);
    }
  std::fill(std::begin(fb->rowChanged), std::end(fb->rowChanged), true);
  return fb;
}

// The screen as one flat list, row after row, in the form the decoders below produce. It relies on
// pixels being one contiguous array of single bytes, so that sizeof is also the number of pixels.
std::vector<std::uint8_t> indices(const Framebuffer& fb) {
  return {&fb.pixels[0][0], &fb.pixels[0][0] + sizeof fb.pixels};
}

// ---- where the output goes ----

using Temporary = OutputFile::Temporary;

// The regular-file cases run both ways: an unnamed temporary, and the named
// one of systems without.
class ReplacedFiles : public ReplayFiles, public ::testing::WithParamInterface<Temporary> {
 protected:
  // What the folder may hold while a file is being written: nothing new, or
  // the hidden temporary beside the target.
  void expectOnlyTheTemporaryBeside(const OutputFile& file, std::vector<std::string> before) {
    // before is a copy, so the temporary's name can be added to it; it is sorted again to match
    // the order of entries().
    if (!file.temporaryPath().empty()) {
      EXPECT_EQ(fs::path(file.temporaryPath()).parent_path(), folder_) << "beside the target, for the rename";
      before.push_back(fs::path(file.temporaryPath()).filename().string());
      std::sort(before.begin(), before.end());
    } else {
      // An empty temporaryPath() is right only where the unnamed way was asked for; the named way
      // must show its file.
      EXPECT_EQ(GetParam(), Temporary::unnamedWherePossible) << "only the unnamed way has no name";
    }
    // Asking for the unnamed way permits a named temporary on a file system that lacks unnamed
    // files. Where the probe finds support, though, a named one is a failure.
    if (GetParam() == Temporary::unnamedWherePossible && hasUnnamedFiles()) {
      EXPECT_EQ(file.temporaryPath(), "") << "this folder takes unnamed files: no name at all";
    }
    EXPECT_EQ(entries(), before);
  }

  // O_TMPFILE takes a folder and opens a file without an entry in it, which vanishes on close, so
  // the probe itself leaves nothing for entries() to find.
  bool hasUnnamedFiles() const {
    const int fd = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
  }
};

// Runs each TEST_P below twice, once for each way; the lambda gives the two runs readable
// suffixes.
INSTANTIATE_TEST_SUITE_P(BothWays, ReplacedFiles, ::testing::Values(Temporary::unnamedWherePossible, Temporary::named),
                         [](const auto& info) { return info.param == Temporary::named ? "named" : "unnamed"; });

TEST_P(ReplacedFiles, NothingHasTheTargetNameUntilTheCommit) {
  OutputFile file;
  ASSERT_TRUE(file.open(path("out.txt"), GetParam())) << file.error();
  put(file.stream(), "complete");
  // commit() alone would do, as other tests show. Calling finish() first gives a moment when the
  // data is complete but the target must not have its name yet.
  ASSERT_TRUE(file.finish()) << file.error();
  expectOnlyTheTemporaryBeside(file, {});
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(contents(path("out.txt")), "complete");
}

TEST_P(ReplacedFiles, ACommitReplacesAnOldFileWhichStaysWholeUntilThen) {
  std::ofstream(path("out.txt")) << "old";
  OutputFile file;
  ASSERT_TRUE(file.open(path("out.txt"), GetParam())) << file.error();
  put(file.stream(), "new and longer");
  ASSERT_TRUE(file.finish()) << file.error();
  // Read after finish() and before commit(): the new data is already written out somewhere, and
  // the old file must still be whole.
  EXPECT_EQ(contents(path("out.txt")), "old");
  expectOnlyTheTemporaryBeside(file, {"out.txt"});
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(entries(), std::vector<std::string>{"out.txt"});
  EXPECT_EQ(contents(path("out.txt")), "new and longer");
}

TEST_P(ReplacedFiles, AFileNeverCommittedLeavesNothingAndTheOldFileAsItWas) {
  std::ofstream(path("kept.txt")) << "old";
  {
    // The inner scope makes both destructors run before the checks. One file is dropped in the
    // middle of writing, the other after a successful finish(), so both states without a commit
    // are covered.
    OutputFile fresh, replacing;
    ASSERT_TRUE(fresh.open(path("fresh.txt"), GetParam()));
    ASSERT_TRUE(replacing.open(path("kept.txt"), GetParam()));
    put(fresh.stream(), "half");
    put(replacing.stream(), "half");
    ASSERT_TRUE(replacing.finish());
  }
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(contents(path("kept.txt")), "old");
}

// Going over RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. With the signal
// ignored the write fails with EFBIG instead, and that is the "File too large" expected below.
TEST_P(ReplacedFiles, AWriteThatFailsLeavesNeitherTargetNorTemporaryAndSaysWhy) {
  std::ofstream(path("kept.txt")) << "old";
  // A file size limit makes the writes fail as a full disk would.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  ::getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  // Only the soft limit is lowered. The hard one stays, so an ordinary user can raise the soft
  // limit back afterwards.
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  OutputFile fresh, replacing;
  ASSERT_TRUE(fresh.open(path("fresh.txt"), GetParam()));
  ASSERT_TRUE(replacing.open(path("kept.txt"), GetParam()));
  // A hundred times the limit of 1000 bytes, so the data cannot fit whatever part of it stdio
  // still holds in its buffer.
  const std::string big(100000, 'x');
  put(fresh.stream(), big);
  put(replacing.stream(), big);
  // The results are kept and checked after the old limit and handler are back, so that the report
  // of a failed check, which may go to a file, does not itself run into the limit.
  const bool freshCommitted = fresh.commit();
  const bool replacingCommitted = replacing.commit();
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(freshCommitted);
  EXPECT_FALSE(replacingCommitted);
  EXPECT_EQ(fresh.error(), "cannot write " + path("fresh.txt") + ": File too large") << "the write's own reason";
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.txt"});
  EXPECT_EQ(contents(path("kept.txt")), "old");
}

TEST_P(ReplacedFiles, ACommitThatFailsLeavesNoTemporary) {
  OutputFile file;
  // At this point the name is free, so the file is opened as a new one; the obstacle comes only
  // after the data.
  ASSERT_TRUE(file.open(path("late"), GetParam()));
  put(file.stream(), "data");
  fs::create_directory(path("late"));  // the name is taken by a folder meanwhile
  EXPECT_FALSE(file.commit());
  // Only the name and the colon after it are compared, as the wording of the reason is not what
  // this test is about.
  EXPECT_NE(file.error().find("late: "), std::string::npos) << file.error();
  EXPECT_EQ(entries(), std::vector<std::string>{"late"});
  EXPECT_TRUE(fs::is_directory(path("late")));
}

TEST_P(ReplacedFiles, FilesTakeTheirNamesTogetherOrNotAtAll) {
  // The last of three cannot take its name: a file took it during the run.
  std::ofstream(path("old.png")) << "old";
  OutputFile replacing, fresh, late;
  ASSERT_TRUE(replacing.open(path("old.png"), GetParam()) && fresh.open(path("new.png"), GetParam()) &&
              late.open(path("late.gif"), GetParam()));
  for (OutputFile* file : {&replacing, &fresh, &late}) put(file->stream(), "new");
  // Made after late.open(), so that open() saw a free name and only the commit can meet the file.
  std::ofstream(path("late.gif")) << "someone else's";
  OutputFile* const files[] = {&replacing, &fresh, &late};
  // commitAll returns the file that failed. It is the last of the three, so the two before it have
  // no obstacle of their own and must still end without their new data in place.
  EXPECT_EQ(OutputFile::commitAll(files), &late);
  EXPECT_EQ(late.error(), "cannot write " + path("late.gif") +
                              ": a file appeared under this name during the run, and is left as it is");
  // new.png is missing from the list and old.png keeps its old text, so neither earlier file was
  // left committed. The list would also show a temporary of any of the three.
  EXPECT_EQ(entries(), (std::vector<std::string>{"late.gif", "old.png"}));
  EXPECT_EQ(contents(path("old.png")), "old") << "no file changed";
  EXPECT_EQ(contents(path("late.gif")), "someone else's");
}

TEST_P(ReplacedFiles, ANameTakenDuringTheRunIsLeftToWhatTookIt) {
  // A new name that a file took, and an old file that another replaced.
  std::ofstream(path("old.png")) << "old";
  OutputFile fresh, replacing;
  ASSERT_TRUE(fresh.open(path("new.png"), GetParam()) && replacing.open(path("old.png"), GetParam()));
  std::ofstream(path("new.png")) << "theirs";
  std::ofstream(path("other")) << "also theirs";
  // The rename puts a different file under old.png, with another inode, rather than changing the
  // old file's contents. It also takes the name "other" away, which is why only two names remain
  // at the end.
  fs::rename(path("other"), path("old.png"));
  EXPECT_FALSE(fresh.commit());
  EXPECT_FALSE(replacing.commit());
  EXPECT_NE(replacing.error().find("another file took this name during the run"), std::string::npos)
      << replacing.error();
  EXPECT_EQ(contents(path("new.png")), "theirs");
  EXPECT_EQ(contents(path("old.png")), "also theirs");
  EXPECT_EQ(entries(), (std::vector<std::string>{"new.png", "old.png"}));
}

TEST_P(ReplacedFiles, ANewFileGetsTheModeOfANewFileAndAnOldOneKeepsItsOwn) {
  // The mask belongs to the whole process, so it is fixed here and restored after the loop. A new
  // file's usual 0666 without the bits of 022 gives the 0644 expected below.
  const mode_t oldMask = ::umask(022);
  // The last four modes carry set-user-ID, set-group-ID or sticky bits, which must be dropped
  // while the nine permission bits stay: 04755 becomes 0755, and 06777 becomes 0777.
  for (const mode_t mode : {0600, 0640, 0604, 0777, 04755, 02775, 01644, 06777}) {
    std::ofstream(path("old.png")) << "old";
    // chmod sets the exact mode. A mode given at creation would pass through the mask, and 0777
    // would end up as 0755.
    ASSERT_EQ(::chmod(path("old.png").c_str(), mode), 0);
    // The round before left new.png behind, and fresh has to find a free name. In the first round
    // there is nothing to remove, which is no error.
    fs::remove(path("new.png"));
    OutputFile fresh, replacing;
    ASSERT_TRUE(fresh.open(path("new.png"), GetParam()));
    ASSERT_TRUE(replacing.open(path("old.png"), GetParam()));
    ASSERT_TRUE(fresh.commit() && replacing.commit());
    struct stat st {};
    ASSERT_EQ(::stat(path("new.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644U) << "readable by others, like any picture one shares";
    ASSERT_EQ(::stat(path("old.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode & 0777) << std::oct << mode << ": as private as it was, and no program";
  }
  ::umask(oldMask);
}

// Renaming a new file over one hard link would part it from the others, which would keep the old
// data. Such a target must therefore keep its inode and have its contents replaced, but still not
// before the commit.
TEST_P(ReplacedFiles, AFileWithOtherNamesIsWrittenOverInPlaceAndEveryNameHasTheNewData) {
  // Longer than the new text, so that writing in place without cutting the file to its new length
  // would leave a tail of the old one.
  std::ofstream(path("shot.png")) << "old, and longer than the new";
  fs::create_hard_link(path("shot.png"), path("other.png"));
  struct stat before {}, after {};
  ASSERT_EQ(::stat(path("shot.png").c_str(), &before), 0);
  OutputFile file;
  ASSERT_TRUE(file.open(path("shot.png"), GetParam())) << file.error();
  put(file.stream(), "new");
  ASSERT_TRUE(file.finish());
  EXPECT_EQ(contents(path("other.png")), "old, and longer than the new") << "nothing changes before the commit";
  ASSERT_TRUE(file.commit()) << file.error();
  ASSERT_EQ(::stat(path("shot.png").c_str(), &after), 0);
  // The same inode number means the same file, not a new one under the old name.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(contents(path("shot.png")), "new");
  EXPECT_EQ(contents(path("other.png")), "new");
  EXPECT_EQ(entries(), (std::vector<std::string>{"other.png", "shot.png"}));
}

TEST_P(ReplacedFiles, ReplacedAsRootAFileKeepsItsOwner) {
  std::ofstream(path("theirs.png")) << "old";
  // chown takes plain numbers, so no accounts with these ids are needed. It can fail even for user
  // 0, for example in a container, and then the test is skipped too.
  if (::geteuid() != 0 || ::chown(path("theirs.png").c_str(), 4321, 8765) != 0)
    GTEST_SKIP() << "only root can give a file to another user";
  OutputFile file;
  ASSERT_TRUE(file.open(path("theirs.png"), GetParam()));
  ASSERT_TRUE(file.commit()) << file.error();
  struct stat st {};
  ASSERT_EQ(::stat(path("theirs.png").c_str(), &st), 0);
  // A file that root creates belongs to root, so the owner and group survive the replacement only
  // if the new file is given them.
  EXPECT_EQ(std::pair(st.st_uid, st.st_gid), std::pair(uid_t{4321}, gid_t{8765}));
}

TEST_P(ReplacedFiles, ASymbolicLinkIsWrittenThroughInTheFolderOfItsFile) {
  fs::create_directories(path("pictures/older"));
  std::ofstream(path("pictures/older/shot.png")) << "old";
  // A relative link is resolved from the folder that holds the link, not from the working
  // directory, so following it by its bare text would miss the file.
  fs::create_symlink("pictures/older/shot.png", path("link.png"));
  // An absolute link to the first link, so two steps lead to the real file.
  fs::create_symlink(path("link.png"), path("link-to-link.png"));
  for (const char* name : {"link.png", "link-to-link.png"}) {
    OutputFile file;
    ASSERT_TRUE(file.open(path(name), GetParam())) << file.error();
    // Compared as files, not as text, because one file can be spelled in several ways.
    EXPECT_TRUE(fs::equivalent(file.targetPath(), path("pictures/older/shot.png"))) << file.targetPath();
    if (!file.temporaryPath().empty()) {
      // The temporary belongs beside the real file, not beside the link: a rename cannot cross
      // file systems, and a link may lead to another one.
      EXPECT_TRUE(fs::equivalent(fs::path(file.temporaryPath()).parent_path(), path("pictures/older")));
    }
    // The text holds the link's name, so the second round cannot pass on what the first one wrote.
    put(file.stream(), std::string("through ") + name);
    ASSERT_TRUE(file.commit()) << file.error();
    EXPECT_TRUE(fs::is_symlink(path(name))) << "the link stays a link";
    EXPECT_EQ(contents(path("pictures/older/shot.png")), std::string("through ") + name);
    EXPECT_EQ(entries(), (std::vector<std::string>{"link-to-link.png", "link.png", "pictures"}));
    // The outer list does not look inside pictures/older, where a leftover temporary would be, so
    // that folder is listed as well.
    std::vector<std::string> inner;
    for (const auto& e : fs::directory_iterator(path("pictures/older"))) inner.push_back(e.path().filename());
    EXPECT_EQ(inner, std::vector<std::string>{"shot.png"});
  }
}

TEST_P(ReplacedFiles, ADanglingLinkIsRefusedAndStaysAsItWas) {
  // Here the folder of the missing file is missing too. The next link lacks only the file, which
  // could be created, and must be refused all the same.
  fs::create_symlink("gone/shot.png", path("dangling.png"));
  fs::create_symlink("missing.png", path("nearby.png"));
  for (const char* name : {"dangling.png", "nearby.png"}) {
    OutputFile file;
    EXPECT_FALSE(file.open(path(name), GetParam())) << name;
    // The message quotes the link's own text as it is stored, not a resolved path.
    EXPECT_EQ(file.error(), "cannot write " + path(name) + ": a symbolic link to '" +
                                fs::read_symlink(path(name)).string() + "', which does not exist");
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"dangling.png", "nearby.png"}));
}

// Names that do not exist yet have no inode to compare, so new1 must be recognised by its folder
// and last name. Existing files must match through symbolic and hard links. sub/a.png shares only
// its last name with a.png and is a different file.
TEST_F(ReplayFiles, TwoNamesOfOneFileAreOneFileAndTwoFilesAreTwo) {
  fs::create_directory(path("sub"));
  std::ofstream(path("a.png")) << "a";
  std::ofstream(path("sub/a.png")) << "another";
  fs::create_symlink("a.png", path("link.png"));
  fs::create_hard_link(path("a.png"), path("hard.png"));
  const struct {
    std::string first, second;
    bool same;
  } cases[] = {
      {path("new1"), folder_.string() + "/./new1", true},
      {path("new1"), path("sub/../new1"), true},
      {path("a.png"), path("link.png"), true},
      {path("a.png"), path("hard.png"), true},
      {"-", "/proc/self/fd/1", true},  // the standard output by its link
      {path("new1"), path("new2"), false},
      {path("new1"), path("sub/new1"), false},
      {path("a.png"), path("sub/a.png"), false},
      {"-", path("a.png"), false},
  };
  for (const auto& c : cases) {
    OutputFile first, second;
    // look() examines a name without creating or opening the output, so two targets can be
    // compared before either is touched; the list at the end confirms it.
    ASSERT_TRUE(first.look(c.first) && second.look(c.second)) << first.error() << second.error();
    EXPECT_EQ(first.sameFileAs(second), c.same) << c.first << " and " << c.second;
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"a.png", "hard.png", "link.png", "sub"})) << "looking opens nothing";
}

TEST_F(ReplayFiles, ATargetThatCannotBeCreatedFailsAtOpenWithItsName) {
  fs::create_directory(path("folder"));
  std::ofstream(path("file")) << "a file, not a folder";
  // In order: a folder that does not exist, a folder as the target, the same with a slash at its
  // end, the test folder itself (an empty name joined to it), and a plain file used as a folder.
  for (const std::string& target : {path("missing/out.png"), path("folder"), path("folder/"), path(""),
                                    path("file/out.png")}) {
    OutputFile file;
    EXPECT_FALSE(file.open(target)) << target;
    // After a failed open() there is no stream, so a caller must check the result before writing.
    EXPECT_EQ(file.stream(), nullptr) << target;
    EXPECT_NE(file.error().find("cannot write " + target + ": "), std::string::npos) << file.error();
    EXPECT_EQ(file.error().find('\n'), std::string::npos);
  }
  OutputFile file;
  // A line break in a name is shown as a question mark, which keeps the message on one line; the
  // name itself is still the one asked for.
  EXPECT_FALSE(file.open(path("missing/two\nlines")));
  EXPECT_NE(file.error().find("missing/two?lines: "), std::string::npos) << "one line: " << file.error();
  EXPECT_EQ(entries(), (std::vector<std::string>{"file", "folder"}));
  EXPECT_TRUE(fs::is_empty(path("folder")));
}

TEST_F(ReplayFiles, AReadOnlyFolderIsRefusedAtOpenForWhatItIs) {
  fs::create_directory(path("locked"));
  // Read and search permission only, so no entry can be made inside. TearDown can still remove the
  // folder, as it stays empty and its parent is writable.
  ASSERT_EQ(::chmod(path("locked").c_str(), 0555), 0);
  // For root, access() reports the folder as writable despite its mode, and the refusal could not
  // be seen.
  if (::access(path("locked").c_str(), W_OK) == 0) GTEST_SKIP() << "permissions do not bind this user (root)";
  for (const Temporary way : {Temporary::unnamedWherePossible, Temporary::named}) {
    OutputFile file;
    EXPECT_FALSE(file.open(path("locked/out.png"), way));
    EXPECT_EQ(file.error(), "cannot write " + path("locked/out.png") + ": Permission denied");
  }
  EXPECT_TRUE(fs::is_empty(path("locked")));
}

// A device node of the test's own (root only), so that no test touches the real /dev.
bool makeDevice(const std::string& at, mode_t type, unsigned major, unsigned minor) {
  // A node is only a name for a device number, so it behaves like the real device wherever it
  // stands. The process mask may take bits from 0666.
  return ::mknod(at.c_str(), type | 0666, makedev(major, minor)) == 0;
}

// On Linux, character device 1,3 swallows all data and 1,7 answers each write with ENOSPC.
// Replacing either by rename would turn the device's name into a regular file, so the data has to
// go straight in.
TEST_F(ReplayFiles, ADeviceIsWrittenStraightIntoAndStaysADevice) {
  if (!makeDevice(path("null"), S_IFCHR, 1, 3) || !makeDevice(path("full"), S_IFCHR, 1, 7))
    GTEST_SKIP() << "cannot make device nodes here (not root)";
  OutputFile null, full;
  ASSERT_TRUE(null.open(path("null"))) << null.error();
  ASSERT_TRUE(full.open(path("full"))) << full.error();
  // Large enough to overflow an ordinary stdio buffer, so writes reach the device while put() is
  // still running, not only at the end.
  const std::string data(200000, 'x');
  put(null.stream(), data);
  put(full.stream(), data);
  EXPECT_TRUE(null.commit()) << null.error();
  EXPECT_EQ(null.written(), 200000);
  // The first failure may already have happened inside put(), which ignores it. finish() must
  // still report it, with the reason of that write.
  EXPECT_FALSE(full.finish());
  EXPECT_EQ(full.error(), "cannot write " + path("full") + ": No space left on device") << "the real reason";
  for (const char* name : {"null", "full"}) {
    struct stat st {};
    // lstat looks at the name itself and would not be misled by a link to a device put in its
    // place.
    ASSERT_EQ(::lstat(path(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << name << " is still the device";
  }
  EXPECT_EQ(entries(), (std::vector<std::string>{"full", "null"}));
}

TEST_F(ReplayFiles, ABlockDeviceIsNeverWrittenOver) {
  if (!makeDevice(path("disk"), S_IFBLK, 7, 0)) GTEST_SKIP() << "cannot make device nodes here (not root)";
  OutputFile file;
  // Refused at open(), before there is a stream to write to.
  EXPECT_FALSE(file.open(path("disk")));
  EXPECT_EQ(file.error(), "cannot write " + path("disk") + ": a block device, which is never written over");
  EXPECT_EQ(entries(), std::vector<std::string>{"disk"});
}

TEST_F(ReplayFiles, AFifoIsWrittenStraightIntoItsReader) {
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO for writing waits until someone opens it for reading, so the reader needs a
  // thread of its own, started before open().
  std::thread reader([&] { received = contents(path("pipe")); });
  OutputFile file;
  const bool opened = file.open(path("pipe"));  // waits for the reader
  const std::string data(300000, 'y');          // more than a pipe holds
  if (opened) put(file.stream(), data);
  const bool committed = opened && file.commit();
  // The reader gets its end of file only when the writing end is closed, and file still exists
  // here, so commit() must have closed it. The join also stands before the assertions, because
  // returning with a joinable thread would end the whole program.
  reader.join();
  ASSERT_TRUE(committed) << file.error();
  EXPECT_EQ(received, data);
  struct stat st {};
  ASSERT_EQ(::lstat(path("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still the FIFO";
  EXPECT_EQ(entries(), std::vector<std::string>{"pipe"});
}

TEST_F(ReplayFiles, ASocketIsWrittenToWhoeverListens) {
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string at = path("socket");
  // sun_path is a small fixed array. With a long temporary folder the test stops here instead of
  // copying past its end.
  ASSERT_LT(at.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, at.c_str(), at.size() + 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // Listening starts before the thread and before open(), so a connection can be queued even if
  // accept() has not been reached yet.
  ASSERT_EQ(::listen(listener, 1), 0);
  std::string received;
  std::thread reader([&] {
    const int connection = ::accept(listener, nullptr, nullptr);
    char block[4096];
    // A read returns 0 when the writer closes and -1 on an error; both end the loop.
    for (ssize_t n; (n = ::read(connection, block, sizeof block)) > 0;) received.append(block, n);
    ::close(connection);
  });
  OutputFile file;
  const bool opened = file.open(at);
  if (opened) put(file.stream(), "over the socket");
  const bool committed = opened && file.commit();
  // If nothing connected, the thread would wait in accept() for good and the join would hang.
  // Shutting the listener down makes accept() fail; the read on the invalid descriptor then fails
  // too, and the thread ends.
  if (!opened) ::shutdown(listener, SHUT_RDWR);
  reader.join();
  ::close(listener);
  ASSERT_TRUE(committed) << file.error();
  EXPECT_EQ(received, "over the socket");
  EXPECT_TRUE(fs::is_socket(at));
}

// ---- the PNG ----

struct DecodedPng {
  png_uint_32 width = 0, height = 0;
  // No PNG colour type is -1, so a file that could not be read is not mistaken for one of a known
  // type.
  int colourType = -1;
  std::vector<Rgb> palette;
  std::vector<std::uint8_t> pixels;  // one byte a pixel, row by row
};

// Apart so that no local of this frame changes after setjmp.
bool readPng(png_structp png, png_infop info, std::FILE* file, DecodedPng& out) {
  // setjmp returns 0 the first time. When a later libpng call on this png meets an error, it jumps
  // back here with another value, and the function ends as false.
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  out.width = png_get_image_width(png, info);
  out.height = png_get_image_height(png, info);
  out.colourType = png_get_color_type(png, info);
  png_colorp palette = nullptr;
  int count = 0;
  // The palette's memory belongs to libpng and goes with the read structure, so the entries are
  // copied out.
  if (png_get_PLTE(png, info, &palette, &count) != 0)
    for (int i = 0; i < count; ++i) out.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
  // Spreads pixels of one, two or four bits to a byte each. It must be set before
  // png_read_update_info, which puts it into effect; without it a row of 640 four-bit pixels would
  // arrive as 320 bytes.
  png_set_packing(png);
  png_read_update_info(png, info);
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height);
  for (png_uint_32 y = 0; y < out.height; ++y) png_read_row(png, out.pixels.data() + y * out.width, nullptr);
  // Reads on to the end chunk, so a file cut off after its last row counts as a failure as well.
  png_read_end(png, nullptr);
  return true;
}

DecodedPng decodePng(const std::string& path) {
  DecodedPng out;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return out;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // After an error the pixels are dropped, so a half-read picture cannot pass for a whole one. The
  // size and palette keep what had been read.
  if (!readPng(png, info, file, out)) out.pixels.clear();
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return out;
}

void expectVgaPalette(const std::vector<Rgb>& palette) {
  // An assertion in a helper leaves only the helper. That is enough to keep the loop from reading
  // past a short palette; the calling test goes on.
  ASSERT_EQ(palette.size(), 16U);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(palette[i].red, vgaPalette[i].red) << i;
    EXPECT_EQ(palette[i].green, vgaPalette[i].green) << i;
    EXPECT_EQ(palette[i].blue, vgaPalette[i].blue) << i;
  }
}

TEST_F(ReplayFiles, ThePngIsIndexedWithTheVgaPaletteAndDecodesToTheScreen) {
  const auto picture = testPicture(7);
  OutputFile file;
  ASSERT_TRUE(file.open(path("shot.png")));
  ASSERT_TRUE(writePng(file.stream(), *picture));
  ASSERT_TRUE(file.commit()) << file.error();

  // The length is given for the constant, and the file is compared as raw bytes: a stream that
  // translated line ends would spoil the CR and LF in the signature.
  EXPECT_EQ(contents(path("shot.png")).substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const DecodedPng png = decodePng(path("shot.png"));
  EXPECT_EQ(png.width, 640U);
  EXPECT_EQ(png.height, 480U);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  expectVgaPalette(png.palette);
  // A plain comparison inside EXPECT_TRUE, so that a mismatch does not print two lists of 307200
  // numbers.
  EXPECT_TRUE(png.pixels == indices(*picture)) << "every pixel decodes to its colour index";
}

TEST_F(ReplayFiles, APngThatCannotBeWrittenIsAFailure) {
  const auto picture = testPicture(1);
  std::ofstream(path("read-only")) << "";
  std::FILE* readOnly = std::fopen(path("read-only").c_str(), "rb");  // every write fails
  ASSERT_NE(readOnly, nullptr);
  // The stream is valid but refuses data, so the failure can be noticed only from the results of
  // the writes.
  EXPECT_FALSE(writePng(readOnly, *picture));
  std::fclose(readOnly);
}

// ---- the GIF ----

struct DecodedGif {
  std::string signature;
  bool loopsForever = false;
  std::vector<Rgb> palette;
  struct Frame {
    // The delay is in hundredths of a second, as GIF stores it, or -1 if the frame has no control
    // block. transparent is NO_TRANSPARENT_COLOR when no index is clear.
    int left, top, width, height, delay, disposal, transparent;
    long opaque;                        // the frame's own pixels that are not transparent
    std::vector<std::uint8_t> picture;  // what a viewer shows after this frame
  };
  std::vector<Frame> frames;
};

// Plays the file as a viewer would: one canvas lives through the loop, each frame is laid over it,
// and a copy is kept after each. If the file cannot be read to its end, frames stays empty, and
// the tests notice that by the count.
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
    // The canvas is as large as the logical screen, not the frame, since later frames may cover
    // only a part of it.
    std::vector<std::uint8_t> shown(static_cast<std::size_t>(gif->SWidth) * gif->SHeight,
                                    static_cast<std::uint8_t>(gif->SBackGroundColor));
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      // The loop instruction takes two blocks in a row: the application's name, then three bytes,
      // a 1 and a 16-bit repeat count. A count of 0 means repeating without end. The bound e + 1
      // keeps next inside the array.
      for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
        const ExtensionBlock& b = image.ExtensionBlocks[e];
        const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0" && next.ByteCount == 3 &&
            next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
          out.loopsForever = true;
      }
      // These defaults stay if the frame has no control block, as the call below then fails and
      // changes nothing; its result is therefore not needed.
      GraphicsControlBlock control{};
      control.DelayTime = -1;
      control.TransparentColor = NO_TRANSPARENT_COLOR;
      DGifSavedExtensionToGCB(gif, i, &control);
      const GifImageDesc& d = image.ImageDesc;
      long opaque = 0;
      for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
          const GifByteType p = image.RasterBits[y * d.Width + x];
          // NO_TRANSPARENT_COLOR is -1, which no byte equals, so without a transparent index each
          // pixel is drawn.
          if (p == control.TransparentColor) continue;  // the picture before shows through
          // Frame coordinates are moved to the canvas. For a frame at left 37 and top 100 on a
          // 640-wide screen, its pixel x 163, y 0 lands at 100 * 640 + 200 = 64200.
          shown[(d.Top + y) * gif->SWidth + d.Left + x] = p;
          ++opaque;
        }
      // shown is copied as it is now. It is not cleared between frames, which is right only for
      // DISPOSE_DO_NOT; the disposal is kept so that a test can check it.
      out.frames.push_back({d.Left, d.Top, d.Width, d.Height, control.DelayTime, control.DisposalMode,
                            control.TransparentColor, opaque, shown});
    }
  }
  DGifCloseFile(gif, &error);
  return out;
}

TEST_F(ReplayFiles, TheGifShowsEachFrameStoringOnlyWhatChanged) {
  const auto first = testPicture(3);
  auto second = std::make_unique<Framebuffer>(*first);
  // XOR with a non-zero number below 16 is sure to change the colour and keeps it within the
  // sixteen.
  second->pixels[100][200] ^= 1;  // the changes span x 37..200, y 100..311
  second->pixels[311][37] ^= 9;
  second->pixels[250][150] ^= 4;
  std::fill(std::begin(second->rowChanged), std::end(second->rowChanged), false);
  for (int y : {100, 311, 250, 251}) second->rowChanged[y] = true;  // 251 written, but put back
  const auto third = testPicture(4);

  OutputFile file;
  ASSERT_TRUE(file.open(path("run.gif")));
  GifWriter writer;
  ASSERT_TRUE(writer.open(file.stream())) << writer.error();
  // second goes in twice. Its marks are cleared by the first call, so the second call finds no
  // marked row and has to produce a frame without any change.
  for (Framebuffer* fb : {first.get(), second.get(), second.get(), third.get()})
    ASSERT_TRUE(writer.addFrame(*fb)) << writer.error();
  ASSERT_TRUE(writer.close()) << writer.error();
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(writer.frames(), 4);

  // From here on the file is judged by the decoder, not by what the writer says of itself.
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
  // The box follows the pixels that differ, not the rows marked: 164 wide and 212 high. Of its
  // 34768 pixels only the three changed ones are opaque.
  EXPECT_EQ(std::vector<int>({f[1].left, f[1].top, f[1].width, f[1].height}),
            std::vector<int>({37, 100, 200 - 37 + 1, 311 - 100 + 1}));
  EXPECT_EQ(f[1].opaque, 3) << "the unchanged pixels of a screen in every colour are all transparent";
  // One transparent pixel carries the delay when there is nothing to draw.
  EXPECT_EQ(f[2].width * f[2].height, 1) << "an unchanged screen still takes its frame's time";
  EXPECT_EQ(f[2].opaque, 0);
  // A transparent index must be one that no changed pixel uses. With all sixteen in use, the frame
  // has to store its pixels outright, including those that happen to be equal to the picture
  // before.
  EXPECT_EQ(f[3].transparent, NO_TRANSPARENT_COLOR) << "every colour changed: no colour is left to be clear";
  EXPECT_EQ(f[0].transparent, NO_TRANSPARENT_COLOR);
}

// The rows that the writer is told of are the ones it looks at: a display
// would not show a change in a row left unmarked either.
TEST_F(ReplayFiles, TheGifLooksOnlyAtTheMarkedRows) {
  auto screenNow = testPicture(5);
  OutputFile file;
  ASSERT_TRUE(file.open(path("marked.gif")));
  GifWriter writer;
  ASSERT_TRUE(writer.open(file.stream())) << writer.error();
  ASSERT_TRUE(writer.addFrame(*screenNow)) << writer.error();
  EXPECT_TRUE(std::none_of(std::begin(screenNow->rowChanged), std::end(screenNow->rowChanged), [](bool b) { return b; }))
      << "a frame clears the marks it has seen";
  // Copied before the two changes below, so it still holds what the first frame showed.
  auto before = indices(*screenNow);
  screenNow->pixels[20][30] ^= 5;  // not marked: not seen
  screenNow->pixels[40][50] ^= 6;
  screenNow->rowChanged[40] = true;
  ASSERT_TRUE(writer.addFrame(*screenNow)) << writer.error();
  ASSERT_TRUE(writer.close()) << writer.error();
  ASSERT_TRUE(file.commit()) << file.error();

  const DecodedGif gif = decodeGif(path("marked.gif"));
  ASSERT_EQ(gif.frames.size(), 2U);
  // Only the change in row 40 is expected, at 40 * 640 + 50 = 25650. The pixel in row 20 keeps its
  // old colour here although the screen has a new one.
  before[40 * screenWidth + 50] ^= 6;
  EXPECT_TRUE(gif.frames[1].picture == before);
}

// Pictures that take the coder through every code width and many clears of
// its table, with runs long and short, from one pixel to more than a row,
// in all colours: each decodes to its own pixels.
TEST_F(ReplayFiles, AWholeFrameOfNoiseAndRunsDecodesToItsPixels) {
  std::vector<std::unique_ptr<Framebuffer>> pictures;
  for (unsigned seed : {11U, 12U}) {
    auto fb = testPicture(seed);
    unsigned s = seed;
    std::uint8_t* p = &fb->pixels[0][0];
    std::uint8_t* end = p + sizeof fb->pixels;
    // With seed 11 the first 153600 pixels keep the noise of testPicture and the runs begin
    // halfway down; with seed 12 the runs cover the screen.
    p += seed == 11U ? sizeof fb->pixels / 2 : 0;  // noise above, runs below; or runs alone
    while (p < end) {
      s = s * 1103515245U + 12345U;
      // About one run in seven is drawn from 1 to 3000 pixels, the rest from 1 to 9. With seed 12,
      // s is first 357293397: s >> 8 leaves 3 when divided by 7, so the run is short, 1 + 87229 %
      // 9 = 2 pixels, and (s >> 4) & 15 makes them colour 5.
      const unsigned length = 1U + ((s >> 8) % 7 == 0 ? (s >> 12) % 3000 : (s >> 12) % 9);
      const auto colour = static_cast<std::uint8_t>((s >> 4) & 15U);
      // The second condition cuts the last run off at the end of the screen.
      for (unsigned i = 0; i < length && p < end; ++i) *p++ = colour;
    }
    pictures.push_back(std::move(fb));
  }
  auto single = std::make_unique<Framebuffer>();  // one colour throughout: the longest run
  std::fill(&single->pixels[0][0], &single->pixels[0][0] + sizeof single->pixels, 9);
  pictures.push_back(std::move(single));

  // Each picture goes into a GIF of its own as the first frame, so there is no earlier picture
  // that could hide a wrong pixel.
  for (std::size_t n = 0; n < pictures.size(); ++n) {
    const std::string name = "whole" + std::to_string(n) + ".gif";
    OutputFile file;
    ASSERT_TRUE(file.open(path(name)));
    GifWriter writer;
    ASSERT_TRUE(writer.open(file.stream())) << writer.error();
    ASSERT_TRUE(writer.addFrame(*pictures[n])) << writer.error();
    ASSERT_TRUE(writer.close()) << writer.error();
    ASSERT_TRUE(file.commit()) << file.error();
    const DecodedGif gif = decodeGif(path(name));
    ASSERT_EQ(gif.frames.size(), 1U) << name;
    EXPECT_TRUE(gif.frames[0].picture == indices(*pictures[n])) << name;
  }
}

TEST_F(ReplayFiles, EveryFrameShowsForTheDelayTheGifWasOpenedWith) {
  const auto picture = testPicture(5);
  for (const int delay : {1, 7, gifLongestFrameDelay}) {
    const std::string name = "delay" + std::to_string(delay) + ".gif";
    // A plain stdio stream is enough for GifWriter; it does not need an OutputFile.
    std::FILE* file = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    GifWriter writer;
    ASSERT_TRUE(writer.open(file, delay)) << writer.error();
    // The picture does not change after the first frame, so the delay is also checked on frames
    // that have nothing to draw.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(writer.addFrame(*picture)) << writer.error();
    ASSERT_TRUE(writer.close()) << writer.error();
    // The writer's close() leaves the stream open. It is closed here so that buffered bytes reach
    // the file before it is decoded.
    std::fclose(file);
    const DecodedGif gif = decodeGif(path(name));
    ASSERT_EQ(gif.frames.size(), 3U) << name;
    for (const auto& frame : gif.frames) EXPECT_EQ(frame.delay, delay) << name;
  }
}

TEST_F(ReplayFiles, AGifThatCannotBeWrittenIsAFailure) {
  std::ofstream(path("read-only")) << "";
  std::FILE* readOnly = std::fopen(path("read-only").c_str(), "rb");  // every write fails
  ASSERT_NE(readOnly, nullptr);
  GifWriter writer;
  // The error must show at open() already, not only at the first frame, and must come with a
  // message.
  EXPECT_FALSE(writer.open(readOnly));
  EXPECT_FALSE(writer.error().empty());
  std::fclose(readOnly);
}

// ---- which passes the frames show ----

// The hash of the screen after a plain run of `passes` passes with this script.
std::uint64_t screenAfter(long passes, const std::vector<ScriptedKey>& script) {
  // The reference for the test below: the same time and script, stopped after exactly the pass
  // whose screen is wanted.
  HeadlessHost host(43200.0F, script, passes);
  host.run();
  // The hosts draw into one shared screen, so the hash has to be taken before another run starts.
  return screenHash(screen);
}

TEST_F(ReplayFiles, TheGifHasAFrameAfterEveryKthPassTheLastOneIncludedAndNeverNone) {
  const std::vector<ScriptedKey> trails = {{2, Key::character('t')}};
  const std::vector<ScriptedKey> trailsThenExit = {{2, Key::character('t')}, {5, Key::character('x')}};
  const struct {
    long passes, every;
    const std::vector<ScriptedKey>& script;
    std::vector<long> framePasses;
    // The first frame falls on pass from, or on pass every if from is 0, and the next ones follow
    // every passes later. With 10 passes, every 3 and from 2 that gives 2, 5 and 8, as 11 is past
    // the end. If the run ends before any frame was due, its last screen becomes the only one.
    long from = 0;
  } cases[] = {
      {8, 3, trails, {3, 6}},                   // the last pass is not a multiple
      {9, 3, trails, {3, 6, 9}},                // the last pass is, and has no next pass to see it
      {1, 1, trails, {1}},
      {20, 2, trailsThenExit, {2, 4}},          // "x" in pass 5 ends the run
      {20, 5, trailsThenExit, {5}},             // ... after drawing the EXIT button of pass 5
      {20, 10, trailsThenExit, {5}},            // ended before the first K-th pass: its last screen
      {10, 3, trails, {2, 5, 8}, 2},            // from a pass that is no multiple of K
      {10, 4, trails, {1, 5, 9}, 1},
      {9, 3, trails, {9}, 9},                   // from the last pass: one frame
      {10, 1, trails, {7, 8, 9, 10}, 7},
      {20, 2, trailsThenExit, {3, 5}, 3},       // "x" ends the run on a frame's pass
      {20, 2, trailsThenExit, {5}, 8},          // ... before the first: its last screen
  };
  for (const auto& c : cases) {
    // The three numbers make the names distinct, as in p20k2f3.gif, so no case reads the file of
    // another.
    const std::string name = std::string("p") + std::to_string(c.passes) + "k" + std::to_string(c.every) + "f" +
                             std::to_string(c.from) + ".gif";
    std::FILE* file = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    GifWriter writer;
    ASSERT_TRUE(writer.open(file));
    ReplayHost host(43200.0F, c.script, c.passes, &writer, c.every, nullptr, c.from);
    const RunResult result = host.run();
    EXPECT_FALSE(host.captureFailed());
    // The host only adds frames; opening and closing the writer stay with the caller, and the GIF
    // is complete only after this close().
    ASSERT_TRUE(writer.close());
    std::fclose(file);
    EXPECT_EQ(result.status, 0);

    const DecodedGif gif = decodeGif(path(name));
    ASSERT_EQ(gif.frames.size(), c.framePasses.size()) << name;
    // Each decoded picture is hashed as a flat list of colour indices and compared with a fresh
    // run of that many passes. This works only while screenHash is the same FNV-1a over the same
    // bytes in the same order.
    for (std::size_t i = 0; i < c.framePasses.size(); ++i)
      EXPECT_EQ(fnv1a64(gif.frames[i].picture), screenAfter(c.framePasses[i], c.script))
          << name << ": frame " << i << " shows the screen after pass " << c.framePasses[i];
  }
}

TEST_F(ReplayFiles, WithoutAGifTheReplayHostRunsAsTheHeadlessHost) {
  // Two keys in the same pass, so handling several keys in one pass must agree between the two
  // hosts as well.
  const std::vector<ScriptedKey> script = {{3, Key::character('t')}, {3, Key::character('c')}};
  ReplayHost host(1234.5F, script, 40, nullptr, 1);
  const RunResult r = host.run();
  EXPECT_EQ(r.passes, 40);
  // The run stopped at its limit of 40 passes, not because the program ended itself.
  EXPECT_FALSE(r.ended);
  // Kept in a variable because the plain host below draws over the same screen.
  const std::uint64_t replayed = screenHash(screen);
  HeadlessHost plain(1234.5F, script, 40);
  plain.run();
  EXPECT_EQ(replayed, screenHash(screen));
}

}  // namespace
}  // namespace gravbox::replay
