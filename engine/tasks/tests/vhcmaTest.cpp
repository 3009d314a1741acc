// The merge application through the call interface: sorted files merged for a caller that
// fetches the records equal GNU sort's stable merge, whatever the read size (small reads make
// every input refill its block many times during the merge), and what the caller sees with a
// short buffer, at the end of the data and in the statistics.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/tasks/tests/CallerFetch.h"

namespace {

class CallerMerge : public CallerFetchFilesTest {
 protected:
  // A file of lines sorted stably on their first three characters (keys from a small pool, so
  // equal keys meet across the files).
  std::string sortedFile(const std::string& name, int count, unsigned seed) {
    std::mt19937 rng(seed);
    const std::string raw = dir_ + "/" + name + ".raw";
    {
      std::ofstream out(raw);
      for (int i = 0; i < count; ++i) {
        std::string key;
        for (int k = 0; k < 3; ++k) key += static_cast<char>('a' + rng() % 3);
        out << key << '-' << name << i << std::string(rng() % 70, 'q') << '\n';
      }
    }
    const std::string path = dir_ + "/" + name + ".txt";
    EXPECT_EQ(std::system(("LC_ALL=C sort -s -k1.1,1.3 '" + raw + "' > '" + path + "'").c_str()),
              0);
    return path;
  }

  std::vector<std::string> gnuMerge(const std::vector<std::string>& files) {
    std::string command = "LC_ALL=C sort -m -s -k1.1,1.3";
    for (const auto& f : files) command += " '" + f + "'";
    std::vector<std::string> lines;
    FILE* gnu = popen(command.c_str(), "r");
    char line[512];
    while (gnu != nullptr && std::fgets(line, sizeof line, gnu) != nullptr) {
      std::string text(line);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      lines.push_back(text);
    }
    if (gnu != nullptr) pclose(gnu);
    return lines;
  }

};

TEST_F(CallerMerge, FetchedRecordsAreGnuSortsStableMerge) {
  const std::vector<std::string> files = {sortedFile("a", 20000, 1), sortedFile("b", 0, 2),
                                          sortedFile("c", 15000, 3), sortedFile("d", 1, 4)};
  const std::vector<std::string> expected = gnuMerge(files);
  std::string task = "/MERGE /KEYS 1 CHARACTER 3 /OUTPROCEDURE";
  for (const auto& f : files) task += " /INFILE " + f + " STREAM LF";
  for (const char* read : {"", "1"}) {
    SCOPED_TRACE(std::string("VARNHOLT_MBUFF_SIZE=") + read);
    if (*read != '\0') setenv("VARNHOLT_MBUFF_SIZE", read, 1);
    ASSERT_EQ(setup(task), 0) << varn_get_error_number();
    const std::vector<std::string> merged = fetchAll();
    ASSERT_EQ(merged.size(), expected.size());
    EXPECT_TRUE(merged == expected) << "order differs from GNU sort's merge";
    EXPECT_EQ(statistic(1), expected.size());
    EXPECT_EQ(statistic(5, 1), expected.size());
    expectEndOfDataStays();
    endAllInvocations();
  }
}

TEST_F(CallerMerge, AShortBufferGetsTheFirstBytesAndWarning348) {
  const std::string a = dir_ + "/a.txt";
  const std::string b = dir_ + "/b.txt";
  std::ofstream(a) << "aaa-first-long\nccc\n";
  std::ofstream(b) << "bbb\n";
  ASSERT_EQ(setup("/MERGE /KEYS 1 CHARACTER 3 /OUTPROCEDURE /INFILE " + a + " STREAM LF /INFILE " +
                  b + " STREAM LF"),
            0)
      << varn_get_error_number();
  EXPECT_EQ(fetchIntoShortBuffer(5, 1, 14), "aaa-f");
  EXPECT_EQ(fetchAll(), (std::vector<std::string>{"bbb", "ccc"}));
}

// A merge from files to files runs over blocks of its own that are gone once it ended: the
// output is GNU sort's merge, and the statistics made at its end still answer afterwards.
TEST_F(CallerMerge, AFileMergeAnswersItsStatisticsAfterItsBlocksAreFreed) {
  const std::vector<std::string> files = {sortedFile("a", 3000, 5), sortedFile("b", 2000, 6)};
  const std::string out = dir_ + "/out.txt";
  ASSERT_EQ(setup("/MERGE /KEYS 1 CHARACTER 3 /INFILE " + files[0] + " STREAM LF /INFILE " +
                  files[1] + " STREAM LF /OUTFILE " + out + " STREAM LF"),
            0)
      << varn_get_error_number();
  std::vector<std::string> written;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) written.push_back(line);
  EXPECT_EQ(written, gnuMerge(files));
  // A merge writes every byte it reads.
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(statistic(1), 5000u);
    EXPECT_EQ(statistic(5, 1), 5000u);
    EXPECT_GT(statistic(2), 0u);
    EXPECT_EQ(statistic(6, 1), statistic(2));
  }
}

// The role is read once per process: the check runs in a fresh process of its own, which must
// end normally with the merge refused by message 20 (error 1020).
TEST_F(CallerMerge, AMergerRoleWithRecordsForTheCallerIsRefusedWithoutStoppingTheProcess) {
  const std::string a = dir_ + "/a.txt";
  std::ofstream(a) << "aaa\n";
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("MPP_TYPE", "Merger", 1);
        const int status = setup("/MERGE /KEYS 1 CHARACTER 3 /OUTPROCEDURE /INFILE " + a + " STREAM LF");
        const int error = varn_get_error_number();
        // The fresh process made a directory of its own and never reaches the tear-down.
        std::system(("rm -rf '" + dir_ + "'").c_str());
        std::exit(status == -1 && error == 1020 ? 0 : 10 + (error % 100));
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
