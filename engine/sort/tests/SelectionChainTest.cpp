// Outputs that each select their records by comparing one field with constants, end to end:
// whether the outputs' selections form one chain (disjoint ranges of one field) or not
// (overlapping ranges, another field, an omit), every output must hold exactly the records its
// own condition takes, in the order of the run. awk over GNU sort's (or the input's) order is
// the oracle.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

struct Output {
  const char* selection;  // the target's /INCLUDE or /OMIT line, or empty
  const char* awk;        // the same records for awk over "d" (the digit) and "l" (the letter)
};

struct Case {
  const char* name;
  std::vector<Output> outputs;
};

class OutputSelectionChainFiles : public TalvaneDirectoryTest {};

TEST_F(OutputSelectionChainFiles, EveryOutputTakesTheRecordsItsConditionTakes) {
  std::mt19937 rng(61);
  std::string data;
  for (int i = 0; i < 40000; ++i) {
    data += std::to_string(rng() % 10) + std::string(1, static_cast<char>('a' + rng() % 4)) +
            std::to_string(100000 + rng() % 900000) + "\n";
  }
  writeFile(dir_ + "/in.txt", data);
  const std::string conditions =
      "/CONDITION low d LT \"3\"\n/CONDITION middle d GE \"3\" AND d LE \"6\"\n"
      "/CONDITION high d GT \"6\"\n/CONDITION one d EQ \"1\"\n/CONDITION five d EQ \"5\"\n"
      "/CONDITION upToFive d LE \"5\"\n/CONDITION fromThree d GE \"3\"\n"
      "/CONDITION letterB l EQ \"b\"\n";
  const Case cases[] = {
      {"three disjoint ranges",
       {{"/INCLUDE low", "d < 3"}, {"/INCLUDE middle", "d >= 3 && d <= 6"},
        {"/INCLUDE high", "d > 6"}}},
      {"single points beside an output that takes all",
       {{"/INCLUDE one", "d == 1"}, {"", "1"}, {"/INCLUDE five", "d == 5"}}},
      {"overlapping ranges", {{"/INCLUDE upToFive", "d <= 5"}, {"/INCLUDE fromThree", "d >= 3"}}},
      {"another field", {{"/INCLUDE one", "d == 1"}, {"/INCLUDE letterB", "l == \"b\""}}},
      {"an omit", {{"/INCLUDE one", "d == 1"}, {"/OMIT five", "d != 5"}}},
  };
  struct Run {
    const char* head;
    const char* environment;
    const char* order;  // how the oracle orders the input
  };
  const Run runs[] = {
      {"/KEYS rest\n", "", "LC_ALL=C sort -s -k1.3,1.8"},
      {"/COPY\n", "VARNHOLT_HIGH_SPEED_FILTER=0", "cat"},
      {"/COPY\n", "", "cat"},
  };
  for (const Run& run : runs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " " + run.head + run.environment);
      std::string task = std::string("/INFILE in.txt STREAM LF\n") +
                         "/FIELDS d 1 CHARACTER 1, l 2 CHARACTER 1, rest 3 CHARACTER 6\n" +
                         conditions + run.head;
      for (size_t o = 0; o < c.outputs.size(); ++o) {
        task += "/OUTFILE out" + std::to_string(o) + " STREAM LF\n";
        if (*c.outputs[o].selection != '\0') task += std::string(c.outputs[o].selection) + "\n";
      }
      shell("rm -f '" + dir_ + "'/out*");
      writeFile(dir_ + "/job.task", task);
      ASSERT_EQ(shell("cd '" + dir_ + "' && " + run.environment + " '" + program_ +
                      "' < job.task > job.log 2>&1"),
                0)
          << readFile(dir_ + "/job.log");
      for (size_t o = 0; o < c.outputs.size(); ++o) {
        const std::string expected = dir_ + "/expected" + std::to_string(o);
        ASSERT_EQ(shell("cd '" + dir_ + "' && " + run.order + " in.txt | awk '{ d = substr($0, 1, "
                        "1) + 0; l = substr($0, 2, 1) } " +
                        c.outputs[o].awk + "' > '" + expected + "'"),
                  0);
        EXPECT_TRUE(readFile(dir_ + "/out" + std::to_string(o)) == readFile(expected))
            << "output " << o << " differs";
      }
    }
  }
}

}  // namespace
