// Summaries of records the calling program releases into file targets: equal keys fold into one
// record whether the records stay in the release area or go through sortwork, and the totals
// equal what awk makes of the same lines after GNU sort.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/sort/tests/TestFiles.h"
#include "talvane/varn.h"

namespace {

class CallerSummaries : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_callersum_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    endAllInvocations();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  // Releases the records to a task that writes out.txt and ends the release.
  void sortReleased(const std::string& options, const std::vector<std::string>& records) {
    const std::string text = options + " /INPROCEDURE 40 /WORKSPACE " + dir_ + " /OUTFILE " +
                             dir_ + "/out.txt STREAM LF";
    int length = static_cast<int>(text.size());
    int handle = 0;
    ASSERT_EQ(varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, &handle),
              0)
        << varn_get_error_number();
    for (const auto& r : records) {
      int size = static_cast<int>(r.size());
      ASSERT_EQ(varn_release_record(r.data(), &size, &handle), 0) << r;
    }
    ASSERT_EQ(varn_release_end(&handle), 0) << varn_get_error_number();
    varn_end(&handle);
  }
  std::string dir_;
};

TEST_F(CallerSummaries, EqualKeysOfReleasedRecordsFoldIntoTheirFirstRecord) {
  struct Case {
    const char* summary;
    const char* bytes;
  };
  const Case cases[] = {
      {"/SUMMARIZE TOTAL n", "a 17x\nb  5y\nc -1w\n"},
      {"/SUMMARIZE MAXIMUM n", "a 12x\nb  5y\nc -1w\n"},
      {"/SUMMARIZE", "a  3x\nb  5y\nc -1w\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    sortReleased(std::string("/FIELDS k 1 CHARACTER 1, n 2 EN 3 /KEYS k ") + c.summary,
                 {"b  5y", "a  3x", "c -1w", "a 12z", "a  2v"});
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.bytes);
    std::remove((dir_ + "/out.txt").c_str());
  }
}

TEST_F(CallerSummaries, TotalsThroughSortworkMatchGnuSortAndAwk) {
  // About 3 MB of records with a 2 MiB limit: groups meet again at the merge.
  std::mt19937 rng(5);
  std::vector<std::string> records;
  std::string lines;
  char line[64];
  for (int r = 0; r < 120000; ++r) {
    std::snprintf(line, sizeof line, "k%04u%8d%010d", static_cast<unsigned>(rng() % 700),
                  static_cast<int>(rng() % 2001) - 1000, r);
    records.emplace_back(line);
    lines += std::string(line) + "\n";
  }
  writeFile(dir_ + "/in.txt", lines);
  struct Case {
    const char* summary;
    const char* fold;  // awk's fold of a record into its key's first one
  };
  const Case cases[] = {
      {"/SUMMARIZE TOTAL n", "v += a"},
      {"/SUMMARIZE", ""},  // the first record of each key stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    sortReleased(std::string("/MEMORY 2 MEGABYTES /FIELDS k 1 CHARACTER 5, n 6 EN 8 /KEYS k ") +
                     c.summary,
                 records);
    ASSERT_EQ(std::system(("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.5 in.txt | awk '" +
                           "function out() { if (n) printf \"%s%8d%s\\n\", key, v, rest }"
                           "{ k = substr($0, 1, 5); a = substr($0, 6, 8) + 0;"
                           "  if (n && k == key) { " + c.fold + " } else { out(); key = k;"
                           "  v = a; rest = substr($0, 14); n = 1 } } END { out() }' > expected")
                              .c_str()),
              0);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected")) << "output differs";
    std::remove((dir_ + "/out.txt").c_str());
  }
}

TEST_F(CallerSummaries, ASummaryOfRecordsTheCallerFetchesStopsInsteadOfBeingDropped) {
  const std::string text = "/INPROCEDURE 10 /FIELDS k 1 CHARACTER 1, n 2 EN 3 /KEYS k "
                           "/SUMMARIZE TOTAL n /OUTPROCEDURE";
  int length = static_cast<int>(text.size());
  int handle = 0;
  EXPECT_EQ(varn_setup(text.data(), &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                       nullptr, &handle),
            -1);
  EXPECT_EQ(varn_get_error_number(), 2402);  // 1402: a step that is not built
  varn_end(&handle);
}

}  // namespace
