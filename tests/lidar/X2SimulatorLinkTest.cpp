// The simulator's link path: what it may replace, what it must leave alone, and a second
// simulator on the same path, which is refused and cannot remove the first one's link.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "x2sim/X2Simulator.h"

namespace {

// Reads the whole file into a string; a path that cannot be opened gives an empty string, so the
// comparison with "keep me" then fails.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// readlink writes no terminating NUL, so the string is built from the returned length. At most 255
// bytes are read. Any error (-1) or empty result gives an empty string, which never equals a real
// target.
std::string linkTarget(const std::string& path) {
  char target[256] = {};
  const ssize_t length = readlink(path.c_str(), target, sizeof target - 1);
  return length > 0 ? std::string(target, length) : std::string();
}

// stat follows symbolic links, so this is true when the link resolves to a character device, such
// as the simulator's terminal. A dangling link or a missing path gives false.
bool isTerminal(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// A private folder; `link` lies in it, `other` beside it. Emptied and removed at the end.
class LinkFolder : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place, and the folder name is read from the array afterwards.
  // An ASSERT in SetUp ends the test before the body runs.
  void SetUp() override {
    char directory[] = "/tmp/x2-link-XXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    folder = directory;
    link = folder + "/ttyX2";
    other = folder + "/other";
  }
  // Each path may be a file, a link, a folder or absent, so both unlink and rmdir are tried and
  // their failures ignored. link + "/inner" comes first, so the folder case is empty before
  // rmdir(link). The last rmdir fails if anything else was left in the folder.
  void TearDown() override {
    for (const std::string& path : {link + "/inner", link, other}) {
      unlink(path.c_str());
      rmdir(path.c_str());
    }
    EXPECT_EQ(rmdir(folder.c_str()), 0) << "the simulator left something in " << folder;
  }

  // Every call builds a separate simulator on the same link path, which the second-simulator test
  // needs.
  x2sim::X2Simulator simulator() const { return x2sim::X2Simulator({}, x2sim::spiral, link); }

  std::string folder, link, other;
};

// Columns: what lies at the link path before start, whether start may replace it, and a check
// that what was there is untouched when it may not.
struct ExistingCase {
  // Case name, printed by PrintTo in test output.
  const char* what;
  // Creates the pre-existing object at link, using other as a link target where needed.
  std::function<void(const std::string& link, const std::string& other)> prepare;
  // Expected result of start().
  bool replaced;
  // Only called when replaced is false; left null for the replaced cases.
  std::function<bool(const std::string& link, const std::string& other)> untouched;
};

// Without this, gtest would print the case as raw bytes.
void PrintTo(const ExistingCase& c, std::ostream* out) { *out << c.what; }

class ExistingPath : public LinkFolder, public ::testing::WithParamInterface<ExistingCase> {};

TEST_P(ExistingPath, IsReplacedOnlyWhenItIsAStaleSimulatorLink) {
  const ExistingCase& c = GetParam();
  c.prepare(link, other);
  {
    x2sim::X2Simulator first(simulator());
    std::string error;
    EXPECT_EQ(first.start(error), c.replaced) << error;
    if (c.replaced) {
      EXPECT_TRUE(isTerminal(link));
    } else {
      // A refusal must name the path in its error text.
      EXPECT_NE(error.find(link), std::string::npos) << error;
      EXPECT_TRUE(c.untouched(link, other));
    }
  }
  if (!c.replaced) {
    EXPECT_TRUE(c.untouched(link, other)) << "after the simulator ended";
  }
}

// Only "nothing" and a symbolic link into /dev/pts are replaced; a file, a link to a file, and a
// folder with content are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExistingPath,
    ::testing::Values(
        ExistingCase{"nothing", [](auto&, auto&) {}, true, nullptr},
        ExistingCase{"a stale simulator link", [](auto& link, auto&) { EXPECT_EQ(symlink("/dev/pts/999999", link.c_str()), 0); },
                     true, nullptr},
        ExistingCase{"a file",
                     [](auto& link, auto&) { std::ofstream(link) << "keep me"; },
                     false, [](auto& link, auto&) { return readFile(link) == "keep me"; }},
        ExistingCase{"a link to a file",
                     [](auto& link, auto& other) {
                       // other holds the content, and link only points at it. The check later
                       // tests both the link's target and the file's content.
                       std::ofstream(other) << "keep me";
                       EXPECT_EQ(symlink(other.c_str(), link.c_str()), 0);
                     },
                     false,
                     [](auto& link, auto& other) { return linkTarget(link) == other && readFile(other) == "keep me"; }},
        ExistingCase{"a folder",
                     [](auto& link, auto&) {
                       // The folder gets a file inside, so removing the folder would also lose
                       // inner.
                       EXPECT_EQ(mkdir(link.c_str(), 0700), 0);
                       std::ofstream(link + "/inner") << "keep me";
                     },
                     false, [](auto& link, auto&) { return readFile(link + "/inner") == "keep me"; }}));

// The error text is exact. The second simulator's stop and destructor must leave the first one's
// link pointing at the same terminal.
TEST_F(LinkFolder, ASecondSimulatorOnTheSameLinkIsRefusedAndLeavesTheFirstOnesLink) {
  x2sim::X2Simulator first(simulator());
  std::string error;
  ASSERT_TRUE(first.start(error)) << error;
  // This is the first simulator's terminal, compared after the second one is gone.
  const std::string firstTarget = linkTarget(link);
  {
    x2sim::X2Simulator second(simulator());
    EXPECT_FALSE(second.start(error));
    EXPECT_EQ(error, link + " is in use by another simulator");
    // stop() is called on a simulator whose start failed, and must not touch the link it never
    // made.
    second.stop();
  }
  EXPECT_EQ(linkTarget(link), firstTarget);
  EXPECT_TRUE(isTerminal(link));

  first.stop();  // unplugged: the path is free for another simulator
  x2sim::X2Simulator third(simulator());
  EXPECT_TRUE(third.start(error)) << error;
  // first has stopped, so starting it again meets the link now held by third and is refused.
  EXPECT_FALSE(first.start(error)) << "plugging the first in again meets the third";
  EXPECT_TRUE(isTerminal(link));
}

}  // namespace
