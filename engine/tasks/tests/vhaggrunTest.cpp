// Aggregate tasks through the call interface: the grouping sets of a ROLLUP and a CUBE written to
// a file equal a GROUP BY computed here from the generated records, the statistics read through
// varn_get_statistic count the records read once and every record written, and a plan that
// would read a named pipe more than once ends the run with its error number.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "talvane/varn.h"
#include "talvane/varn_statistics.h"

namespace TALVANE_UNITY_ID {

using Row = std::tuple<std::string, std::string, std::string, long>;

class AggregateCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tlv_aggrun_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    endAllInvocations();
    for (const char* name : {"in.dat", "out.dat", "pipe.dat", "run.log"})
      std::remove((dir_ + "/" + name).c_str());
    rmdir(dir_.c_str());
  }

  // Records of dimensions a, b (two characters, values drawn from `values`) and an amount.
  void writeRecords(int count, int values, unsigned seed) {
    std::mt19937 rng(seed);
    std::ofstream out(dir_ + "/in.dat");
    char line[32];
    for (int i = 0; i < count; ++i) {
      const int a = static_cast<int>(rng() % values);
      const int b = static_cast<int>(rng() % values);
      const int amount = static_cast<int>(rng() % 10);
      std::snprintf(line, sizeof line, "%02d%02d%06dxy\n", a, b, amount);
      out << line;
      rows_.emplace_back(line);
    }
  }

  // The GROUP BY of the grouping sets (bit 1: a kept, bit 0: b kept), dropped dimensions "**".
  std::map<Row, int> reference(const std::vector<int>& sets) const {
    std::map<Row, int> result;
    for (int kept : sets) {
      std::map<std::pair<std::string, std::string>, long> totals;
      for (const std::string& r : rows_) {
        totals[{(kept & 2) != 0 ? r.substr(0, 2) : "**", (kept & 1) != 0 ? r.substr(2, 2) : "**"}] +=
            std::stol(r.substr(4, 6));
      }
      for (const auto& [key, total] : totals) ++result[{key.first, key.second, "", total}];
    }
    return result;
  }

  std::map<Row, int> output(int* lines) const {
    std::map<Row, int> result;
    std::ifstream in(dir_ + "/out.dat");
    std::string line;
    *lines = 0;
    while (std::getline(in, line)) {
      ++*lines;
      ++result[{line.substr(0, 2), line.substr(2, 2), "", std::stol(line.substr(4, 6))}];
    }
    return result;
  }

  // Defines and runs the task; answers varn_run's result and the invocation's handle.
  int runTask(const std::string& groups, const std::string& input, int* handle) {
    const std::string text = "/INFILE " + dir_ + "/" + input +
                             " FIXED 13\n/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 2, amt 5 EN 6\n"
                             "/DIMENSIONSET S " + groups + " ALLVALUELABELS a '**' b '**'\n"
                             "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE " + dir_ +
                             "/out.dat OVERWRITE\n";
    const std::string log = dir_ + "/run.log";
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log.data(),
                                      static_cast<int>(log.size()), handle),
              0);
    return varn_run(*handle);
  }

  std::string dir_;
  std::vector<std::string> rows_;
};

TEST_F(AggregateCalls, GroupingSetsEqualAGroupByAndTheStatisticsCountEveryRecordWritten) {
  struct Case {
    const char* groups;
    std::vector<int> sets;
  };
  const Case cases[] = {{"ROLLUP (a, b)", {3, 2, 0}}, {"CUBE (a, b)", {3, 2, 1, 0}}};
  writeRecords(20000, 30, 5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups);
    int handle = 0;
    ASSERT_EQ(runTask(c.groups, "in.dat", &handle), 0);
    int lines = 0;
    EXPECT_EQ(output(&lines), reference(c.sets));
    double read = 0;
    double written = 0;
    EXPECT_EQ(varn_get_statistic(1, &read, 1, handle), 0);
    EXPECT_EQ(varn_get_statistic(5, &written, 1, handle), 0);
    EXPECT_EQ(read, 20000) << "every path reads the records; they count once";
    EXPECT_EQ(written, lines);
    varn_end(&handle);
  }
}

TEST_F(AggregateCalls, APlanOfSeveralPassesOverANamedPipeEndsWithItsErrorNumber) {
  // Under 50 MiB one path fits a pass: a CUBE of two dimensions needs two passes (2217: the most
  // memory would hold them in one); nothing opens the pipe.
  ASSERT_EQ(mkfifo((dir_ + "/pipe.dat").c_str(), 0600), 0);
  int handle = 0;
  const std::string text = "/INFILE " + dir_ +
                           "/pipe.dat FIXED 13\n/FIELDS a 1 CHARACTER 2, b 3 CHARACTER 2, amt 5 EN 6\n"
                           "/MEMORY 50 MEGABYTES\n/DIMENSIONSET S CUBE (a, b)\n"
                           "/GROUPBY S /SUMMARIZE TOTAL amt\n/OUTFILE " + dir_ + "/out.dat OVERWRITE\n";
  const std::string log = dir_ + "/run.log";
  ASSERT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()), log.data(),
                                    static_cast<int>(log.size()), &handle),
            0);
  EXPECT_EQ(varn_run(handle), -1);
  EXPECT_EQ(varn_get_error_number(), 2217 + 1000);
  varn_end(&handle);
}

}  // namespace TALVANE_UNITY_ID
