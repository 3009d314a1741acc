// Sorts whose keys are delimited fields, end to end through the command program. GNU sort with
// the same field separator (-t) and the same keys (-k) is the oracle of the order; the data
// holds no byte below the blank and no field ends in a blank, where the key fill byte and GNU
// sort's shorter-first rule would part. Every order is checked through the serial and the
// parallel phase 1, and through sortwork and the merge with a small memory.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// count lines of 1-5 fields of 0-4 characters, joined by separator (between blanks: 1-3
// blanks, sometimes leading ones, and no empty field).
std::string fieldLines(int count, const std::string& separator, unsigned seed) {
  std::mt19937 rng(seed);
  const std::string letters = "abcABC019xyz";
  const bool blanks = separator == " ";
  std::string data;
  for (int i = 0; i < count; ++i) {
    const int fields = 1 + static_cast<int>(rng() % 5);
    if (blanks && rng() % 5 == 0) data += std::string(1 + rng() % 2, ' ');
    for (int f = 0; f < fields; ++f) {
      if (f > 0) data += blanks ? std::string(1 + rng() % 3, ' ') : separator;
      const int length = static_cast<int>(rng() % 5) + (blanks ? 1 : 0);
      for (int c = 0; c < length; ++c) data += letters[rng() % letters.size()];
    }
    data += "\n";
  }
  return data;
}

class DelimitedKeys : public TalvaneDirectoryTest {
 protected:
  // Sorts in.txt by the task's keys under each phase-1 control and with a small memory; every
  // output must equal the expected file.
  void expectEveryRunGives(const std::string& infile, const std::string& keys,
                           const std::string& outfile = "/OUTFILE out.txt STREAM LF\n") {
    const std::string body = infile + "/FIELDS f1 1:, f2 2:, f3 3:\n" + keys + outfile;
    struct Run {
      const char* environment;
      std::string head;
    };
    const Run runs[] = {
        {"VARNHOLT_ULTRA=0", ""},
        {"VARNHOLT_ULTRA=1234", ""},
        {"VARNHOLT_ULTRA=0", "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n"},
    };
    const std::string expected = readFile(dir_ + "/expected");
    ASSERT_FALSE(expected.empty());
    for (const Run& r : runs) {
      SCOPED_TRACE(std::string(r.environment) + " " + r.head);
      writeFile(dir_ + "/job.task", r.head + body);
      unlink((dir_ + "/out.txt").c_str());
      ASSERT_EQ(shell("cd '" + dir_ + "' && " + r.environment + " '" + program_ +
                      "' < job.task > job.log 2>&1"),
                0)
          << readFile(dir_ + "/job.log");
      EXPECT_TRUE(readFile(dir_ + "/out.txt") == expected) << "output differs from GNU sort";
    }
  }
};

// Keys over fields of inputs with a field separator, as GNU sort -t orders them.
TEST_F(DelimitedKeys, SeparatedFieldsSortAsGnuSortDoes) {
  struct Case {
    const char* separator;
    const char* keys;
    const char* gnuKeys;
  };
  const Case cases[] = {
      {",", "/KEYS f2\n", "-k2,2"},
      {",", "/KEYS f3 DESCENDING, f1\n", "-k3,3r -k1,1"},
      {"|", "/KEYS f2, f3 DESCENDING\n", "-k2,2 -k3,3r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.separator) + " " + c.keys);
    writeFile(dir_ + "/in.txt", fieldLines(60000, c.separator, 41));
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -t'" + c.separator + "' " +
                    c.gnuKeys + " in.txt > expected"),
              0);
    expectEveryRunGives(std::string("/INFILE in.txt STREAM LF FIELDSEPARATOR \"") + c.separator +
                            "\"\n",
                        c.keys);
  }
}

// Without a field separator the fields are separated by blanks: a field holds the blanks in
// front of it but one, as GNU sort's fields hold all of them, which orders alike.
TEST_F(DelimitedKeys, BlankSeparatedFieldsSortAsGnuSortDoes) {
  writeFile(dir_ + "/in.txt", fieldLines(60000, " ", 43));
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k2,2 -k3,3r in.txt > expected"), 0);
  expectEveryRunGives("/INFILE in.txt STREAM LF\n", "/KEYS f2, f3 DESCENDING\n");
}

// A field with enclosing characters is compared without them, a doubled one inside counting
// once, and separators inside it are data: Python's csv module reads the fields for the oracle.
TEST_F(DelimitedKeys, EnclosedFieldsCompareByTheirValue) {
  std::mt19937 rng(47);
  std::string data;
  for (int i = 0; i < 30000; ++i) {
    std::string second;
    for (int c = 0, n = static_cast<int>(rng() % 4); c < n; ++c) second += "ab,\"c"[rng() % 5];
    std::string quoted;
    for (char c : second) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    const bool enclose = second.find_first_of(",\"") != std::string::npos || rng() % 3 == 0;
    data += std::to_string(rng() % 100) + "," + (enclose ? "\"" + quoted + "\"" : second) +
            "," + std::to_string(i) + "\n";
  }
  writeFile(dir_ + "/in.txt", data);
  writeFile(dir_ + "/order.py",
            "import csv, sys\n"
            "lines = open(sys.argv[1], 'rb').read().decode('latin-1').splitlines(True)\n"
            "rows = [(next(csv.reader([l]))[1], l) for l in lines]\n"
            "rows.sort(key=lambda r: r[0].encode('latin-1'))\n"
            "sys.stdout.write(''.join(l for _, l in rows))\n");
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 order.py in.txt > expected"), 0);
  expectEveryRunGives("/INFILE in.txt STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n",
                      "/KEYS f2\n");
}

// Fixed-length records keep one length inside the sort; their delimited keys are found the same.
TEST_F(DelimitedKeys, FixedRecordsSortByTheirFields) {
  std::mt19937 rng(53);
  std::string data;
  std::vector<std::string> lines;
  for (int i = 0; i < 20000; ++i) {
    std::string record = std::to_string(rng() % 1000) + ";" + std::to_string(rng() % 37) + ";";
    record += std::string(11 - record.size(), 'x');
    data += record + "\n";
  }
  writeFile(dir_ + "/in.txt", data);
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -t';' -k2,2 -k1,1 in.txt > expected"), 0);
  expectEveryRunGives("/INFILE in.txt FIXED 12 FIELDSEPARATOR \";\"\n", "/KEYS f2, f1\n",
                      "/OUTFILE out.txt FIXED 12\n");
}

}  // namespace
