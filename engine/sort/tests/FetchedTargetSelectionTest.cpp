// The target a caller fetches a sort's records from takes only what its own /INCLUDE and /OMIT
// groups and the output record count let through: records the caller released (one load) and
// records read from a file beyond memory (handed out after the merge), against grep, head and
// GNU sort. A merge's fetch with a target selection is still refused with message 1402.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"

namespace {

// Each test hands task text to setup(), which leaves a handle in handle_, and then drains the sort
// through that handle with fetchAll(). The invocation must be ended before the next setup(), and
// TearDown ends it again because a failed ASSERT leaves a test early.
class FetchedTargetSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/tlv_fetch_selectXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    endAllInvocations();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  int setup(const std::string& text) {
    handle_ = 0;
    int length = static_cast<int>(text.size());
    return varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, &handle_);
  }
  // Collects every record of the current handle, with a line feed added after each one so the
  // result compares directly with text lines. Status 2 marks the end of the records.
  std::string fetchAll() {
    std::string out;
    for (;;) {
      char buffer[512];
      // Set anew for each call, because the call overwrites the capacity with the length of the
      // record it returned.
      int length = sizeof buffer;
      const int status = varn_return_record(buffer, &length, &handle_);
      if (status == 2) break;
      EXPECT_EQ(status, 0) << varn_get_error_number();
      // EXPECT_EQ does not leave the function, so without this break a lasting error would loop
      // forever.
      if (status != 0) break;
      out.append(buffer, static_cast<size_t>(length));
      out += '\n';
    }
    return out;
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

TEST_F(FetchedTargetSelection, ReleasedRecordsPassTheTargetsGroups) {
  const std::string head =
      "/INPROCEDURE 10 /FIELDS class 1 CHARACTER 1 /KEYS 1 CHARACTER 2 "
      "/CONDITION isA class EQ \"a\" /CONDITION isB class EQ \"b\" /OUTPROCEDURE ";
  struct Case {
    std::string selection;
    std::string expected;
  };
  // Repeated groups add up: two /INCLUDE groups let a record through if either holds, and two
  // /OMIT groups drop it if either holds, which leaves c4, c6 and d3. The two-byte key covers the
  // whole record and no record repeats, so each expected order is the only one possible.
  const Case cases[] = {
      {"/INCLUDE isA /INCLUDE isB", "a2\na5\nb1\nb7\n"},
      {"/OMIT isA", "b1\nb7\nc4\nc6\nd3\n"},
      {"/OMIT isA /OMIT isB", "c4\nc6\nd3\n"},
      {"", "a2\na5\nb1\nb7\nc4\nc6\nd3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selection);
    ASSERT_EQ(setup(head + c.selection), 0) << varn_get_error_number();
    for (const std::string& r : {"b1", "a2", "d3", "c4", "a5", "c6", "b7"}) {
      int n = static_cast<int>(r.size());
      ASSERT_EQ(varn_release_record(r.data(), &n, &handle_), 0) << r;
    }
    ASSERT_EQ(varn_release_end(&handle_), 0) << varn_get_error_number();
    EXPECT_EQ(fetchAll(), c.expected);
    endAllInvocations();
  }
}

// A file larger than memory: the records the caller fetches come from the merge.
TEST_F(FetchedTargetSelection, MergedRecordsOfAFilePassTheTargetsGroupsAndCount) {
  std::mt19937 rng(12);
  std::string lines;
  // Lines average about 13 bytes, so 150000 of them make nearly 2 MB against the 1 MB the task
  // allows.
  for (int r = 0; r < 150000; ++r) {
    lines += static_cast<char>('a' + rng() % 4);
    lines += std::to_string(rng() % 100000) + "-" + std::to_string(r) + "\n";
  }
  // The temporary stream is destroyed at the end of the statement, so the file is flushed and
  // closed before the sort reads it.
  std::ofstream(dir_ + "/in.txt") << lines;
  const std::string task = "/MEMORY 1 MEGABYTES /INFILE " + dir_ +
                           "/in.txt STREAM LF /FIELDS class 1 CHARACTER 1 /KEYS 1 CHARACTER 8 "
                           "/CONDITION isC class EQ \"c\" ";
  struct Case {
    std::string target;
    std::string oracle;
  };
  // The key can end inside the line number, so a12345-10 and a12345-17 tie on a12345-1 and must
  // keep their input order, as sort -s does. In the last case head follows grep and sort, so the
  // 500 counts only records that passed the /OMIT, in key order.
  const Case cases[] = {
      {"/OUTPROCEDURE /INCLUDE isC", "grep '^c' in.txt | LC_ALL=C sort -s -k1.1,1.8"},
      {"/OUTPROCEDURE /OMIT isC", "grep -v '^c' in.txt | LC_ALL=C sort -s -k1.1,1.8"},
      {"/OUTRECORDCOUNT 500 /OUTPROCEDURE /OMIT isC",
       "grep -v '^c' in.txt | LC_ALL=C sort -s -k1.1,1.8 | head -n 500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_EQ(std::system(("cd '" + dir_ + "' && " + c.oracle + " > gnu.out").c_str()), 0);
    ASSERT_EQ(setup(task + c.target), 0) << varn_get_error_number();
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both large texts.
    EXPECT_TRUE(fetchAll() == readFile("gnu.out"));
    endAllInvocations();
  }
}

TEST_F(FetchedTargetSelection, AMergesFetchWithATargetSelectionIsStillRefused) {
  std::ofstream(dir_ + "/a.txt") << "a1\nb2\n";
  const int status = setup("/MERGE /KEYS 1 CHARACTER 2 /FIELDS class 1 CHARACTER 1 "
                           "/CONDITION isA class EQ \"a\" /INFILE " + dir_ +
                           "/a.txt STREAM LF /OUTPROCEDURE /INCLUDE isA");
  // The refusal may come from setup or only from the first fetch, and the test accepts either.
  if (status == 0) {
    char buffer[16];
    int length = sizeof buffer;
    EXPECT_NE(varn_return_record(buffer, &length, &handle_), 0);
  }
  EXPECT_EQ(varn_get_error_number(), 2402);
}

}  // namespace
