// Delimited line input with fields enclosed in '"': a line feed inside an enclosed field is data,
// so the record goes on to the next line feed outside one; with
// VARNHOLT_NO_TERMINATORS_IN_FIELD_DATA set every line feed ends a record. Sorted end to end by
// the command program, through both phase-1 controls. Delimited fields select records of
// enclosed-field and separated inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// Lines "key,n" and, for about a third, "\"key<LF>n\",xn": records whose enclosed first field
// holds a line feed.
std::vector<std::string> enclosedRecords(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%06u", static_cast<unsigned>(rng() % 1000000));
    const std::string n = std::to_string(i);
    records.push_back(rng() % 3 == 0 ? "\"" + std::string(key) + "\n" + n + "\",x" + n
                                     : std::string(key) + "," + n);
  }
  return records;
}

// The records in the order of a stable sort on their first three bytes, each with its line feed.
std::string sortedOnThreeBytes(std::vector<std::string> records) {
  std::stable_sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
    return a.compare(0, 3, b, 0, 3) < 0;
  });
  std::string all;
  for (const std::string& r : records) all += r + "\n";
  return all;
}

class EnclosedFieldInput : public TalvaneDirectoryTest {
 protected:
  std::string sortWith(const std::string& environment) {
    writeFile(dir_ + "/job.task",
              "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n"
              "/KEYS 1 CHARACTER 3\n/OUTFILE out.txt STREAM LF\n");
    unlink((dir_ + "/out.txt").c_str());
    EXPECT_EQ(shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                    "' < job.task > job.log 2>&1"),
              0)
        << readFile(dir_ + "/job.log");
    return readFile(dir_ + "/out.txt");
  }
};

TEST_F(EnclosedFieldInput, ALineFeedInsideAnEnclosedFieldIsData) {
  const std::vector<std::string> records = {"\"b\nb\",c", "z,1", "\"a\",2", "\"m\n\n\",3"};
  std::string data;
  for (const std::string& r : records) data += r + "\n";
  writeFile(dir_ + "/in.txt", data);
  EXPECT_EQ(sortWith(""), "\"a\",2\n\"b\nb\",c\n\"m\n\n\",3\nz,1\n");
  // Every line feed ends a record when the variable holds a number.
  EXPECT_EQ(sortWith("VARNHOLT_NO_TERMINATORS_IN_FIELD_DATA=1"),
            "\n\",3\n\"a\",2\n\"b\n\"m\nb\",c\nz,1\n");
}

// A few megabytes: the parallel phase 1 (VARNHOLT_ULTRA=1234) and the serial one cut the same
// records, in the order a stable sort gives.
TEST_F(EnclosedFieldInput, BothPhaseOneControlsCutTheSameRecords) {
  const std::vector<std::string> records = enclosedRecords(300000, 17);
  std::string data;
  for (const std::string& r : records) data += r + "\n";
  writeFile(dir_ + "/in.txt", data);
  const std::string expected = sortedOnThreeBytes(records);
  EXPECT_TRUE(sortWith("VARNHOLT_ULTRA=1234") == expected);
  EXPECT_TRUE(sortWith("VARNHOLT_ULTRA=0") == expected);
}

// Records selected by delimited fields of an enclosed-field input: the second field may hold
// quoted separators, so only a reader of the format finds the third. Python's csv module is the
// oracle of the selection, GNU sort of the stable order; serial and parallel phase 1 agree.
TEST_F(EnclosedFieldInput, DelimitedFieldsSelectRecordsAsACsvReaderDoes) {
  std::mt19937 rng(23);
  std::string data;
  for (int i = 0; i < 40000; ++i) {
    const char first = static_cast<char>('a' + rng() % 26);
    const unsigned pick = rng() % 4;
    const std::string second = pick == 0   ? "\"q," + std::to_string(rng() % 10) + "\""
                               : pick == 1 ? "\"\""
                                           : std::to_string(rng() % 10);
    data += std::string(1, first) + std::to_string(i) + "," + second + "," +
            std::to_string(rng() % 4) + "\n";
  }
  data += "short\n";  // one field only: its second and third fields are empty
  writeFile(dir_ + "/in.txt", data);
  writeFile(dir_ + "/select.py",
            "import csv, sys\n"
            "for row in csv.reader(open(sys.argv[1], newline='')):\n"
            "    if (len(row) > 2 and row[2] == '1') or (len(row) > 1 and row[1] == '7'):\n"
            "        print(','.join(row))\n");
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 select.py in.txt | LC_ALL=C sort -s -k1.1,1.1 "
                  "> expected"),
            0);
  writeFile(dir_ + "/job.task",
            "/INFILE in.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n"
            "/FIELDS second 2:, third 3:\n"
            "/CONDITION picked third EQ \"1\" OR second EQ \"7\"\n"
            "/KEYS 1 CHARACTER 1\n/OUTFILE out.txt STREAM LF\n/INCLUDE picked\n");
  for (const char* environment : {"VARNHOLT_ULTRA=0", "VARNHOLT_ULTRA=1234"}) {
    SCOPED_TRACE(environment);
    unlink((dir_ + "/out.txt").c_str());
    ASSERT_EQ(shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                    "' < job.task > job.log 2>&1"),
              0)
        << readFile(dir_ + "/job.log");
    // The oracle prints the fields without their enclosing quotes (no field holds a quote).
    std::string out = readFile(dir_ + "/out.txt");
    std::string unquoted;
    for (char c : out) {
      if (c != '"') unquoted += c;
    }
    EXPECT_TRUE(unquoted == readFile(dir_ + "/expected")) << "output differs";
  }
}

// Records selected by fields of inputs with a plain field separator, one byte or a string: awk
// splitting on the same separator is the oracle of the selection, GNU sort of the stable order.
TEST_F(EnclosedFieldInput, FieldsOfSeparatedRecordsSelectAsAwkSplitsThem) {
  for (const std::string separator : {"|", "::"}) {
    SCOPED_TRACE(separator);
    std::mt19937 rng(29);
    std::string data;
    for (int i = 0; i < 20000; ++i) {
      const char first = static_cast<char>('a' + rng() % 26);
      std::string second = rng() % 5 == 0 ? "" : std::to_string(rng() % 10);
      if (separator == "::" && rng() % 7 == 0) second += ":";  // a lone colon is data
      data += std::string(1, first) + std::to_string(i) + separator + second + separator +
              std::to_string(rng() % 4) + "\n";
    }
    data += "alone\n";
    writeFile(dir_ + "/in.txt", data);
    ASSERT_EQ(shell("cd '" + dir_ + "' && awk -F'" + separator +
                    "' '$3 == \"1\" || $2 == \"7\" || $2 == \"7:\"' in.txt | "
                    "LC_ALL=C sort -s -k1.1,1.1 > expected"),
              0);
    writeFile(dir_ + "/job.task", "/INFILE in.txt STREAM LF FIELDSEPARATOR \"" + separator +
                                      "\"\n/FIELDS second 2:, third 3:\n"
                                      "/CONDITION picked third EQ \"1\" OR second EQ \"7\" OR "
                                      "second EQ \"7:\"\n"
                                      "/KEYS 1 CHARACTER 1\n/OUTFILE out.txt STREAM LF\n"
                                      "/INCLUDE picked\n");
    for (const char* environment : {"VARNHOLT_ULTRA=0", "VARNHOLT_ULTRA=1234"}) {
      SCOPED_TRACE(environment);
      unlink((dir_ + "/out.txt").c_str());
      ASSERT_EQ(shell("cd '" + dir_ + "' && " + environment + " '" + program_ +
                      "' < job.task > job.log 2>&1"),
                0)
          << readFile(dir_ + "/job.log");
      EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected")) << "output differs";
    }
  }
}

}  // namespace
