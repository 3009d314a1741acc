// Delimited and enclosed fields of CSV-like inputs standing where fields stand (derived fields,
// reformats, keys), run end to end through the command program on generated data. python3's csv
// module and str.split are the oracles of the fields, python3's stable sort of the order.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/fields/tests/MixedDelimitedInputs.h"
#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Writes in.csv: records of 1 to 8 fields (empty fields, quoted fields holding commas and doubled
// quotes, no leading blanks), and want.txt / sorted.txt: fields 3, 1 and 2 of each record as
// csv.reader gives them, cut or blank-padded to 12 bytes (a missing field 12 blanks), joined by
// '|', in input order and in the stable order of field 2.
const char kCsvGenerator[] = R"(
import csv, random, sys
count = int(sys.argv[1])
random.seed(49)
def word():
    return ''.join(random.choice('abcdefghij0123456789') for _ in range(random.randint(1, 16)))
rows = []
with open('in.csv', 'w', newline='') as f:
    w = csv.writer(f, lineterminator='\n')
    for i in range(count):
        row = []
        for j in range(random.randint(1, 8)):
            r = random.random()
            if r < 0.1:
                row.append('')
            elif r < 0.2:
                row.append(word() + ',' + word())
            elif r < 0.3:
                row.append('say ""' + word() + '"" now')
            elif r < 0.35:
                row.append('"' + word())
            else:
                row.append(word())
        w.writerow(row)
got = list(csv.reader(open('in.csv', newline='')))
def cut(row, n):
    v = row[n] if n < len(row) else ''
    return (v + ' ' * 12)[:12]
lines = [(cut(r, 1), '|'.join([cut(r, 2), cut(r, 0), cut(r, 1)])) for r in got]
with open('want.txt', 'w') as f:
    f.writelines(l + '\n' for k, l in lines)
with open('sorted.txt', 'w') as f:
    f.writelines(l + '\n' for k, l in sorted(lines, key=lambda t: t[0]))
)";

const char kCsvTask[] =
    "/INFILE in.csv STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n"
    "/FIELDS f1 1:, f2 2:, f3 3:\n"
    "/DERIVEDFIELD c1 f1 12 CHARACTER\n"
    "/DERIVEDFIELD c2 f2 12 CHARACTER\n"
    "/DERIVEDFIELD c3 f3 12 CHARACTER\n"
    "/DERIVEDFIELD bar \"|\" 1 CHARACTER\n";

class DelimitedFieldsFiles : public TalvaneDirectoryTest {
 protected:
  std::string runTask(const std::string& task, const std::string& environment = "") {
    std::string log;
    EXPECT_EQ(run(task, &log, environment), 0) << log;
    return readFile(dir_ + "/out.txt");
  }
};

// Enclosed fields copied into fixed-length derived fields come out as a CSV reader reads them,
// in a copy (serial and parallel phase 1) and in a sort by a delimited field through sortwork.
TEST_F(DelimitedFieldsFiles, EnclosedFieldsReadAsACsvReaderReadsThem) {
  writeFile(dir_ + "/gen.py", kCsvGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 50000"), 0);
  const std::string want = readFile(dir_ + "/want.txt");
  const std::string reformat = "/OUTFILE out.txt STREAM LF OVERWRITE\n"
                               "/REFORMAT c3, bar, c1, bar, c2\n";
  for (const char* environment : {"VARNHOLT_ULTRA=0", "VARNHOLT_ULTRA=1234"}) {
    SCOPED_TRACE(environment);
    EXPECT_TRUE(runTask(std::string(kCsvTask) + "/COPY\n" + reformat, environment) == want)
        << "the copy differs from python3's csv reader";
  }
  const std::string sorted = runTask("/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n" + kCsvTask +
                                     "/KEYS f2\n" + reformat);
  EXPECT_TRUE(sorted == readFile(dir_ + "/sorted.txt"))
      << "the sort by f2 differs from python3's stable order";
}

// A span of several enclosed fields reads as each field without its quotes joined by the
// separator (python3's ','.join of csv.reader's fields), and an item written ENCLOSEDBY a pair
// is enclosed as csv.writer(quoting=QUOTE_ALL) writes it, its closing characters doubled.
TEST_F(DelimitedFieldsFiles, SpansAreReducedAndEnclosedItemsWrittenAsPythonsCsvModule) {
  writeFile(dir_ + "/gen.py", R"(
import csv, random
random.seed(50)
pieces = ['ab', 'c,d', 'e"f', '"', ',', 'gh i', '', 'x)', '(']
rows = [[''.join(random.choice(pieces) for _ in range(random.randint(0, 3)))
         for _ in range(random.randint(1, 5))] for _ in range(20000)]
with open('in.csv', 'w', newline='') as f:
    csv.writer(f, lineterminator='\n').writerows(rows)
got = list(csv.reader(open('in.csv', newline='')))
with open('span.txt', 'w', newline='') as f:
    f.writelines((','.join(r[1:3]) + ' ' * 40)[:40] + '\n' for r in got)
with open('quoted.txt', 'w', newline='') as f:
    csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator='\n').writerows(
        [[r[1] if len(r) > 1 else ''] for r in got])
with open('brackets.txt', 'w', newline='') as f:
    f.writelines('(' + (r[1] if len(r) > 1 else '').replace(')', '))') + ')\n' for r in got)
)");
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string input = "/INFILE in.csv STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n";
  const std::string target = "/COPY\n/OUTFILE out.txt STREAM LF OVERWRITE\n";
  struct Case {
    const char* fields;
    const char* reformat;
    const char* oracle;
  };
  const Case cases[] = {
      {"/FIELDS r 2: - 3:\n/DERIVEDFIELD v r 40 CHARACTER\n", "/REFORMAT v\n", "span.txt"},
      {"/FIELDS f2 2:\n", "/REFORMAT f2 ENCLOSEDBY '\"'\n", "quoted.txt"},
      {"/FIELDS f2 2:\n", "/REFORMAT f2 ENCLOSEDBY '(', ')'\n", "brackets.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reformat);
    EXPECT_TRUE(runTask(input + c.fields + target + c.reformat) == readFile(dir_ + "/" + c.oracle))
        << "the target differs from python3's";
  }
}

// Ranges over unquoted records, a separator of two bytes and fixed records cut at ';': the fields
// python3 cuts or splits from the same lines.
TEST_F(DelimitedFieldsFiles, RangesAndSeparatorsCutAsPythonCutsThem) {
  writeFile(dir_ + "/gen.py", R"(
import random, sys
random.seed(7)
sep, fixed = sys.argv[1], int(sys.argv[2])
def word():
    return ''.join(random.choice('abcdefgh') for _ in range(random.randint(0, 6)))
with open('in.txt', 'w') as f, open('want.txt', 'w') as w:
    for i in range(3000):
        fields = [word() for _ in range(random.randint(1, 5))]
        line = sep.join(fields)
        if fixed:
            line = (line + ' ' * 12)[:12]
            fields = line.split(sep)
            f.write(line)
        else:
            f.write(line + '\n')
        if sys.argv[3] == 'range':
            # field 2 from its second byte, the separator, field 3's first 3 bytes
            if len(fields) < 2:
                v = ''
            elif len(fields) < 3:
                v = fields[1][1:]
            else:
                v = fields[1][1:] + sep + fields[2][:3]
        else:
            v = '|'.join(((fields[n] if n < len(fields) else '') + ' ' * 5)[:5] for n in (2, 0, 1))
        w.write((v + ' ' * 17)[:17] + '\n')
)");
  static const char kThreeFields[] = "/FIELDS a 1:, b 2:, c 3:\n";
  static const char kThreeColumns[] =
      "/DERIVEDFIELD ca c 5 CHARACTER\n/DERIVEDFIELD aa a 5 CHARACTER\n"
      "/DERIVEDFIELD ba b 5 CHARACTER\n/DERIVEDFIELD bar \"|\" 1 CHARACTER\n"
      "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT ca, bar, aa, bar, ba\n";
  struct Case {
    const char* name;
    const char* separator;
    bool fixed;
    const char* what;
    const char* fields;
    const char* reformat;
  };
  const Case cases[] = {
      {"range over a comma", ",", false, "range", "/FIELDS r 2:2 - 3:3\n",
       "/DERIVEDFIELD v r 17 CHARACTER\n/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT v\n"},
      {"two-byte separator", "::", false, "fields", kThreeFields, kThreeColumns},
      {"fixed records cut at ';'", ";", true, "fields", kThreeFields, kThreeColumns},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py '" + c.separator + "' " +
                    (c.fixed ? "1 " : "0 ") + c.what),
              0);
    const std::string input = std::string("/INFILE in.txt ") +
                              (c.fixed ? "FIXED 12" : "STREAM LF") + " FIELDSEPARATOR \"" +
                              c.separator + "\"\n";
    const std::string out = runTask(input + c.fields + "/COPY\n" + c.reformat);
    EXPECT_TRUE(out == readFile(dir_ + "/want.txt")) << out.substr(0, 400);
  }
}

// Writes in.csv, 20,000 records of 1 to 5 fields cut at ',' (argument 1: "1" quoted as
// csv.writer quotes them, with commas and quotes inside fields, and non-ASCII letters; "0" plain),
// and the oracles of "/REFORMAT f1, r" with r the span of fields 2 and 3, in a target separated by
// argument 2: want.txt in input order, sorted.txt in the stable order of field 2. A span is
// its fields as csv.reader or split reads them joined by the target's separator; f1 as it
// stands in the record.
const char kSpanGenerator[] = R"(
import csv, random, sys
quoted, sep = sys.argv[1] == '1', sys.argv[2]
random.seed(4912)
if quoted:
    pieces = ['ab', 'c,d', 'e"f', ',', 'gh i', '', 'x|y', '\u00e9']
else:
    pieces = ['ab', 'cd', 'gh i', '', 'x;y', 'z|']
rows = [['k%d' % i] + [''.join(random.choice(pieces) for _ in range(random.randint(0, 3)))
                       for _ in range(random.randint(0, 4))] for i in range(20000)]
with open('in.csv', 'w', newline='', encoding='utf-8') as f:
    if quoted:
        csv.writer(f, lineterminator='\n').writerows(rows)
    else:
        f.writelines(','.join(r) + '\n' for r in rows)
if quoted:
    got = list(csv.reader(open('in.csv', newline='', encoding='utf-8')))
else:
    got = [l[:-1].split(',') for l in open('in.csv', newline='')]
assert got == rows
def field(r, n):
    return r[n] if n < len(r) else ''
def line(r):
    return r[0] + sep + sep.join(r[1:3]) + '\n'
open('want.txt', 'w', encoding='utf-8').writelines(line(r) for r in got)
open('sorted.txt', 'w', encoding='utf-8').writelines(
    line(r) for r in sorted(got, key=lambda r: field(r, 1)))
)";

// A span of several delimited fields written to a target with a separator of its own takes that
// separator between its fields (it used to keep the input's: "a,b,c" with "r 2: - 3:" into a '|'
// target gave "a|b,c"); a separator inside quotes stays data. Copied and sorted, from plain and
// quoted fields, with separators of one and two bytes, and into a target of another encoding
// (what iconv makes of python3's lines).
TEST_F(DelimitedFieldsFiles, SpansTakeTheTargetsSeparatorInPlaceOfTheirInputs) {
  writeFile(dir_ + "/gen.py", kSpanGenerator);
  struct Case {
    const char* name;
    bool quoted;
    const char* separator;
    const char* process;
    const char* oracle;
    const char* encoding;  // the target's, in the engine's name and iconv's; none: the input's
    const char* iconv;
  };
  const Case cases[] = {
      {"plain fields copied into '|'", false, "|", "/COPY\n", "want.txt", nullptr, nullptr},
      {"plain fields sorted into '::'", false, "::", "/KEYS f2\n", "sorted.txt", nullptr,
       nullptr},
      {"quoted fields copied into '|'", true, "|", "/COPY\n", "want.txt", nullptr, nullptr},
      {"quoted fields sorted into ';'", true, ";", "/KEYS f2\n", "sorted.txt", nullptr, nullptr},
      {"quoted fields copied into UTF-16LE", true, ";", "/COPY\n", "want.txt", "UTF-16LE",
       "UTF-16LE"},
      {"quoted fields copied into code page 37", true, "::", "/COPY\n", "want.txt", "CP37USA",
       "IBM037"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py " + (c.quoted ? "1" : "0") + " '" +
                    c.separator + "'"),
              0);
    std::string want = readFile(dir_ + "/" + c.oracle);
    std::string input = "/INFILE in.csv STREAM LF FIELDSEPARATOR \",\"";
    if (c.quoted) input += " ENCLOSEDBY '\"' ENCODING UTF-8";
    std::string output = std::string("/OUTFILE out.txt STREAM LF '") + c.separator + "'";
    if (c.encoding != nullptr) {
      output += std::string(" ENCODING ") + c.encoding;
      ASSERT_EQ(shell("cd '" + dir_ + "' && iconv -f UTF-8 -t " + c.iconv + " " + c.oracle +
                      " > want.iconv"),
                0);
      want = readFile(dir_ + "/want.iconv");
    }
    shell("rm -f '" + dir_ + "/out.txt'");
    const std::string out = runTask(input + "\n/FIELDS f1 1:, f2 2:, r 2: - 3:\n" + c.process +
                                    output + "\n/REFORMAT f1, r\n");
    EXPECT_TRUE(out == want) << "the target differs from python3's (" << out.size()
                             << " bytes against " << want.size() << ")\n"
                             << out.substr(0, 300);
  }
}

// Inputs whose separators and enclosing characters differ: each record's fields are found by
// its own input's delimiters in the reformat and in the keys, in a copy, a sort (one thread,
// the parallel phase 1, through sortwork; by a delimited field and by a derived one) and a
// merge, as python3's csv module and split read each file.
TEST_F(DelimitedFieldsFiles, SourcesWithTheirOwnDelimitersAreReadEachByItsOwn) {
  writeFile(dir_ + "/gen.py", kMixedGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 12000"), 0);
  mkdir((dir_ + "/work").c_str(), 0700);
  const auto inputs = [](const std::string& suffix) {
    return "/INFILE a" + suffix + " STREAM LF FIELDSEPARATOR \";\"\n" +
           "/INFILE b" + suffix + " STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n" +
           "/INFILE c" + suffix + " STREAM LF FIELDSEPARATOR \"|\"\n" +
           std::string(kCsvTask).substr(std::string(kCsvTask).find("/FIELDS"));
  };
  const std::string target = "/OUTFILE out.txt STREAM LF OVERWRITE\n"
                             "/REFORMAT c3, bar, c1, bar, c2\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "/work\n";
  const char* const serial = "VARNHOLT_ULTRA=0";
  const char* const parallel = "VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=3";
  struct Case {
    const char* what;
    std::string task;
    const char* environment;
    const char* oracle;
  };
  const Case cases[] = {
      {"copy", inputs(".csv") + "/COPY\n", serial, "want.txt"},
      {"copy, several threads", inputs(".csv") + "/COPY\n", parallel, "want.txt"},
      {"sort, one thread", inputs(".csv") + "/KEYS f2\n", serial, "sorted.txt"},
      {"sort, several threads", inputs(".csv") + "/KEYS f2\n", parallel, "sorted.txt"},
      {"sort through sortwork", sortwork + inputs(".csv") + "/KEYS f2\n", serial, "sorted.txt"},
      {"sort by a derived field", inputs(".csv") + "/KEYS c3\n", parallel, "bycut.txt"},
      {"merge", inputs(".s.csv") + "/KEYS f2\n/MERGE\n", serial, "merged.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = runTask(c.task + target, c.environment);
    EXPECT_TRUE(out == readFile(dir_ + "/" + c.oracle)) << out.substr(0, 400);
  }
  EXPECT_EQ(shell("ls '" + dir_ + "/work' | grep -q ."), 1) << "sortwork left behind";
}

// Partitioned targets of a copy and of a merge over inputs whose delimiters differ: each
// partition's writer reads each record's fields by its own input's delimiters (it is handed its
// share of a batch apart from the records' source numbers), dealt round robin and in
// partitions of 10,000 records, each partition file against its share of python3's lines. (The
// run used to stop with "not built".) Whole records into such a target take its separator in
// place of their own input's (they kept theirs).
TEST_F(DelimitedFieldsFiles, PartitionsOfSourcesWithTheirOwnDelimitersReadEachByItsOwn) {
  writeFile(dir_ + "/gen.py", kMixedGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 12000"), 0);
  const auto inputs = [](const std::string& suffix) {
    return "/INFILE a" + suffix + " STREAM LF FIELDSEPARATOR \";\"\n" +
           "/INFILE b" + suffix + " STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n" +
           "/INFILE c" + suffix + " STREAM LF FIELDSEPARATOR \"|\"\n" +
           std::string(kCsvTask).substr(std::string(kCsvTask).find("/FIELDS"));
  };
  struct Case {
    const char* what;
    std::string task;
    const char* oracle;
    const char* scheme;
    int parts;
    bool roundRobin;  // record i goes to partition i mod parts, else 10,000 records a partition
    const char* target = "STREAM LF PARTITION p\n/REFORMAT c3, bar, c1, bar, c2\n";
  };
  // Whole records take the target's separator in place of their own input's.
  const char* const whole = "STREAM LF PARTITION p '#'\n";
  const Case cases[] = {
      {"copy, round robin", inputs(".csv") + "/COPY\n", "want.txt", "RANDOM PARTITIONCOUNT 3", 3,
       true},
      {"copy, 10,000 a partition", inputs(".csv") + "/COPY\n", "want.txt",
       "RANDOM PARTITIONSIZE 10000 RECORDS", 4, false},
      {"merge, round robin", inputs(".s.csv") + "/KEYS f2\n/MERGE\n", "merged.txt",
       "RANDOM PARTITIONCOUNT 3", 3, true},
      {"merge, 10,000 a partition", inputs(".s.csv") + "/KEYS f2\n/MERGE\n", "merged.txt",
       "RANDOM PARTITIONSIZE 10000 RECORDS", 4, false},
      {"whole records, copy, round robin", inputs(".csv") + "/COPY\n", "whole.txt",
       "RANDOM PARTITIONCOUNT 3", 3, true, whole},
      {"whole records, merge, 10,000 a partition", inputs(".s.csv") + "/KEYS f2\n/MERGE\n",
       "whole_merged.txt", "RANDOM PARTITIONSIZE 10000 RECORDS", 4, false, whole},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shell("rm -f '" + dir_ + "'/out_*.txt");
    std::string log;
    ASSERT_EQ(run(std::string("/PARTITION p ") + c.scheme + "\n" + c.task +
                      "/OUTFILE out.txt " + c.target,
                  &log),
              0)
        << log;
    std::vector<std::string> want(static_cast<size_t>(c.parts));
    const std::string lines = readFile(dir_ + "/" + c.oracle);
    size_t i = 0;
    for (size_t at = 0; at < lines.size(); ++i) {
      const size_t end = lines.find('\n', at) + 1;
      want[c.roundRobin ? i % c.parts : std::min<size_t>(i / 10000, c.parts - 1)] +=
          lines.substr(at, end - at);
      at = end;
    }
    for (int k = 0; k < c.parts; ++k) {
      const std::string name = "out_" + std::to_string(k + 1) + ".txt";
      EXPECT_TRUE(readFile(dir_ + "/" + name) == want[static_cast<size_t>(k)]) << name;
    }
  }
}

// Inputs whose separators and enclosing characters differ, written to a target with a
// separator of its own: each whole record takes the target's in place of its own input's (a
// separator inside quotes staying data), and a span of several delimited fields the target's
// between its fields, as python3's csv module and split read each file; in a copy (serial and
// parallel), a sort in memory and through sortwork, and a merge, into stream and variable
// targets and a separator of one and of two bytes. (Each input's separators were kept.)
TEST_F(DelimitedFieldsFiles, RecordsOfSourcesWithTheirOwnDelimitersTakeTheTargetsSeparator) {
  writeFile(dir_ + "/gen.py", kMixedGenerator);
  mkdir((dir_ + "/work").c_str(), 0700);
  const auto inputs = [](const std::string& suffix) {
    return "/INFILE a" + suffix + " STREAM LF FIELDSEPARATOR \";\"\n" +
           "/INFILE b" + suffix + " STREAM LF FIELDSEPARATOR \",\" ENCLOSEDBY '\"'\n" +
           "/INFILE c" + suffix + " STREAM LF FIELDSEPARATOR \"|\"\n";
  };
  const std::string byField2 = "/FIELDS f2 2:\n/KEYS f2\n";
  const std::string span = "/FIELDS f1 1:, f2 2:, r 2: - 3:\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "/work\n";
  const char* const serial = "VARNHOLT_ULTRA=0";
  const char* const parallel = "VARNHOLT_ULTRA=1234 VARNHOLT_MAXIMUM_CPU_PROCESSES=3";
  struct Case {
    const char* what;
    const char* separator;
    std::string task;
    const char* target;    // the organisation
    const char* reformat;
    const char* environment;
    const char* oracle;
  };
  const Case cases[] = {
      {"copy", "#", inputs(".csv") + "/COPY\n", "STREAM LF", "", serial, "whole.txt"},
      {"copy, several threads", "#", inputs(".csv") + "/COPY\n", "STREAM LF", "", parallel,
       "whole.txt"},
      {"copy into the third input's separator", "|", inputs(".csv") + "/COPY\n", "STREAM LF",
       "", serial, "whole.txt"},
      {"copy into a variable target", "::", inputs(".csv") + "/COPY\n", "VARIABLE", "", serial,
       "whole.txt"},
      {"sort, two-byte separator", "::", inputs(".csv") + byField2, "STREAM LF", "", parallel,
       "whole_sorted.txt"},
      {"sort through sortwork", "#", sortwork + inputs(".csv") + byField2, "STREAM LF", "",
       serial, "whole_sorted.txt"},
      {"merge", "#", inputs(".s.csv") + byField2 + "/MERGE\n", "STREAM LF", "", serial,
       "whole_merged.txt"},
      {"span, copy", "#", inputs(".csv") + span + "/COPY\n", "STREAM LF", "/REFORMAT f1, r\n",
       serial, "span.txt"},
      {"span, sort through sortwork", "::", sortwork + inputs(".csv") + span + "/KEYS f2\n",
       "STREAM LF", "/REFORMAT f1, r\n", serial, "span_sorted.txt"},
      {"span, merge", "#", inputs(".s.csv") + span + "/KEYS f2\n/MERGE\n", "STREAM LF",
       "/REFORMAT f1, r\n", serial, "span_merged.txt"},
  };
  std::string generated;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (generated != c.separator) {
      ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 12000 '" + c.separator + "'"), 0);
      generated = c.separator;
    }
    const bool variable = std::string(c.target) == "VARIABLE";
    std::string out = runTask(c.task + "/OUTFILE out.txt " + c.target + " OVERWRITE '" +
                                  c.separator + "'\n" + c.reformat,
                              c.environment);
    if (variable) {
      // Each record behind its 2-byte big-endian length, as a line.
      std::string lines;
      for (size_t at = 0; at + 2 <= out.size();) {
        const size_t n = static_cast<unsigned char>(out[at]) * 256u +
                         static_cast<unsigned char>(out[at + 1]);
        lines += out.substr(at + 2, n) + "\n";
        at += 2 + n;
      }
      out = lines;
    }
    EXPECT_TRUE(out == readFile(dir_ + "/" + c.oracle)) << out.substr(0, 400);
  }
  EXPECT_EQ(shell("ls '" + dir_ + "/work' | grep -q ."), 1) << "sortwork left behind";
}

// Task errors of delimited inputs and reformats: the message, the exit status, nothing read.
TEST_F(DelimitedFieldsFiles, DefinitionErrorsAreReportedOnce) {
  writeFile(dir_ + "/in", "a|b\n");
  struct Case {
    const char* task;
    const char* message;
    int count;
  };
  const Case cases[] = {
      {"/INFILE in STREAM LF\n/COPY\n/OUTFILE o STREAM LF\n/REFORMAT nosuch\n", "(FLND)", 1},
      {"/INFILE in STREAM LF\n/COPY\n/OUTFILE o STREAM LF\n/REFORMAT nosuch, nosuch\n", "(FLND)",
       1},
      {"/INFILE in STREAM LF FIELDSEPARATOR \"|\" ENCLOSEDBY '|'\n/COPY\n/OUTFILE o STREAM LF\n",
       "(DLMECNOC) enclosing characters cannot be a prefix of the field separator", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.task);
    std::string log;
    EXPECT_EQ(run(c.task, &log), 2) << log;
    int seen = 0;
    for (size_t at = log.find(c.message); at != std::string::npos;
         at = log.find(c.message, at + 1)) {
      ++seen;
    }
    EXPECT_EQ(seen, c.count) << log;
    EXPECT_EQ(log.find("Records read"), std::string::npos) << log;
    EXPECT_FALSE(exists(dir_ + "/o"));
  }
}

}  // namespace TALVANE_UNITY_ID
