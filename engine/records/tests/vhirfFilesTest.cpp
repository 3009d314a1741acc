// Input reformats end to end through the command program: records keep only the listed fields,
// keys and conditions take the kept fields at their new places, RECORDNUMBER numbers records as
// read; each result is checked against awk and GNU sort (LC_ALL=C sort -s) over the same input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// Lines of a 6-letter name (few letters, so that names repeat), a 5-digit number and a 4-letter
// tail: "name  number tail" at 1, 8 and 14. A varying tail runs to the line's end, from none to
// 12 letters.
std::string makeLines(int count, unsigned seed, bool varyingTail = false) {
  std::mt19937 rng(seed);
  std::string s;
  for (int r = 0; r < count; ++r) {
    for (int i = 0; i < 6; ++i) s += static_cast<char>('A' + rng() % 4);
    char rest[24];
    std::snprintf(rest, sizeof rest, " %05u ", static_cast<unsigned>(rng() % 100000));
    s += rest;
    const unsigned tail = varyingTail ? rng() % 13 : 4;
    for (unsigned i = 0; i < tail; ++i) s += static_cast<char>('a' + rng() % 26);
    s += '\n';
  }
  return s;
}

constexpr const char* kFields =
    "/INFILE in.txt STREAM LF\n/FIELDS name 1 CHARACTER 6, number 8 CHARACTER 5, "
    "tail 14 CHARACTER 4\n";

class InputReformatFiles : public TalvaneDirectoryTest {
 protected:
  void SetUp() override {
    TalvaneDirectoryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    writeFile(dir_ + "/in.txt", makeLines(30000, 41));
  }
  std::string expected(const std::string& pipeline) {
    EXPECT_EQ(shell("cd '" + dir_ + "' && " + pipeline + " > expected.out"), 0) << pipeline;
    return readFile(dir_ + "/expected.out");
  }
  // Runs a task writing out.txt that must end the run (status 2) with the message, and nothing
  // written.
  void expectRefused(const std::string& task, const char* message) {
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    EXPECT_EQ(run(task, &log), 2) << log;
    EXPECT_NE(log.find(message), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
  }
  // Runs the task, which writes out.txt: the file must hold want.
  void expectOutput(const std::string& task, const std::string& want) {
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(task, &log), 0) << log;
    const std::string got = readFile(dir_ + "/out.txt");
    if (want.size() < 1000) {
      EXPECT_EQ(got, want);
    } else {
      EXPECT_TRUE(got == want) << "output differs";
    }
  }
  // A task of delimited fields kept by an input reformat and the file python3 wrote for it.
  struct KeptCase {
    const char* what;
    std::string statements;  // inputs, fields and statements before the output
    const char* expected;
  };
  // Runs the case into out.txt (the program's environment given), which must equal its
  // expected file; a case with /MEMORY must have used sortwork.
  void expectWritten(const KeptCase& c, const std::string& environment = "") {
    SCOPED_TRACE(c.what);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(c.statements + "/OUTFILE out.txt STREAM LF\n", &log, environment), 0) << log;
    const std::string want = readFile(dir_ + "/" + c.expected);
    EXPECT_GT(want.size(), 50000u);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
    if (c.statements.find("/MEMORY") != std::string::npos) {
      EXPECT_EQ(log.find("Workspace used (bytes):                0"), std::string::npos) << log;
    }
  }
};

TEST_F(InputReformatFiles, RecordsKeepTheListedFieldsAndSortByThemWhereTheyNowLie) {
  struct Case {
    const char* what;
    const char* statements;  // between the fields and the output
    const char* judge;       // shell pipeline over in.txt
  };
  const Case cases[] = {
      {"the key moves behind the tail", "/REFORMAT tail, name\n/KEYS name\n",
       "LC_ALL=C sort -s -k1.1,1.6 in.txt | awk '{print substr($0,14,4) substr($0,1,6)}'"},
      {"two keys, the second descending",
       "/REFORMAT number, tail, name\n/KEYS name, tail DESCENDING\n",
       "LC_ALL=C sort -s -k1.1,1.6 -k1.14,1.17r in.txt | "
       "awk '{print substr($0,8,5) substr($0,14,4) substr($0,1,6)}'"},
      {"a key inside a kept field moves with it",
       "/FIELDS inner 2 CHARACTER 3\n/REFORMAT tail, name\n/KEYS inner\n",
       "LC_ALL=C sort -s -k1.2,1.4 in.txt | awk '{print substr($0,14,4) substr($0,1,6)}'"},
      {"records numbered as read, then sorted",
       "/REFORMAT name, RECORDNUMBER\n/KEYS name\n",
       "awk '{printf \"%s%010d\\n\", substr($0,1,6), NR}' in.txt | LC_ALL=C sort -s -k1.1,1.6"},
      {"a condition over a kept field",
       "/CONDITION high number GE \"50000\"\n/REFORMAT number, name\n/KEYS number\n"
       "/INCLUDE high\n",
       "awk 'substr($0,8,5) >= \"50000\" {print substr($0,8,5) substr($0,1,6)}' in.txt | "
       "LC_ALL=C sort -s -k1.1,1.5"},
      {"a copy keeps the input order", "/REFORMAT tail, RECORDNUMBER\n/COPY\n",
       "awk '{printf \"%s%010d\\n\", substr($0,14,4), NR}' in.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(std::string(kFields) + c.statements + "/OUTFILE out.txt STREAM LF\n", &log), 0)
        << log;
    const std::string want = expected(c.judge);
    EXPECT_FALSE(want.empty());
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
  }
}

// A sort whose input would be cut by the parallel phase 1 (forced with VARNHOLT_ULTRA=1234, as a
// large or unsized input takes it) reads through the serial readers, which reshape each record:
// that control would have stored the records as read, which the run refused (PRLOR).
TEST_F(InputReformatFiles, ASortLargeEnoughForTheParallelReadersReshapesEveryRecord) {
  // Lines of 100 bytes: name, number and a long tail, 6 MB in all.
  std::string lines = makeLines(60000, 43);
  std::string wide;
  wide.reserve(lines.size() * 6);
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    wide.append(lines, at, end - at).append(99 - (end - at), 'w').push_back('\n');
    at = end + 1;
  }
  writeFile(dir_ + "/in.txt", wide);
  for (const char* environment : {"VARNHOLT_ULTRA=1234", ""}) {
    SCOPED_TRACE(environment);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(std::string(kFields) + "/REFORMAT tail, name\n/KEYS name\n"
                                         "/OUTFILE out.txt STREAM LF\n",
                  &log, environment),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") ==
                expected("LC_ALL=C sort -s -k1.1,1.6 in.txt | "
                         "awk '{print substr($0,14,4) substr($0,1,6)}'"))
        << "output differs";
  }
}

TEST_F(InputReformatFiles, AMergeOrdersTheReshapedRecordsAsSortMergesTheInputs) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && head -n 12000 in.txt | LC_ALL=C sort -s -k1.1,1.6 > a.txt"
                  " && tail -n 18000 in.txt | LC_ALL=C sort -s -k1.1,1.6 > b.txt"),
            0);
  std::string log;
  ASSERT_EQ(run("/MERGE\n/INFILE a.txt STREAM LF\n/INFILE b.txt STREAM LF\n"
                "/FIELDS name 1 CHARACTER 6, number 8 CHARACTER 5, tail 14 CHARACTER 4\n"
                "/REFORMAT tail, name\n/KEYS name\n/OUTFILE out.txt STREAM LF\n",
                &log),
            0)
      << log;
  const std::string want = expected(
      "LC_ALL=C sort -m -s -k1.1,1.6 a.txt b.txt | awk '{print substr($0,14,4) substr($0,1,6)}'");
  EXPECT_FALSE(want.empty());
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
}

TEST_F(InputReformatFiles, FixedRecordsAreReshapedAndNumberedAcrossInputs) {
  // Two inputs of 8-byte records: a 4-byte key, 4 bytes of payload. The reformat keeps the
  // payload's last two bytes, the key and the record number, counted over both inputs in turn.
  std::string a;
  std::string b;
  std::vector<std::string> want;
  std::mt19937 rng(7);
  int number = 0;
  for (std::string* file : {&a, &b}) {
    for (int r = 0; r < 500; ++r) {
      std::string key(4, ' ');
      for (char& ch : key) ch = static_cast<char>('0' + rng() % 3);
      std::string payload(4, ' ');
      for (char& ch : payload) ch = static_cast<char>('a' + rng() % 26);
      *file += key + payload;
      char n[16];
      std::snprintf(n, sizeof n, "%010d", ++number);
      want.push_back(payload.substr(2) + key + n);
    }
  }
  writeFile(dir_ + "/a.bin", a);
  writeFile(dir_ + "/b.bin", b);
  std::stable_sort(want.begin(), want.end(), [](const std::string& x, const std::string& y) {
    return x.substr(2, 4) > y.substr(2, 4);  // key descending, ties in input order
  });
  std::string log;
  ASSERT_EQ(run("/INFILE a.bin FIXED 8\n/INFILE b.bin FIXED 8\n"
                "/FIELDS key 1 CHARACTER 4, end 7 CHARACTER 2\n"
                "/REFORMAT end, key, RECORDNUMBER\n/KEYS key DESCENDING\n"
                "/OUTFILE out.bin OVERWRITE\n",
                &log),
            0)
      << log;
  std::string joined;  // a target without a format of its own writes lines
  for (const std::string& record : want) joined += record + "\n";
  EXPECT_EQ(readFile(dir_ + "/out.bin").size(), joined.size());
  EXPECT_TRUE(readFile(dir_ + "/out.bin") == joined) << "output differs";
}

// A field running to the record's end, kept last, makes records of varying length: sorted by a
// field before it, and copied, against GNU sort and awk of the same lines.
TEST_F(InputReformatFiles, AFieldOfVaryingLengthLastMakesRecordsOfVaryingLength) {
  writeFile(dir_ + "/in.txt", makeLines(30000, 43, true));
  struct Case {
    const char* what;
    const char* statements;
    const char* judge;
  };
  const Case cases[] = {
      {"by a field before it", "/REFORMAT number, name, rest\n/KEYS name\n",
       "LC_ALL=C sort -s -k1.1,1.6 in.txt | awk '{print substr($0,8,5) substr($0,1,6) "
       "substr($0,14)}'"},
      {"copied in the input order", "/REFORMAT number, rest\n/COPY\n",
       "awk '{print substr($0,8,5) substr($0,14)}' in.txt"},
      // A key on the field itself compares its bytes up to each record's end, the bytes a
      // shorter one lacks as blanks (the tails are letters: the order is sort's).
      {"by the field itself", "/REFORMAT name, rest\n/KEYS rest\n",
       "LC_ALL=C sort -s -t '|' -k1.14 in.txt | awk '{print substr($0,1,6) substr($0,14)}'"},
      {"by the field itself, descending, then by a field before it",
       "/REFORMAT number, name, rest\n/KEYS rest DESCENDING, name\n",
       "LC_ALL=C sort -s -t '|' -k1.14r -k1.1,1.6 in.txt | "
       "awk '{print substr($0,8,5) substr($0,1,6) substr($0,14)}'"},
      {"the same field as a key of the records as read", "/KEYS rest\n",
       "LC_ALL=C sort -s -t '|' -k1.14 in.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS name 1 CHARACTER 6, number 8 CHARACTER 5, "
                  "rest 14 CHARACTER\n" + std::string(c.statements) +
                      "/OUTFILE out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    const std::string want = expected(c.judge);
    EXPECT_FALSE(want.empty());
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
  }
}

// Bit fields are packed bit after bit, their run closed to a whole byte before the next field,
// and a key over a bit field reads it at its new place: the bits of each line taken here.
TEST_F(InputReformatFiles, BitFieldsArePackedAndSortWhereTheyNowLie) {
  const std::string lines = readFile(dir_ + "/in.txt");
  struct Line {
    std::string name;
    unsigned low;   // 3 bits of byte 1 from its second bit
    unsigned high;  // 4 bits of byte 8 from its fifth bit
  };
  std::vector<Line> records;
  for (size_t at = 0; at < lines.size();) {
    const size_t end = lines.find('\n', at);
    const std::string line = lines.substr(at, end - at);
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(line[i]); };
    records.push_back({line.substr(0, 6), (byte(0) >> 4) & 7u, byte(7) & 15u});
    at = end + 1;
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const Line& a, const Line& b) { return a.high < b.high; });
  std::string want;
  for (const Line& r : records) {
    // 3 + 4 bits from the first bit of the byte, the last bit zero.
    want += static_cast<char>((r.low << 5) | (r.high << 1));
    want += r.name + "\n";
  }
  std::string log;
  ASSERT_EQ(run(std::string(kFields) +
                    "/FIELDS low 1b2 3 BITS, high 8b5 4 BITS\n/REFORMAT low, high, name\n"
                    "/KEYS high\n/OUTFILE out.txt STREAM LF\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
}

// Comma-separated rows written by python3's csv (quoted only where a value holds a comma or a
// quote): a 6-letter code, a name, a number and a note. For each file the views of the reshaped
// records: "name" the code and the name's bytes as they stand in the row, "number" the code and
// the number, "tail" the code and the name, number and note as csv reads them, joined by the
// file's separator; a file of the same rows separated by semicolons; and the rows cut in two,
// each half in its names' order.
constexpr const char* kCsvRows = R"(
import csv, random
random.seed(11)
def word(n):
    return ''.join(random.choice('abmqxyzAMZ') for _ in range(n))
def name():
    w = word(random.randint(1, 9))
    if random.random() < 0.2: w += ',' + word(2)
    if random.random() < 0.1: w = w[:2] + '"' + w[2:]
    return w
def raw(v, sep):
    return '"' + v.replace('"', '""') + '"' if sep in v or '"' in v else v
rows = [[''.join(random.choice('ABCD') for _ in range(6)), name(),
         str(random.randint(0, 99999)), word(random.randint(0, 6))] for _ in range(ROWS)]
def write(path, rows, sep=','):
    with open(path, 'w', newline='') as f:
        csv.writer(f, delimiter=sep, lineterminator='\n').writerows(rows)
    with open(path + '.name', 'w') as f:
        f.writelines(r[0] + raw(r[1], sep) + '\n' for r in rows)
    with open(path + '.number', 'w') as f:
        f.writelines(r[0] + r[2] + '\n' for r in rows)
    with open(path + '.tail', 'w') as f:
        f.writelines(r[0] + sep.join(r[1:]) + '\n' for r in rows)
write('in.csv', rows)
write('semi.csv', rows, ';')
half = len(rows) // 2
write('a.csv', sorted(rows[:half], key=lambda r: raw(r[1], ',')))
write('b.csv', sorted(rows[half:], key=lambda r: raw(r[1], ',')))
)";

// A delimited field kept last lies from its new place to the end of each reshaped record: keys,
// conditions and record numbers read it there, in a sort in memory and through sortwork, a copy
// and a merge, and over sources whose separators differ.
TEST_F(InputReformatFiles, ADelimitedFieldKeptLastIsReadWhereItNowLies) {
  std::string generator = kCsvRows;
  generator.replace(generator.find("ROWS"), 4, "40000");
  writeFile(dir_ + "/rows.py", generator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string csv = "STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n";
  const std::string fields = "/FIELDS code 1 CHARACTER 6, name 2:, number 3: EN, tail 2:-4:\n";
  struct Case {
    const char* what;
    std::string statements;  // inputs, fields and statements before the output
    const char* judge;       // shell pipeline over the views
  };
  const Case cases[] = {
      {"sorted by the kept field", "/INFILE in.csv " + csv + fields +
           "/REFORMAT code, name\n/KEYS name\n",
       "LC_ALL=C sort -s -k1.7 in.csv.name"},
      {"sorted by the kept field through sortwork", "/INFILE in.csv " + csv + fields +
           "/REFORMAT code, name\n/KEYS name DESCENDING\n/MEMORY 1 MEGABYTES\n/WORKSPACE " +
           dir_ + "\n",
       "LC_ALL=C sort -s -k1.7r in.csv.name"},
      {"sorted by a number kept last", "/INFILE in.csv " + csv + fields +
           "/REFORMAT code, number\n/KEYS number DESCENDING\n",
       "LC_ALL=C sort -s -k1.7nr in.csv.number"},
      {"several fields kept as one, sorted by the code", "/INFILE in.csv " + csv + fields +
           "/REFORMAT code, tail\n/KEYS code DESCENDING\n",
       "LC_ALL=C sort -s -k1.1,1.6r in.csv.tail"},
      {"selected by a condition over the kept field and copied", "/INFILE in.csv " + csv +
           fields + "/CONDITION late name GE \"m\"\n/REFORMAT code, name\n/INCLUDE late\n/COPY\n",
       "awk 'substr($0,7) >= \"m\"' in.csv.name"},
      {"numbered as read and copied", "/INFILE in.csv " + csv + fields +
           "/REFORMAT code, RECORDNUMBER, name\n/COPY\n",
       "awk '{printf \"%s%010d%s\\n\", substr($0,1,6), NR, substr($0,7)}' in.csv.name"},
      {"merged", "/MERGE\n/INFILE a.csv " + csv + "/INFILE b.csv " + csv + fields +
           "/REFORMAT code, name\n/KEYS name\n",
       "LC_ALL=C sort -m -s -k1.7 a.csv.name b.csv.name"},
      {"sources separated apart", "/INFILE in.csv " + csv +
           "/INFILE semi.csv STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"'\n" + fields +
           "/REFORMAT code, tail\n/KEYS code\n",
       "cat in.csv.tail semi.csv.tail | LC_ALL=C sort -s -k1.1,1.6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(c.statements + "/OUTFILE out.txt STREAM LF\n", &log), 0) << log;
    const std::string want = expected(c.judge);
    EXPECT_GT(want.size(), 100000u);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
    if (c.statements.find("/MEMORY") != std::string::npos) {
      EXPECT_EQ(log.find("Workspace used (bytes):                0"), std::string::npos) << log;
    }
  }
}

// Rows by python3's csv of a 6-letter code, a name, a number and a note (quoted where a value
// holds the file's separator or a quote), once separated by commas and once by semicolons, and
// the records python3 expects of each reformat below that keeps several delimited fields: each
// kept as it stands in its row, the row's own separator between them. A key compares a quoted
// value without its quotes; a condition, as over the records as read, with them.
constexpr const char* kSeveralKept = R"(
import csv, random
random.seed(17)
def word(n):
    return ''.join(random.choice('abmqxyzAMZ') for _ in range(n))
def text(n):
    w = word(n)
    if random.random() < 0.2: w += random.choice(',;') + word(2)
    if random.random() < 0.1: w = w[:2] + '"' + w[2:]
    return w
rows = [[''.join(random.choice('ABCD') for _ in range(6)), text(random.randint(1, 9)),
         str(random.randint(0, 99999)), text(random.randint(0, 6))] for _ in range(30000)]
def raw(v, sep):
    return '"' + v.replace('"', '""') + '"' if sep in v or '"' in v else v
for path, sep in (('in.csv', ','), ('semi.csv', ';')):
    with open(path, 'w', newline='') as f:
        csv.writer(f, delimiter=sep, lineterminator='\n').writerows(rows)
def keep(r, sep, *fields):
    return r[0] + sep.join(raw(r[i], sep) for i in fields) + '\n'
def write(name, lines):
    open(name, 'w').write(''.join(lines))
write('by_note.expected', [keep(r, ',', 1, 3, 2)
                           for r in sorted(rows, key=lambda r: r[3], reverse=True)])
write('late.expected', [keep(r, ',', 1, 3, 2) for r in rows if raw(r[3], ',') >= 'm'])
write('numbered.expected', ['%s%010d%s' % (r[0], n + 1, keep(r, ',', 2, 3)[6:])
                            for n, r in enumerate(rows)])
both = [(r, ',') for r in rows] + [(r, ';') for r in rows]
write('apart.expected', [keep(r, sep, 3, 1) for r, sep in sorted(both, key=lambda b: b[0][1])])
write('apart_late.expected', [keep(r, sep, 1, 3) for r, sep in both if raw(r[3], sep) >= 'm'])
groups = {}
for r in rows:
    groups.setdefault(r[0], []).append(r)
write('totals.expected', [keep([c, g[0][1], str(sum(int(r[2]) for r in g)), g[0][3]], ',', 1, 2, 3)
                          for c, g in sorted(groups.items())])
)";

// Several delimited fields kept stay delimited in the reshaped records: keys, conditions,
// record numbers and totals find each kept field by its input's delimiters, counted from the
// first kept delimited field, in a sort through sortwork and in memory, a copy, and over
// sources whose separators differ; each against python3's csv.
TEST_F(InputReformatFiles, SeveralDelimitedFieldsKeptStayDelimitedInTheReshapedRecords) {
  writeFile(dir_ + "/rows.py", kSeveralKept);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string comma = "/INFILE in.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n";
  const std::string fields =
      "/FIELDS code 1 CHARACTER 6, name 2:, number 3: - 3: EN, note 4:\n";
  const KeptCase cases[] = {
      {"sorted by the second kept field, descending through sortwork",
       comma + fields + "/REFORMAT code, name, note, number\n/KEYS note DESCENDING\n" +
           "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n",
       "by_note.expected"},
      {"selected by a condition over the second kept field and copied",
       comma + fields + "/CONDITION late note GE \"m\"\n/REFORMAT code, name, note, number\n" +
           "/INCLUDE late\n/COPY\n",
       "late.expected"},
      {"numbered as read and copied",
       comma + fields + "/REFORMAT code, RECORDNUMBER, number, note\n/COPY\n",
       "numbered.expected"},
      {"sources separated apart, sorted by the second kept field",
       comma + "/INFILE semi.csv STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"'\n" + fields +
           "/REFORMAT code, note, name\n/KEYS name\n",
       "apart.expected"},
      {"sources separated apart, selected by the second kept field and copied",
       comma + "/INFILE semi.csv STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"'\n" + fields +
           "/CONDITION late note GE \"m\"\n/REFORMAT code, name, note\n/INCLUDE late\n/COPY\n",
       "apart_late.expected"},
      {"totals of the second kept field",
       comma + fields + "/REFORMAT code, name, number, note\n/KEYS code\n" +
           "/SUMMARIZE TOTAL number\n",
       "totals.expected"},
  };
  // The month's names are the C locale's, as python3 writes them.
  for (const KeptCase& c : cases) expectWritten(c, "LC_ALL=C");
}

// The rows of the test above with parts of fields and ranges of fields kept among the delimited
// fields: a part is bytes 2-5 of the name as read (without its enclosing characters, doubled
// closing characters single), a range the number and the note joined by the separator. In the
// reshaped records each is one field, enclosed again when it holds the separator or a quote.
constexpr const char* kPartsKept = R"(
import csv, random
random.seed(29)
def word(n, letters='abmqxyzAMZ'):
    return ''.join(random.choice(letters) for _ in range(n))
def text(n):
    w = word(n)
    if random.random() < 0.25: w = w[:1] + random.choice(',;') + w[1:]
    if random.random() < 0.15: w = w[:2] + '"' + w[2:]
    return w
rows = [[''.join(random.choice('ABCD') for _ in range(6)), text(random.randint(1, 9)),
         str(random.randint(0, 99999)), text(random.randint(0, 6))] for _ in range(30000)]
plain = [[r[0], word(random.randint(1, 9)), r[2], word(random.randint(0, 6))] for r in rows]
def raw(v, sep):
    return '"' + v.replace('"', '""') + '"' if sep in v or '"' in v else v
for path, sep, rs in (('in.csv', ',', rows), ('semi.csv', ';', rows), ('plain.csv', ',', plain)):
    with open(path, 'w', newline='') as f:
        csv.writer(f, delimiter=sep, lineterminator='\n').writerows(rs)
def part(r):
    return r[1][1:5]
def span(r, sep):
    return r[2] + sep + r[3]
def keep(r, sep, *values):
    return r[0] + sep.join(raw(v, sep) for v in values) + '\n'
def write(name, lines):
    open(name, 'w').write(''.join(lines))
write('by_part.expected', [keep(r, ',', part(r), span(r, ','), r[3])
                           for r in sorted(rows, key=part, reverse=True)])
write('by_span.expected', [keep(r, ',', r[1], span(r, ','), part(r))
                           for r in sorted(rows, key=lambda r: span(r, ','))])
write('part_late.expected', [keep(r, ',', r[3], part(r)) for r in rows
                             if raw(part(r), ',') >= 'm'])
both = [(r, ',') for r in rows] + [(r, ';') for r in rows]
write('apart.expected', [keep(r, sep, part(r), span(r, sep), r[1])
                         for r, sep in sorted(both, key=lambda b: part(b[0]))])
write('plain.expected', [keep(r, ',', part(r), r[3]) for r in sorted(plain, key=part)])
)";

// A part of a delimited field and a range of delimited fields kept with other delimited fields
// are each one field of the reshaped records: keys, conditions and copies take them there, in
// memory and through sortwork, from sources of different separators; python3's csv writes the
// inputs and the expected records.
TEST_F(InputReformatFiles, PartsAndRangesKeptWithOtherDelimitedFieldsAreOneFieldEach) {
  writeFile(dir_ + "/rows.py", kPartsKept);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string comma = "/INFILE in.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n";
  const std::string fields =
      "/FIELDS code 1 CHARACTER 6, name 2:, initials 2:2 - 2:5, span 3: - 4:, note 4:\n";
  const KeptCase cases[] = {
      {"sorted by the part, descending through sortwork",
       comma + fields + "/REFORMAT code, initials, span, note\n/KEYS initials DESCENDING\n" +
           "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n",
       "by_part.expected"},
      {"sorted by the range in memory",
       comma + fields + "/REFORMAT code, name, span, initials\n/KEYS span\n", "by_span.expected"},
      {"selected by a condition over the part and copied",
       comma + fields + "/CONDITION late initials GE \"m\"\n/REFORMAT code, note, initials\n" +
           "/INCLUDE late\n/COPY\n",
       "part_late.expected"},
      {"sources separated apart, sorted by the part",
       comma + "/INFILE semi.csv STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"'\n" + fields +
           "/REFORMAT code, initials, span, name\n/KEYS initials\n",
       "apart.expected"},
      {"a part of records without enclosing characters",
       "/INFILE plain.csv STREAM LF FIELDSEPARATOR ','\n" + fields +
           "/REFORMAT code, initials, note\n/KEYS initials\n",
       "plain.expected"},
  };
  for (const KeptCase& c : cases) expectWritten(c);
}

// Blank-separated lines: some start with blanks, fields are parted by runs of blanks and tabs,
// some lines stop after the first or second field, some end in blanks. Each field is what the
// records hold: a field takes the run of blanks before it (as GNU sort's fields without -b), a
// line's trailing blanks are a field of their own, a field after the line's end is empty. The
// expected records keep the first four bytes and the listed fields as they stand, one after
// another.
constexpr const char* kBlankSeparated = R"(
import random
random.seed(31)
def blanks():
    return ''.join(random.choice('  \t') for _ in range(random.randint(1, 3)))
def word():
    return ''.join(random.choice('abmqxyzAMZ') for _ in range(random.randint(1, 7)))
lines = []
for _ in range(30000):
    line = (blanks() if random.random() < 0.1 else '') + 'C' + word()[:1] + word() + word()
    for _ in range(random.choice((0, 1, 4, 4, 4, 4))):
        line += blanks() + word()
    if random.random() < 0.1: line += blanks()
    lines.append(line)
open('in.txt', 'w').write(''.join(l + '\n' for l in lines))
def fields(s):
    out, i = [], 0
    while i < len(s):
        j = i
        while j < len(s) and s[j] in ' \t': j += 1
        while j < len(s) and s[j] not in ' \t': j += 1
        out.append(s[i:j])
        i = j
    return out
def field(s, n):
    f = fields(s)
    return f[n - 1] if n <= len(f) else ''
def keep(s, *numbers):
    return s[:4] + ''.join(field(s, n) for n in numbers) + '\n'
def key(n):
    return lambda s: field(s, n).ljust(80)
def write(name, out):
    open(name, 'w').write(''.join(out))
write('by_third.expected', [keep(s, 1, 3, 5) for s in sorted(lines, key=key(3), reverse=True)])
write('by_fifth.expected', [keep(s, 2, 4, 5) for s in sorted(lines, key=key(5))])
write('late.expected', [keep(s, 1, 2, 6) for s in lines if field(s, 2) >= ' m'])
write('whole.expected', [s[:4] + s + '\n' for s in sorted(lines, key=lambda s: s.ljust(80),
                                                          reverse=True)])
def span(s, first, last):
    return ''.join(field(s, n) for n in range(first, last + 1))
write('span_last.expected', [s[:4] + field(s, 2) + span(s, 3, 5) + '\n'
                             for s in sorted(lines, key=lambda s: span(s, 3, 5).ljust(80))])
write('span_late.expected', [s[:4] + field(s, 1) + field(s, 2) + span(s, 4, 6) + '\n'
                             for s in lines if span(s, 4, 6).ljust(80) >= ' m'.ljust(80)])
)";

// Whole fields of blank-separated records kept in the records' order stay fields of the reshaped
// records: each field after the first brings the blanks that parted it, a field the record does
// not have is empty and only fields as empty follow it; a range of whole fields kept last after
// them stays the fields it spans. Keys and conditions read each kept field as the records held
// it, in memory and through sortwork, against python3. Records of one field (FIELDSEPARATOR
// NONE) keep it whole, their other fields empty.
TEST_F(InputReformatFiles, WholeFieldsOfBlankSeparatedRecordsKeptInTheirOrderStayFields) {
  writeFile(dir_ + "/rows.py", kBlankSeparated);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string fields =
      "/INFILE in.txt STREAM LF\n/FIELDS code 1 CHARACTER 4, first 1:, second 2:, third 3:, "
      "fourth 4:, fifth 5:, sixth 6:\n";
  const KeptCase cases[] = {
      {"sorted by the second kept field, descending through sortwork",
       fields + "/REFORMAT code, first, third, fifth\n/KEYS third DESCENDING\n" +
           "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n",
       "by_third.expected"},
      {"sorted by the last kept field in memory",
       fields + "/REFORMAT code, second, fourth, fifth\n/KEYS fifth\n", "by_fifth.expected"},
      {"selected by a condition over the second kept field and copied",
       fields + "/CONDITION late second GE \" m\"\n/REFORMAT code, first, second, sixth\n" +
           "/INCLUDE late\n/COPY\n",
       "late.expected"},
      {"records of one field, sorted by it",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR NONE\n/FIELDS code 1 CHARACTER 4, first 1:, "
       "second 2:\n/REFORMAT code, first, second\n/KEYS first DESCENDING\n",
       "whole.expected"},
      {"a range of whole fields kept last, sorted by it through sortwork",
       fields + "/FIELDS rest 3: - 5:\n/REFORMAT code, second, rest\n/KEYS rest\n" +
           "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n",
       "span_last.expected"},
      {"a range of whole fields kept last, selected by a condition over it and copied",
       fields + "/FIELDS rest 4: - 6:\n/CONDITION late rest GE \" m\"\n" +
           "/REFORMAT code, first, second, rest\n/INCLUDE late\n/COPY\n",
       "span_late.expected"},
  };
  for (const KeptCase& c : cases) expectWritten(c);
}

// Comma-separated lines without enclosing characters, some short of their last fields. A
// range of fields kept last stays the fields it spans: its value, separators and all, as the
// records held it; a short record's range ends where the record does.
constexpr const char* kRangeLast = R"(
import random
random.seed(37)
def word():
    return ''.join(random.choice('abmqxyzAMZ') for _ in range(random.randint(0, 6)))
rows = [['C' + ''.join(random.choice('ABCD') for _ in range(5))] +
        [word() for _ in range(random.choice((1, 2, 3, 5, 5, 5)))] for _ in range(30000)]
for path, sep in (('in.csv', ','), ('semi.csv', ';')):
    open(path, 'w').write(''.join(sep.join(r) + '\n' for r in rows))
def field(r, n):
    return r[n - 1] if n <= len(r) else ''
def span(r, sep):
    return sep.join(r[2:5])
def keep(r, sep, *values):
    return r[0] + sep.join(values) + '\n'
def write(name, out):
    open(name, 'w').write(''.join(out))
def key(r):
    return span(r, ',').ljust(80)
write('by_span.expected', [keep(r, ',', field(r, 2), span(r, ','))
                           for r in sorted(rows, key=key, reverse=True)])
write('span_late.expected', [keep(r, ',', field(r, 2)[1:3], field(r, 4), span(r, ','))
                             for r in rows if span(r, ',') >= 'm'])
both = [(r, ',') for r in rows] + [(r, ';') for r in rows]
write('apart.expected', [keep(r, sep, field(r, 2), span(r, sep))
                         for r, sep in sorted(both, key=lambda b: span(b[0], b[1]).ljust(80))])
)";

// A range of delimited fields kept last with other delimited fields, from records without
// enclosing characters, is read as the fields it spans in the reshaped records: keys and
// conditions see the range's bytes as the records held them, in memory and through sortwork,
// from sources of different separators, against python3.
TEST_F(InputReformatFiles, ARangeKeptLastFromRecordsWithoutEnclosingCharactersStaysItsFields) {
  writeFile(dir_ + "/rows.py", kRangeLast);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string comma = "/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n";
  const std::string fields =
      "/FIELDS code 1 CHARACTER 6, name 2:, inner 2:2 - 2:3, fourth 4:, span 3: - 5:\n";
  const KeptCase cases[] = {
      {"sorted by the range, descending through sortwork",
       comma + fields + "/REFORMAT code, name, span\n/KEYS span DESCENDING\n" +
           "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n",
       "by_span.expected"},
      {"selected by a condition over the range after a part, and copied",
       comma + fields + "/CONDITION late span GE \"m\"\n/REFORMAT code, inner, fourth, span\n" +
           "/INCLUDE late\n/COPY\n",
       "span_late.expected"},
      {"sources separated apart, sorted by the range",
       comma + "/INFILE semi.csv STREAM LF FIELDSEPARATOR ';'\n" + fields +
           "/REFORMAT code, name, span\n/KEYS span\n",
       "apart.expected"},
  };
  for (const KeptCase& c : cases) expectWritten(c);
}

// Two sources of a code and three fields after it: python3's csv writes the first with quotes
// where a value holds the separator or a quote, the second is plain, its records short of their
// last fields at times. A range of the last two fields kept last is enclosed again in the first
// source's reshaped records and stays the fields it spans in the second's. Each record of the
// expected files is (the reshaped record, the range's value as a key reads it, the field kept
// before it, what a condition reads: the first source's range with its enclosing characters);
// both orders of the sources.
constexpr const char* kRangeLastOfBothKinds = R"(
import csv, random
random.seed(53)
def word(n):
    return ''.join(random.choice('abmqxyzAMZ') for _ in range(n))
def text(n):
    w = word(n)
    if random.random() < 0.25: w = w[:1] + ',' + w[1:]
    if random.random() < 0.15: w = w[:2] + '"' + w[2:]
    return w
def code():
    return ''.join(random.choice('ABCD') for _ in range(6))
quoted = [[code(), text(random.randint(1, 7)), text(random.randint(0, 5)),
           text(random.randint(0, 5))] for _ in range(20000)]
plain = [[code()] + [word(random.randint(0, 6)) for _ in range(random.choice((1, 2, 3, 3, 3)))]
         for _ in range(20000)]
with open('quoted.csv', 'w', newline='') as f:
    csv.writer(f, lineterminator='\n').writerows(quoted)
open('plain.csv', 'w').write(''.join(','.join(r) + '\n' for r in plain))
def raw(v):
    return '"' + v.replace('"', '""') + '"' if ',' in v or '"' in v else v
def q(r):
    span = r[2] + ',' + r[3]
    return (r[0] + raw(r[1]) + ',' + raw(span) + '\n', span, r[1], raw(span))
def p(r):
    span = ','.join(r[2:4])
    name = r[1] if len(r) > 1 else ''
    return (r[0] + name + ',' + span + '\n', span, name, span)
def write(name, lines):
    open(name, 'w').write(''.join(lines))
def pad(v):
    return v.ljust(80)
for order, recs in (('qp', [q(r) for r in quoted] + [p(r) for r in plain]),
                    ('pq', [p(r) for r in plain] + [q(r) for r in quoted])):
    by_rest = sorted(recs, key=lambda x: pad(x[1]))
    write(order + '_by_rest.expected', [x[0] for x in by_rest])
    write(order + '_by_name.expected',
          [x[0] for x in sorted(recs, key=lambda x: (pad(x[2]), pad(x[1])), reverse=True)])
    write(order + '_late.expected', [x[0] for x in recs if pad(x[3]) >= pad('m')])
    write(order + '_items.expected', [x[3] + x[0][:6] + '\n' for x in by_rest])
)";

// A range of delimited fields kept last from sources of which only one has enclosing characters
// is read as each source's reshaped records hold it (enclosed again, or the fields it spans):
// keys on it and on the field before it, a condition over it and a target's items, in memory
// and through sortwork, in both orders of the sources, against python3.
TEST_F(InputReformatFiles, ARangeKeptLastFromSourcesOfBothKindsIsReadAsEachSourceHoldsIt) {
  writeFile(dir_ + "/rows.py", kRangeLastOfBothKinds);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string quoted = "/INFILE quoted.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n";
  const std::string plain = "/INFILE plain.csv STREAM LF FIELDSEPARATOR ','\n";
  const std::string fields = "/FIELDS code 1 CHARACTER 6, name 2:, rest 3: - 4:\n";
  const std::string kept = "/REFORMAT code, name, rest\n";
  for (const std::string order : {"qp", "pq"}) {
    SCOPED_TRACE(order);
    const std::string inputs = (order == "qp" ? quoted + plain : plain + quoted) + fields;
    const std::string byRest = order + "_by_rest.expected";
    const std::string byName = order + "_by_name.expected";
    const std::string late = order + "_late.expected";
    const KeptCase cases[] = {
        {"sorted by the range in memory", inputs + kept + "/KEYS rest\n", byRest.c_str()},
        {"sorted by the range through sortwork",
         inputs + kept + "/KEYS rest\n/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n",
         byRest.c_str()},
        {"sorted by the field before the range, then the range, descending",
         inputs + kept + "/KEYS name DESCENDING, rest DESCENDING\n", byName.c_str()},
        {"selected by a condition over the range and copied",
         inputs + "/CONDITION late rest GE \"m\"\n" + kept + "/INCLUDE late\n/COPY\n",
         late.c_str()},
    };
    for (const KeptCase& c : cases) expectWritten(c);
    SCOPED_TRACE("a target's items: the range, then the code");
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(
        run(inputs + kept + "/KEYS rest\n/OUTFILE out.txt STREAM LF\n/REFORMAT rest, code\n", &log),
        0)
        << log;
    const std::string want = readFile(dir_ + "/" + order + "_items.expected");
    EXPECT_GT(want.size(), 100000u);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
  }
}

// Fixed records of a 6-letter name (from a pool, so that names repeat), a packed decimal of 6
// bytes, a little-endian INTEGER 4, an edited number of 10 characters with two decimals and a
// 4-letter tail (30 bytes). For each reformat of the test below, the summary records python3
// expects: by name, the first record's other bytes, the totals summed as Decimals.
constexpr const char* kSummaryRows = R"(
import random, struct
from decimal import Decimal
random.seed(23)
def packed(value, size):
    digits = '%0*d' % (size * 2 - 1, abs(value))
    nibbles = [int(d) for d in digits] + [0xD if value < 0 else 0xC]
    return bytes(nibbles[i] << 4 | nibbles[i + 1] for i in range(0, len(nibbles), 2))
def edited(value):
    return format(value, '10.2f').encode()
pool = [''.join(random.choice('ABCDEFGH') for _ in range(6)) for _ in range(9000)]
rows = [(random.choice(pool), random.randint(-9999999, 9999999), random.randint(-99999, 99999),
         Decimal(random.randint(-999999, 999999)).scaleb(-2),
         ''.join(random.choice('wxyz') for _ in range(4))) for _ in range(100000)]
with open('in.bin', 'wb') as f:
    f.writelines(n.encode() + packed(p, 6) + struct.pack('<i', c) + edited(a) + t.encode()
                 for n, p, c, a, t in rows)
groups = {}
for r in rows:
    groups.setdefault(r[0], []).append(r)
each, block = [], []
for name in sorted(groups):
    g = groups[name]
    p = sum(r[1] for r in g)
    c = sum(r[2] for r in g)
    a = sum((r[3] for r in g), Decimal(0))
    t = g[0][4].encode()
    each.append(t + struct.pack('<i', c) + name.encode() + edited(a) + packed(p, 6))
    block.append(t + packed(p, 6) + struct.pack('<i', c) + name.encode() + edited(a))
open('each.expected', 'wb').write(b''.join(each))
open('block.expected', 'wb').write(b''.join(block))
)";

// Totals of the fields an input reformat keeps are taken where the reshaped records hold them,
// kept themselves or inside a kept field, in memory and through sortwork.
TEST_F(InputReformatFiles, TotalsAreTakenWhereTheReshapedRecordsHoldTheirFields) {
  writeFile(dir_ + "/rows.py", kSummaryRows);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string head =
      "/INFILE in.bin FIXED 30\n/FIELDS name 1 CHARACTER 6, pd 7 PD 6, count 13 INTEGER 4, "
      "amount 17 EN 10, tail 27 CHARACTER 4, block 7 CHARACTER 10\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n";
  struct Case {
    const char* what;
    const char* reformat;
    const char* expected;
  };
  const Case cases[] = {
      {"each field kept", "/REFORMAT tail, count, name, amount, pd\n", "each.expected"},
      {"two fields inside a kept one", "/REFORMAT tail, block, name, amount\n", "block.expected"},
  };
  for (const Case& c : cases) {
    for (const std::string& memory : {std::string(), sortwork}) {
      SCOPED_TRACE(std::string(c.what) + (memory.empty() ? "" : ", through sortwork"));
      shell("cd '" + dir_ + "' && rm -f out.bin");
      std::string log;
      ASSERT_EQ(run(head + c.reformat + "/KEYS name\n/SUMMARIZE TOTAL pd, TOTAL count, " +
                        "TOTAL amount\n" + memory + "/OUTFILE out.bin FIXED 30\n",
                    &log),
                0)
          << log;
      const std::string want = readFile(dir_ + "/" + c.expected);
      EXPECT_GT(want.size(), 100000u);
      EXPECT_TRUE(readFile(dir_ + "/out.bin") == want) << "output differs";
      if (!memory.empty()) {
        EXPECT_EQ(log.find("Workspace used (bytes):                0"), std::string::npos) << log;
      }
    }
  }
}

// Records of a 4-character key and three occurrences of a 2-digit number: in.txt as a group
// of the number and a tag letter repeated, flat.txt as the numbers one after another and the
// tags after them. The totals python3 expects when the occurrences are kept inside one field
// (block), the key after it: by key, each occurrence totalled, the first record's tags; and,
// in first.expected, when only the group's first occurrence is kept (the first number totalled,
// the first record's tag).
constexpr const char* kRepeatedRows = R"(
import random
random.seed(37)
keys = ['K%03d' % k for k in range(400)]
rows = [(random.choice(keys), [random.randint(0, 4) for _ in range(3)],
         ''.join(random.choice('xyz') for _ in range(3))) for _ in range(3000)]
grouped = lambda ns, ts: ''.join('%02d%s' % (n, t) for n, t in zip(ns, ts))
flat = lambda ns, ts: ''.join('%02d' % n for n in ns) + ts
groups = {}
for k, ns, ts in rows:
    groups.setdefault(k, []).append((ns, ts))
for name, form in (('in', grouped), ('flat', flat)):
    with open(name + '.txt', 'w') as f:
        f.writelines(k + form(ns, ts) + '\n' for k, ns, ts in rows)
    with open(name + '.expected', 'w') as f:
        for k in sorted(groups):
            g = groups[k]
            f.write(form([sum(ns[i] for ns, _ in g) for i in range(3)], g[0][1]) + k + '\n')
with open('first.expected', 'w') as f:
    for k in sorted(groups):
        g = groups[k]
        f.write('%02d%s' % (sum(ns[0] for ns, _ in g), g[0][1][0]) + k + '\n')
)";

// Repeated fields inside a kept field are totalled where the reshaped records hold each
// occurrence, a field's own repeats and a group's; when the kept field holds only the first
// occurrence, that one is totalled (the others are in no reshaped record).
TEST_F(InputReformatFiles, RepeatedFieldsInsideAKeptFieldAreTotalledWhereTheRecordsHoldThem) {
  writeFile(dir_ + "/rows.py", kRepeatedRows);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  struct Case {
    const char* what;
    const char* input;
    const char* layout;
  };
  const Case cases[] = {
      {"a group's repeats", "in",
       "/RECORDLAYOUT r { key CHARACTER 4, g { n ZD 2, tag CHARACTER 1 } REPEAT 3 }\n"},
      {"a field's own repeats", "flat",
       "/RECORDLAYOUT r { key CHARACTER 4, n ZD 2 REPEAT 3, tags CHARACTER 3 }\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE ") + c.input + ".txt STREAM LF\n" + c.layout +
                      "/FIELDS block 5 CHARACTER 9\n/REFORMAT block, key\n/KEYS key\n"
                      "/SUMMARIZE TOTAL n\n/OUTFILE out.txt STREAM LF\n",
                  &log),
              0)
        << log;
    const std::string want = readFile(dir_ + "/" + c.input + ".expected");
    EXPECT_GT(want.size(), 4000u);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
  }
  shell("cd '" + dir_ + "' && rm -f out.txt");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n" + std::string(cases[0].layout) +
                    "/FIELDS first 5 CHARACTER 3\n/REFORMAT first, key\n/KEYS key\n"
                    "/SUMMARIZE TOTAL n\n/OUTFILE out.txt STREAM LF\n",
                &log),
            0)
      << log;
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/first.expected"))
      << "output differs";
}

// A total of a delimited field kept last is taken from its place to the record's end, within
// the enclosing characters the first record of its key kept; amounts that are never negative
// make each total at least as wide as every value and partial total of its key, so that it is
// written as python3's Decimal sum, in memory and through sortwork.
TEST_F(InputReformatFiles, ATotalOfADelimitedFieldKeptLastRunsToTheRecordsEnd) {
  writeFile(dir_ + "/rows.py", R"(
import random
from decimal import Decimal
random.seed(29)
pool = [''.join(random.choice('ABCDEFGH') for _ in range(6)) for _ in range(6000)]
rows = [(random.choice(pool), 'n%d' % i, Decimal(random.randint(0, 99999)).scaleb(-2),
         random.random() < 0.3) for i in range(60000)]
def text(amount, quoted):
    return '"%s"' % amount if quoted else str(amount)
with open('in.csv', 'w') as f:
    f.writelines('%s,%s,%s\n' % (c, n, text(a, q)) for c, n, a, q in rows)
groups = {}
for r in rows:
    groups.setdefault(r[0], []).append(r)
with open('expected.out', 'w') as f:
    for code in sorted(groups):
        g = groups[code]
        f.write(code + text(sum((r[2] for r in g), Decimal('0.00')), g[0][3]) + '\n')
)");
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string want = readFile(dir_ + "/expected.out");
  EXPECT_GT(want.size(), 50000u);
  const std::string task =
      "/INFILE in.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
      "/FIELDS code 1 CHARACTER 6, amount 3: - 3: EN\n/REFORMAT code, amount\n/KEYS code\n"
      "/SUMMARIZE TOTAL amount\n";
  for (const std::string& memory :
       {std::string(), "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n"}) {
    SCOPED_TRACE(memory.empty() ? "in memory" : "through sortwork");
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(task + memory + "/OUTFILE out.txt STREAM LF\n", &log), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
    if (!memory.empty()) {
      EXPECT_EQ(log.find("Workspace used (bytes):                0"), std::string::npos) << log;
    }
  }
}

// A delimited field that the reshaped records do not hold, a range of delimited fields kept
// before another one from records without enclosing characters (328), fields of
// blank-separated records kept out of their order or in part (328), and summaries the
// reshaped records cannot give end the run before anything is written: only totals are taken,
// of fields the records hold.
TEST_F(InputReformatFiles, DelimitedFieldsTheReshapedRecordsCannotHoldEndTheRun) {
  writeFile(dir_ + "/in.csv", "AB,x,1\nCD,y,2\n");
  const std::string head =
      "/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
      "/FIELDS code 1 CHARACTER 2, name 2:, count 3:, initial 2:1 - 2:1, amount 3: - 3: EN, "
      "both 2: - 3:\n";
  struct Case {
    const char* what;
    const char* statements;
    const char* message;
  };
  const Case cases[] = {
      {"a key on a delimited field not kept", "/REFORMAT code, name\n/KEYS count\n", "(OFNA)"},
      {"a key inside the kept delimited field", "/REFORMAT code, name\n/KEYS initial\n",
       "(OFNA)"},
      {"a range of delimited fields before another, without enclosing characters",
       "/REFORMAT code, both, count\n/KEYS code\n", "(VFNL)"},
      {"a delimited field before a positional one", "/REFORMAT name, code\n/KEYS code\n",
       "(PFWLC)"},
      {"a total of a field not kept", "/REFORMAT code, name\n/KEYS code\n/SUMMARIZE TOTAL amount\n",
       "(OFNA)"},
      {"an average of a kept field",
       "/REFORMAT code, amount\n/KEYS code\n/SUMMARIZE AVERAGE amount\n",
       "(SUMINRFMTNOTALLOWED)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefused(head + c.statements + "/OUTFILE out.txt STREAM LF\n", c.message);
  }
  // Blank-separated records cannot hold an empty field between two others: a field kept after
  // a later one, or a part or range of one before another, would have the fields after it read
  // a place early, and a part kept last could not be told from the blanks before it. Such lists
  // are refused as lists with a field of varying length before others.
  const Case blankSeparated[] = {
      {"a field kept after a later one", "/REFORMAT code, count, name\n/KEYS code\n", ""},
      {"a field kept twice under two names", "/REFORMAT code, name, again\n/KEYS code\n", ""},
      {"a part of a field", "/REFORMAT code, initial, count\n/KEYS code\n", ""},
      {"a part of a field kept last", "/REFORMAT code, name, initial\n/KEYS code\n", ""},
      {"a range of fields", "/REFORMAT code, both, count\n/KEYS code\n", ""},
  };
  for (const Case& c : blankSeparated) {
    SCOPED_TRACE(std::string("blank-separated records: ") + c.what);
    expectRefused("/INFILE in.csv STREAM LF\n/FIELDS code 1 CHARACTER 2, name 2:, count 3:, "
                  "again 2:, initial 2:1 - 2:1, both 2: - 3:\n" +
                      std::string(c.statements) + "/OUTFILE out.txt STREAM LF\n",
                  "(VFNL)");
  }
}

// Delimited files of two and four bytes a character, and what each task below must write, by
// python3's csv module over the text decoded from the file's encoding. Values hold separators,
// quotes, line ends (CRLF records) and characters one of whose bytes is a comma, a quote, a line
// feed or a carriage return (U+2C41, U+2C00, U+2222, U+0A2C, U+0D0A), so that a field found by
// single bytes, or by a separator that starts inside a character, differs. Keys order the text's
// bytes in the file's encoding, the shorter value filled with the encoding's blank, as keys at a
// fixed place of such files compare; conditions compare an enclosed field with its enclosing
// characters, as in files of one byte a character.
constexpr const char* kWideCsv = R"(
import csv, io, random, re
random.seed(55)
codecs = {'le': 'utf-16-le', 'be': 'utf-16-be', 'w4': 'utf-32-le', 'w4b': 'utf-32-be'}
plain = ['ab', 'c,d', 'e"f', ',', 'gh i', '', 'x|y', '\u00e9', '\u0100', '\u2c41', '\u2c00',
         '\u2222', '\u0a2c', '\u0d0a']
lines = plain + ['\n', 'p\r\nq', '""']
def rows(pieces, n, most=3):
    return [['C%05d' % i] + [''.join(random.choice(pieces) for _ in range(random.randint(0, most)))
                             for _ in range(3)] for i in range(n)]
def text(rs, term):
    s = io.StringIO(newline='')
    csv.writer(s, lineterminator=term).writerows(rs)
    return s.getvalue()
def raw(f, term):
    return '' if f == '' else text([[f]], term)[:-len(term)]
def order(rs, key, codec):
    keys = [key(r) for r in rs]
    n = max(len(k) for k in keys)
    return [rs[i] for i in sorted(range(len(rs)), key=lambda i: keys[i].ljust(n).encode(codec))]
def put(name, s, codec):
    open(name, 'wb').write(s.encode(codec))
def hexa(s, codec):
    open(codec + '.hex', 'w').write(s.encode(codec).hex().upper())
flat = rows(plain, 20000)
crlf = rows(lines, 20000)
for tag, codec in codecs.items():
    put(tag + '.csv', text(flat, '\n'), codec)
    put(tag + '_crlf.csv', text(crlf, '\r\n'), codec)
    put('keyed_' + tag, text(order(flat, lambda r: r[1], codec), '\n'), codec)
    put('sortwork_' + tag, text(order(crlf, lambda r: r[3], codec), '\r\n'), codec)
    picked = [r for r in crlf if r[1] == 'ab' or r[2] == 'e"f']
    put('items_' + tag, ''.join(raw(r[3], '\r\n') + r[0] + raw(r[2], '\r\n') + '\r\n'
                                for r in order(picked, lambda r: r[3], codec)), codec)
    open('cond_' + tag, 'w').write('name EQ \'ab\' OR n3 EQ \'"e""f"\'')
# Kept by an input reformat: a part and a range with other fields, enclosed again where needed.
shaped = [[r[0], r[1][:2], r[2] + ',' + r[3]] for r in flat]
put('part_le', text(order(shaped, lambda r: r[1], 'utf-16-le'), '\n'), 'utf-16-le')
shaped = [[r[0], r[1], r[2] + ',' + r[3]] for r in flat]
put('range_w4', text(order(shaped, lambda r: r[2], 'utf-32-le'), '\n'), 'utf-32-le')
# Records of 40 characters, blank-filled, no terminators.
fixed = [r for r in rows(plain, 5000, 1) if len(text([r], '')) <= 40]
records = [text([r], '').ljust(40) for r in fixed]
put('fixed.csv', ''.join(records), 'utf-16-le')
put('fixed_le', ''.join(records[i] for i in sorted(
    range(len(fixed)), key=lambda i: fixed[i][1].ljust(20).encode('utf-16-le'))), 'utf-16-le')
# A separator without enclosing characters.
bare = [[f.replace(',', ';').replace('"', "'") for f in r] for r in flat]
put('bare.csv', text(bare, '\n'), 'utf-16-be')
put('bare_be', text(order(bare, lambda r: r[1], 'utf-16-be'), '\n'), 'utf-16-be')
# Blank-separated fields: a field takes the blanks and tabs in front of it.
words = [w for w in plain if w and not re.search('[ \t,"]', w)]
spaced = [''.join(random.choice(['', ' ', '  ', '\t']) + random.choice(words) + random.choice(words)
                  if k else 'C%05d' % i for k in range(4)) for i in range(20000)]
spaced = [re.sub('^(C[0-9]+)([^ \t])', r'\1 \2', s) for s in spaced]
put('blank.txt', ''.join(s + '\n' for s in spaced), 'utf-16-le')
fields = [re.findall('[ \t]*[^ \t]+', s) for s in spaced]
put('blank_le', ''.join(f[0] + f[1] + '\n' for f in order(fields, lambda f: f[1], 'utf-16-le')),
    'utf-16-le')
# Two sorted inputs merged.
one, two = order(flat[:9000], lambda r: r[1], 'utf-16-be'), order(flat[9000:], lambda r: r[1],
                                                                    'utf-16-be')
put('one.csv', text(one, '\n'), 'utf-16-be')
put('two.csv', text(two, '\n'), 'utf-16-be')
put('merged_be', text(order(one + two, lambda r: r[1], 'utf-16-be'), '\n'), 'utf-16-be')
assert list(csv.reader(open('le_crlf.csv', newline='', encoding='utf-16-le'))) == crlf
)";

// Delimited fields of files of two or four bytes a character are found a whole character at a
// time: records are cut at terminators outside enclosed fields, fields at separators outside
// them, and keys, conditions, a target's items and input reformats (a part and a range kept with
// other fields, enclosed again) read them; in memory and through sortwork, FIXED and STREAM
// records, enclosed, separated and blank-separated fields, sorts, copies and a merge. (They used
// to be found by single bytes: the ',' of a UTF-16LE comma ended a field and its zero byte began
// the next, exit status 0; then such tasks ended before reading.) A wide file whose fields are
// not delimited is copied as it stands.
TEST_F(InputReformatFiles, DelimitedFieldsOfFilesOfWideCharactersEqualPython) {
  writeFile(dir_ + "/rows.py", kWideCsv);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string fields =
      "/FIELDS code 1:, name 2:, initials 2:1 - 2:2, n3 3:, span 3: - 4:, note 4:\n";
  const std::string quoted = " FIELDSEPARATOR ',' ENCLOSEDBY '\"' ENCODING ";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n";
  struct Case {
    std::string what;
    std::string task;
    std::string want;  // the file python3 wrote
    bool spills;       // the run must use sortwork
  };
  std::vector<Case> cases = {
      {"a part and a range kept with other fields, keyed on the part",
       "/INFILE le.csv STREAM LF" + quoted + "UTF-16LE\n" + fields +
           "/REFORMAT code, initials, span\n/KEYS initials\n/OUTFILE out.txt STREAM LF ENCODING "
           "UTF-16LE\n",
       "part_le", false},
      {"a range kept last, keyed on it, through sortwork",
       "/INFILE w4.csv STREAM LF" + quoted + "UTF-32LE\n" + fields +
           "/REFORMAT code, name, span\n/KEYS span\n" + sortwork +
           "/OUTFILE out.txt STREAM LF ENCODING UTF-32LE\n",
       "range_w4", true},
      {"records of fixed length",
       "/INFILE fixed.csv FIXED 80" + quoted + "UTF-16LE\n" + fields +
           "/KEYS name\n/OUTFILE out.txt FIXED 80 ENCODING UTF-16LE\n",
       "fixed_le", false},
      {"a separator without enclosing characters",
       "/INFILE bare.csv STREAM LF FIELDSEPARATOR ',' ENCODING UTF-16BE\n" + fields +
           "/KEYS name\n/OUTFILE out.txt STREAM LF ENCODING UTF-16BE\n",
       "bare_be", false},
      {"blank-separated fields kept by an input reformat",
       "/INFILE blank.txt STREAM LF ENCODING UTF-16LE\n" + fields +
           "/REFORMAT code, name\n/KEYS name\n/OUTFILE out.txt STREAM LF ENCODING UTF-16LE\n",
       "blank_le", false},
      {"two sorted inputs merged",
       "/MERGE\n/INFILE one.csv STREAM LF" + quoted + "UTF-16BE\n/INFILE two.csv STREAM LF" +
           quoted + "UTF-16BE\n" + fields + "/KEYS name\n/OUTFILE out.txt STREAM LF ENCODING "
           "UTF-16BE\n",
       "merged_be", false},
  };
  const struct {
    const char* tag;
    const char* encoding;
  } wide[] = {{"le", "UTF-16LE"}, {"be", "UTF-16BE"}, {"w4", "UTF-32LE"}, {"w4b", "UTF-32BE"}};
  for (const auto& w : wide) {
    const std::string tag = w.tag;
    const std::string target = std::string("ENCODING ") + w.encoding + "\n";
    cases.push_back({tag + ": keyed on an enclosed field",
                     "/INFILE " + tag + ".csv STREAM LF" + quoted + w.encoding + "\n" + fields +
                         "/KEYS name\n/OUTFILE out.txt STREAM LF " + target,
                     "keyed_" + tag, false});
    cases.push_back({tag + ": CRLF records with line ends inside enclosed fields, sortwork",
                     "/INFILE " + tag + "_crlf.csv STREAM CRLF" + quoted + w.encoding + "\n" +
                         fields + "/KEYS note\n" + sortwork + "/OUTFILE out.txt STREAM CRLF " +
                         target,
                     "sortwork_" + tag, true});
    cases.push_back({tag + ": a condition and a target's items",
                     "/INFILE " + tag + "_crlf.csv STREAM CRLF" + quoted + w.encoding + "\n" +
                         fields + "/CONDITION pick " + readFile(dir_ + "/cond_" + tag) +
                         "\n/INCLUDE pick\n/KEYS note\n/OUTFILE out.txt STREAM CRLF " + target +
                         "/REFORMAT note, code, n3\n",
                     "items_" + tag, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(c.task, &log), 0) << log;
    const std::string want = readFile(dir_ + "/" + c.want);
    EXPECT_GT(want.size(), 10000u);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs from python3's";
    EXPECT_EQ(log.find("Workspace used (bytes):                0") == std::string::npos, c.spills)
        << log;
  }
  // Copied as they stand: records without delimited fields, and records of one field (NONE).
  const char* const whole[] = {" ENCODING UTF-16LE\n",
                               " FIELDSEPARATOR NONE ENCODING UTF-16LE\n/FIELDS all 1:\n"
                               "/REFORMAT all\n"};
  for (const char* input : whole) {
    SCOPED_TRACE(input);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(std::string("/INFILE le.csv STREAM LF") + input +
                      "/COPY\n/OUTFILE out.txt STREAM LF ENCODING UTF-16LE\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/le.csv"));
  }
}

// Comma-separated lines without enclosing characters for the test below: a code, a word, a
// number and a word; the expected records of a target that lists kept fields in another order.
constexpr const char* kTargetItems = R"(
import random
random.seed(41)
def word():
    return ''.join(random.choice('abmqxyzAMZ') for _ in range(random.randint(0, 6)))
rows = [['C' + ''.join(random.choice('ABCD') for _ in range(5)), word(),
         str(random.randint(0, 99999)), word()] for _ in range(30000)]
open('in.csv', 'w').write(''.join(','.join(r) + '\n' for r in rows))
open('items.expected', 'w').write(''.join(r[3] + r[0] + r[1] + '\n'
                                          for r in sorted(rows, key=lambda r: r[1].ljust(20))))
)";

// A target's own /REFORMAT under an input reformat reads each field where the reshaped records
// hold it: positional fields, a field inside a kept field, the lists of selection groups, and
// delimited fields kept with others, against awk with GNU sort and python3; a field the input
// reformat drops is 317, for a listed item and a layout's field alike.
TEST_F(InputReformatFiles, ATargetsItemsReadTheFieldsWhereTheReshapedRecordsHoldThem) {
  struct Case {
    const char* what;
    std::string task;
    std::string want;
  };
  const std::string plain = std::string(kFields) + "/FIELDS inner 2 CHARACTER 3\n";
  const Case positional[] = {
      {"kept fields listed the other way round",
       plain + "/REFORMAT tail, number\n/KEYS number\n/OUTFILE out.txt STREAM LF\n" +
           "/REFORMAT number, tail\n",
       expected("LC_ALL=C sort -s -k1.8,1.12 in.txt | "
                "awk '{print substr($0,8,5) substr($0,14,4)}'")},
      {"a field inside a kept field",
       plain + "/REFORMAT tail, name\n/KEYS name\n/OUTFILE out.txt STREAM LF\n" +
           "/REFORMAT inner, tail, inner\n",
       expected("LC_ALL=C sort -s -k1.1,1.6 in.txt | "
                "awk '{print substr($0,2,3) substr($0,14,4) substr($0,2,3)}'")},
      {"groups with lists of their own",
       plain + "/CONDITION big number GE \"50000\"\n/REFORMAT tail, number, name\n" +
           "/KEYS number\n/OUTFILE out.txt STREAM LF\n/INCLUDE big\n/REFORMAT inner, number\n" +
           "/INCLUDE ALL\n/REFORMAT tail\n",
       expected("LC_ALL=C sort -s -k1.8,1.12 in.txt | awk '{ if (substr($0,8,5) >= \"50000\") "
                "print substr($0,2,3) substr($0,8,5); else print substr($0,14,4) }'")},
  };
  for (const Case& c : positional) {
    SCOPED_TRACE(c.what);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(c.task, &log), 0) << log;
    EXPECT_GT(c.want.size(), 100000u);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == c.want) << "output differs";
  }
  {
    SCOPED_TRACE("delimited fields kept with others, listed in another order");
    writeFile(dir_ + "/rows.py", kTargetItems);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run("/INFILE in.csv STREAM LF FIELDSEPARATOR ','\n/FIELDS code 1 CHARACTER 6, "
                  "name 2:, number 3:, note 4:\n/REFORMAT code, name, note\n/KEYS name\n"
                  "/OUTFILE out.txt STREAM LF\n/REFORMAT note, code, name\n",
                  &log),
              0)
        << log;
    const std::string want = readFile(dir_ + "/items.expected");
    EXPECT_GT(want.size(), 100000u);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
  }
  SCOPED_TRACE("a field the input reformat drops");
  expectRefused(plain + "/REFORMAT tail, number\n/KEYS number\n/OUTFILE out.txt STREAM LF\n"
                        "/REFORMAT name, tail\n",
                "(OFNA)");
  SCOPED_TRACE("a layout that writes a field the input reformat drops");
  expectRefused("/INFILE in.txt STREAM LF\n/RECORDLAYOUT rec { a 8, b 10 }\n"
                "/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec\n/REFORMAT b\n/COPY\n"
                "/OUTFILE out.txt STREAM LF\n/REFORMAT LAYOUT out\n",
                "(OFNA)");
}

// Rows by python3's csv of a code, a number, a note (quoted where it holds the separator or a
// quote) and a tail; the expected files of a delimited layout sorted by the number descending
// (stable) and of the values an XML layout writes, as python3 reads them back.
constexpr const char* kLayoutRows = R"(
import csv, io, random
random.seed(55)
def word(letters, low, high):
    return ''.join(random.choice(letters) for _ in range(random.randint(low, high)))
rows = [[word('ABC', 1, 5), '%05d' % random.randint(0, 99999),
         random.choice(['x', 'y,z', 'q"r', '', word('mnop', 0, 8)]), word('mnop', 3, 3)]
        for _ in range(30000)]
def text(rows):
    out = io.StringIO()
    csv.writer(out, lineterminator='\n').writerows(rows)
    return out.getvalue()
open('in.csv', 'w').write(text(rows))
by = sorted(rows, key=lambda r: r[1], reverse=True)
open('layout.expected', 'w').write(text([[r[3], r[1], r[2]] for r in by]))
open('xml.expected', 'w').write(''.join('|'.join([r[3], r[2], r[1]]) + '\n'
                                        for r in sorted(rows, key=lambda r: r[1])))
)";

// Reads the values of out.xml (three elements a record, in order), a record a line with its
// values joined by "|".
constexpr const char* kXmlValues = R"(
import xml.etree.ElementTree as tree
values = [v.text or '' for v in tree.parse('out.xml').getroot()]
print(''.join('|'.join(values[i:i + 3]) + '\n' for i in range(0, len(values), 3)), end='')
)";

// A target's layout under an input reformat reads each field where the reshaped records hold
// it, as listed items do: positional, delimited, mapped and XML layouts, a derived field over a
// kept field, fields inside a kept field, sorted in memory and through sortwork and copied,
// against awk with GNU sort and python3.
TEST_F(InputReformatFiles, ATargetsLayoutReadsTheFieldsWhereTheReshapedRecordsHoldThem) {
  struct Case {
    const char* what;
    std::string task;
    std::string want;
  };
  const std::string record =
      "/INFILE in.txt STREAM LF\n/RECORDLAYOUT rec { name 6, g1 1, number 5, g2 1, tail 4 }\n";
  const std::string positional =
      "/DYNAMICLAYOUT out POSITIONAL BASELAYOUT rec MODIFICATION out.g1 DELETE, out.g2 DELETE, "
      "out.number DELETE, out.tail MOVEBEFORE out.name\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n";
  const Case fixed[] = {
      {"a positional layout, sorted through sortwork",
       record + positional + "/REFORMAT number, tail, name\n/KEYS name\n" + sortwork +
           "/OUTFILE out.txt STREAM LF\n/REFORMAT LAYOUT out\n",
       expected("LC_ALL=C sort -s -k1.1,1.6 in.txt | "
                "awk '{print substr($0,14,4) substr($0,1,6)}'")},
      {"a delimited layout with a derived field, copied",
       record + "/DERIVEDFIELD up FUNCTIONCALL ToUpper(tail) 4 CHARACTER\n"
                "/DYNAMICLAYOUT out DELIMITED VALUE up ALIAS u, rec.number ALIAS n, "
                "rec.name ALIAS nm\n/REFORMAT tail, name, number\n/COPY\n"
                "/OUTFILE out.txt STREAM LF ','\n/REFORMAT LAYOUT out\n",
       expected("awk '{print toupper(substr($0,14,4)) \",\" substr($0,8,5) \",\" "
                "substr($0,1,6)}' in.txt")},
      {"fields inside a kept field",
       record + positional + "/FIELDS body 1 CHARACTER 12, last 14 CHARACTER 4\n"
                "/REFORMAT last, body\n/KEYS name DESCENDING\n"
                "/OUTFILE out.txt STREAM LF\n/REFORMAT LAYOUT out\n",
       expected("LC_ALL=C sort -s -k1.1,1.6r in.txt | "
                "awk '{print substr($0,14,4) substr($0,1,6)}'")},
      {"a mapped layout",
       std::string(kFields) + "/RECORDLAYOUT tgt { x 4, y 6, z 5 UNSIGNED }\n"
                              "/REFORMAT number, tail, name\n/KEYS number\n"
                              "/OUTFILE out.txt STREAM LF\n/REFORMAT LAYOUT tgt MAPPINGS "
                              "tgt.x EQ tail, tgt.y EQ name, tgt.z EQ number\n",
       expected("LC_ALL=C sort -s -k1.8,1.12 in.txt | "
                "awk '{print substr($0,14,4) substr($0,1,6) substr($0,8,5)}'")},
  };
  for (const Case& c : fixed) {
    SCOPED_TRACE(c.what);
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(c.task, &log), 0) << log;
    EXPECT_GT(c.want.size(), 100000u);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == c.want) << "output differs";
    if (c.task.find("/MEMORY") != std::string::npos) {
      EXPECT_EQ(log.find("Workspace used (bytes):                0"), std::string::npos) << log;
    }
  }
  writeFile(dir_ + "/rows.py", kLayoutRows);
  writeFile(dir_ + "/values.py", kXmlValues);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string csv = "/INFILE in.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
                          "/DELIMITEDRECORDLAYOUT rec { code, num, note, tail }\n";
  {
    SCOPED_TRACE("delimited fields kept, a delimited layout, sorted through sortwork");
    shell("cd '" + dir_ + "' && rm -f out.txt");
    std::string log;
    ASSERT_EQ(run(csv + "/DYNAMICLAYOUT out DELIMITED BASELAYOUT rec MODIFICATION out.code "
                        "DELETE, out.tail MOVEBEFORE out.num\n/REFORMAT num, note, tail\n"
                        "/KEYS num DESCENDING\n" + sortwork +
                      "/OUTFILE out.txt STREAM LF ','\n/REFORMAT LAYOUT out\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(log.find("Workspace used (bytes):                0"), std::string::npos) << log;
    const std::string want = readFile(dir_ + "/layout.expected");
    EXPECT_GT(want.size(), 100000u);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";
  }
  {
    SCOPED_TRACE("delimited fields kept, an XML layout");
    std::string log;
    ASSERT_EQ(run(csv + "/DYNAMICLAYOUT D XML VALUE rec.tail ALIAS t, rec.note ALIAS n, "
                        "rec.num ALIAS m\n/REFORMAT num, note, tail\n/KEYS num\n"
                        "/OUTFILE out.xml XML ENCODING UTF-8\n/REFORMAT LAYOUT D\n",
                  &log),
              0)
        << log;
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 values.py > xml.values"), 0);
    const std::string want = readFile(dir_ + "/xml.expected");
    EXPECT_GT(want.size(), 100000u);
    EXPECT_TRUE(readFile(dir_ + "/xml.values") == want) << "output differs";
  }
}

TEST_F(InputReformatFiles, ReferencesToFieldsNotKeptAndRepeatedFieldsEndTheRun) {
  struct Case {
    const char* what;
    const char* statements;
    const char* message;
  };
  const Case cases[] = {
      {"a key the reformat drops", "/REFORMAT tail\n/KEYS name\n", "(OFNA)"},
      {"a condition over a field the reformat drops",
       "/CONDITION high number GE \"50000\"\n/REFORMAT name\n/KEYS name\n/INCLUDE high\n",
       "(OFNA)"},
      {"a field listed twice", "/REFORMAT tail, name, tail\n/KEYS name\n", "(IRFT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    expectRefused(std::string(kFields) + c.statements + "/OUTFILE out.txt STREAM LF\n", c.message);
  }
}

// Timestamps "YYYY-MM-DD HH:MM:SS", an id "rNNNNN" and the date again as "Month DD YYYY" in 18
// columns per line (stamps.txt), and what python3 expects of the date parts an input reformat
// keeps: copied.expected (the day under DD0.MM0.YEAR, the month's name padded to the longest,
// the year, the id, in input order), bycomponent.expected (the id, month and year, sorted
// stably by the year descending, then the month) and named.expected (the id and the month's
// name as written, by the id descending).
constexpr const char* kStampRows = R"(
import datetime, random
random.seed(53)
start = datetime.datetime(1950, 1, 1)
rows = [(start + datetime.timedelta(seconds=random.randrange(120 * 365 * 86400)), 'r%05d' % i)
        for i in range(30000)]
with open('stamps.txt', 'w') as f:
    f.writelines('%s %s %s\n' % (t.strftime('%Y-%m-%d %H:%M:%S'), i,
                                 t.strftime('%B %d %Y').ljust(18)) for t, i in rows)
with open('copied.expected', 'w') as f:
    f.writelines(t.strftime('%d.%m.%Y') + t.strftime('%B').ljust(9) + t.strftime('%Y') + i + '\n'
                 for t, i in rows)
with open('bycomponent.expected', 'w') as f:
    f.writelines(i + t.strftime('%m%Y') + '\n'
                 for t, i in sorted(rows, key=lambda r: (-r[0].year, r[0].month)))
with open('named.expected', 'w') as f:
    f.writelines(i + t.strftime('%B') + '\n' for t, i in reversed(rows))
with open('whole.expected', 'w') as f:
    f.writelines(t.strftime('%B %d %Y').ljust(18) + i + '\n' for t, i in rows)
)";

// Date parts kept by an input reformat (a derived field's date mask, date components, derived
// fields of components) are laid out as long as the texts their steps write, a month's name as
// long as it is, and keys read a kept component where the reshaped records hold it, its date
// field no longer there. A date of varying length is last, as any field of varying length.
TEST_F(InputReformatFiles, DatePartsKeptAreLaidOutAndSortedWhereTheReshapedRecordsHoldThem) {
  writeFile(dir_ + "/rows.py", kStampRows);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string head =
      "/INFILE stamps.txt STREAM LF\n/FIELDS t 1 DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0) 19, "
      "id 21 CHARACTER 6, w 28 DATETIME (MON DD0 YEAR) 18\n/DERIVEDFIELD y t.YEAR\n"
      "/DERIVEDFIELD m t.MONTH\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n";
  const KeptCase cases[] = {
      {"date masks and a component copied",
       head + "/DERIVEDFIELD d t (DD0.MM0.YEAR)\n/DERIVEDFIELD n t (MON)\n"
              "/REFORMAT d, n, t.YEAR, id\n/COPY\n",
       "copied.expected"},
      {"sorted by kept components", head + "/REFORMAT id, m, y\n/KEYS y DESCENDING, m\n",
       "bycomponent.expected"},
      {"sorted by kept components through sortwork",
       head + "/REFORMAT id, m, y\n/KEYS y DESCENDING, m\n" + sortwork, "bycomponent.expected"},
      {"a month's name kept last", head + "/REFORMAT id, w.MONTH\n/KEYS id DESCENDING\n",
       "named.expected"},
      {"a component that keeps its date's every part is the date",
       head + "/REFORMAT w.DATE, id\n/COPY\n", "whole.expected"},
  };
  // The month's names are the C locale's, as python3 writes them.
  for (const KeptCase& c : cases) expectWritten(c, "LC_ALL=C");
  expectRefused(head + "/REFORMAT w.MONTH, id\n/COPY\n/OUTFILE out.txt STREAM LF\n", "(VFNL)");
}

TEST_F(InputReformatFiles, ATargetsConditionMustReadFieldsTheReshapedRecordsHold) {
  // A condition over a field inside a kept field selects as it would over the input; one over
  // a dropped field is reported at each selection that names it, and nothing is written.
  const std::string task = std::string(kFields) +
                           "/FIELDS inner 2 CHARACTER 3\n/CONDITION inb inner EQ \"AAA\"\n"
                           "/CONDITION high number GE \"50000\"\n/REFORMAT tail, name\n"
                           "/KEYS name\n/OUTFILE all.txt STREAM LF\n/OUTFILE out.txt STREAM LF\n";
  std::string log;
  ASSERT_EQ(run(task + "/INCLUDE inb\n", &log), 0) << log;
  const std::string want = expected(
      "awk 'substr($0,2,3) == \"AAA\"' in.txt | LC_ALL=C sort -s -k1.1,1.6 | "
      "awk '{print substr($0,14,4) substr($0,1,6)}'");
  EXPECT_FALSE(want.empty());
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "output differs";

  shell("cd '" + dir_ + "' && rm -f out.txt all.txt");
  EXPECT_EQ(run(task + "/INCLUDE inb\n/INCLUDE high\n/OUTFILE more.txt STREAM LF\n/OMIT high\n",
                &log),
            2)
      << log;
  size_t count = 0;
  for (size_t at = log.find("(OFNA)"); at != std::string::npos; at = log.find("(OFNA)", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u) << log;
  EXPECT_NE(log.find("/OMIT high"), std::string::npos) << log;
  EXPECT_NE(log.find("/INCLUDE high"), std::string::npos) << log;
  EXPECT_FALSE(exists(dir_ + "/out.txt"));
}

}  // namespace

// Rows by python3's csv of a lead, a code, a group of a number and a tag repeated three times
// (tags quoted where they hold the separator or a quote) and a tail, and of a lead, a code,
// three numbers and a tail; what python3 expects of the input reformats that keep the repeated
// group, or the repeated number, with the code: sorted by the second occurrence's number
// descending (stable), the occurrences written by a target in another order, and the totals of
// each occurrence per code.
constexpr const char* kRepeatedDelimitedRows = R"(
import csv, io, random
random.seed(61)
def word(n):
    return ''.join(random.choice('abmqxyz') for _ in range(n))
def tag():
    w = word(random.randint(0, 5))
    if random.random() < 0.2: w = w[:1] + ',' + w[1:]
    if random.random() < 0.1: w = w[:2] + '"' + w[2:]
    return w
rows = [[word(3), ''.join(random.choice('ABCDE') for _ in range(5)),
         [(random.randint(0, 999), tag()) for _ in range(3)], word(2)] for _ in range(30000)]
flat = [[r[0], r[1], [n for n, _ in r[2]], r[3]] for r in rows]
def text(lines):
    out = io.StringIO()
    csv.writer(out, lineterminator='\n').writerows(lines)
    return out.getvalue()
def group(r):
    return [v for n, t in r[2] for v in (str(n), t)]
open('groups.csv', 'w').write(text([[r[0], r[1]] + group(r) + [r[3]] for r in rows]))
open('flat.csv', 'w').write(text([[r[0], r[1]] + [str(n) for n in r[2]] + [r[3]] for r in flat]))
by_second = sorted(rows, key=lambda r: r[2][1][0], reverse=True)
open('by_second.expected', 'w').write(text([[r[1]] + group(r) for r in by_second]))
open('flat_moved.expected', 'w').write(
    text([[str(n) for n in r[2]] + [r[1]] for r in sorted(flat, key=lambda r: r[1])]))
def raw(v):
    return '"' + v.replace('"', '""') + '"' if ',' in v or '"' in v else v
open('items.expected', 'w').write(''.join(
    ';'.join([raw(r[2][2][1]), r[1], str(r[2][0][0])]) + '\n'
    for r in sorted(rows, key=lambda r: r[1])))
firsts, totals = {}, {}
for r in rows:
    firsts.setdefault(r[1], r)
    t = totals.setdefault(r[1], [0, 0, 0])
    for i in range(3): t[i] += r[2][i][0]
open('totals.expected', 'w').write(text(
    [[c] + [v for i in range(3) for v in (str(totals[c][i]), firsts[c][2][i][1])]
     for c in sorted(firsts)]))
)";

// A delimited field that repeats, and a repeated group of delimited fields, kept by an input
// reformat are all their fields in the reshaped records, in order and as they stand (enclosed
// tags with their enclosing characters), moved by the fields the reformat drops before them:
// keys read an occurrence there (through sortwork), a target's items and totals of every
// occurrence too; python3's csv writes the inputs and the expected records.
TEST_F(InputReformatFiles, RepeatedDelimitedFieldsKeptAreAllTheirFieldsInTheReshapedRecords) {
  writeFile(dir_ + "/rows.py", kRepeatedDelimitedRows);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 rows.py"), 0);
  const std::string groups =
      "/INFILE groups.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"'\n"
      "/DELIMITEDRECORDLAYOUT d { lead, code, g { n EN, tag } REPEAT 3, tail }\n";
  const KeptCase cases[] = {
      {"a repeated group sorted by its second occurrence's number through sortwork",
       groups + "/REFORMAT code, g\n/KEYS n[2] DESCENDING\n/MEMORY 1 MEGABYTES\n/WORKSPACE " +
           dir_ + "\n",
       "by_second.expected"},
      {"a repeated field kept before the field before it",
       "/INFILE flat.csv STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT d { lead, code, n EN REPEAT 3, tail }\n/REFORMAT n, code\n"
       "/KEYS code\n",
       "flat_moved.expected"},
      {"totals of every occurrence of a repeated group through sortwork",
       groups + "/REFORMAT code, g\n/KEYS code\n/SUMMARIZE TOTAL n\n/MEMORY 1 MEGABYTES\n"
                "/WORKSPACE " + dir_ + "\n",
       "totals.expected"},
  };
  for (const KeptCase& c : cases) expectWritten(c);
  SCOPED_TRACE("a target's items read the occurrences where the reshaped records hold them");
  const std::string want = readFile(dir_ + "/items.expected");
  EXPECT_GT(want.size(), 50000u);
  expectOutput(groups + "/REFORMAT code, g\n/KEYS code\n/OUTFILE out.txt STREAM LF ';'\n"
                        "/REFORMAT tag[3], code, n[1]\n",
               want);
}

// Small tasks over repeated delimited fields kept by an input reformat, and the records they
// write: a group within a repeated group, records lacking the last occurrences (the reshaped
// records hold them as empty fields, so the fields after them keep their numbers), blank-
// separated records, keys over a member of a kept group and over an occurrence of a positional
// group inside a kept block, totals of each occurrence, a target's layout over a kept group,
// a target's conditions over occurrences (one the reformat drops is 317).
TEST_F(InputReformatFiles, RepeatedDelimitedFieldsKeptWriteTheirFieldsInOrder) {
  struct Case {
    const char* what;
    const char* input;
    const char* task;
    const char* want;
    const char* output = "/OUTFILE out.txt STREAM LF\n";
  };
  const Case cases[] = {
      {"a target's delimited layout over a kept group", "x,k,1,b,2,a\nx,j,3,a,4,b\n",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT rec { a, k, g { v EN, w } REPEAT 2 }\n"
       "/DYNAMICLAYOUT out DELIMITED VALUE rec.w ALIAS ww, rec.g ALIAS gg, rec.k ALIAS kk\n"
       "/REFORMAT k, g\n/KEYS k\n",
       "a;3;a;4;b;j\nb;1;b;2;a;k\n", "/OUTFILE out.txt STREAM LF ';'\n/REFORMAT LAYOUT out\n"},
      {"a repeated field kept with the key", "x,k,1,2,a\nx,j,3,4,b\nx,k,5,6,c\n",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT d { a, k, v EN REPEAT 2, t }\n/REFORMAT k, v\n/KEYS k\n",
       "j,3,4\nk,1,2\nk,5,6\n"},
      {"sorted by the second occurrence", "x,k,1,2,a\nx,j,3,4,b\nx,k,5,6,c\n",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT d { a, k, v EN REPEAT 2, t }\n/REFORMAT k, v\n"
       "/KEYS v[2] DESCENDING\n",
       "k,5,6\nj,3,4\nk,1,2\n"},
      {"totals of each occurrence", "x,k,1,2,a\nx,j,3,4,b\nx,k,5,6,c\n",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT d { a, k, v EN REPEAT 2, t }\n/REFORMAT k, v\n/KEYS k\n"
       "/SUMMARIZE TOTAL v\n",
       "j,3,4\nk,6,8\n"},
      {"a group kept first, sorted by its member", "x,k,1,b,2,a\nx,j,3,a,4,b\nx,k,5,c,6,c\n",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT d { a, k, g { v EN, w } REPEAT 2 }\n/REFORMAT g, k\n/KEYS w\n",
       "3,a,4,b,j\n1,b,2,a,k\n5,c,6,c,k\n"},
      {"a group within a repeated group, the last field missing",
       "x,k,1,b,2,p,q,a,3,r,s\nx,j,4,c,5,t,u,d,6,v,w,z\n",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT d { a, k, g { v, h { y, z } REPEAT 2 } REPEAT 2 }\n"
       "/REFORMAT g, k\n/KEYS k\n",
       "4,c,5,t,u,d,6,v,w,z,j\n1,b,2,p,q,a,3,r,s,,k\n"},
      {"records lacking the second occurrence", "k,1,a\nj,2,b,3,c\n",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT d { k, g { v, w } REPEAT 2 }\n/REFORMAT g, k\n/KEYS k\n",
       "2,b,3,c,j\n1,a,,,k\n"},
      {"blank-separated records", "x k 1 b 2 a\nx j 3 a 4 b\nx k 5 c 6 c\n",
       "/INFILE in.txt STREAM LF\n/DELIMITEDRECORDLAYOUT d { a, k, g { v, w } REPEAT 2 }\n"
       "/REFORMAT k, g\n/KEYS w[1]\n",
       " j 3 a 4 b\n k 1 b 2 a\n k 5 c 6 c\n"},
      {"an occurrence of a positional group inside a kept block", "xk1a2b\nxj3a9b\nxk5a4b\n",
       "/INFILE in.txt STREAM LF\n"
       "/RECORDLAYOUT d { a CHARACTER 1, k CHARACTER 1, g { v EN 1, w CHARACTER 1 } REPEAT 2 }\n"
       "/FIELDS block 3 CHARACTER 4\n/REFORMAT k, block\n/KEYS v[2] DESCENDING\n",
       "j3a9b\nk5a4b\nk1a2b\n"},
      // A target's condition over an occurrence reads it where the reshaped records hold it.
      {"a target's condition over an occurrence of a repeated field kept first",
       "x,k,1,2,a\nx,j,3,4,b\nx,k,5,6,c\nx,m,7,,d\n",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT d { a, k, v REPEAT 2, t }\n/REFORMAT v, k\n/KEYS k\n"
       "/CONDITION c v[2] GT \"3\"\n",
       "3,4,j\n5,6,k\n", "/OUTFILE out.txt STREAM LF\n/INCLUDE c\n"},
      {"a target's condition over occurrences of a kept group and a kept field",
       "x,k,1,b,2,a\nx,j,3,a,4,b\nx,k,5,c,6,c\n",
       "/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
       "/DELIMITEDRECORDLAYOUT d { a, k, g { v EN, w } REPEAT 2 }\n/REFORMAT g, k\n/KEYS k\n"
       "/CONDITION c w[2] EQ \"a\" OR v[1] + v[2] GT 10 AND k EQ \"k\"\n",
       "1,b,2,a,k\n5,c,6,c,k\n", "/OUTFILE out.txt STREAM LF\n/INCLUDE c\n"},
      {"a target's condition over an occurrence of a positional group inside a kept block",
       "xk1a2b\nxj3a9b\nxk5a4b\n",
       "/INFILE in.txt STREAM LF\n"
       "/RECORDLAYOUT d { a CHARACTER 1, k CHARACTER 1, g { v EN 1, w CHARACTER 1 } REPEAT 2 }\n"
       "/FIELDS block 3 CHARACTER 4\n/REFORMAT block, k\n/KEYS k\n/CONDITION c v[2] LT 5\n",
       "1a2bk\n5a4bk\n", "/OUTFILE out.txt STREAM LF\n/INCLUDE c\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir_ + "/in.txt", c.input);
    expectOutput(std::string(c.task) + c.output, c.want);
  }
  SCOPED_TRACE("a target's condition over an occurrence the reformat drops");
  writeFile(dir_ + "/in.txt", "x,k,1,2,a\n");
  expectRefused("/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
                "/DELIMITEDRECORDLAYOUT d { a, k, v REPEAT 2, t }\n/REFORMAT k, t\n/KEYS k\n"
                "/CONDITION c v[2] GT \"3\"\n/OUTFILE out.txt STREAM LF\n/INCLUDE c\n",
                "(OFNA)");
}
