// Records the caller releases to a copy into files: each target writes only the records its own
// /INCLUDE and /OMIT groups let through, after the task's own groups, in the order released.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"

namespace {

// Runs one copy with three file targets in a fresh directory and compares each file whole, so a
// missing, extra or misplaced record fails the test.
class ReleasedCopyTargets : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/tlv_copy_targetsXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Invocations end before the directory holding their output files is removed.
    endAllInvocations();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string readFile(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
  int handle_ = 0;
};

TEST_F(ReleasedCopyTargets, EachTargetTakesItsOwnGroups) {
  // /OMIT isD precedes the first /OUTFILE and so belongs to the task: d3 is missing even from
  // all.txt, whose target has no groups.
  const std::string text =
      "/COPY /INPROCEDURE 10 /FIELDS class 1 CHARACTER 1 /CONDITION isA class EQ \"a\" "
      "/CONDITION isB class EQ \"b\" /CONDITION isD class EQ \"d\" /OMIT isD "
      "/OUTFILE " + dir_ + "/a.txt STREAM LF /INCLUDE isA "
      "/OUTFILE " + dir_ + "/c.txt STREAM LF /OMIT isA /OMIT isB "
      "/OUTFILE " + dir_ + "/all.txt STREAM LF";
  int length = static_cast<int>(text.size());
  ASSERT_EQ(varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, &handle_),
            0)
      << varn_get_error_number();
  // Each digit is the release position, which makes reordering visible.
  for (const std::string& r : {"b1", "a2", "d3", "c4", "a5", "c6", "b7"}) {
    int n = static_cast<int>(r.size());
    ASSERT_EQ(varn_release_record(r.data(), &n, &handle_), 0) << r;
  }
  // The files are read before TearDown ends the invocation, so they must be complete once this
  // call returns.
  ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
  EXPECT_EQ(readFile("a.txt"), "a2\na5\n");
  EXPECT_EQ(readFile("c.txt"), "c4\nc6\n");
  EXPECT_EQ(readFile("all.txt"), "b1\na2\nc4\na5\nc6\nb7\n");
}

}  // namespace
