// The sort run of a sub-invocation: set-up, phase 1 and merge in one call, checked against GNU
// sort, with the run's statistics handed back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/sort/tests/TestFiles.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/tasks/vhstatobj.h"
#include "include/talvane/varn.h"

namespace {

// Gives each test a temporary directory of its own for its files, and ends the invocations before
// that directory is removed.
class SortInOneCall : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_onecall_XXXXXX";
    // mkdtemp writes the generated name over the six X characters, so the pattern has to be a
    // writable array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    endAllInvocations();
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  std::string dir_;
};

TEST_F(SortInOneCall, SortsTheFilesAsGnuSortDoesAndHandsBackTheStatistics) {
  // Many equal keys: the order among them must stay the input's.
  std::mt19937 random(7);
  std::string lines;
  const int count = 20000;
  for (int i = 0; i < count; ++i) {
    // Keys run from 10000 to 10299, so the five characters of the key cover them whole. With 20000
    // lines about 67 share a key, and the line number behind it shows in which order they came
    // out.
    lines += std::to_string(10000 + random() % 300) + " line " + std::to_string(i) + "\n";
  }
  writeFile(dir_ + "/in.txt", lines);
  const std::string text = "/INFILE " + dir_ + "/in.txt STREAM LF\n/KEYS 1 CHARACTER 5\n" +
                           "/OUTFILE " + dir_ + "/out.txt STREAM LF\n";
  int handle = 0;
  ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    &handle),
            0);
  // Stays at -1 when no statistics come back, so the comparison with the count fails then too.
  double processed = -1;
  CallOutcome outcome = callMapped(
      [&](StateRecord* state) {
        RunStatistics* statistics = nullptr;
        vh_sort_in_one_call(state, &statistics);
        if (statistics != nullptr) processed = statistics->processedRecords;
      },
      StatePair{2, 2}, &handle);
  EXPECT_EQ(outcome.returned, 0);
  EXPECT_EQ(processed, count);
  // With -s, sort drops its last comparison of whole lines, so equal keys keep the input order;
  // LC_ALL=C makes it compare bytes.
  ASSERT_EQ(std::system(("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.5 in.txt > expected.txt")
                            .c_str()),
            0);
  EXPECT_EQ(readFile(dir_ + "/out.txt"), readFile(dir_ + "/expected.txt"));
}

}  // namespace
