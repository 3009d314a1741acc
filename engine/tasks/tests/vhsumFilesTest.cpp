// Summaries of equal-keyed records run end to end through the command program: the output is
// compared with what awk and GNU sort make of the same lines, in one memory load, through
// sortwork (groups folded in phase 1 and again at the merge, across the merge's blocks) and in a
// merge of sorted files.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

class Summaries : public TalvaneDirectoryTest {
 protected:
  // Lines of a 5-byte key, an 8-byte signed amount and a 4-byte tag; keys drawn from `keys`.
  void writeLines(int lines, int keys, unsigned seed) {
    std::mt19937 rng(seed);
    std::string text;
    char line[64];
    for (int r = 0; r < lines; ++r) {
      const int key = static_cast<int>(rng() % static_cast<unsigned>(keys));
      const int amount = static_cast<int>(rng() % 20001) - 10000;
      std::snprintf(line, sizeof line, "k%04d%8d%04d\n", key, amount, r % 10000);
      text += line;
    }
    writeFile(dir_ + "/in.txt", text);
  }
  // Runs awk's fold of in.txt (first line of each key, its amount replaced as `fold` says)
  // after GNU sort's stable sort by the key.
  void expect(const std::string& fold) {
    const std::string script =
        "cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.5 in.txt | awk '" +
        "function out() { if (n) printf \"%s%8d%s\\n\", key, v, tag }"
        "{ k = substr($0, 1, 5); a = substr($0, 6, 8) + 0; t = substr($0, 14, 4);"
        "  if (n && k == key) { " + fold + " } else { out(); key = k; v = a; tag = t; n = 1 } }"
        "END { out() }' > expected";
    ASSERT_EQ(shell(script), 0);
  }
  // orders.xsd: an XML Schema of orders of a customer and a city (with the attributes given),
  // then the elements of after.
  void writeOrdersSchema(const std::string& cityAttributes, const std::string& after) {
    writeFile(dir_ + "/orders.xsd",
              "<?xml version=\"1.0\"?>\n"
              "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
              "<xs:element name=\"orders\"><xs:complexType><xs:sequence>\n"
              "<xs:element name=\"order\" minOccurs=\"0\" maxOccurs=\"unbounded\">"
              "<xs:complexType><xs:sequence><xs:element name=\"customer\" type=\"xs:string\"/>\n"
              "<xs:element name=\"city\" type=\"xs:string\"" + cityAttributes + "/>\n" + after +
                  "</xs:sequence></xs:complexType></xs:element>\n</xs:sequence></xs:complexType>"
                  "</xs:element>\n</xs:schema>\n");
  }
  // A summary over the XML source o.xml and the header's source that csv reads, either first,
  // by customer, whose target (out.txt of the form given) holds customer and city; status 0
  // and the bytes the case expects.
  struct BesideCase {
    const char* summary;
    bool xmlFirst;
    std::string bytes;
  };
  void expectBesideXml(const std::vector<BesideCase>& cases, const std::string& csv,
                       const std::string& target) {
    const std::string xml = "/INFILE o.xml XML\n";
    for (const BesideCase& c : cases) {
      SCOPED_TRACE(std::string(c.summary) + (c.xmlFirst ? ", XML first" : ", header first"));
      unlink((dir_ + "/out.txt").c_str());
      std::string log;
      EXPECT_EQ(run("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT hn\n" +
                        (c.xmlFirst ? xml + csv : csv + xml) +
                        "/KEYS customer\n/STABLE\n/SUMMARIZE " + c.summary + "\n/OUTFILE out.txt " +
                        target + "\n/REFORMAT customer, city\n",
                    &log),
                0)
          << log;
      EXPECT_EQ(readFile(dir_ + "/out.txt"), c.bytes);
    }
  }
  void sortAndCompare(const std::string& summary, const std::string& memory) {
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run(memory + "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 5, amount 6 EN 8\n"
                  "/KEYS k\n/SUMMARIZE " + summary + "\n/WORKSPACE " + dir_ +
                  "\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected"))
        << summary << " " << memory << ": output differs\n"
        << log;
  }
};

TEST_F(Summaries, FoldsEqualKeysAsAwkDoes) {
  struct Case {
    const char* summary;
    const char* fold;  // awk over the group's value v and the new amount a
  };
  const Case cases[] = {
      {"TOTAL amount", "v += a"},
      {"MAXIMUM amount", "if (a > v) v = a"},
      {"MINIMUM amount", "if (a < v) v = a"},
      {"FIRST amount", ""},
      {"LAST amount", "v = a"},
      {"ANY amount", ""},
  };
  writeLines(30000, 2000, 7);
  for (const Case& c : cases) {
    expect(c.fold);
    for (const char* memory : {"", "/MEMORY 1 MEGABYTES\n"}) sortAndCompare(c.summary, memory);
  }
}

TEST_F(Summaries, AnInputOfSeveralMegabytesFoldsAsAwkDoes) {
  // Above 5120 KiB phase 1 reads and sorts its loads on several threads.
  writeLines(400000, 9000, 13);
  for (const char* summary : {"TOTAL amount", "LAST amount"}) {
    expect(std::string(summary) == "TOTAL amount" ? "v += a" : "v = a");
    for (const char* memory : {"", "/MEMORY 2 MEGABYTES\n"}) sortAndCompare(summary, memory);
  }
}

TEST_F(Summaries, AMergeOfSortedFilesSummarisesAsSortMergeAndAwk) {
  writeLines(20000, 1500, 3);
  ASSERT_EQ(shell("cd '" + dir_ + "' && head -n 9000 in.txt | LC_ALL=C sort -s -k1.1,1.5 > one && "
                  "tail -n +9001 in.txt | LC_ALL=C sort -s -k1.1,1.5 > two && "
                  "LC_ALL=C sort -m -s -k1.1,1.5 one two | awk '"
                  "function out() { if (n) printf \"%s%8d%s\\n\", key, v, tag }"
                  "{ k = substr($0, 1, 5); a = substr($0, 6, 8) + 0; t = substr($0, 14, 4);"
                  "  if (n && k == key) { v += a } else { out(); key = k; v = a; tag = t; n = 1 } }"
                  "END { out() }' > expected"),
            0);
  std::string log;
  ASSERT_EQ(run("/INFILE one STREAM LF\n/INFILE two STREAM LF\n/MERGE\n"
                "/FIELDS k 1 CHARACTER 5, amount 6 EN 8\n/KEYS k\n/SUMMARIZE TOTAL amount\n"
                "/OUTFILE out.txt STREAM LF\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected")) << log;
}

TEST_F(Summaries, AverageIsDividedOnceOverTheWholeGroup) {
  // Averages are rounded half away from zero, as awk's printf of a rounded quotient shows.
  writeLines(20000, 300, 11);
  const std::string script =
      "cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.5 in.txt | awk '" +
      "function out() { if (n) { q = s / n; r = (q < 0) ? -int(-q + 0.5) : int(q + 0.5);"
      "  printf \"%s%8d%s\\n\", key, (n > 1 ? r : s), tag } }"
      "{ k = substr($0, 1, 5); a = substr($0, 6, 8) + 0; t = substr($0, 14, 4);"
      "  if (n && k == key) { s += a; n++ } else { out(); key = k; s = a; tag = t; n = 1 } }"
      "END { out() }' > expected";
  ASSERT_EQ(shell(script), 0);
  for (const char* memory : {"", "/MEMORY 1 MEGABYTES\n"}) sortAndCompare("AVERAGE amount", memory);
}

TEST_F(Summaries, SeveralFieldsFoldTogether) {
  // One key, many values: the total of the first amount and the maximum of the tag.
  writeFile(dir_ + "/in.txt", "b     5x\na     7y\nb    -9z\na     1w\nc     3v\n");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 2 EN 6, t 8 CHARACTER 1\n"
                "/KEYS k\n/SUMMARIZE TOTAL n, MAXIMUM t\n/OUTFILE out.txt STREAM LF\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "a     8y\nb    -4z\nc     3v\n");
}

TEST_F(Summaries, OverflowingTotalStartsANewGroup) {
  // 3-byte totals: 600 + 500 does not fit, so the third record opens a second group of key a;
  // the two groups meet again at the merge, which warns that they stay apart.
  writeFile(dir_ + "/in.txt", "a300\na300\na500\na100\nb  1\n");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 2 EN 3\n"
                "/KEYS k\n/SUMMARIZE TOTAL n\n/OUTFILE out.txt STREAM LF\n",
                &log),
            1)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "a600\na600\nb  1\n");
  EXPECT_NE(log.find("(SOVFL)"), std::string::npos) << log;
}

TEST_F(Summaries, BinaryIntegersAreSummedInTheirOwnForm) {
  // Fixed 6-byte records: a 2-byte key and a 4-byte native integer.
  std::string in;
  auto record = [](const char* key, int32_t value) {
    std::string r(key, 2);
    r.append(reinterpret_cast<const char*>(&value), 4);
    return r;
  };
  in += record("bb", 40000) + record("aa", -5) + record("bb", 2) + record("aa", 7);
  writeFile(dir_ + "/in.dat", in);
  std::string log;
  ASSERT_EQ(run("/INFILE in.dat FIXED 6\n/FIELDS k 1 CHARACTER 2, n 3 INTEGER 4\n/KEYS k\n"
                "/SUMMARIZE TOTAL n\n/OUTFILE out.dat FIXED 6\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.dat"), record("aa", 2) + record("bb", 40002));
}

TEST_F(Summaries, PackedTotalsAndDoubleMaximaKeepTheirForm) {
  // 12-byte records: a key, a 3-byte packed decimal and a native double.
  auto record = [](char key, const std::string& packed, double value) {
    std::string r(1, key);
    r += packed;
    r.append(reinterpret_cast<const char*>(&value), 8);
    return r;
  };
  using namespace std::string_literals;
  writeFile(dir_ + "/in.dat", record('b', "\0\0\x5c"s, 1.5) + record('a', "\0\0\x7d"s, 2.25) +
                                  record('b', "\0\x01\x2c"s, 4.0) + record('a', "\0\0\x3c"s, -1.0));
  std::string log;
  ASSERT_EQ(run("/INFILE in.dat FIXED 12\n/FIELDS k 1 CHARACTER 1, n 2 PD 3, d 5 DFLOAT 8\n"
                "/KEYS k\n/SUMMARIZE TOTAL n, MAXIMUM d\n/OUTFILE out.dat FIXED 12\n",
                &log),
            0)
      << log;
  // -7 + 3 and 5 + 12.
  EXPECT_EQ(readFile(dir_ + "/out.dat"),
            record('a', "\0\0\x4d"s, 2.25) + record('b', "\0\x01\x7c"s, 4.0));
}

TEST_F(Summaries, WithoutFieldsTheFirstRecordOfEachKeyStays) {
  writeLines(20000, 500, 5);
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.5 in.txt | "
                  "awk '!seen[substr($0, 1, 5)]++' > expected"),
            0);
  std::string log;
  for (const char* memory : {"", "/MEMORY 1 MEGABYTES\n"}) {
    unlink((dir_ + "/out.txt").c_str());
    ASSERT_EQ(run(std::string(memory) + "/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 5\n"
                  "/SUMMARIZE\n/WORKSPACE " + dir_ + "\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected")) << memory << log;
  }
}

TEST_F(Summaries, AListTheRunCannotSummariseEndsItWithoutAnOutput) {
  writeFile(dir_ + "/in.txt", "b 1\na 2\n");
  struct Case {
    const char* summary;
    const char* message;
  };
  const Case cases[] = {
      {"TOTAL k", "(FSMIV)"},                // a character field has no total
      {"TOTAL nosuch", "(FLND)"},            // no such field
      {"TOTAL b", "(FSMIV)"},                // nor has a bit field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    std::string log;
    EXPECT_EQ(run(std::string("/INFILE in.txt STREAM LF\n"
                              "/FIELDS k 1 CHARACTER 1, f 3 FLOAT 4, b 3b2 BITS\n"
                              "/KEYS k\n/SUMMARIZE ") +
                      c.summary + "\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              2);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
  }
}

TEST_F(Summaries, BitFieldsTakeTheirChosenBitsAndKeepTheOthers) {
  // Bits 7 to 10 of the two bytes after the key: 0110 (6), 1001 (9) and 0000 for key a.
  using namespace std::string_literals;
  writeFile(dir_ + "/in.txt", "a\x01\x80\na\x02\x40\nb\x7F\xFF\na\x00\x00\n"s);
  struct Case {
    const char* summary;
    std::string bytes;
  };
  const Case cases[] = {
      {"MAXIMUM b", "a\x02\x40\nb\x7F\xFF\n"s},
      {"MINIMUM b", "a\x00\x00\nb\x7F\xFF\n"s},
      {"LAST b", "a\x00\x00\nb\x7F\xFF\n"s},
      {"FIRST b", "a\x01\x80\nb\x7F\xFF\n"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, b 2b7 4 BITS\n"
                              "/KEYS k\n/SUMMARIZE ") +
                      c.summary + "\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.bytes);
  }
}

TEST_F(Summaries, BitFieldsFoldThroughSortworkAsAwkDoesOnTheirDigits) {
  // The bit field is the low half of the tag's first digit: its value is the digit, and the
  // digit written back keeps its high half.
  writeLines(60000, 300, 41);
  struct Case {
    const char* summary;
    const char* fold;
  };
  const Case cases[] = {
      {"MAXIMUM b", "if (d > m) m = d"},
      {"MINIMUM b", "if (d < m) m = d"},
      {"LAST b", "m = d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.summary);
    ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.5 in.txt | awk '" +
                    "function out() { if (n) print substr(line, 1, 13) m substr(line, 15) }"
                    "{ k = substr($0, 1, 5); d = substr($0, 14, 1) + 0;"
                    "  if (n && k == key) { " + c.fold + " } else { out(); key = k; line = $0;"
                    "  m = d; n = 1 } } END { out() }' > expected"),
              0);
    for (const char* memory : {"", "/MEMORY 1 MEGABYTES\n"}) {
      unlink((dir_ + "/out.txt").c_str());
      std::string log;
      ASSERT_EQ(run(std::string(memory) +
                        "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 5, b 14b5 4 BITS\n"
                        "/KEYS k\n/SUMMARIZE " + c.summary + "\n/WORKSPACE " + dir_ +
                        "\n/OUTFILE out.txt STREAM LF\n",
                    &log),
                0)
          << log;
      EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected"))
          << memory << ": output differs";
    }
  }
}

TEST_F(Summaries, SignedDisplayNumbersCompareByValue) {
  // In byte order "01r" (-12) is above "005", and "p12" (-12 in the leading form) above all.
  writeFile(dir_ + "/z.txt", "a005\nb10p\na01r\nb00q\na003\n");
  writeFile(dir_ + "/l.txt", "a005\nap12\na003\nbp01\nb100\n");
  writeFile(dir_ + "/t.txt", "a005+\na012-\na003+\nb000+\nb001-\n");
  struct Case {
    const char* input;
    const char* fields;
    const char* summary;
    const char* expected;
  };
  const Case cases[] = {
      {"z.txt", "z 2 ZD 3", "MAXIMUM z", "a005\nb00q\n"},
      {"z.txt", "z 2 ZD 3", "MINIMUM z", "a01r\nb10p\n"},
      {"l.txt", "z 2 LZ 3", "MAXIMUM z", "a005\nb100\n"},
      {"l.txt", "z 2 LZ 3", "MINIMUM z", "ap12\nbp01\n"},
      {"t.txt", "z 2 TS 4", "MAXIMUM z", "a005+\nb000+\n"},
      {"t.txt", "z 2 TS 4", "MINIMUM z", "a012-\nb001-\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fields) + " " + c.summary);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE ") + c.input + " STREAM LF\n/FIELDS k 1 CHARACTER 1, " +
                      c.fields + "\n/KEYS k\n/SUMMARIZE " + c.summary +
                      "\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
  }
}

TEST_F(Summaries, AnAverageOfSinglePrecisionFloatsIsDividedInTheirForm) {
  auto record = [](char key, float value) {
    std::string r(1, key);
    r.append(reinterpret_cast<const char*>(&value), 4);
    return r;
  };
  writeFile(dir_ + "/in.dat", record('b', 1.5f) + record('a', 2.0f) + record('b', 2.5f) +
                                  record('b', 4.0f) + record('a', -1.0f) + record('c', 7.0f));
  std::string log;
  ASSERT_EQ(run("/INFILE in.dat FIXED 5\n/FIELDS k 1 CHARACTER 1, f 2 FLOAT 4\n/KEYS k\n"
                "/SUMMARIZE AVERAGE f\n/OUTFILE out.dat FIXED 5\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.dat"),
            record('a', 0.5f) + record('b', 8.0f / 3.0f) + record('c', 7.0f));
}

// Two sources of different separators (a ',' and a ';' file, keys enclosed where they hold a
// separator), by python3's csv, and what a summary of them gives: the first record of each key
// (the first source's before the second's) in its own source's separator, its count replaced by
// the group's total. sorted.csv and sorted.ssv hold the same rows sorted by key, for a merge.
constexpr const char* kSourcesApart = R"(
import csv, random
random.seed(53)
keys = [''.join(random.choice('abcd,;') for _ in range(6)) for _ in range(3000)]
def rows(n):
    return [[random.choice(keys), str(random.randint(0, 99999)),
             ''.join(random.choice('xyz;,') for _ in range(3))] for _ in range(n)]
a, b = rows(50000), rows(50000)
def write(path, sep, rs):
    with open(path, 'w', newline='') as f:
        csv.writer(f, delimiter=sep, lineterminator='\n').writerows(rs)
write('a.csv', ',', a)
write('b.csv', ';', b)
write('sorted.csv', ',', sorted(a, key=lambda r: r[0]))
write('sorted.ssv', ';', sorted(b, key=lambda r: r[0]))
def raw(v, sep):
    return '"' + v.replace('"', '""') + '"' if sep in v or '"' in v else v
first, total = {}, {}
for r, sep in [(r, ',') for r in a] + [(r, ';') for r in b]:
    first.setdefault(r[0], (r, sep))
    total[r[0]] = total.get(r[0], 0) + int(r[1])
with open('expected', 'w') as f:
    for k in sorted(first):
        r, sep = first[k]
        f.write(sep.join([raw(k, sep), str(total[k]), raw(r[2], sep)]) + '\n')
)";

// A total of a delimited field over sources whose delimiters differ reads each record's field by
// its own source's delimiters, in memory, through sortwork and in a merge.
TEST_F(Summaries, TotalsOfSourcesWhoseDelimitersDifferReadEachRecordByItsOwn) {
  writeFile(dir_ + "/rows.py", kSourcesApart);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string fields =
      "/FIELDS k 1:, n 2: - 2: EN\n/KEYS k\n/SUMMARIZE TOTAL n\n/OUTFILE out.txt STREAM LF\n";
  auto sources = [](const char* first, const char* second) {
    return std::string("/INFILE ") + first + " STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n" +
           "/INFILE " + second + " STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"'\n";
  };
  struct Case {
    const char* what;
    std::string task;
  };
  const Case cases[] = {
      {"sorted in memory", sources("a.csv", "b.csv") + fields},
      {"sorted through sortwork",
       sources("a.csv", "b.csv") + "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n" + fields},
      {"merged", sources("sorted.csv", "sorted.ssv") + "/MERGE\n" + fields},
  };
  const std::string want = readFile(dir_ + "/expected");
  ASSERT_GT(want.size(), 30000u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run(c.task, &log), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
    if (c.task.find("/MEMORY") != std::string::npos) {
      EXPECT_EQ(log.find("Workspace used (bytes):                0"), std::string::npos) << log;
    }
  }
}

// Blank-separated lines with keys, amounts and tags apart by runs of one to three blanks, and
// the fields python3 expects of a summary of them: the first record of each key in key order,
// its amount replaced by the key's total.
constexpr const char* kBlankSeparatedTotals = R"(
import random
random.seed(59)
rows = [('k%d' % random.randrange(300), random.randint(-9999, 9999),
         't%d' % random.randrange(99)) for _ in range(100000)]
with open('in.txt', 'w') as f:
    for k, a, t in rows:
        f.write(k + ' ' * random.randint(1, 3) + str(a) + ' ' * random.randint(1, 3) + t + '\n')
first, total = {}, {}
for k, a, t in rows:
    first.setdefault(k, t)
    total[k] = total.get(k, 0) + a
with open('expected', 'w') as f:
    for k in sorted(first):
        f.write(' '.join([k, str(total[k]), first[k]]) + '\n')
)";

// A blank-separated field holds the blanks that part it from the field before: a total replaces
// the value behind them (it joined the field before to the total), in memory and through
// sortwork.
TEST_F(Summaries, TotalsOfBlankSeparatedFieldsKeepTheBlanksInFrontOfThem) {
  writeFile(dir_ + "/rows.py", kBlankSeparatedTotals);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  for (const char* memory : {"", "/MEMORY 1 MEGABYTES\n"}) {
    SCOPED_TRACE(memory);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run(std::string(memory) + "/WORKSPACE " + dir_ +
                      "\n/INFILE in.txt STREAM LF\n/FIELDS k 1:, n 2: - 2: EN\n/KEYS k\n"
                      "/SUMMARIZE TOTAL n\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    // The fields of each record, one blank apart.
    ASSERT_EQ(shell("cd '" + dir_ + "' && awk '{ $1 = $1; print }' out.txt > got"), 0);
    EXPECT_TRUE(readFile(dir_ + "/got") == readFile(dir_ + "/expected")) << "output differs";
  }
}

// Two summarised fields whose bytes overlap would fold into each other: the task is refused with
// 433 at the later one, where the records summarised hold them (the records as read, or those an
// input reformat reshaped); fields apart there are folded.
TEST_F(Summaries, FieldsWhoseBytesOverlapWhereTheRecordsHoldThemAreRefused) {
  writeFile(dir_ + "/in.txt", "k000120030xyz\nk000100050xyz\nk101010002xyz\n");
  struct Case {
    const char* what;
    const char* statements;
    const char* expected;  // none: refused with 433
  };
  const Case cases[] = {
      {"bytes 3-6 and 5-8", "/SUMMARIZE TOTAL a, TOTAL b\n", nullptr},
      {"bytes 3-6 and 7-10", "/SUMMARIZE TOTAL a, TOTAL c\n", "k0  22  80xyz\nk101010002xyz\n"},
      {"bytes 3-6 and 5-8, kept together inside one field",
       "/REFORMAT k, w\n/SUMMARIZE TOTAL a, TOTAL b\n", nullptr},
      {"bytes 3-6 and 5-8, kept each on its own",
       "/REFORMAT k, a, b\n/SUMMARIZE TOTAL a, TOTAL b\n", "k0  222200\nk101010100\n"},
      {"bytes 3-6 and 7-10, kept inside one field",
       "/REFORMAT k, w\n/SUMMARIZE TOTAL a, TOTAL c\n", "k0  22  80\nk101010002\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    const int status =
        run(std::string("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 2, a 3 EN 4, b 5 EN 4, "
                        "c 7 EN 4, w 3 CHARACTER 8\n/KEYS k\n") +
                c.statements + "/OUTFILE out.txt STREAM LF\n",
            &log);
    if (c.expected == nullptr) {
      EXPECT_EQ(status, 2) << log;
      EXPECT_NE(log.find("(FSMOV) field overlaps another summarized field"), std::string::npos)
          << log;
      EXPECT_FALSE(exists(dir_ + "/out.txt"));
    } else {
      EXPECT_EQ(status, 0) << log;
      EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
    }
  }
}

// Edited numerics are summarised in the locale's form, as conditions and conversions read them:
// its decimal point and, where it groups digits, its grouping character (maximums compare by
// it); totals and averages are written with its decimal point. python3 makes the records in
// each locale's form (grouped where the locale groups) and the expected summary by its locale
// conventions and exact decimals (sums kept to the group's fraction digits, averages rounded
// half up to them, the largest value's text), for fixed and delimited fields, folded by the
// sort (/STABLE keeps a summarising sort a sort), by the hash table a summarising sort on a
// fixed key is folded in otherwise, and by an aggregation's table (sorted instead under
// VARNHOLT_ULTRA=0).
constexpr const char* kLocaleSummary = R"(
import locale, random, sys
from decimal import Decimal, ROUND_HALF_UP
name, kind, function, road = sys.argv[1:5]
locale.setlocale(locale.LC_ALL, name)
point = locale.localeconv()['decimal_point']
rng = random.Random(53)
rows = []
for r in range(240):
    # The first record has the first key: the grand total's other bytes are its bytes whether
    # they are taken in input or in key order.
    key = 'a' if r == 0 else 'abcdef'[rng.randrange(6)]
    digits = rng.randrange(3)
    # Key a holds small numbers only: no grouping in its texts.
    top = 999 if key == 'a' else 9999999
    value = Decimal(rng.randint(-top, top)).scaleb(-digits)
    shown = locale.format_string('%.' + str(digits) + 'f', value, grouping=True)
    rows.append((key, value, digits, shown, '%04d' % r))
def line(key, text, tag, width):
    if kind == 'fixed':
        return key + text.rjust(14) + tag
    return key + ';' + text.rjust(width) + ';' + tag
with open('in.txt', 'w') as f:
    for key, value, digits, shown, tag in rows:
        f.write(line(key, shown, tag, 0) + '\n')
def folded(group, key):
    if function == 'MAXIMUM':
        # The text of the group's largest value (the first of equal ones), as it stands.
        largest = group[0]
        for g in group[1:]:
            if g[1] > largest[1]:
                largest = g
        return line(key, largest[3], group[0][4], 0)
    digits = max(g[2] for g in group)
    total = sum(g[1] for g in group)
    if function == 'AVERAGE':
        total = (total / len(group)).quantize(Decimal(1).scaleb(-digits), rounding=ROUND_HALF_UP)
    text = ('%.' + str(digits) + 'f') % total
    return line(key, text.replace('.', point), group[0][4], len(group[0][3]))
with open('expected', 'w') as f:
    for key in sorted(set(r[0] for r in rows)):
        f.write(folded([r for r in rows if r[0] == key], key) + '\n')
    if road == 'aggregate':
        f.write(folded(rows, '*') + '\n')
)";

TEST_F(Summaries, EditedNumericsAreSummarisedInTheLocalesForm) {
  struct Case {
    const char* locale;
    const char* kind;  // fixed or delimited
    const char* function;
    const char* road;  // sort, hash (a summarising sort) or aggregate
    const char* environment;
  };
  const Case cases[] = {
      {"de_DE.utf8", "fixed", "TOTAL", "sort", ""},
      {"de_DE.utf8", "fixed", "AVERAGE", "sort", ""},
      {"de_DE.utf8", "fixed", "TOTAL", "hash", ""},
      {"de_DE.utf8", "fixed", "AVERAGE", "hash", ""},
      {"de_DE.utf8", "fixed", "MAXIMUM", "hash", ""},
      {"de_DE.utf8", "delimited", "TOTAL", "sort", ""},
      {"de_DE.utf8", "delimited", "AVERAGE", "sort", ""},
      {"de_DE.utf8", "fixed", "TOTAL", "aggregate", ""},
      {"de_DE.utf8", "fixed", "AVERAGE", "aggregate", "VARNHOLT_ULTRA=0"},
      {"en_US.utf8", "fixed", "TOTAL", "sort", ""},
      {"en_US.utf8", "fixed", "TOTAL", "hash", ""},
      {"en_US.utf8", "delimited", "AVERAGE", "sort", ""},
      {"C", "fixed", "TOTAL", "hash", ""},
      {"C", "fixed", "AVERAGE", "sort", ""},
      {"C", "delimited", "TOTAL", "sort", ""},
  };
  writeFile(dir_ + "/reference.py", kLocaleSummary);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " " + c.kind + " " + c.function + " " + c.road + " " +
                 c.environment);
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool installed = std::setlocale(LC_ALL, c.locale) != nullptr;
    std::setlocale(LC_ALL, saved.c_str());
    if (!installed) {
      ADD_FAILURE() << "no " << c.locale << " locale";
      continue;
    }
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 reference.py " + c.locale + " " + c.kind + " " +
                    c.function + " " + c.road),
              0);
    const bool fixed = std::string(c.kind) == "fixed";
    const std::string input = fixed ? "/INFILE in.txt STREAM LF\n"
                                      "/FIELDS k 1 CHARACTER 1, n 2 EN 14\n"
                                    : "/INFILE in.txt STREAM LF FIELDSEPARATOR ';'\n"
                                      "/FIELDS k 1:, n 2: - 2: EN\n";
    const std::string summary = std::string(c.function) + " n";
    const std::string road = c.road;
    const std::string task =
        (road == "sort" ? "/STABLE\n" : "") + input +
        (road != "aggregate"
             ? "/KEYS k\n/SUMMARIZE " + summary + "\n"
             : "/DIMENSIONSET S ROLLUP (k) ALLVALUELABELS k '*'\n/GROUPBY S /SUMMARIZE " +
                   summary + "\n") +
        "/OUTFILE out.txt STREAM LF\n";
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    EXPECT_EQ(run(task, &log, std::string("LC_ALL=") + c.locale + " " + c.environment), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), readFile(dir_ + "/expected"));
  }
}


// An XML source and a delimited source whose header names the same fields: city is a 256-byte
// text at a fixed place in the XML records and a delimited field in the others. Its minimum,
// maximum, first and last compare the texts padded with blanks and are written as each summary
// record holds the field (the XML record's place padded, the delimited field as it stands); n
// is a number in the one and a text in the other, so that no type compares both (464).
TEST_F(Summaries, TextsAHeaderAndAnXmlSourceHoldApartFoldAtEachRecordsOwnPlace) {
  writeOrdersSchema("", "<xs:element name=\"n\" type=\"xs:decimal\"/>");
  auto order = [](const char* customer, const char* city) {
    return std::string("<order><customer>") + customer + "</customer><city>" + city +
           "</city><n>1</n></order>\n";
  };
  writeFile(dir_ + "/o.xml",
            "<?xml version=\"1.0\"?>\n<orders xmlns:xsi=\"http://www.w3.org/2001/"
            "XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"orders.xsd\">\n" +
                order("k1", "pear") + order("k2", "fig") + order("k1", "apple") + "</orders>\n");
  writeFile(dir_ + "/h.csv", "customer,city,n\nk1,quince,5\nk3,plum,6\nk2,fig,7\n");
  // A text of the XML records: at its 256-byte place, padded with blanks.
  auto padded = [](const std::string& text) { return text + std::string(256 - text.size(), ' '); };
  const std::string xml = "/INFILE o.xml XML\n";
  const std::string csv = "/INFILE h.csv STREAM LF FIELDSEPARATOR ',' HEADER h LAYOUT hn\n";
  struct Case {
    const char* summary;
    bool xmlFirst;
    int status;
    std::string bytes;
  };
  const Case cases[] = {
      {"MAXIMUM city", true, 0,
       padded("k1") + "," + padded("quince") + "\n" + padded("k2") + "," + padded("fig") + "\n" +
           "k3,plum\n"},
      {"MINIMUM city", true, 0,
       padded("k1") + "," + padded("apple") + "\n" + padded("k2") + "," + padded("fig") + "\n" +
           "k3,plum\n"},
      {"LAST city", true, 0,
       padded("k1") + "," + padded("quince") + "\n" + padded("k2") + "," + padded("fig") + "\n" +
           "k3,plum\n"},
      {"MAXIMUM city", false, 0, "k1,quince\nk2,fig\nk3,plum\n"},
      {"MINIMUM city", false, 0, "k1,apple\nk2,fig\nk3,plum\n"},
      {"LAST city", false, 0, "k1,apple\nk2,fig\nk3,plum\n"},
      {"FIRST city", false, 0, "k1,quince\nk2,fig\nk3,plum\n"},
      {"MAXIMUM n", true, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.summary) + (c.xmlFirst ? ", XML first" : ", header first"));
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    EXPECT_EQ(run("/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT hn\n" + (c.xmlFirst ? xml + csv
                                                                               : csv + xml) +
                      "/KEYS customer\n/STABLE\n/SUMMARIZE " + c.summary +
                      "\n/OUTFILE out.txt STREAM LF ','\n/REFORMAT customer, city\n",
                  &log),
              c.status)
        << log;
    if (c.status == 0) {
      EXPECT_EQ(readFile(dir_ + "/out.txt"), c.bytes);
    } else {
      EXPECT_NE(log.find("(IQNAM) field reference \"n\" is ambiguous"), std::string::npos) << log;
      EXPECT_FALSE(exists(dir_ + "/out.txt"));
    }
  }
}


// A delimited source whose header names "customer" and "city" beside an XML source whose
// layout makes city nillable: each record's value is null by its own source's indication (the
// header's field is never null: an empty one is an empty text). A group of nil values alone
// keeps its null (written empty, as a copy writes it); a present value taken into an XML record
// is written at its place padded with blanks.
TEST_F(Summaries, TextsAHeaderHoldsBesideNillableXmlTextsAreNullByTheirOwnSources) {
  writeOrdersSchema(" nillable=\"true\"", "");
  auto order = [](const char* customer, const char* city) {
    const std::string value = city != nullptr ? std::string("<city>") + city + "</city>"
                                              : std::string("<city xsi:nil=\"true\"/>");
    return std::string("<order><customer>") + customer + "</customer>" + value + "</order>\n";
  };
  // k1: nil, then "pear"; k2: nil alone; k3: nil beside the header's empty city; k4: nil beside
  // the header's "fig".
  writeFile(dir_ + "/o.xml",
            "<?xml version=\"1.0\"?>\n<orders xmlns:xsi=\"http://www.w3.org/2001/"
            "XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"orders.xsd\">\n" +
                order("k1", nullptr) + order("k2", nullptr) + order("k1", "pear") +
                order("k3", nullptr) + order("k4", nullptr) + "</orders>\n");
  writeFile(dir_ + "/h.csv", "customer,city\nk1,apple\nk3,\nk4,fig\n");
  auto padded = [](const std::string& text) { return text + std::string(256 - text.size(), ' '); };
  const std::string nilAlone = padded("k2") + ",\n";
  expectBesideXml(
      {{"MAXIMUM city", true,
        padded("k1") + "," + padded("pear") + "\n" + nilAlone + padded("k3") + "," +
            padded("") + "\n" + padded("k4") + "," + padded("fig") + "\n"},
       {"MINIMUM city", true,
        padded("k1") + "," + padded("apple") + "\n" + nilAlone + padded("k3") + "," +
            padded("") + "\n" + padded("k4") + "," + padded("fig") + "\n"},
       {"FIRST city", true,
        padded("k1") + "," + padded("pear") + "\n" + nilAlone + padded("k3") + "," +
            padded("") + "\n" + padded("k4") + "," + padded("fig") + "\n"},
       {"MINIMUM city", false, "k1,apple\n" + nilAlone + "k3,\nk4,fig\n"},
       {"LAST city", false, "k1,pear\n" + nilAlone + "k3,\nk4,fig\n"}},
      "/INFILE h.csv STREAM LF FIELDSEPARATOR ',' HEADER h LAYOUT hn\n", "STREAM LF ','");
}


// The same in UTF-16LE: city is a text of 128 characters at a fixed place in the XML records,
// padded with the encoding's blanks (20 00), and a delimited field in the header's. The key
// customer compares equal across the sources, the header's value as it stands and the XML
// record's padded with the encoding's blanks (a group's summary record holds its first record's).
TEST_F(Summaries, WideTextsAHeaderAndAnXmlSourceHoldApartFoldWithTheEncodingsBlanks) {
  writeOrdersSchema("", "");
  // ASCII text as UTF-16LE.
  auto wide = [](const std::string& text) {
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
  };
  auto order = [](const char* customer, const char* city) {
    return std::string("<order><customer>") + customer + "</customer><city>" + city +
           "</city></order>\n";
  };
  writeFile(dir_ + "/o.xml",
            "\xff\xfe" + wide("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<orders "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xsi:noNamespaceSchemaLocation=\"orders.xsd\">\n" +
                               order("k1", "pear") + order("k2", "fig") + order("k1", "apple") +
                               "</orders>\n"));
  auto padded = [&wide](const std::string& text) {
    return wide(text + std::string(128 - text.size(), ' '));
  };
  writeFile(dir_ + "/h.csv", wide("customer,city\nk1,quince\nk3,plum\nk2,b\n"));
  const std::string comma = wide(",");
  const std::string lf = wide("\n");
  expectBesideXml(
      {{"MAXIMUM city", true,
        padded("k1") + comma + padded("quince") + lf + padded("k2") + comma + padded("fig") + lf +
            wide("k3,plum\n")},
       {"MINIMUM city", true,
        padded("k1") + comma + padded("apple") + lf + padded("k2") + comma + padded("b") + lf +
            wide("k3,plum\n")},
       {"MAXIMUM city", false, wide("k1,quince\nk2,fig\nk3,plum\n")},
       {"LAST city", false, wide("k1,apple\nk2,fig\nk3,plum\n")}},
      "/INFILE h.csv STREAM LF FIELDSEPARATOR ',' HEADER h ENCODING UTF-16LE LAYOUT hn\n",
      "STREAM LF ',' ENCODING UTF-16LE");
}


// Two XML sources whose layouts place t apart (the second has an element more), their
// documents in UTF-8 and ISO-8859-1: the texts read alike, so each value is compared and taken
// as its bytes stand (as keys compare them and a copy writes them), into the summary record of
// either source.
TEST_F(Summaries, XmlTextsOfDocumentsInDifferentEncodingsFoldAsTheirBytesStand) {
  for (const char* source : {"u", "l"}) {
    const bool latin = std::string(source) == "l";
    writeFile(dir_ + "/" + source + ".xsd",
              std::string("<?xml version=\"1.0\"?>\n"
                          "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                          "<xs:element name=\"r\"><xs:complexType><xs:sequence>"
                          "<xs:element name=\"o\" maxOccurs=\"unbounded\"><xs:complexType>"
                          "<xs:sequence><xs:element name=\"k\" type=\"xs:string\"/>") +
                  (latin ? "<xs:element name=\"x\" type=\"xs:string\" minOccurs=\"0\"/>" : "") +
                  "<xs:element name=\"t\" type=\"xs:string\"/></xs:sequence></xs:complexType>"
                  "</xs:element></xs:sequence></xs:complexType></xs:element></xs:schema>\n");
  }
  auto document = [](const char* schema, const char* encoding, const std::string& orders) {
    return std::string("<?xml version=\"1.0\" encoding=\"") + encoding +
           "\"?>\n<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:noNamespaceSchemaLocation=\"" + schema + "\">\n" + orders + "</r>\n";
  };
  auto order = [](const char* k, const std::string& t) {
    return std::string("<o><k>") + k + "</k><t>" + t + "</t></o>\n";
  };
  // e acute in UTF-8 (C3 A9) beside u umlaut in ISO-8859-1 (FC); "b" beside "a".
  writeFile(dir_ + "/u.xml",
            document("u.xsd", "UTF-8", order("k1", "\xc3\xa9") + order("k2", "b")));
  writeFile(dir_ + "/l.xml",
            document("l.xsd", "ISO-8859-1", order("k1", "\xfc") + order("k2", "a")));
  auto line = [](const std::string& k, const std::string& t) {
    return k + std::string(256 - k.size(), ' ') + "," + t + std::string(256 - t.size(), ' ') +
           "\n";
  };
  struct Case {
    const char* summary;
    bool utf8First;
    std::string bytes;
  };
  const Case cases[] = {
      {"MAXIMUM t", true, line("k1", "\xfc") + line("k2", "b")},
      {"MAXIMUM t", false, line("k1", "\xfc") + line("k2", "b")},
      {"MINIMUM t", true, line("k1", "\xc3\xa9") + line("k2", "a")},
      {"MINIMUM t", false, line("k1", "\xc3\xa9") + line("k2", "a")},
      {"LAST t", true, line("k1", "\xfc") + line("k2", "a")},
      {"LAST t", false, line("k1", "\xc3\xa9") + line("k2", "b")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.summary) + (c.utf8First ? ", UTF-8 first" : ", ISO-8859-1 first"));
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    EXPECT_EQ(run(std::string(c.utf8First ? "/INFILE u.xml XML\n/INFILE l.xml XML\n"
                                          : "/INFILE l.xml XML\n/INFILE u.xml XML\n") +
                      "/KEYS k\n/STABLE\n/SUMMARIZE " + c.summary +
                      "\n/OUTFILE out.txt STREAM LF ','\n/REFORMAT k, t\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.bytes);
  }
}


// Two XML sources whose layouts place d apart (the second has an element more), d nillable in
// the first only: each record's value is null by its own source's indicator byte, a key of
// null values alone keeps its summary record's null (written 0, as a copy writes it).
TEST_F(Summaries, NumbersOneXmlLayoutMakesNillableAreNullByTheirOwnSourcesIndicator) {
  auto layout = [](const char* element, const char* extra) {
    return std::string(
               "<?xml version=\"1.0\"?>\n"
               "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
               "<xs:element name=\"orders\"><xs:complexType><xs:sequence>\n"
               "<xs:element name=\"order\" minOccurs=\"0\" maxOccurs=\"unbounded\">"
               "<xs:complexType><xs:sequence><xs:element name=\"customer\" type=\"xs:string\"/>") +
           extra + element +
           "</xs:sequence></xs:complexType></xs:element>\n</xs:sequence></xs:complexType>"
           "</xs:element>\n</xs:schema>\n";
  };
  writeFile(dir_ + "/a.xsd",
            layout("<xs:element name=\"d\" type=\"xs:decimal\" nillable=\"true\"/>", ""));
  writeFile(dir_ + "/b.xsd", layout("<xs:element name=\"d\" type=\"xs:decimal\"/>",
                                    "<xs:element name=\"x\" type=\"xs:string\" minOccurs=\"0\"/>"));
  auto document = [](const char* schema, const std::string& orders) {
    return std::string("<?xml version=\"1.0\"?>\n<orders xmlns:xsi=\"http://www.w3.org/2001/"
                       "XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"") +
           schema + "\">\n" + orders + "</orders>\n";
  };
  auto order = [](const char* customer, const char* d) {
    return std::string("<order><customer>") + customer + "</customer>" + d + "</order>\n";
  };
  const char* nil = "<d xsi:nil=\"true\"/>";
  writeFile(dir_ + "/a.xml", document("a.xsd", order("k1", "<d>5</d>") + order("k2", nil) +
                                                   order("k3", nil) + order("k1", nil)));
  writeFile(dir_ + "/b.xml", document("b.xsd", order("k1", "<d>1</d>") + order("k2", "<d>4</d>") +
                                                   order("k4", "<d>9</d>")));
  // A line of the target: the customer's 256-byte text, then d right-aligned in 32 bytes.
  auto line = [](const std::string& customer, const std::string& d) {
    return customer + std::string(256 - customer.size(), ' ') + "," +
           std::string(32 - d.size(), ' ') + d + "\n";
  };
  struct Case {
    const char* function;
    std::string bytes;
  };
  const Case cases[] = {
      {"TOTAL", line("k1", "6") + line("k2", "4") + line("k3", "0") + line("k4", "9")},
      {"MINIMUM", line("k1", "1") + line("k2", "4") + line("k3", "0") + line("k4", "9")},
      {"MAXIMUM", line("k1", "5") + line("k2", "4") + line("k3", "0") + line("k4", "9")},
      {"AVERAGE", line("k1", "3") + line("k2", "4") + line("k3", "0") + line("k4", "9")},
  };
  for (const Case& c : cases) {
    for (const char* sources : {"/INFILE a.xml XML\n/INFILE b.xml XML\n",
                                "/INFILE b.xml XML\n/INFILE a.xml XML\n"}) {
      SCOPED_TRACE(std::string(c.function) + " " + sources);
      unlink((dir_ + "/out.txt").c_str());
      std::string log;
      EXPECT_EQ(run(std::string(sources) + "/KEYS customer\n/SUMMARIZE " + c.function +
                        " d\n/OUTFILE out.txt STREAM LF ','\n/REFORMAT customer, d\n",
                    &log),
                0)
          << log;
      EXPECT_EQ(readFile(dir_ + "/out.txt"), c.bytes);
    }
  }
}

}  // namespace
