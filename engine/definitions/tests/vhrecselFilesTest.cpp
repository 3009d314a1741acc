// Record selection of sorts (and of a merge) over files, run end to end through the command
// program: /INCLUDE and /OMIT groups of the task and of each target, the skip and stop-after
// counts before and after the groups, blank records, a single input's own stop-after count and
// the output record count. Each expected output is what grep, tail, head and GNU sort (LC_ALL=C sort -s) make of
// the same lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/definitions/tests/TargetTable.h"

namespace {

// count numbered lines: a class letter from "abcd" first, a key of 6 letters drawn from a small
// pool (so that equal keys show the input order), then the line's number.
std::string makeLines(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string keys[40];
  for (auto& k : keys) {
    for (int i = 0; i < 6; ++i) k += static_cast<char>('A' + rng() % 26);
  }
  std::string s;
  for (int r = 0; r < count; ++r) {
    s += static_cast<char>('a' + rng() % 4);
    s += keys[rng() % 40] + std::to_string(r) + "\n";
  }
  return s;
}

class RecordSelectionFiles : public TargetTableTest {
 protected:
  void SetUp() override {
    TalvaneDirectoryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writeFile(dir_ + "/in.txt", makeLines(30000, 17));
  }
  // What the shell pipeline makes of the input in the test's directory.
  std::string expected(const std::string& pipeline) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && " + pipeline + " > expected.out"), 0) << pipeline;
    return readFile(dir_ + "/expected.out");
  }
  void removeOutputs() { shell("cd '" + dir_ + "' && rm -f *.out.txt"); }
  // Three inputs aliased one, two and three (lines - step * i lines, seed + i), each also
  // sorted by the key as name.s.txt; the /INFILE statements of the two sets.
  void writeAliasedInputs(int lines, int step, unsigned seed, std::string* inputs,
                          std::string* sortedInputs);
};

// The task's head: the input, the class field and its conditions, the key (the 6 letters).
const char* kHead =
    "/INFILE in.txt STREAM LF\n/FIELDS class 1 CHARACTER 1\n"
    "/CONDITION isA class EQ \"a\"\n/CONDITION isB class EQ \"b\"\n"
    "/CONDITION aOrB class EQ \"a\" OR class EQ \"b\"\n/KEYS 2 CHARACTER 6\n";
const char* kSort = "LC_ALL=C sort -s -k1.2,1.7";

// Conditions on the source of a record (three inputs aliased one, two, three) and its class.
const char* kAliasConditions =
    "/FIELDS class 1 CHARACTER 1\n/CONDITION fromOne ALIAS EQ one\n"
    "/CONDITION fromTwo ALIAS EQ two\n/CONDITION notTwo ALIAS NE two\n"
    "/CONDITION threeA ALIAS EQ three AND class EQ \"a\"\n"
    "/CONDITION twoOrA ALIAS EQ two OR class EQ \"a\"\n";

void RecordSelectionFiles::writeAliasedInputs(int lines, int step, unsigned seed,
                                              std::string* inputs, std::string* sortedInputs) {
  const char* const names[] = {"one", "two", "three"};
  for (int i = 0; i < 3; ++i) {
    const std::string name = names[i];
    writeFile(dir_ + "/" + name + ".txt", makeLines(lines - step * i, seed + i));
    ASSERT_EQ(shell("cd '" + dir_ + "' && " + kSort + " " + name + ".txt > " + name + ".s.txt"),
              0);
    *inputs += "/INFILE " + name + ".txt ALIAS " + name + " STREAM LF\n";
    *sortedInputs += "/INFILE " + name + ".s.txt ALIAS " + name + " STREAM LF\n";
  }
}

TEST_F(RecordSelectionFiles, TaskGroupsAndCountsMatchTheShellPipeline) {
  struct Case {
    const char* what;
    const char* statements;
    std::string pipeline;
  };
  const std::string sort = kSort;
  const Case cases[] = {
      {"include", "/INCLUDE isA\n", "grep '^a' in.txt | " + sort},
      {"omit", "/OMIT isA\n", "grep -v '^a' in.txt | " + sort},
      {"two includes", "/INCLUDE isA\n/INCLUDE isB\n", "grep '^[ab]' in.txt | " + sort},
      {"a compound condition", "/INCLUDE aOrB\n", "grep '^[ab]' in.txt | " + sort},
      {"omit, then the catch-all group", "/OMIT isA\n/INCLUDE ALL\n",
       "grep -v '^a' in.txt | " + sort},
      {"include before omit: the first group that takes a record decides, and a list that "
       "ends by omitting keeps the records no group took",
       "/INCLUDE isA\n/OMIT aOrB\n", "grep '^[acd]' in.txt | " + sort},
      {"omit before include: records no group took are dropped", "/OMIT isA\n/INCLUDE isB\n",
       "grep '^b' in.txt | " + sort},
      {"skip and stop after, counted as read",
       "/SKIPRECORD 1000\n/STOPAFTER 5000\n", "tail -n +1001 in.txt | head -n 5000 | " + sort},
      {"counts as read, then the group", "/SKIPRECORD 10\n/STOPAFTER 200\n/INCLUDE isA\n",
       "tail -n +11 in.txt | head -n 200 | grep '^a' | " + sort},
      {"ignore counts what the group keeps", "/INCLUDE isB\n/IGNORE 7\n/STOPAFTER 20000\n",
       "head -n 20000 in.txt | grep '^b' | tail -n +8 | " + sort},
      {"a stop-after count beyond the input", "/STOPAFTER 1000000\n", sort + " in.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    removeOutputs();
    std::string log;
    ASSERT_EQ(run(std::string(kHead) + c.statements + "/OUTFILE t.out.txt STREAM LF\n", &log), 0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/t.out.txt") == expected(c.pipeline)) << "output differs";
  }
}

TEST_F(RecordSelectionFiles, EachTargetTakesItsOwnGroupsAndTheOutputRecordCount) {
  std::string log;
  ASSERT_EQ(run(std::string(kHead) +
                    "/OUTFILE a.out.txt STREAM LF\n/INCLUDE isA\n"
                    "/OUTFILE rest.out.txt STREAM LF\n/OMIT isA\n/OMIT isB\n"
                    "/OUTFILE all.out.txt STREAM LF\n"
                    "/OUTFILE mixed.out.txt STREAM LF\n/INCLUDE isB\n/OMIT aOrB\n",
                &log),
            0)
      << log;
  const std::string sort = kSort;
  // A target whose groups end by omitting keeps what none of them took.
  EXPECT_TRUE(readFile(dir_ + "/mixed.out.txt") == expected("grep '^[bcd]' in.txt | " + sort));
  EXPECT_TRUE(readFile(dir_ + "/a.out.txt") == expected("grep '^a' in.txt | " + sort));
  EXPECT_TRUE(readFile(dir_ + "/rest.out.txt") == expected("grep '^[cd]' in.txt | " + sort));
  EXPECT_TRUE(readFile(dir_ + "/all.out.txt") == expected(sort + " in.txt"));

  // The output record count limits every target after its own groups.
  removeOutputs();
  ASSERT_EQ(run(std::string(kHead) +
                    "/OUTFILE a.out.txt STREAM LF\n/INCLUDE isA\n"
                    "/OUTFILE all.out.txt STREAM LF\n/OUTRECORDCOUNT 1234\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/a.out.txt") ==
              expected("grep '^a' in.txt | " + sort + " | head -n 1234"));
  EXPECT_TRUE(readFile(dir_ + "/all.out.txt") == expected(sort + " in.txt | head -n 1234"));
}

TEST_F(RecordSelectionFiles, AMergeGivesEachTargetItsOwnGroupsToo) {
  // Two sorted inputs merged by the key: each target takes what grep keeps of GNU sort's merge.
  ASSERT_EQ(shell("cd '" + dir_ + "' && head -n 12000 in.txt | " + kSort + " > one.txt && " +
                  "tail -n +12001 in.txt | " + kSort + " > two.txt"),
            0);
  std::string task = std::string(kHead) +
                     "/MERGE\n/OUTFILE a.out.txt STREAM LF\n/INCLUDE isA\n"
                     "/OUTFILE rest.out.txt STREAM LF\n/OMIT isA\n/OMIT isB\n"
                     "/OUTFILE all.out.txt STREAM LF\n";
  task.replace(task.find("/INFILE in.txt STREAM LF\n"), 25,
               "/INFILE one.txt STREAM LF\n/INFILE two.txt STREAM LF\n");
  std::string log;
  ASSERT_EQ(run(task, &log), 0) << log;
  const std::string merged = std::string(kSort) + " -m one.txt two.txt";
  EXPECT_TRUE(readFile(dir_ + "/a.out.txt") == expected(merged + " | grep '^a'"));
  EXPECT_TRUE(readFile(dir_ + "/rest.out.txt") == expected(merged + " | grep '^[cd]'"));
  EXPECT_TRUE(readFile(dir_ + "/all.out.txt") == expected(merged));
}

TEST_F(RecordSelectionFiles, SelectionWorksThroughSortworkToo) {
  // About 9 MB through 1 MiB of memory: the counts and groups apply once, before the strings.
  writeFile(dir_ + "/big.txt", makeLines(400000, 5));
  mkdir((dir_ + "/work").c_str(), 0700);
  std::string log;
  std::string task = std::string(kHead) + "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ +
                     "/work\n/SKIPRECORD 3\n/INCLUDE aOrB\n/OUTFILE t.out.txt STREAM LF\n"
                     "/OUTRECORDCOUNT 150000\n";
  task.replace(task.find("in.txt"), 6, "big.txt");
  ASSERT_EQ(run(task, &log), 0) << log;
  EXPECT_TRUE(readFile(dir_ + "/t.out.txt") ==
              expected("tail -n +4 big.txt | grep '^[ab]' | " + std::string(kSort) +
                       " | head -n 150000"));
}

TEST_F(RecordSelectionFiles, BlankRecordsAndASingleInputsOwnStopAfterCount) {
  writeFile(dir_ + "/blank.txt", "b1\n\n   \na2\nc3\n \nd4\n");
  std::string log;
  ASSERT_EQ(run("/INFILE blank.txt STREAM LF\n/KEYS 1 CHARACTER 2\n/SKIPBLANK\n"
                "/OUTFILE t.out.txt STREAM LF\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/t.out.txt"), "a2\nb1\nc3\nd4\n");

  // The input's own count and the task's: the smaller stops the reading.
  removeOutputs();
  ASSERT_EQ(run("/INFILE blank.txt STREAM LF FSKIPBLANK FSTOPAFTER 2\n/KEYS 1 CHARACTER 2\n"
                "/STOPAFTER 6\n/OUTFILE t.out.txt STREAM LF\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/t.out.txt"), "a2\nb1\n");
}

TEST_F(RecordSelectionFiles, TheSequenceCheckReportsTheFirstRecordOutOfOrder) {
  // Equal keys are in order; "b3" after "c2" is the first record out of order, "a5" the second.
  writeFile(dir_ + "/sorted.txt", "a1\nb2\nb3\nc4\n");
  writeFile(dir_ + "/unsorted.txt", "a1\nc2\nb3\nd4\na5\n");
  struct Case {
    const char* input;
    const char* option;
    bool fault;
    bool written;
  };
  const Case cases[] = {
      {"sorted.txt", "", false, true},
      {"sorted.txt", " OUTPUT", false, true},
      {"unsorted.txt", " OUTPUT", true, true},  // a warning: the sort goes on
      {"unsorted.txt", "", true, false},        // the run ends at the fault
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.input) + c.option);
    removeOutputs();
    std::string log;
    run(std::string("/INFILE ") + c.input + " STREAM LF\n/KEYS 1 CHARACTER 1\n/CHECKSEQUENCE" +
            c.option + "\n/OUTFILE t.out.txt STREAM LF\n",
        &log);
    EXPECT_EQ(log.find("(OFSEQ) record out of sequence in stream unsorted.txt: b3") !=
                  std::string::npos,
              c.fault)
        << log;
    EXPECT_EQ(log.find(": a5"), std::string::npos) << "only the first fault is reported";
    EXPECT_EQ(log.find("(TERMI)") != std::string::npos, !c.written) << log;
    EXPECT_EQ(exists(dir_ + "/t.out.txt"), c.written);
    if (c.written) {
      EXPECT_TRUE(readFile(dir_ + "/t.out.txt") ==
                  expected("LC_ALL=C sort -s -k1.1,1.1 " + std::string(c.input)));
    }
  }
}

// Groups given before the targets that sort by keys of their own and reformat their records: the
// class, key and number fields of the lines, and conditions on the class.
const char* kGroupHead =
    "/INFILE in.txt STREAM LF\n/FIELDS class 1 CHARACTER 1, key 2 CHARACTER 6, "
    "last 5 CHARACTER 3, digit 8 CHARACTER 1\n"
    "/CONDITION isA class EQ \"a\"\n/CONDITION isB class EQ \"b\"\n"
    "/CONDITION isC class EQ \"c\"\n/CONDITION isD class EQ \"d\"\n/KEYS key\n";

// The settings the groups are sorted in: phase 1 by one thread and by several threads.
const char* const kPhaseSettings[] = {
    "VARNHOLT_ULTRA=0", "VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=3"};

TEST_F(RecordSelectionFiles, GroupsSortByTheirOwnKeysOneGroupAfterAnother) {
  struct Case {
    const char* what;
    const char* statements;
    std::string pipeline;
  };
  // Records of different groups order by the groups' order, each group by its own keys (the
  // task's when it has none), equal keys in input order.
  const std::string c = "LC_ALL=C sort -s ";
  const Case cases[] = {
      {"each group its own keys, one the task's",
       "/INCLUDE isA\n/KEYS last DESCENDING\n/INCLUDE isB\n/INCLUDE isC\n/KEYS digit, last\n",
       "{ grep '^a' in.txt | " + c + "-k1.5,1.7r; grep '^b' in.txt | " + c +
           "-k1.2,1.7; grep '^c' in.txt | " + c + "-k1.8,1.8 -k1.5,1.7; }"},
      {"an omit group first and the catch-all group last",
       "/OMIT isD\n/INCLUDE isA\n/KEYS digit\n/INCLUDE ALL\n",
       "{ grep '^a' in.txt | " + c + "-k1.8,1.8; grep '^[bc]' in.txt | " + c + "-k1.2,1.7; }"},
      {"a single group with keys", "/INCLUDE isD\n/KEYS digit DESCENDING\n",
       "grep '^d' in.txt | " + c + "-k1.8,1.8r"},
  };
  for (const char* setting : kPhaseSettings) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + ", " + setting);
      removeOutputs();
      std::string log;
      ASSERT_EQ(run(std::string(kGroupHead) + k.statements + "/OUTFILE t.out.txt STREAM LF\n",
                    &log, setting),
                0)
          << log;
      EXPECT_TRUE(readFile(dir_ + "/t.out.txt") == expected(k.pipeline)) << "output differs";
    }
  }
}

TEST_F(RecordSelectionFiles, GroupsSortByTheirOwnKeysThroughSortwork) {
  // About 9 MB through 1 MiB of memory: each string and the merge order the groups alike.
  writeFile(dir_ + "/big.txt", makeLines(400000, 23));
  mkdir((dir_ + "/work").c_str(), 0700);
  std::string task = std::string(kGroupHead) + "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ +
                     "/work\n/INCLUDE isB\n/KEYS digit DESCENDING, last\n/INCLUDE isA\n"
                     "/OUTFILE t.out.txt STREAM LF\n";
  task.replace(task.find("in.txt"), 6, "big.txt");
  std::string log;
  ASSERT_EQ(run(task, &log), 0) << log;
  EXPECT_TRUE(readFile(dir_ + "/t.out.txt") ==
              expected("{ grep '^b' big.txt | LC_ALL=C sort -s -k1.8,1.8r -k1.5,1.7; "
                       "grep '^a' big.txt | LC_ALL=C sort -s -k1.2,1.7; }"));
  EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0);
}

TEST_F(RecordSelectionFiles, GroupKeysOverDelimitedFieldsAreLocatedForEachGroup) {
  // Comma-separated class, key of 1-4 letters and a number: each group's delimited keys are
  // located into the key area beside the group number.
  std::mt19937 rng(29);
  std::string lines;
  for (int r = 0; r < 6000; ++r) {
    lines += static_cast<char>('a' + rng() % 3);
    lines += ',';
    for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k) {
      lines += static_cast<char>('W' + rng() % 4);
    }
    lines += "," + std::to_string(rng() % 50) + "\n";
  }
  writeFile(dir_ + "/delimited.txt", lines);
  const std::string task =
      "/INFILE delimited.txt STREAM LF FIELDSEPARATOR \",\"\n/FIELDS f1 1:, f2 2:, f3 3:\n"
      "/CONDITION isA f1 EQ \"a\"\n/CONDITION isB f1 EQ \"b\"\n/KEYS f2\n"
      "/INCLUDE isA\n/KEYS f3\n/INCLUDE isB\n/KEYS f2 DESCENDING, f3\n/INCLUDE ALL\n"
      "/OUTFILE t.out.txt STREAM LF\n";
  const std::string want = expected(
      "{ grep '^a' delimited.txt | LC_ALL=C sort -s -t, -k3,3; "
      "grep '^b' delimited.txt | LC_ALL=C sort -s -t, -k2,2r -k3,3; "
      "grep '^c' delimited.txt | LC_ALL=C sort -s -t, -k2,2; }");
  for (const char* setting : kPhaseSettings) {
    SCOPED_TRACE(setting);
    removeOutputs();
    std::string log;
    ASSERT_EQ(run(task, &log, setting), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/t.out.txt") == want) << "output differs";
  }
}

TEST_F(RecordSelectionFiles, GroupsReformatTheirRecordsInEveryTarget) {
  struct Case {
    const char* what;
    const char* statements;
    std::string pipeline;
  };
  // awk lays each group's records out as its /REFORMAT does; a group without one writes the
  // record as it is.
  const std::string layoutA = "{print substr($0,2,6) substr($0,1,1)}";
  const std::string layoutB = "{print substr($0,8,1) substr($0,2,6)}";
  const Case cases[] = {
      {"by the task's keys: the groups' records interleave",
       "/INCLUDE isA\n/REFORMAT key, class\n/INCLUDE isB\n/REFORMAT digit, key\n"
       "/INCLUDE isC\n",
       "grep '^[abc]' in.txt | LC_ALL=C sort -s -k1.2,1.7 | awk '/^a/" + layoutA + " /^b/" +
           layoutB + " /^c/{print}'"},
      {"each group by its own keys",
       "/INCLUDE isB\n/KEYS digit\n/REFORMAT digit, key\n/INCLUDE isA\n"
       "/REFORMAT key, class\n",
       "{ grep '^b' in.txt | LC_ALL=C sort -s -k1.8,1.8 | awk '" + layoutB +
           "'; grep '^a' in.txt | LC_ALL=C sort -s -k1.2,1.7 | awk '" + layoutA + "'; }"},
  };
  for (const char* setting : kPhaseSettings) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + ", " + setting);
      removeOutputs();
      std::string log;
      ASSERT_EQ(run(std::string(kGroupHead) + k.statements +
                        "/OUTFILE one.out.txt STREAM LF\n/OUTFILE two.out.txt STREAM LF\n"
                        "/OUTRECORDCOUNT 5000\n",
                    &log, setting),
                0)
          << log;
      const std::string want = expected(k.pipeline + " | head -n 5000");
      EXPECT_TRUE(readFile(dir_ + "/one.out.txt") == want) << "first target differs";
      EXPECT_TRUE(readFile(dir_ + "/two.out.txt") == want) << "second target differs";
    }
  }
}

TEST_F(RecordSelectionFiles, AMergeOrdersAndReformatsEachGroupAsASortDoes) {
  // Two inputs, each in the order the groups give: the records of b by their digit descending,
  // then those of a by the key, then the rest. A merge keeps each group's own keys and reformat.
  ASSERT_EQ(shell("cd '" + dir_ + "' && for h in 'head -n 12000' 'tail -n +12001'; do " +
                  "n=$((n+1)); $h in.txt > half$n; " +
                  "grep '^b' half$n | LC_ALL=C sort -s -k1.8,1.8r > b$n; " +
                  "grep '^a' half$n | LC_ALL=C sort -s -k1.2,1.7 > a$n; " +
                  "LC_ALL=C sort -s -k1.2,1.7 half$n > sorted$n; " +
                  "grep '^[cd]' half$n | LC_ALL=C sort -s -k1.5,1.7 > rest$n; " +
                  "cat b$n a$n rest$n > grouped$n; done"),
            0);
  struct Case {
    const char* what;
    const char* inputs;
    const char* statements;
    std::string pipeline;
  };
  const std::string layoutA = "{print substr($0,2,6) substr($0,1,1)}";
  const std::string layoutB = "{print substr($0,8,1) substr($0,2,6)}";
  const Case cases[] = {
      {"by the task's keys: the groups' records interleave", "sorted",
       "/INCLUDE isA\n/REFORMAT key, class\n/INCLUDE isB\n/REFORMAT digit, key\n",
       "LC_ALL=C sort -s -m -k1.2,1.7 sorted1 sorted2 | grep '^[ab]' | awk '/^a/" + layoutA +
           " /^b/" + layoutB + "'"},
      {"each group by its own keys, one group after another", "grouped",
       "/INCLUDE isB\n/KEYS digit DESCENDING\n/REFORMAT digit, key\n/INCLUDE isA\n"
       "/REFORMAT key, class\n/INCLUDE ALL\n/KEYS last\n",
       "{ LC_ALL=C sort -s -m -k1.8,1.8r b1 b2 | awk '" + layoutB +
           "'; LC_ALL=C sort -s -m -k1.2,1.7 a1 a2 | awk '" + layoutA +
           "'; LC_ALL=C sort -s -m -k1.5,1.7 rest1 rest2; }"},
  };
  for (const char* setting : kPhaseSettings) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + ", " + setting);
      removeOutputs();
      std::string task = std::string(kGroupHead) + "/MERGE\n" + k.statements +
                         "/OUTFILE t.out.txt STREAM LF\n";
      task.replace(task.find("/INFILE in.txt STREAM LF\n"), 25,
                   std::string("/INFILE ") + k.inputs + "1 STREAM LF\n/INFILE " + k.inputs +
                       "2 STREAM LF\n");
      std::string log;
      ASSERT_EQ(run(task, &log, setting), 0) << log;
      EXPECT_TRUE(readFile(dir_ + "/t.out.txt") == expected(k.pipeline)) << "output differs";
    }
  }
}

TEST_F(RecordSelectionFiles, ACopyReformatsEachGroupsRecordsInTheirInputOrder) {
  // Two inputs copied one after the other: each record is laid out by the group that took it
  // (a group's keys order nothing in a copy), in every target; the output record count holds.
  ASSERT_EQ(shell("cd '" + dir_ + "' && head -n 12000 in.txt > half1 && " +
                  "tail -n +12001 in.txt > half2"),
            0);
  const std::string awk =
      "awk '/^b/{print substr($0,8,1) substr($0,2,6)} /^a/{print substr($0,2,6) "
      "substr($0,1,1)} /^c/{print}' in.txt";
  std::string task = std::string(kGroupHead) +
                     "/COPY\n/INCLUDE isB\n/KEYS digit\n/REFORMAT digit, key\n/INCLUDE isA\n"
                     "/REFORMAT key, class\n/INCLUDE isC\n/OUTFILE one.out.txt STREAM LF\n"
                     "/OUTFILE two.out.txt STREAM LF\n/OUTFILE few.out.txt STREAM LF\n";
  task.replace(task.find("/KEYS key\n"), 10, "");
  task.replace(task.find("/INFILE in.txt STREAM LF\n"), 25,
               "/INFILE half1 STREAM LF\n/INFILE half2 STREAM LF\n");
  const std::string want = expected(awk);
  for (const char* setting : kPhaseSettings) {
    SCOPED_TRACE(setting);
    removeOutputs();
    std::string log;
    ASSERT_EQ(run(task, &log, setting), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/one.out.txt") == want) << "first target differs";
    EXPECT_TRUE(readFile(dir_ + "/two.out.txt") == want) << "second target differs";
  }
  // The output record count applies to every target.
  removeOutputs();
  std::string log;
  ASSERT_EQ(run(task + "/OUTRECORDCOUNT 777\n", &log), 0) << log;
  EXPECT_TRUE(readFile(dir_ + "/few.out.txt") == expected(awk + " | head -n 777"));
}

TEST_F(RecordSelectionFiles, ATargetsOwnGroupsChooseAfterTheTasksGroupsThatReformat) {
  // The task's groups take and lay out b, a and c; the first target's own group with a reformat
  // lays out the records with a digit below 5 its way, the rest by the task's group that took
  // them; the second target omits those records. In a sort (b by its digit, then a, then c by
  // the key) and in a copy (input order).
  const std::string groups =
      "/REFORMAT digit, key\n/INCLUDE isA\n/REFORMAT key, class\n/INCLUDE isC\n"
      "/OUTFILE one.out.txt STREAM LF\n/INCLUDE low\n/REFORMAT class, digit\n/INCLUDE ALL\n"
      "/OUTFILE two.out.txt STREAM LF\n/OMIT low\n";
  const std::string layouts =
      "{d=substr($0,8,1)} /^b/{r=d substr($0,2,6)} /^a/{r=substr($0,2,6) substr($0,1,1)} "
      "/^c/{r=$0}";
  std::string head = kGroupHead;
  head.insert(head.find("/KEYS"), "/CONDITION low digit LT \"5\"\n");
  struct Case {
    const char* what;
    std::string task;
    std::string records;
  };
  const Case cases[] = {
      {"a sort", head + "/INCLUDE isB\n/KEYS digit\n" + groups,
       "{ grep '^b' in.txt | LC_ALL=C sort -s -k1.8,1.8; grep '^a' in.txt | LC_ALL=C sort -s "
       "-k1.2,1.7; grep '^c' in.txt | LC_ALL=C sort -s -k1.2,1.7; }"},
      {"a copy", head.substr(0, head.find("/KEYS")) + "/COPY\n/INCLUDE isB\n" + groups,
       "grep '^[abc]' in.txt"},
  };
  for (const char* setting : kPhaseSettings) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(k.what) + ", " + setting);
      removeOutputs();
      std::string log;
      ASSERT_EQ(run(k.task, &log, setting), 0) << log;
      EXPECT_TRUE(readFile(dir_ + "/one.out.txt") ==
                  expected(k.records + " | awk '" + layouts +
                           " d<\"5\"{r=substr($0,1,1) d} {print r}'"))
          << "first target differs";
      EXPECT_TRUE(readFile(dir_ + "/two.out.txt") ==
                  expected(k.records + " | awk '" + layouts + " d>=\"5\"{print r}'"))
          << "second target differs";
    }
  }
}

TEST_F(RecordSelectionFiles, GroupKeysOfNumbersWrittenAsTextCompareInEachThreadsOwnArea) {
  // A class letter, a number with two decimals right-justified in 9 positions and the line's
  // number: group a by the number descending, group b by the number and then by the line, the
  // rest by the class. Each record set's copy of the keys has its own work areas for the
  // edited-numeric parts; GNU sort -n orders the same lines. Through one load, the parallel
  // phase 1 and sortwork.
  std::mt19937 rng(31);
  std::string lines;
  for (int r = 0; r < 120000; ++r) {
    char line[32];
    const int value = static_cast<int>(rng() % 20001) - 10000;
    std::snprintf(line, sizeof line, "%c%9.2f %06d\n", static_cast<char>('a' + rng() % 3),
                  value / 100.0, r);
    lines += line;
  }
  writeFile(dir_ + "/numbers.txt", lines);
  mkdir((dir_ + "/work").c_str(), 0700);
  const std::string task =
      "/INFILE numbers.txt STREAM LF\n/FIELDS class 1 CHARACTER 1, amount 2 EN 9, line 12 "
      "CHARACTER 6\n/CONDITION isA class EQ \"a\"\n/CONDITION isB class EQ \"b\"\n"
      "/KEYS class\n/INCLUDE isA\n/KEYS amount DESCENDING\n/INCLUDE isB\n/KEYS amount, line\n"
      "/INCLUDE ALL\n/OUTFILE t.out.txt STREAM LF\n";
  const std::string want = expected(
      "{ grep '^a' numbers.txt | LC_ALL=C sort -s -t'|' -k1.2,1.10nr; grep '^b' numbers.txt | "
      "LC_ALL=C sort -s -t'|' -k1.2,1.10n -k1.12,1.17; grep '^c' numbers.txt; }");
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "/work\n";
  for (const char* setting : kPhaseSettings) {
    for (const std::string& memory : {std::string(), sortwork}) {
      SCOPED_TRACE(std::string(setting) + (memory.empty() ? "" : ", through sortwork"));
      removeOutputs();
      std::string log;
      ASSERT_EQ(run(memory + task, &log, std::string("LC_ALL=C ") + setting), 0) << log;
      EXPECT_TRUE(readFile(dir_ + "/t.out.txt") == want) << "output differs";
    }
  }
  EXPECT_EQ(sortworkFilesIn(dir_ + "/work"), 0);
}

TEST_F(RecordSelectionFiles, AReportsDetailLinesAreLaidOutByTheTasksGroups) {
  // A report without titles or sections: its detail lines are the records laid out by the
  // task's group that took each (a sort by the key and a copy), its pages filled with blank
  // lines.
  const std::string layouts =
      "awk '/^a/{print substr($0,2,6) substr($0,1,1); next} /^b/{print substr($0,8,1) "
      "substr($0,2,6); next} {print}'";
  const std::string groups =
      "/INCLUDE isA\n/REFORMAT key, class\n/INCLUDE isB\n/REFORMAT digit, key\n/INCLUDE isC\n"
      "/OUTFILE t.out.txt STREAM LF\n/REPORT 50 LINES\n/END\n";
  struct Case {
    const char* what;
    std::string task;
    std::string records;
  };
  const Case cases[] = {
      {"a sort", kGroupHead + groups, "grep '^[abc]' in.txt | LC_ALL=C sort -s -k1.2,1.7"},
      {"a copy",
       std::string(kGroupHead).substr(0, std::string(kGroupHead).find("/KEYS")) + "/COPY\n" +
           groups,
       "grep '^[abc]' in.txt"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    removeOutputs();
    std::string log;
    ASSERT_EQ(run(k.task, &log), 0) << log;
    const std::string report = readFile(dir_ + "/t.out.txt");
    EXPECT_EQ(std::count(report.begin(), report.end(), '\n') % 50, 0) << "whole pages";
    EXPECT_TRUE(expected("tr -d '\\f' < t.out.txt | grep -v '^$'") ==
                expected(k.records + " | " + layouts))
        << "detail lines differ";
  }
}

// Three inputs with aliases: a condition on a record's source holds for the records of the named
// input alone (EQ) or of the others (NE), in the task's groups and in a target's own, which sees
// the records after the sort, copy or merge; a sort by one thread and with the parallel phase 1,
// a copy and a merge; awk's FILENAME tells the oracle where each line came from.
TEST_F(RecordSelectionFiles, AliasConditionsTakeTheRecordsOfTheirSources) {
  std::string inputs;
  std::string sortedInputs;
  writeAliasedInputs(9000, 2000, 31, &inputs, &sortedInputs);
  ASSERT_FALSE(HasFatalFailure());
  struct Selection {
    const char* statements;
    const char* awk;  // the lines kept, by awk over the inputs in order
    bool target;      // the target's own selection (after its /OUTFILE), else the task's
  };
  const Selection selections[] = {
      {"/INCLUDE fromOne\n", "FILENAME ~ /^one/", false},
      {"/INCLUDE fromTwo\n", "FILENAME ~ /^two/", false},
      {"/INCLUDE notTwo\n", "FILENAME !~ /^two/", false},
      {"/OMIT fromTwo\n", "FILENAME !~ /^two/", false},
      {"/INCLUDE threeA\n", "FILENAME ~ /^three/ && /^a/", false},
      {"/INCLUDE fromTwo\n", "FILENAME ~ /^two/", true},
      {"/INCLUDE notTwo\n", "FILENAME !~ /^two/", true},
      {"/INCLUDE twoOrA\n", "FILENAME ~ /^two/ || /^a/", true},
      {"/OMIT threeA\n", "!(FILENAME ~ /^three/ && /^a/)", true},
  };
  struct Run {
    const char* what;
    std::string statements;
    std::string environment;
    std::string inputs;
    std::string order;  // what makes the kept lines the output
  };
  const std::string sortKeys = "/KEYS 2 CHARACTER 6\n";
  const Run runs[] = {
      {"sort, one thread", sortKeys, kPhaseSettings[0], inputs, std::string(" | ") + kSort},
      {"sort, several threads", sortKeys, kPhaseSettings[1], inputs,
       std::string(" | ") + kSort},
      {"copy", "/COPY\n", "", inputs, ""},
      {"copy, several threads", "/COPY\n", kPhaseSettings[1], inputs, ""},
      {"merge", sortKeys + "/MERGE\n", "", sortedInputs, std::string(" | ") + kSort},
  };
  // The lines awk keeps from the files, in the road's order; roads that read the same files
  // in the same order share them.
  std::map<std::string, std::string> wanted;
  auto want = [&](const std::string& pipeline) -> const std::string& {
    auto at = wanted.find(pipeline);
    if (at == wanted.end()) at = wanted.emplace(pipeline, expected(pipeline)).first;
    return at->second;
  };
  const std::string target = "/OUTFILE t.out.txt STREAM LF\n";
  for (const Run& r : runs) {
    const std::string files = r.inputs == inputs ? "one.txt two.txt three.txt"
                                                 : "one.s.txt two.s.txt three.s.txt";
    const std::string task = r.inputs + kAliasConditions + r.statements;
    // The task's groups decide for every target: a run each. The targets' own selections are
    // made together, a target a selection, in one run.
    std::vector<const Selection*> own;
    std::vector<std::string> groups;
    for (const Selection& k : selections) {
      if (k.target) {
        own.push_back(&k);
        groups.push_back(k.statements);
        continue;
      }
      SCOPED_TRACE(std::string(r.what) + ", " + k.statements);
      removeOutputs();
      std::string log;
      ASSERT_EQ(run(task + k.statements + target, &log, r.environment), 0) << log;
      const std::string& lines = want("awk '" + std::string(k.awk) + "' " + files + r.order);
      EXPECT_FALSE(lines.empty());
      EXPECT_TRUE(readFile(dir_ + "/t.out.txt") == lines) << "output differs";
    }
    SCOPED_TRACE(std::string(r.what) + ", the targets' own selections");
    std::vector<std::string> outputs;
    std::string log;
    ASSERT_EQ(runTargets(task, groups, "STREAM LF", &outputs, &log, r.environment), 0) << log;
    for (size_t i = 0; i < own.size(); ++i) {
      SCOPED_TRACE(std::string(own[i]->statements) + " (target)");
      const std::string& lines = want("awk '" + std::string(own[i]->awk) + "' " + files + r.order);
      EXPECT_FALSE(lines.empty());
      EXPECT_TRUE(outputs[i] == lines) << "output differs";
    }
  }
}

// Several targets, each testing the source in its own way (the targets' conditions are then
// tried together, once per record), and a target partitioned by conditions on the source; in a
// sort in memory and through sortwork, a sort with the parallel phase 1, a copy and a merge.
TEST_F(RecordSelectionFiles, TargetsAndPartitionsTellTheSourcesApartAfterTheRun) {
  std::string inputs;
  std::string sortedInputs;
  writeAliasedInputs(60000, 10000, 41, &inputs, &sortedInputs);
  ASSERT_FALSE(HasFatalFailure());
  mkdir((dir_ + "/work").c_str(), 0700);
  const std::string targets =
      "/PARTITION p BYCONDITION fromTwo, threeA UNSELECTEDRECORDS rest\n"
      "/OUTFILE t.out.txt STREAM LF\n/INCLUDE fromTwo\n"
      "/OUTFILE u.out.txt STREAM LF\n/INCLUDE twoOrA\n"
      "/OUTFILE p.out.txt STREAM LF PARTITION p\n";
  struct Expected {
    const char* file;
    const char* awk;
  };
  const Expected outputs[] = {
      {"t.out.txt", "FILENAME ~ /^two/"},
      {"u.out.txt", "FILENAME ~ /^two/ || /^a/"},
      {"p.out_fromTwo.txt", "FILENAME ~ /^two/"},
      {"p.out_threeA.txt", "FILENAME ~ /^three/ && /^a/"},
      {"p.out_rest.txt", "!(FILENAME ~ /^two/ || (FILENAME ~ /^three/ && /^a/))"},
  };
  struct Run {
    const char* what;
    std::string statements;
    std::string environment;
    bool sorted;  // the inputs are sorted (a merge)
  };
  const std::string sortKeys = "/KEYS 2 CHARACTER 6\n";
  const Run runs[] = {
      {"sort, one thread", sortKeys, kPhaseSettings[0], false},
      {"sort through sortwork", sortKeys + "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "/work\n",
       kPhaseSettings[0], false},
      {"sort, several threads", sortKeys, kPhaseSettings[1], false},
      {"copy", "/COPY\n", "", false},
      {"copy, several threads", "/COPY\n", kPhaseSettings[1], false},
      {"merge", sortKeys + "/MERGE\n", "", true},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(r.what);
    shell("cd '" + dir_ + "' && rm -f *.out*.txt");
    std::string log;
    ASSERT_EQ(run((r.sorted ? sortedInputs : inputs) + kAliasConditions + r.statements + targets,
                  &log, r.environment),
              0)
        << log;
    const std::string files =
        r.sorted ? "one.s.txt two.s.txt three.s.txt" : "one.txt two.txt three.txt";
    const std::string order = r.statements == "/COPY\n" ? "" : std::string(" | ") + kSort;
    for (const Expected& o : outputs) {
      SCOPED_TRACE(o.file);
      const std::string want = expected("awk '" + std::string(o.awk) + "' " + files + order);
      EXPECT_FALSE(want.empty());
      EXPECT_TRUE(readFile(dir_ + "/" + o.file) == want) << "output differs";
    }
  }
}

TEST_F(RecordSelectionFiles, GroupKeysAndReformatsInTheWrongPlaceAreRefused) {
  struct Case {
    const char* what;
    const char* statements;
    const char* message;
  };
  const Case cases[] = {
      {"keys twice for one group", "/INCLUDE isA\n/KEYS key\n/KEYS digit\n", "(PDPQL)"},
      {"keys for an omit group", "/OMIT isA\n/KEYS key\n", "(PQLOM)"},
      {"a date period on a group key", "/INCLUDE isA\n/KEYS key BYYEAR\n", "(UNEXPSUMPERIOD)"},
      {"a reformat twice for one group", "/INCLUDE isA\n/REFORMAT key\n/REFORMAT class\n",
       "(PDPQL)"},
      {"a reformat for an omit group", "/OMIT isA\n/REFORMAT key\n", "(PQLOM)"},
      {"an unknown field in a group's keys", "/INCLUDE isA\n/KEYS nosuch\n", "nosuch"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    removeOutputs();
    std::string log;
    EXPECT_EQ(run(std::string(kGroupHead) + k.statements + "/OUTFILE t.out.txt STREAM LF\n",
                  &log),
              2)
        << log;
    EXPECT_NE(log.find(k.message), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/t.out.txt"));
  }
}

}  // namespace
