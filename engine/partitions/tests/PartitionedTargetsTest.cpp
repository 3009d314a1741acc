// Partitioned file targets run end to end through the command program: the files each scheme
// writes, checked against tables and against split, GNU sort and awk on generated data, and the
// messages of the schemes the engine refuses or that write nothing.
#include <gtest/gtest.h>
#include <dirent.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Each test writes input into the fixture's directory, runs the command program on a task text and
// judges the result by the exit status, the messages in the log and the files found afterwards.
// outputs() lists names that start with "out", so inputs and the reference files of split and awk
// are kept under other names or in the subdirectory awk. leftAside() looks for remains that
// outputs() could miss. Expected contents come from tables for small inputs and from other
// programs for generated data. Where a test makes several runs in one directory, no output of one
// row may reach the next.
class PartitionedTargets : public TalvaneDirectoryTest {
 protected:
  // The names of the files in the directory whose names start with "out", in order.
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    DIR* d = opendir(dir_.c_str());
    // A directory that could not be opened gives a null entry at once, so the list stays empty and
    // readdir is not called on null.
    while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
      // Copied into a string because the entry may be overwritten by the next readdir.
      const std::string name = e->d_name;
      if (name.rfind("out", 0) == 0) names.push_back(name);
    }
    if (d != nullptr) closedir(d);
    // readdir gives no particular order; the tests compare whole lists by position with names in
    // ascending order.
    std::sort(names.begin(), names.end());
    return names;
  }
  // Every file in the directory that a run may have left aside.
  int leftAside() const {
    int n = 0;
    DIR* d = opendir(dir_.c_str());
    while (dirent* e = d != nullptr ? readdir(d) : nullptr) {
      // The mark may stand anywhere in the name, so files that do not start with "out" are counted
      // too.
      n += std::string(e->d_name).find(".tlv") != std::string::npos ? 1 : 0;
    }
    if (d != nullptr) closedir(d);
    return n;
  }
  std::string file(const std::string& name) const { return readFile(dir_ + "/" + name); }
};

// Numbers from 1: numbered(3) is "r1\nr2\nr3\n" and numbered(0) is empty. Up to 9, a record has 2
// bytes and its line end.
std::string numbered(int count) {
  std::string s;
  for (int i = 1; i <= count; ++i) s += "r" + std::to_string(i) + "\n";
  return s;
}

TEST_F(PartitionedTargets, SchemesWriteTheirFiles) {
  struct Case {
    const char* what;
    std::string input;
    const char* statements;  // the scheme, conditions and application
    // Name to content, the complete set: a file more or less than these fails the row. An empty
    // map means that the run must write no file at all, which differs from a name with empty
    // content.
    std::map<std::string, std::string> files;
    const char* message;     // a message the run must show, or none
  };
  // Key A returns after B and C, so a file per key needs the records grouped first, while the
  // digits show that A's records keep their input order.
  const std::string keyed = "A1\nB1\nA2\nC1\nA3\nA4\nA5\n";
  // Groups of 5, 1, 1 and 1 records. Over two partitions, A goes to the first; B, C and D find the
  // second holding 0, 1 and 2 records against 5, so all three go there.
  const std::string groups = "A1\nA2\nA3\nA4\nA5\nB1\nC1\nD1\n";
  std::string wide;
  // Each record is 149 equal letters and the line end, 150 bytes, so record n starts at offset 150
  // * n. The four together are 600 bytes: each is longer than a turn of 100 bytes, and all fit in
  // one turn of 1024.
  for (int i = 0; i < 4; ++i) wide += std::string(149, static_cast<char>('a' + i)) + "\n";
  // 1200 bytes in all. Six records make 900 bytes and a seventh would make 1050, over 1024, so a
  // partition of 1 kilobyte is cut at 900.
  const std::string wider = wide + wide;  // 8 records of 150 bytes
  // Worked rows: with 2 records a turn over 3 partitions, r1 r2, r3 r4 and r5 r6 fill one turn
  // each and r7 starts again at out_1. With 5 bytes per file, a keyed record takes 3 with its line
  // end and two would take 6, so each stands alone. The key A/B becomes X and the hexadecimal of
  // its bytes, 41 2F 42.
  const std::vector<Case> cases = {
      {"round robin, 2 records a turn",
       numbered(7),
       "/PARTITION p RANDOM 2 RECORDS PARTITIONCOUNT 3\n/COPY\n",
       {{"out_1.txt", "r1\nr2\nr7\n"}, {"out_2.txt", "r3\nr4\n"}, {"out_3.txt", "r5\nr6\n"}},
       nullptr},
      {"round robin by bytes: a record longer than the turn is a turn",
       wide,
       "/PARTITION p RANDOM 100 BYTES PARTITIONCOUNT 2\n/COPY\n",
       {{"out_1.txt", wide.substr(0, 150) + wide.substr(300, 150)},
        {"out_2.txt", wide.substr(150, 150) + wide.substr(450, 150)}},
       nullptr},
      {"round robin by kilobytes: turns of up to 1024 bytes",
       wide,
       "/PARTITION p RANDOM 1 KILOBYTES PARTITIONCOUNT 2\n/COPY\n",
       {{"out_1.txt", wide}, {"out_2.txt", ""}},
       nullptr},
      {"by size in kilobytes: as many records as fit in 1024 bytes",
       wider,
       "/PARTITION p RANDOM PARTITIONSIZE 1 KILOBYTES\n/COPY\n",
       {{"out_1.txt", wider.substr(0, 900)}, {"out_2.txt", wider.substr(900)}},
       nullptr},
      {"by size in bytes: a record longer than the size fills a partition alone",
       wide,
       "/PARTITION p RANDOM PARTITIONSIZE 100 BYTES\n/COPY\n",
       {{"out_1.txt", wide.substr(0, 150)},
        {"out_2.txt", wide.substr(150, 150)},
        {"out_3.txt", wide.substr(300, 150)},
        {"out_4.txt", wide.substr(450)}},
       nullptr},
      {"round robin over no records keeps its empty files",
       "",
       "/PARTITION p RANDOM PARTITIONCOUNT 2\n/COPY\n",
       {{"out_1.txt", ""}, {"out_2.txt", ""}},
       nullptr},
      {"by size",
       numbered(7),
       "/PARTITION p RANDOM PARTITIONSIZE 3 RECORDS\n/COPY\n",
       {{"out_1.txt", "r1\nr2\nr3\n"}, {"out_2.txt", "r4\nr5\nr6\n"}, {"out_3.txt", "r7\n"}},
       nullptr},
      {"by size, exactly full: no empty file after",
       numbered(6),
       "/PARTITION p RANDOM PARTITIONSIZE 3 RECORDS\n/COPY\n",
       {{"out_1.txt", "r1\nr2\nr3\n"}, {"out_2.txt", "r4\nr5\nr6\n"}},
       nullptr},
      {"by size over no records",
       "",
       "/PARTITION p RANDOM PARTITIONSIZE 3 RECORDS\n/COPY\n",
       {},
       "no partitions of target \"out.txt\" have been created"},
      {"a file per key",
       keyed,
       "/PARTITION p BYFIELD\n/KEYS k\n",
       {{"out_A.txt", "A1\nA2\nA3\nA4\nA5\n"}, {"out_B.txt", "B1\n"}, {"out_C.txt", "C1\n"}},
       nullptr},
      {"a file per key, 2 records each",
       keyed,
       "/PARTITION p BYFIELD PARTITIONSIZE 2 RECORDS\n/KEYS k\n",
       {{"out_A.txt", "A1\nA2\n"},
        {"out_A_1.txt", "A3\nA4\n"},
        {"out_A_2.txt", "A5\n"},
        {"out_B.txt", "B1\n"},
        {"out_C.txt", "C1\n"}},
       nullptr},
      {"a file per key, 5 bytes each",
       keyed,
       "/PARTITION p BYFIELD PARTITIONSIZE 5 BYTES\n/KEYS k\n",
       {{"out_A.txt", "A1\n"},
        {"out_A_1.txt", "A2\n"},
        {"out_A_2.txt", "A3\n"},
        {"out_A_3.txt", "A4\n"},
        {"out_A_4.txt", "A5\n"},
        {"out_B.txt", "B1\n"},
        {"out_C.txt", "C1\n"}},
       nullptr},
      {"a file per key over no records",
       "",
       "/PARTITION p BYFIELD\n/KEYS k\n",
       {},
       "no partitions of target \"out.txt\" have been created"},
      {"key groups to the least loaded partition",
       groups,
       "/PARTITION p BYFIELD PARTITIONCOUNT 2\n/KEYS k\n",
       {{"out_1.txt", "A1\nA2\nA3\nA4\nA5\n"}, {"out_2.txt", "B1\nC1\nD1\n"}},
       nullptr},
      {"a key that is no file name",
       "A/B1\nA/B2\n",
       "/PARTITION p BYFIELD\n/KEYS k3\n",
       {{"out_X412F42.txt", "A/B1\nA/B2\n"}},
       nullptr},
      {"by condition: the first that holds, the rest apart",
       keyed,
       "/CONDITION c1 k EQ \"A\"\n/CONDITION c2 k EQ \"A\" OR k EQ \"B\"\n"
       "/PARTITION p BYCONDITION c1, c2 UNSELECTEDRECORDS rest\n/COPY\n",
       {{"out_c1.txt", "A1\nA2\nA3\nA4\nA5\n"}, {"out_c2.txt", "B1\n"}, {"out_rest.txt", "C1\n"}},
       nullptr},
      {"by condition without a rest partition: the rest is not written",
       keyed,
       "/CONDITION c1 k EQ \"B\"\n/CONDITION c2 k EQ \"Z\"\n/PARTITION p BYCONDITION c1, "
       "c2\n/COPY\n",
       {{"out_c1.txt", "B1\n"}, {"out_c2.txt", ""}},
       nullptr},
      {"by condition, NOEMPTY: the empty file goes",
       keyed,
       "/CONDITION c1 k EQ \"B\"\n/CONDITION c2 k EQ \"Z\"\n/PARTITION p BYCONDITION c1, c2 "
       "NOEMPTY\n/COPY\n",
       {{"out_c1.txt", "B1\n"}},
       nullptr},
      {"by condition, NOEMPTY, nothing selected",
       keyed,
       "/CONDITION c1 k EQ \"Z\"\n/PARTITION p BYCONDITION c1 NOEMPTY\n/COPY\n",
       {},
       "no partitions of target \"out.txt\" have been created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A partition file that already exists can fail a run, as FailedRunLeavesNoPartition shows, so
    // the previous row's files must go. The pattern stands outside the quotes for the shell to
    // expand it; -f keeps the first row, with nothing to remove, from failing.
    shell("rm -f '" + dir_ + "'/out*");
    writeFile(dir_ + "/in.txt", c.input);
    std::string log;
    const int status = run(std::string("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, "
                                       "k3 1 CHARACTER 3\n") +
                               c.statements + "/OUTFILE out.txt STREAM LF PARTITION p\n",
                           &log);
    // Status 1 is accepted just for the rows that expect a message; for the others a warning
    // status is a failure.
    EXPECT_TRUE(status == 0 || (c.message != nullptr && status == 1)) << log;
    if (c.message != nullptr) EXPECT_NE(log.find(c.message), std::string::npos) << log;
    std::vector<std::string> expected;
    for (const auto& [name, data] : c.files) expected.push_back(name);
    // The names are compared as a whole list, since the content check below looks at expected
    // files alone and would not notice an extra one.
    EXPECT_EQ(outputs(), expected) << log;
    for (const auto& [name, data] : c.files) EXPECT_EQ(file(name), data) << name;
    EXPECT_EQ(leftAside(), 0);
  }
}

// A refusal must end with status 2, name its message and leave the directory without outputs.
// Nothing is removed between the rows, so a file left by one row would also fail those after it.
TEST_F(PartitionedTargets, RefusedSchemes) {
  struct Case {
    const char* what;
    const char* statements;
    const char* message;
  };
  const Case cases[] = {
      {"by field in a copy", "/PARTITION p BYFIELD\n/COPY\n", "(INTSKFLD)"},
      {"by condition with a count", "/CONDITION c1 k EQ \"A\"\n/PARTITION p BYCONDITION c1 PARTITIONCOUNT 2\n/COPY\n",
       "(INCNDOPT)"},
      {"random without a restriction", "/PARTITION p RANDOM\n/COPY\n", "(MSRNDCTR)"},
  };
  writeFile(dir_ + "/in.txt", "A1\nB1\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    EXPECT_EQ(run(std::string("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1\n") +
                      c.statements + "/OUTFILE out.txt STREAM LF PARTITION p\n",
                  &log),
              2)
        << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_TRUE(outputs().empty()) << log;
    EXPECT_EQ(leftAside(), 0);
  }
}

// Round robin, one record a turn, gives what split deals line by line.
// A scheme's warning is given once, however many steps of the run look at the target.
TEST_F(PartitionedTargets, ASchemeWarnsOnce) {
  writeFile(dir_ + "/in.txt", numbered(3));
  std::string log;
  // The scheme gives both a turn and a partition size. The run still ends with 0, as the warning
  // does not raise the status.
  EXPECT_EQ(run("/PARTITION p RANDOM 2 RECORDS PARTITIONSIZE 1 RECORDS\n/INFILE in.txt STREAM LF\n"
                "/FIELDS k 1 CHARACTER 2\n/KEYS k\n/OUTFILE out.txt STREAM LF PARTITION p\n",
                &log),
            0)
      << log;
  const size_t at = log.find("(RNDSZIGN)");
  // Must stop the test here: with nothing found, at + 1 below would wrap to 0 and the second
  // search would pass without a warning ever given.
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find("(RNDSZIGN)", at + 1), std::string::npos) << log;
  // Three files for three records show that the size of 1 record decides; turns of 2 would have
  // put r1 and r2 together.
  EXPECT_EQ(outputs(), (std::vector<std::string>{"out_1.txt", "out_2.txt", "out_3.txt"}));
}

TEST_F(PartitionedTargets, RoundRobinEqualsSplit) {
  std::string data;
  // 7919 and 100003 have no common factor, so all 100000 lines differ and a misplaced record
  // shows. The largest product, 99999 * 7919, is about 792 million and fits an int.
  for (int i = 0; i < 100000; ++i) data += "line " + std::to_string(i * 7919 % 100003) + "\n";
  writeFile(dir_ + "/in.txt", data);
  std::string log;
  // No amount is given, so a turn is one record, which is what split's r/8 deals.
  ASSERT_EQ(run("/PARTITION p RANDOM PARTITIONCOUNT 8\n/INFILE in.txt STREAM LF\n/COPY\n"
                "/OUTFILE out.txt STREAM LF PARTITION p\n",
                &log),
            0)
      << log;
  ASSERT_EQ(shell("cd '" + dir_ + "' && split -n r/8 in.txt x"), 0);
  // split names its pieces in dealing order, so out_1.txt belongs to xaa and out_8.txt to xah.
  const char* parts[] = {"xaa", "xab", "xac", "xad", "xae", "xaf", "xag", "xah"};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(file("out_" + std::to_string(i + 1) + ".txt"), file(parts[i])) << parts[i];
  }
}

// Turns of several records over many batches (a turn cut by the end of a batch goes on in the
// next), dealt by the batch, and a target whose records carry their record number, dealt turn
// by turn: both give what awk deals.
TEST_F(PartitionedTargets, RoundRobinTurnsOfSeveralRecordsEqualAwk) {
  std::string data;
  for (int i = 0; i < 150000; ++i) {
    char line[16];
    // The lines all differ, as 7919 and 150001 share no factor, and each has 10 characters before
    // its line end, the length of field v below.
    std::snprintf(line, sizeof line, "rec %06d\n", i * 7919 % 150001);
    data += line;
  }
  writeFile(dir_ + "/in.txt", data);
  // Records 1 to 3 give f = 0 and go to file 1, records 4 to 6 to file 2, and record 16 gives 15 /
  // 3 % 5 = 0, file 1 again. The second awk puts the record's number in the whole input, ten
  // digits with leading zeros, before the line.
  ASSERT_EQ(shell("cd '" + dir_ + "' && mkdir awk && awk '{ f = int((NR - 1) / 3) % 5; "
                  "print > (\"awk/out_\" f + 1 \".txt\") }' in.txt && "
                  "awk '{ f = int((NR - 1) / 3) % 5; printf \"%010d%s\\n\", NR, $0 "
                  "> (\"awk/num_\" f + 1 \".txt\") }' in.txt"),
            0);
  struct Case {
    const char* reformat;
    const char* prefix;  // of the awk files to compare with
  };
  // In the second row, record 4 must be the first of out_2.txt and still carry 0000000004; numbers
  // counted per partition, or in the order of a batch sorted by partition, would differ from
  // awk's.
  const Case cases[] = {{"", "out_"}, {"/REFORMAT RECORDNUMBER, v\n", "num_"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    ASSERT_EQ(shell("rm -f '" + dir_ + "'/out_*"), 0);
    std::string log;
    ASSERT_EQ(run("/PARTITION p RANDOM 3 RECORDS PARTITIONCOUNT 5\n/INFILE in.txt STREAM LF\n"
                  "/FIELDS v 1 CHARACTER 10\n/COPY\n/OUTFILE out.txt STREAM LF PARTITION p\n" +
                      std::string(c.reformat),
                  &log),
              0)
        << log;
    for (int i = 1; i <= 5; ++i) {
      const std::string n = std::to_string(i) + ".txt";
      EXPECT_EQ(file("out_" + n), file("awk/" + std::string(c.prefix) + n)) << n;
    }
  }
}

// One file per key equals what awk writes per key from GNU sort's stable output.
TEST_F(PartitionedTargets, FilePerKeyEqualsSortAndAwk) {
  std::string data;
  unsigned seed = 12345;
  for (int i = 0; i < 20000; ++i) {
    // A fixed seed gives the same data on every run, and unsigned arithmetic wraps without
    // undefined behaviour. The key is taken from the upper bits because the low bits of such a
    // generator repeat after short periods.
    seed = seed * 1103515245 + 12345;
    const int key = static_cast<int>((seed >> 16) % 200);
    char line[32];
    // The running number makes each line unique, so a change of order within a key is seen.
    std::snprintf(line, sizeof line, "K%03d %d\n", key, i);
    data += line;
  }
  writeFile(dir_ + "/in.txt", data);
  std::string log;
  ASSERT_EQ(run("/PARTITION p BYFIELD\n/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 4\n"
                "/KEYS k\n/OUTFILE out.txt STREAM LF PARTITION p\n",
                &log),
            0)
      << log;
  // -s keeps equal keys in input order, and LC_ALL=C compares bytes, independent of the machine's
  // locale.
  ASSERT_EQ(shell("cd '" + dir_ + "' && mkdir awk && LC_ALL=C sort -s -k1.1,1.4 in.txt | "
                  "awk '{ print > (\"awk/out_\" substr($0, 1, 4) \".txt\") }'"),
            0);
  const std::vector<std::string> written = outputs();
  // Needed besides the loop, which visits written files alone and would pass over a key whose file
  // is absent.
  EXPECT_EQ(written.size(), 200u);
  for (const std::string& name : written) EXPECT_EQ(file(name), file("awk/" + name)) << name;
}

// A failed run leaves no partition file, neither the ones done nor the current one.
TEST_F(PartitionedTargets, FailedRunLeavesNoPartition) {
  writeFile(dir_ + "/in.txt", "A1\nB1\nC1\n");
  // The file of the last key in order already exists, so the run must fail and leave neither
  // out_A.txt nor out_B.txt, with the old content of out_C.txt untouched.
  writeFile(dir_ + "/out_C.txt", "old\n");
  std::string log;
  EXPECT_EQ(run("/PARTITION p BYFIELD\n/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1\n"
                "/KEYS k\n/OUTFILE out.txt STREAM LF PARTITION p\n",
                &log),
            2)
      << log;
  EXPECT_NE(log.find("(OFAE)"), std::string::npos) << log;
  EXPECT_EQ(outputs(), std::vector<std::string>{"out_C.txt"});
  EXPECT_EQ(file("out_C.txt"), "old\n");
  EXPECT_EQ(leftAside(), 0);
}

// A merge keeps key groups together as a sort does.
TEST_F(PartitionedTargets, MergeByField) {
  // Both inputs are already in key order, as a merge requires. A and D occur in both, so their
  // groups span the inputs; the record of a.txt, named first, comes first.
  writeFile(dir_ + "/a.txt", "A1\nB1\nD1\n");
  writeFile(dir_ + "/b.txt", "A2\nC1\nD2\n");
  std::string log;
  ASSERT_EQ(run("/PARTITION p BYFIELD\n/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n"
                "/FIELDS k 1 CHARACTER 1\n/MERGE\n/KEYS k\n/OUTFILE out.txt STREAM LF PARTITION p\n",
                &log),
            0)
      << log;
  EXPECT_EQ(outputs(), (std::vector<std::string>{"out_A.txt", "out_B.txt", "out_C.txt", "out_D.txt"}));
  EXPECT_EQ(file("out_A.txt"), "A1\nA2\n");
  EXPECT_EQ(file("out_D.txt"), "D1\nD2\n");
}

// The end report gives each partition file its records and bytes, under the target's totals.
TEST_F(PartitionedTargets, StatisticsPerPartition) {
  writeFile(dir_ + "/in.txt", numbered(7));
  std::string log;
  ASSERT_EQ(run("/PARTITION p RANDOM PARTITIONSIZE 3 RECORDS\n/INFILE in.txt STREAM LF\n/COPY\n"
                "/OUTFILE out.txt STREAM LF PARTITION p\n/STATISTICS\n",
                &log),
            0)
      << log;
  for (const char* line : {"Records output (1.1):", "Records output (1.3):",
                           "Data output (1.2) (bytes):"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }
  // The partitions hold 3, 3 and 1 records; data bytes count without the line ends, as the
  // target's own figure does.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(Records output \(1\.1\):\s+3\s)"))) << log;
  // The figure must be followed by white space, so that 1 does not also match 10 or 17.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(Records output \(1\.3\):\s+1\s)"))) << log;
  // The third partition holds "r7" and its line end: 2 data bytes, though the file has 3.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(Data output \(1\.3\) \(bytes\):\s+2\s)"))) << log;
  // The colon directly after the words keeps this from matching a partition's line, which has its
  // number in between.
  EXPECT_TRUE(std::regex_search(log, std::regex(R"(Records output:\s+7\s)"))) << log;
}

}  // namespace TALVANE_UNITY_ID
