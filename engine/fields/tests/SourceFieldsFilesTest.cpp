// Sources whose header records name their fields in orders of their own, cut at separators of
// their own: a name stands for the field its record's source's header names so, in reformats,
// derived fields, conditions and keys, and a source whose header lacks the name gives an empty
// value. python3's csv.DictReader over each source is the oracle, its stable sort of the order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Writes four sources and want.txt (fields A, B, C and D of every record, in source order, each
// as DictReader reads it cut or blank-padded to 10 bytes, joined by '|'), sorted.txt (the same in
// the stable order of A) and picked.txt (the records whose A is the most frequent value).
const char kGenerator[] = R"(
import csv, random, sys
count = int(sys.argv[1])
random.seed(4913)
sources = [('s0.csv', ',', ['A', 'B', 'C']),
           ('s1.txt', ';', ['C', 'A', 'B']),
           ('s2.csv', ',', [' B ', 'C']),
           ('s3.txt', '|', ['D', 'B', 'A', 'C'])]
def value(sep):
    r = random.random()
    if r < 0.1:
        return ''
    word = ''.join(random.choice('abcdefghij0123456789') for _ in range(random.randint(1, 12)))
    if r < 0.2:
        return word + sep + word[:3]
    if r < 0.25:
        return 'q""' + word
    return word
rows = []
for name, sep, header in sources:
    with open(name, 'w', newline='') as f:
        w = csv.writer(f, delimiter=sep, lineterminator='\n')
        w.writerow(header)
        for i in range(count):
            fields = [value(sep) for _ in header]
            # Some records end early: their last fields are missing.
            if random.random() < 0.1:
                fields = fields[:random.randint(1, len(fields) - 1)] + ['x']
            w.writerow(fields)
    with open(name, newline='') as f:
        reader = csv.reader(f, delimiter=sep)
        names = [n.strip() for n in next(reader)]
        for fields in reader:
            rows.append({n: (fields[i] if i < len(fields) else '') for i, n in enumerate(names)})
def line(row):
    return '|'.join((row.get(n, '') + ' ' * 10)[:10] for n in 'ABCD') + '\n'
with open('want.txt', 'w') as f:
    f.writelines(line(r) for r in rows)
with open('sorted.txt', 'w') as f:
    f.writelines(line(r) for r in sorted(rows, key=lambda r: r.get('A', '')))
counts = {}
for r in rows:
    if r.get('A', ''):
        counts[r['A']] = counts.get(r['A'], 0) + 1
top = max(sorted(counts), key=lambda a: counts[a])
with open('top.txt', 'w') as f:
    f.write(top)
with open('picked.txt', 'w') as f:
    f.writelines(line(r) for r in rows if r.get('A', '') == top)
)";

const char kSources[] =
    "/HEADER h0 1 RECORDS NAMESRECORD 1 LAYOUT l0\n"
    "/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT l1\n"
    "/HEADER h2 1 RECORDS NAMESRECORD 1 LAYOUT l2\n"
    "/HEADER h3 1 RECORDS NAMESRECORD 1 LAYOUT l3\n"
    "/INFILE s0.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER h0 LAYOUT l0\n"
    "/INFILE s1.txt STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"' HEADER h1 LAYOUT l1\n"
    "/INFILE s2.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER h2 LAYOUT l2\n"
    "/INFILE s3.txt STREAM LF FIELDSEPARATOR '|' ENCLOSEDBY '\"' HEADER h3 LAYOUT l3\n"
    "/DERIVEDFIELD ca A 10 CHARACTER\n"
    "/DERIVEDFIELD cb B 10 CHARACTER\n"
    "/DERIVEDFIELD cc C 10 CHARACTER\n"
    "/DERIVEDFIELD cd D 10 CHARACTER\n"
    "/DERIVEDFIELD bar \"|\" 1 CHARACTER\n";

const char kWritten[] =
    "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT ca, bar, cb, bar, cc, bar, cd\n";

class SourceFieldsFiles : public TalvaneDirectoryTest {
 protected:
  // Runs job.task as a stage of a multi-process run in the role, with VARNHOLT_ULTRA set to
  // ultra: descriptor 7 writes stage.out. Answers the exit status; the log holds the messages.
  int stage(const std::string& role, const std::string& task, const std::string& ultra,
            std::string* log) {
    writeFile(dir_ + "/job.task", task);
    std::remove((dir_ + "/out.txt").c_str());
    const int status = shell("cd '" + dir_ + "' && VARNHOLT_ULTRA=" + ultra + " MPP_TYPE=" +
                             role + " MPP_OUTPUT='1 7 0 ' '" + program_ +
                             "' < job.task > job.log 2>&1 7> stage.out");
    *log = readFile(dir_ + "/job.log");
    return status;
  }
};

TEST_F(SourceFieldsFiles, ANameIsReadWhereItsRecordsSourceHeaderPutsIt) {
  writeFile(dir_ + "/gen.py", kGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 12000"), 0);
  const std::string top = readFile(dir_ + "/top.txt");
  struct Case {
    const char* what;
    std::string process;
    const char* environment;
    const char* want;
  };
  const Case cases[] = {
      {"copy", "/COPY\n", "VARNHOLT_ULTRA=0", "want.txt"},
      {"copy in parallel", "/COPY\n", "VARNHOLT_ULTRA=1234", "want.txt"},
      {"sort by A in memory", "/KEYS A\n", "", "sorted.txt"},
      {"sort by A through sortwork", "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n/KEYS A\n",
       "", "sorted.txt"},
      {"a condition on A", "/COPY\n/CONDITION c A EQ \"" + top + "\"\n/INCLUDE c\n", "",
       "picked.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    ASSERT_EQ(run(kSources + c.process + kWritten, &log, c.environment), 0) << log;
    const std::string got = readFile(dir_ + "/out.txt");
    const std::string want = readFile(dir_ + "/" + c.want);
    EXPECT_TRUE(got == want) << "differs from python3's DictReader (" << got.size() << " bytes, "
                             << want.size() << " wanted)";
  }
}

// An input reformat keeps each record's fields from where its own source's header puts them;
// the reshaped records of every source hold them at one place, where keys and the targets'
// derived fields read them (not where the record's source placed the name): the fields kept in
// the headers' order or another, sorted in memory and through sortwork, or copied.
TEST_F(SourceFieldsFiles, AnInputReformatKeepsEachRecordsOwnFieldsAtOnePlace) {
  writeFile(dir_ + "/gen.py", kGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 12000"), 0);
  struct Case {
    const char* what;
    std::string process;
    const char* want;
  };
  const Case cases[] = {
      {"sorted by A in memory", "/KEYS A\n/REFORMAT A, B, C, D\n", "sorted.txt"},
      {"kept in another order", "/KEYS A\n/REFORMAT D, C, B, A\n", "sorted.txt"},
      {"sorted through sortwork",
       "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n/KEYS A\n/REFORMAT B, A, C, D\n",
       "sorted.txt"},
      {"copied", "/COPY\n/REFORMAT A, B, C, D\n", "want.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    ASSERT_EQ(run(kSources + c.process + kWritten, &log), 0) << log;
    const std::string got = readFile(dir_ + "/out.txt");
    const std::string want = readFile(dir_ + "/" + c.want);
    EXPECT_TRUE(got == want) << "differs from python3's DictReader (" << got.size() << " bytes, "
                             << want.size() << " wanted)";
  }
}

// The records of the four sources as read, in python3's stable order of A as DictReader reads
// it (empty where the record or its source's header lacks it), one a line.
const char kRawSortedByA[] = R"(
import csv
sources = [('s0.csv', ','), ('s1.txt', ';'), ('s2.csv', ','), ('s3.txt', '|')]
rows = []
for name, sep in sources:
    with open(name, newline='') as f:
        lines = f.read().split('\n')[1:-1]
    with open(name, newline='') as f:
        reader = csv.reader(f, delimiter=sep)
        names = [n.strip() for n in next(reader)]
        for line, fields in zip(lines, reader):
            row = {n: (fields[i] if i < len(fields) else '') for i, n in enumerate(names)}
            rows.append((row.get('A', ''), line))
with open('stage.want', 'w', newline='') as f:
    f.writelines(line + '\n' for a, line in sorted(rows, key=lambda r: r[0]))
)";

// The first stage of a multi-process run reads the sources themselves: it finds each record's
// key where its own source's header puts it and hands the records on in that order (each behind
// its 2-byte length), in memory and through sortwork, serial and with the parallel control.
TEST_F(SourceFieldsFiles, TheFirstStageOfAMultiProcessRunSortsByEachSourcesOwnField) {
  writeFile(dir_ + "/gen.py", kGenerator);
  writeFile(dir_ + "/raw.py", kRawSortedByA);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 12000 && python3 raw.py"), 0);
  const std::string want = readFile(dir_ + "/stage.want");
  struct Case {
    const char* memory;
    const char* ultra;
  };
  const Case cases[] = {
      {"", "0"},
      {"/MEMORY 1 MEGABYTES\n/WORKSPACE .\n", "0"},
      {"/MEMORY 1 MEGABYTES\n/WORKSPACE .\n", "1234"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.memory) + c.ultra);
    writeFile(dir_ + "/job.task", std::string(c.memory) + kSources + "/KEYS A\n" + kWritten);
    const int status = shell("cd '" + dir_ + "' && VARNHOLT_ULTRA=" + c.ultra +
                             " MPP_TYPE=Phase1Processor MPP_OUTPUT='1 7 0 ' '" + program_ +
                             "' < job.task > job.log 2>&1 7> stage.out");
    ASSERT_EQ(status, 0) << readFile(dir_ + "/job.log");
    const std::string data = readFile(dir_ + "/stage.out");
    std::string records;
    size_t at = 0;
    for (; at + 2 <= data.size(); at += 2 + (static_cast<unsigned char>(data[at]) * 256u +
                                             static_cast<unsigned char>(data[at + 1]))) {
      const size_t n = static_cast<unsigned char>(data[at]) * 256u +
                       static_cast<unsigned char>(data[at + 1]);
      records.append(data, at + 2, n).push_back('\n');
    }
    EXPECT_EQ(at, data.size()) << "the stage output ends inside a record";
    EXPECT_TRUE(records == want) << "differs from python3's stable sort (" << records.size()
                                 << " bytes, " << want.size() << " wanted)";
    EXPECT_EQ(readFile(dir_ + "/out.txt"), "") << "the stage writes no target";
  }
}

// The four sources again, each sorted by A as DictReader reads it (m0.csv, ...; header first),
// and two plain sources whose separators differ (p0.csv, p1.txt) with stage.plain: their lines
// in python3's stable order of the second field, each field separated by '#'; stage.two: the
// lines of p1.txt alone in that order.
const char kStageSources[] = R"(
import csv, random
for name, sep in [('s0.csv', ','), ('s1.txt', ';'), ('s2.csv', ','), ('s3.txt', '|')]:
    with open(name, newline='') as f:
        lines = f.read().split('\n')[:-1]
    with open(name, newline='') as f:
        reader = csv.reader(f, delimiter=sep)
        names = [n.strip() for n in next(reader)]
        keyed = []
        for line, fields in zip(lines[1:], reader):
            row = {n: (fields[i] if i < len(fields) else '') for i, n in enumerate(names)}
            keyed.append((row.get('A', ''), line))
    keyed.sort(key=lambda r: r[0])
    with open('m' + name[1:], 'w', newline='') as f:
        f.write(lines[0] + '\n' + ''.join(line + '\n' for a, line in keyed))
random.seed(4917)
rows = []
for name, sep in [('p0.csv', ','), ('p1.txt', ';')]:
    with open(name, 'w') as f:
        for i in range(20000):
            row = [''.join(random.choice('abcdef') for _ in range(random.randint(0, 4)))
                   for _ in range(random.randint(2, 4))]
            f.write(sep.join(row) + '\n')
            rows.append((sep, row))
with open('stage.plain', 'w') as f:
    f.writelines('#'.join(r) + '\n' for s, r in sorted(rows, key=lambda r: r[1][1]))
with open('stage.two', 'w') as f:
    f.writelines(';'.join(r) + '\n' for s, r in sorted(rows, key=lambda r: r[1][1]) if s == ';')
)";

// Every later stage reads its task's sources as they declare themselves, so each record's
// fields are found by its own source's delimiters there as in the first stage: a "Sorter" and
// a "Merger" hand the records on in the order of A where each source's header puts it (a sort
// and a merge of the sources sorted alike), and the last stage writes the target from each
// record's own fields, and a target with a separator of its own separates each record's fields
// by it, and a target's test of the source reads each record's own; in memory and through
// sortwork, serial and with the parallel control; against python3.
TEST_F(SourceFieldsFiles, LaterStagesOfAMultiProcessRunReadEachRecordsOwnSourcesFields) {
  writeFile(dir_ + "/gen.py", kGenerator);
  writeFile(dir_ + "/raw.py", kRawSortedByA);
  writeFile(dir_ + "/more.py", kStageSources);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 12000 && python3 raw.py && "
                  "python3 more.py"),
            0);
  std::string merged = kSources;
  for (const char* from : {"s0.csv", "s1.txt", "s2.csv", "s3.txt"}) {
    const size_t at = merged.find(from);
    merged[at] = 'm';
  }
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n";
  const std::string inputs =
      "/INFILE p0.csv ALIAS one STREAM LF FIELDSEPARATOR ','\n"
      "/INFILE p1.txt ALIAS two STREAM LF FIELDSEPARATOR ';'\n/FIELDS k 2:\n/KEYS k\n";
  const std::string plain = inputs + "/OUTFILE out.txt STREAM LF OVERWRITE '#'\n";
  // A target's test of the record's source reads the number the record carries.
  const std::string tested =
      inputs + "/CONDITION two ALIAS EQ two\n/OUTFILE out.txt STREAM LF OVERWRITE\n/INCLUDE two\n";
  struct Case {
    const char* role;
    std::string task;
    const char* ultra;
    const char* want;  // the stage's records; for the last stage, the target
  };
  const Case cases[] = {
      {"Sorter", kSources + std::string("/KEYS A\n") + kWritten, "0", "stage.want"},
      {"Sorter", sortwork + kSources + "/KEYS A\n" + kWritten, "0", "stage.want"},
      {"Sorter", sortwork + kSources + "/KEYS A\n" + kWritten, "1234", "stage.want"},
      {"Merger", sortwork + kSources + "/KEYS A\n" + kWritten, "0", "stage.want"},
      {"Merger", "/MERGE\n" + merged + "/KEYS A\n" + kWritten, "0", "stage.want"},
      {"Phase3Processor", kSources + std::string("/KEYS A\n") + kWritten, "0", "sorted.txt"},
      {"Phase3Processor", kSources + std::string("/KEYS A\n") + kWritten, "1234", "sorted.txt"},
      {"Phase3Processor", sortwork + kSources + "/KEYS A\n" + kWritten, "0", "sorted.txt"},
      {"Phase3Processor", sortwork + kSources + "/KEYS A\n" + kWritten, "1234", "sorted.txt"},
      {"Phase3Processor", plain, "0", "stage.plain"},
      {"Phase3Processor", sortwork + plain, "1234", "stage.plain"},
      {"Phase3Processor", sortwork + tested, "0", "stage.two"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + ", " + c.ultra + ":\n" + c.task);
    std::string log;
    ASSERT_EQ(stage(c.role, c.task, c.ultra, &log), 0) << log;
    const bool last = std::string(c.role) == "Phase3Processor";
    const std::string got =
        last ? readFile(dir_ + "/out.txt") : lines(fromFramed(readFile(dir_ + "/stage.out")));
    const std::string want = readFile(dir_ + "/" + c.want);
    EXPECT_TRUE(got == want) << "differs from python3 (" << got.size() << " bytes, "
                             << want.size() << " wanted)";
    if (last) {
      EXPECT_EQ(readFile(dir_ + "/stage.out"), "") << "the last stage hands nothing on";
    } else {
      EXPECT_EQ(readFile(dir_ + "/out.txt"), "") << "the stage writes no target";
    }
  }
}

// Summaries of header fields: three sources with headers of their own order and separators of
// their own, and a fourth whose header lacks D (its records hold D empty). Writes want.txt: one
// line per key in key order, the key and the group's maximum A, minimum B, first C and last D
// (each cut or blank-padded to 10 bytes, joined by '|'), the group's records taken in the
// stable order of the sort.
const char kSummaryGenerator[] = R"(
import csv, random, sys
count = int(sys.argv[1])
random.seed(7211)
sources = [('s0.csv', ',', ['K', 'A', 'B', 'C', 'D']),
           ('s1.txt', ';', ['C', 'K', 'D', 'A', 'B']),
           ('s2.txt', '|', ['B', 'D', 'C', 'A', 'K']),
           ('s3.txt', '|', ['A', 'C', 'K', 'B'])]
def word():
    return ''.join(random.choice('abcdefghij0123456789') for _ in range(random.randint(1, 9)))
rows = []
for name, sep, header in sources:
    with open(name, 'w', newline='') as f:
        w = csv.writer(f, delimiter=sep, lineterminator='\n')
        w.writerow(header)
        for i in range(count):
            row = {n: word() for n in header}
            row['K'] = 'k%03d' % random.randint(0, 299)
            if 'A' in row and random.random() < 0.1:
                row['A'] = ''
            w.writerow([row[n] for n in header])
    with open(name, newline='') as f:
        rows.extend(dict(r) for r in csv.DictReader(f, delimiter=sep))
groups = {}
for r in rows:
    groups.setdefault(r['K'], []).append(r)
def cell(v):
    return (v + ' ' * 10)[:10]
with open('want.txt', 'w') as f:
    for k in sorted(groups):
        g = groups[k]
        values = [k, max(r['A'] for r in g), min(r['B'] for r in g), g[0]['C'],
                  g[-1].get('D', '')]
        f.write('|'.join(cell(v) for v in values) + '\n')
)";

TEST_F(SourceFieldsFiles, ASummaryFoldsEachRecordsFieldWhereItsSourceHeaderPutsIt) {
  writeFile(dir_ + "/gen.py", kSummaryGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 12000"), 0);
  const std::string sources =
      "/HEADER h0 1 RECORDS NAMESRECORD 1 LAYOUT l0\n"
      "/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT l1\n"
      "/HEADER h2 1 RECORDS NAMESRECORD 1 LAYOUT l2\n"
      "/HEADER h3 1 RECORDS NAMESRECORD 1 LAYOUT l3\n"
      "/INFILE s0.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER h0 LAYOUT l0\n"
      "/INFILE s1.txt STREAM LF FIELDSEPARATOR ';' ENCLOSEDBY '\"' HEADER h1 LAYOUT l1\n"
      "/INFILE s2.txt STREAM LF FIELDSEPARATOR '|' ENCLOSEDBY '\"' HEADER h2 LAYOUT l2\n"
      "/INFILE s3.txt STREAM LF FIELDSEPARATOR '|' ENCLOSEDBY '\"' HEADER h3 LAYOUT l3\n"
      "/DERIVEDFIELD ck K 10 CHARACTER\n"
      "/DERIVEDFIELD ca A 10 CHARACTER\n"
      "/DERIVEDFIELD cb B 10 CHARACTER\n"
      "/DERIVEDFIELD cc C 10 CHARACTER\n"
      "/DERIVEDFIELD cd D 10 CHARACTER\n"
      "/DERIVEDFIELD bar \"|\" 1 CHARACTER\n"
      "/KEYS K\n"
      "/SUMMARIZE MAXIMUM A, MINIMUM B, FIRST C, LAST D\n"
      "/OUTFILE out.txt STREAM LF OVERWRITE\n"
      "/REFORMAT ck, bar, ca, bar, cb, bar, cc, bar, cd\n";
  struct Case {
    const char* what;
    std::string memory;
  };
  const Case cases[] = {
      {"in memory", ""},
      {"through sortwork", "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ + "\n"},
  };
  const std::string want = readFile(dir_ + "/want.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string log;
    ASSERT_EQ(run(c.memory + sources, &log), 0) << log;
    const std::string got = readFile(dir_ + "/out.txt");
    EXPECT_TRUE(got == want) << "differs from python3's DictReader (" << got.size() << " bytes, "
                             << want.size() << " wanted)";
  }
}

// Summaries of header fields of UTF-8 sources: each header's fields carry the sources' encoding,
// and the same name read from another source's header is the same kind of field. Writes
// want.txt: per key in key order the group's first record as its own source separates it, its A
// the group's greatest, its B the least, its C its own (python3 compares code points, as UTF-8
// bytes compare).
const char kEncodedSummaryGenerator[] = R"(
import random
random.seed(5107)
sources = [('s0.csv', ',', ['K', 'A', 'B', 'C']),
           ('s1.txt', ';', ['C', 'K', 'B', 'A']),
           ('s2.txt', '|', ['B', 'A', 'C', 'K'])]
letters = 'az09\u00e9\u00fc\u00df\u20ac'
def word():
    return ''.join(random.choice(letters) for _ in range(random.randint(1, 6)))
rows = []
for name, sep, header in sources:
    lines = [sep.join(header)]
    for i in range(3000):
        row = {n: word() for n in header}
        row['K'] = 'k%02d' % random.randint(0, 79)
        rows.append((sep, header, row))
        lines.append(sep.join(row[n] for n in header))
    with open(name, 'w', encoding='utf-8', newline='') as f:
        f.write('\n'.join(lines) + '\n')
groups = {}
for r in rows:
    groups.setdefault(r[2]['K'], []).append(r)
with open('want.txt', 'w', encoding='utf-8', newline='') as f:
    for k in sorted(groups):
        sep, header, first = groups[k][0]
        row = dict(first, A=max(r[2]['A'] for r in groups[k]),
                   B=min(r[2]['B'] for r in groups[k]))
        f.write(sep.join(row[n] for n in header) + '\n')
)";

TEST_F(SourceFieldsFiles, ASummaryOfUtf8SourcesFoldsEachRecordsFieldWhereItsHeaderPutsIt) {
  writeFile(dir_ + "/gen.py", kEncodedSummaryGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string task =
      "/HEADER h0 1 RECORDS NAMESRECORD 1 LAYOUT l0\n"
      "/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT l1\n"
      "/HEADER h2 1 RECORDS NAMESRECORD 1 LAYOUT l2\n"
      "/INFILE s0.csv STREAM LF ',' HEADER h0 ENCODING UTF-8 LAYOUT l0\n"
      "/INFILE s1.txt STREAM LF ';' HEADER h1 ENCODING UTF-8 LAYOUT l1\n"
      "/INFILE s2.txt STREAM LF '|' HEADER h2 ENCODING UTF-8 LAYOUT l2\n"
      "/KEYS K\n/SUMMARIZE MAXIMUM A, MINIMUM B, FIRST C\n/OUTFILE out.txt STREAM LF OVERWRITE\n";
  const std::string want = readFile(dir_ + "/want.txt");
  for (const char* memory : {"", "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n"}) {
    SCOPED_TRACE(memory);
    std::string log;
    ASSERT_EQ(run(memory + task, &log), 0) << log;
    const std::string got = readFile(dir_ + "/out.txt");
    EXPECT_TRUE(got == want) << "differs from python3 (" << got.size() << " bytes, "
                             << want.size() << " wanted)";
  }
}

// Three sources whose separators differ, each record a key, a count, and two words. Writes
// want.txt: per key in key order the group's first record as its own source separates it, its
// count the group's total, its first word the greatest, its second the least.
const char kStageSummaryGenerator[] = R"(
import random
random.seed(5119)
rows = []
for name, sep in [('t0.csv', ','), ('t1.txt', ';'), ('t2.txt', '|')]:
    with open(name, 'w') as f:
        for i in range(8000):
            row = ['k%03d' % random.randint(0, 199), str(random.randint(0, 999))] + [
                ''.join(random.choice('abcdefgh') for _ in range(random.randint(1, 6)))
                for _ in range(2)]
            rows.append((sep, row))
            f.write(sep.join(row) + '\n')
groups = {}
for sep, row in rows:
    groups.setdefault(row[0], []).append((sep, row))
with open('want.txt', 'w') as f:
    for k in sorted(groups):
        sep, first = groups[k][0]
        g = [row for s, row in groups[k]]
        folded = [k, str(sum(int(r[1]) for r in g)), max(r[2] for r in g), min(r[3] for r in g)]
        f.write(sep.join(folded) + '\n')
)";

// A stage of a multi-process run that summarises folds each record's fields where its own
// source's delimiters put them, as a run of one process does: the first stage, a "Sorter" and a
// "Merger" hand on the groups' records, the last stage writes them, each record as its own
// source separates it; in memory and through sortwork, serial and with the parallel control;
// against python3. (A first stage with the parallel control hands on each load's groups, which
// a load does not close: it is left out.) Likewise header names the sources place apart, also
// over UTF-8 header texts.
TEST_F(SourceFieldsFiles, AStageOfAMultiProcessRunSummarisesEachRecordsOwnSourcesFields) {
  writeFile(dir_ + "/gen.py", kStageSummaryGenerator);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  const std::string task =
      "/INFILE t0.csv STREAM LF FIELDSEPARATOR ','\n"
      "/INFILE t1.txt STREAM LF FIELDSEPARATOR ';'\n"
      "/INFILE t2.txt STREAM LF FIELDSEPARATOR '|'\n"
      "/FIELDS k 1:, n 2: - 2: EN, a 3: - 3:, b 4: - 4:\n"
      "/KEYS k\n/SUMMARIZE TOTAL n, MAXIMUM a, MINIMUM b\n/OUTFILE out.txt STREAM LF OVERWRITE\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n";
  struct Case {
    const char* role;
    std::string memory;
    const char* ultra;
  };
  const Case cases[] = {
      {"Phase1Processor", "", "0"},
      {"Phase1Processor", sortwork, "0"},
      {"Sorter", "", "0"},
      {"Sorter", sortwork, "0"},
      {"Sorter", sortwork, "1234"},
      {"Merger", "", "1234"},
      {"Phase3Processor", "", "0"},
      {"Phase3Processor", "", "1234"},
      {"Phase3Processor", sortwork, "0"},
      {"Phase3Processor", sortwork, "1234"},
  };
  const std::string want = readFile(dir_ + "/want.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + ", " + c.ultra + ", " + c.memory);
    std::string log;
    ASSERT_EQ(stage(c.role, c.memory + task, c.ultra, &log), 0) << log;
    const std::string got = std::string(c.role) == "Phase3Processor"
                                ? readFile(dir_ + "/out.txt")
                                : lines(fromFramed(readFile(dir_ + "/stage.out")));
    EXPECT_TRUE(got == want) << "differs from python3 (" << got.size() << " bytes, "
                             << want.size() << " wanted)";
  }
  // Header names the sources place apart: K and A where each record's own header puts them;
  // UTF-8 keys (u0.csv, u1.txt) compare as their bytes, in the order of their characters.
  writeFile(dir_ + "/h0.csv", "K,A\nk1,a\nk2,x\n");
  writeFile(dir_ + "/h1.txt", "A;K\nb;k1\nc;k0\n");
  writeFile(dir_ + "/u0.csv", "K,A\nk1,a\n\xc3\xa9" "1,y\nk2,x\n");
  writeFile(dir_ + "/u1.txt", "A;K\nb;k1\nd;z1\nc;k0\ne;\xc3\xa9" "1\n");
  const std::string headers =
      "/HEADER h0 1 RECORDS NAMESRECORD 1 LAYOUT l0\n"
      "/HEADER h1 1 RECORDS NAMESRECORD 1 LAYOUT l1\n"
      "/INFILE {0}0.csv STREAM LF ',' HEADER h0{} LAYOUT l0\n"
      "/INFILE {0}1.txt STREAM LF ';' HEADER h1{} LAYOUT l1\n"
      "/KEYS K\n/SUMMARIZE MAXIMUM A\n/OUTFILE out.txt STREAM LF OVERWRITE\n";
  const auto encoded = [&](const std::string& files, const std::string& encoding) {
    std::string task = headers;
    for (size_t at; (at = task.find("{0}")) != std::string::npos;) task.replace(at, 3, files);
    for (size_t at; (at = task.find("{}")) != std::string::npos;) task.replace(at, 2, encoding);
    return task;
  };
  struct Encoded {
    const char* files;
    const char* encoding;
    const char* want;
  };
  const Encoded runs[] = {
      {"h", "", "c;k0\nk1,b\nk2,x\n"},
      {"u", " ENCODING UTF-8", "c;k0\nk1,b\nk2,x\nd;z1\n\xc3\xa9" "1,y\n"},
  };
  for (const char* role : {"Sorter", "Phase3Processor"}) {
    for (const Encoded& r : runs) {
      SCOPED_TRACE(std::string(role) + r.encoding);
      std::string log;
      ASSERT_EQ(stage(role, encoded(r.files, r.encoding), "0", &log), 0) << log;
      const std::string got = std::string(role) == "Phase3Processor"
                                  ? readFile(dir_ + "/out.txt")
                                  : lines(fromFramed(readFile(dir_ + "/stage.out")));
      EXPECT_EQ(got, r.want);
    }
  }
}

// A group whose records' sources lack the name: a record of such a source holds it empty, and
// when the group's first record is of such a source it has no place for a value: the group
// closes there with warning 942 instead of the value being written into the record elsewhere.
TEST_F(SourceFieldsFiles, ASummaryRecordWhoseSourceLacksTheNameTakesNoValueForIt) {
  writeFile(dir_ + "/g1.csv", "K,A\nk1,a1\nk2,a2\n");
  writeFile(dir_ + "/g2.txt", "D;K;A\nd1;k1;b1\nd3;k3;b3\n");
  const std::string g1 = "/INFILE g1.csv STREAM LF FIELDSEPARATOR ',' HEADER n1 LAYOUT l1\n";
  const std::string g2 = "/INFILE g2.txt STREAM LF FIELDSEPARATOR ';' HEADER n2 LAYOUT l2\n";
  struct Case {
    std::string inputs;
    const char* summary;
    const char* want;
    bool split;
  };
  const Case cases[] = {
      {g1 + g2, "MAXIMUM A, LAST D", "k1,a1\nd1;k1;b1\nk2,a2\nd3;k3;b3\n", true},
      {g1 + g2, "MAXIMUM A, MINIMUM D", "k1,a1\nd1;k1;b1\nk2,a2\nd3;k3;b3\n", true},
      {g2 + g1, "MAXIMUM A, LAST D", ";k1;b1\nk2,a2\nd3;k3;b3\n", false},
      {g2 + g1, "MAXIMUM A, FIRST D", "d1;k1;b1\nk2,a2\nd3;k3;b3\n", false},
  };
  for (const char* memory : {"", "/MEMORY 1 MEGABYTES /WORKSPACE . "}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(memory) + c.inputs + c.summary);
      std::string log;
      ASSERT_EQ(run(std::string(memory) +
                        "/HEADER n1 1 RECORDS NAMESRECORD 1 LAYOUT l1\n"
                        "/HEADER n2 1 RECORDS NAMESRECORD 1 LAYOUT l2\n" +
                        c.inputs + "/KEYS K\n/SUMMARIZE " + c.summary +
                        "\n/OUTFILE out.txt STREAM LF OVERWRITE\n",
                    &log),
                c.split ? 1 : 0)
          << log;
      EXPECT_EQ(readFile(dir_ + "/out.txt"), c.want);
      EXPECT_EQ(log.find("(SHSUM)") != std::string::npos, c.split) << log;
    }
  }
}

// A figure of a run's statistics (-1 when the log lacks it).
int64_t statistic(const std::string& log, const std::string& label) {
  const std::string::size_type at = log.find(label);
  if (at == std::string::npos) return -1;
  std::string digits;
  for (char c : log.substr(at + label.size(), 40)) {
    if (c >= '0' && c <= '9') digits += c;
    else if (c == '\n') break;
  }
  return digits.empty() ? -1 : std::stoll(digits);
}

// A source whose header names its fields beside two XML sources of one layout (the id an
// attribute of both, a city only the header names, a customer only the layout), and a document
// whose ids are numbers (n.xml). Writes sorted.txt (id, customer and city of every record cut or
// blank-padded to 10 bytes, joined by '|', in python3's stable order of id; empty where the
// record's source lacks the name), the same for the XML sources listed first (first.txt), by
// customer and by city, and picked.txt (the records whose id is above "c", in source order).
const char kXmlBesideHeader[] = R"(
import csv, random, sys
import xml.etree.ElementTree as ET
count = int(sys.argv[1])
random.seed(4929)
def word(n):
    return ''.join(random.choice('abcdefgh0123456789') for _ in range(random.randint(0, n)))
ids = [word(6) for _ in range(count // 3)]
def ident():
    return random.choice(ids) if random.random() < 0.3 else word(8)
with open('h.csv', 'w', newline='') as f:
    w = csv.writer(f, lineterminator='\n')
    w.writerow(['city', 'id', 'qty'])
    for _ in range(count):
        w.writerow([word(12), ident(), str(random.randrange(100))])
schema = """<?xml version="1.0"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema">
  <xs:element name="orders"><xs:complexType><xs:sequence>
    <xs:element name="order" minOccurs="0" maxOccurs="unbounded"><xs:complexType>
      <xs:sequence><xs:element name="customer" type="xs:string"/></xs:sequence>
      <xs:attribute name="id" type="xs:%s" use="required"/>
    </xs:complexType></xs:element>
  </xs:sequence></xs:complexType></xs:element>
</xs:schema>
"""
open('x.xsd', 'w').write(schema % 'string')
open('n.xsd', 'w').write(schema % 'integer')
def document(name, schema, numbers=False):
    with open(name, 'w') as f:
        f.write('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/'
                'XMLSchema-instance" xsi:noNamespaceSchemaLocation="%s">\n' % schema)
        for _ in range(count // 2):
            i = str(random.randrange(1000)) if numbers else ident()
            f.write('<order id="%s"><customer>%s</customer></order>\n' % (i, word(14)))
        f.write('</orders>\n')
document('x1.xml', 'x.xsd')
document('x2.xml', 'x.xsd')
document('n.xml', 'n.xsd', True)
with open('h.csv', newline='') as f:
    header = [dict(r) for r in csv.DictReader(f)]
xml = {name: [{'id': o.get('id'), 'customer': o.findtext('customer')}
              for o in ET.parse(name).getroot().iter('order')] for name in ('x1.xml', 'x2.xml')}
rows = header + xml['x1.xml'] + xml['x2.xml']
def line(r):
    return '|'.join((r.get(n, '') + ' ' * 10)[:10] for n in ('id', 'customer', 'city')) + '\n'
def write(name, records):
    with open(name, 'w') as f:
        f.writelines(line(r) for r in records)
write('sorted.txt', sorted(rows, key=lambda r: r['id']))
write('first.txt', sorted(xml['x1.xml'] + header + xml['x2.xml'], key=lambda r: r['id']))
write('by_customer.txt', sorted(rows, key=lambda r: r.get('customer', '')))
write('by_city.txt', sorted(rows, key=lambda r: r.get('city', '')))
write('picked.txt', [r for r in rows if r['id'] > 'c'])
# Into a target delimited by '|' with /REFORMAT id, customer, city: a header's id and city as
# they stand, an XML text at its 256 bytes (all blanks where the source lacks it), a city the
# XML records lack empty; sorted by id and selected by id above "c".
def delimited(name, records):
    with open(name, 'w') as f:
        for r in records:
            i = r['id'] if 'city' in r else r['id'].ljust(256)
            f.write('|'.join((i, r.get('customer', '').ljust(256), r.get('city', ''))) + '\n')
delimited('delimited.txt', sorted(rows, key=lambda r: r['id']))
delimited('delimited_picked.txt', [r for r in rows if r['id'] > 'c'])
# A plain reformat over the header and n.xml writes each record's id as its source holds it: the
# header's text as it stands, the XML number right-aligned in 32 bytes (and no city).
numbers = [{'id': o.get('id').rjust(32), 'city': ''}
           for o in ET.parse('n.xml').getroot().iter('order')]
def plain(name, records):
    with open(name, 'w') as f:
        f.writelines(r['id'] + '|' + r['city'] + '\n' for r in records)
plain('own.txt', header + numbers)
plain('own_first.txt', numbers + header)
plain('own_by_city.txt', sorted(header + numbers, key=lambda r: r['city']))
# A document whose id is a nillable element text (v.xml, a tenth of them nil): a nil id sorts as
# the empty text it is written as (nil.txt, the header's records first).
open('v.xsd', 'w').write(schema.replace(
    '<xs:element name="customer" type="xs:string"/>',
    '<xs:element name="id" type="xs:string" nillable="true"/>'
    '<xs:element name="customer" type="xs:string"/>').replace(
    '<xs:attribute name="id" type="xs:%s" use="required"/>', ''))
nil = '{http://www.w3.org/2001/XMLSchema-instance}nil'
with open('v.xml', 'w') as f:
    f.write('<?xml version="1.0"?>\n<orders xmlns:xsi="http://www.w3.org/2001/'
            'XMLSchema-instance" xsi:noNamespaceSchemaLocation="v.xsd">\n')
    for _ in range(count // 2):
        i = '<id xsi:nil="true"/>' if random.random() < 0.1 else '<id>%s</id>' % ident()
        f.write('<order>%s<customer>%s</customer></order>\n' % (i, word(14)))
    f.write('</orders>\n')
texts = [{'id': o.findtext('id') or '', 'customer': o.findtext('customer') or '',
          'nil': o.find('id').get(nil) == 'true'}
         for o in ET.parse('v.xml').getroot().iter('order')]
write('nil.txt', sorted(header + texts, key=lambda r: r['id']))
# Into the target delimited by '|', a nil id is written empty.
with open('delimited_nil.txt', 'w') as f:
    for r in sorted(header + texts, key=lambda r: r['id']):
        i = r['id'] if 'city' in r else '' if r['nil'] else r['id'].ljust(256)
        f.write('|'.join((i, r.get('customer', '').ljust(256), r.get('city', ''))) + '\n')
# Qualified by the header's layout, the name is the header's text alone (empty in XML records).
plain('own_by_l_id.txt', sorted(header + numbers, key=lambda r: r['id'] if 'qty' in r else ''))
# A header's source whose records run past where the XML records hold their customer (long.csv):
# its records lack the name, whatever bytes lie there.
with open('long.csv', 'w', newline='') as f:
    w = csv.writer(f, lineterminator='\n')
    w.writerow(['city', 'id', 'qty'])
    for _ in range(count // 6):
        w.writerow(['C' * 300 + word(8), ident(), '1'])
with open('long.csv', newline='') as f:
    longs = [dict(r) for r in csv.DictReader(f)]
write('long_copied.txt', longs + xml['x1.xml'])
write('long_by_customer.txt', sorted(longs + xml['x1.xml'], key=lambda r: r.get('customer', '')))
)";

// Each record is read by its own source, the header's or the XML layout's, wherever the other
// kind of source places the name: sorted by a name both hold (in memory, through sortwork, with
// the parallel control, the XML sources listed first), by a name only one kind holds, and
// selected by a condition, through derived fields (which keep XML records fixed); a nillable
// text as a key; tasks that read no field of their own, whose XML records take the varying form
// and write what the fixed form writes. A name the sources hold as a text and as a number is
// written by a plain reformat as each record holds it; where it is compared or computed it is
// ambiguous (464) until qualified by its layout's name.
TEST_F(SourceFieldsFiles, AnXmlSourceBesideAHeadersSourceReadsEachRecordsOwnValue) {
  writeFile(dir_ + "/gen.py", kXmlBesideHeader);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 6000"), 0);
  const std::string header =
      "/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT l\n"
      "/INFILE h.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER h LAYOUT l\n";
  const std::string xml = "/INFILE x1.xml XML\n/INFILE x2.xml XML\n";
  const std::string written =
      "/DERIVEDFIELD ci id 10 CHARACTER\n/DERIVEDFIELD cc customer 10 CHARACTER\n"
      "/DERIVEDFIELD cy city 10 CHARACTER\n/DERIVEDFIELD bar \"|\" 1 CHARACTER\n"
      "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT ci, bar, cc, bar, cy\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n";
  struct Case {
    const char* what;
    std::string task;
    const char* environment;
    const char* want;
  };
  const Case cases[] = {
      {"sort by id in memory", header + xml + "/KEYS id\n", "", "sorted.txt"},
      {"sort by id through sortwork", sortwork + header + xml + "/KEYS id\n", "",
       "sorted.txt"},
      {"sort by id in parallel", sortwork + header + xml + "/KEYS id\n", "VARNHOLT_ULTRA=1234",
       "sorted.txt"},
      {"the XML sources first", "/INFILE x1.xml XML\n" + header + "/INFILE x2.xml XML\n" +
                                    sortwork + "/KEYS id\n",
       "", "first.txt"},
      {"sort by a name of the XML layout alone", header + xml + "/KEYS customer\n", "",
       "by_customer.txt"},
      {"sort by a name of the header alone", header + xml + "/KEYS city\n", "", "by_city.txt"},
      {"a condition on id", header + xml + "/COPY\n/CONDITION c id GT \"c\"\n/INCLUDE c\n", "",
       "picked.txt"},
  };
  // A name of the XML layout alone is never read in a header's record at the XML records' place
  // (those records run past it here).
  const std::string longer =
      "/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT l\n"
      "/INFILE long.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER h LAYOUT l\n"
      "/INFILE x1.xml XML\n";
  const Case more[] = {
      {"records longer than the XML place, copied", longer + "/COPY\n", "", "long_copied.txt"},
      {"records longer than the XML place, sorted by a name of the XML layout alone",
       sortwork + longer + "/KEYS customer\n", "", "long_by_customer.txt"},
  };
  // A field of the task's own keeps the XML records in their fixed form.
  for (const char* form : {"", "/FIELDS unused 1 CHARACTER 1\n"}) {
    for (const Case& c : more) {
      SCOPED_TRACE(std::string(c.what) + (*form != '\0' ? ", fixed form" : ""));
      std::string log;
      ASSERT_EQ(run(c.task + form + written, &log, c.environment), 0) << log;
      EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/" + c.want))
          << "differs from python3's csv and xml.etree";
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (*form != '\0' ? ", fixed form" : ""));
      std::string log;
      ASSERT_EQ(run(c.task + form + written, &log, c.environment), 0) << log;
      const std::string got = readFile(dir_ + "/out.txt");
      const std::string want = readFile(dir_ + "/" + c.want);
      EXPECT_TRUE(got == want) << "differs from python3's csv and xml.etree (" << got.size()
                               << " bytes, " << want.size() << " wanted)";
    }
  }
  // A nillable text beside the header's field is compared where each record holds it: the key
  // copies nothing (its longest length, 32,767 bytes a record, would take some 295 MB here).
  for (const std::string& memory : {std::string(), sortwork}) {
    SCOPED_TRACE("a nillable text " + memory);
    std::string log;
    ASSERT_EQ(run(memory + header + "/INFILE v.xml XML\n/KEYS id\n" + written, &log), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/nil.txt"))
        << "differs from python3's csv and xml.etree";
    EXPECT_LT(statistic(log, "Workspace used (bytes):"), 32LL << 20) << log;
  }
  // Without a field of the task's own, the XML records beside the header's take the varying
  // form (a text as long as it is, through the record's offset table), and every task writes
  // what the fixed form writes.
  const std::string delimited =
      "/OUTFILE out.txt OVERWRITE STREAM LF '|'\n/REFORMAT id, customer, city\n";
  const Case varying[] = {
      {"sorted by id through sortwork", sortwork + header + xml + "/KEYS id\n", "",
       "delimited.txt"},
      {"sorted by id in parallel", sortwork + header + xml + "/KEYS id\n",
       "VARNHOLT_ULTRA=1234", "delimited.txt"},
      {"copied with a condition on id",
       header + xml + "/COPY\n/CONDITION c id GT \"c\"\n/INCLUDE c\n", "",
       "delimited_picked.txt"},
      {"sorted by a nillable text through sortwork",
       sortwork + header + "/INFILE v.xml XML\n/KEYS id\n", "", "delimited_nil.txt"},
  };
  for (const Case& c : varying) {
    int64_t read[2] = {0, 0};
    for (int fixed = 0; fixed < 2; ++fixed) {
      SCOPED_TRACE(std::string(c.what) + (fixed != 0 ? ", fixed form" : ", varying form"));
      std::string log;
      ASSERT_EQ(run(c.task + (fixed != 0 ? "/FIELDS unused 1 CHARACTER 1\n" : "") + delimited,
                    &log, c.environment),
                0)
          << log;
      EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/" + c.want))
          << "differs from python3's csv and xml.etree";
      read[fixed] = statistic(log, "Data read (bytes):");
      // A text read through the table is compared where it lies, not copied into the key.
      EXPECT_LT(statistic(log, "Workspace used (bytes):"), 32LL << 20) << log;
    }
    // Each XML record is some 520 bytes in the fixed form, well under 100 in the varying one.
    EXPECT_LT(read[0] * 3, read[1]) << c.what << ": the XML records kept their fixed form";
  }
  const std::string plain = "/DERIVEDFIELD bar \"|\" 1 CHARACTER\n"
                            "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT id, bar, city\n";
  const Case own[] = {
      {"copied", header + "/INFILE n.xml XML\n/COPY\n", "", "own.txt"},
      {"copied, the XML source first", "/INFILE n.xml XML\n" + header + "/COPY\n", "",
       "own_first.txt"},
      {"sorted by a name of the header alone",
       sortwork + header + "/INFILE n.xml XML\n/KEYS city\n", "VARNHOLT_ULTRA=1234",
       "own_by_city.txt"},
      {"sorted by the name qualified by the header's layout",
       sortwork + header + "/INFILE n.xml XML\n/KEYS l.id\n", "", "own_by_l_id.txt"},
  };
  for (const Case& c : own) {
    SCOPED_TRACE(std::string("a text and a number written as they stand, ") + c.what);
    std::string log;
    ASSERT_EQ(run(c.task + plain, &log, c.environment), 0) << log;
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/" + c.want))
        << "differs from python3's csv and xml.etree";
  }
  const std::string numbers = header + "/INFILE n.xml XML\n";
  const std::string refused[] = {
      numbers + "/KEYS id\n" + written,
      numbers + "/KEYS id\n" + plain,
      numbers + "/COPY\n/CONDITION c id GT \"c\"\n/INCLUDE c\n" + plain,
      numbers + "/COPY\n/DERIVEDFIELD ci id 10 CHARACTER\n/DERIVEDFIELD bar \"|\" 1 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT id, bar, ci\n",
  };
  for (const std::string& task : refused) {
    SCOPED_TRACE(task);
    std::string log;
    std::remove((dir_ + "/out.txt").c_str());
    EXPECT_NE(run(task, &log), 0) << log;
    EXPECT_NE(log.find("(IQNAM) field reference \"id\" is ambiguous; further qualification is "
                       "required"),
              std::string::npos)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), "") << "nothing is written";
  }
}

// Over the sources kXmlBesideHeader writes: the header's source and the two documents sorted by
// id (hs.csv, sx1.xml, sx2.xml, for merges), and what tasks through derived fields write (each
// value cut or blank-padded to 10 bytes, joined by '|'): by_cc.txt sorted by the first 10 bytes
// of customer; chosen.txt, each record's customer where its id is above "c", else its city;
// sorted_picked.txt, the records of sorted.txt whose id is above "c".
const char kSortedBesideHeader[] = R"(
import csv
import xml.etree.ElementTree as ET
with open('h.csv', newline='') as f:
    header = [dict(r) for r in csv.DictReader(f)]
with open('hs.csv', 'w', newline='') as f:
    w = csv.writer(f, lineterminator='\n')
    w.writerow(['city', 'id', 'qty'])
    for r in sorted(header, key=lambda r: r['id']):
        w.writerow([r['city'], r['id'], r['qty']])
xml = []
for name in ('x1.xml', 'x2.xml'):
    tree = ET.parse(name)
    root = tree.getroot()
    xml += [{'id': o.get('id'), 'customer': o.findtext('customer')} for o in root]
    orders = sorted(root, key=lambda o: o.get('id'))
    for o in list(root):
        root.remove(o)
    root.extend(orders)
    tree.write('s' + name, xml_declaration=True)
rows = header + xml
def cut(v):
    return (v + ' ' * 10)[:10]
def line(r):
    return '|'.join(cut(r.get(n, '')) for n in ('id', 'customer', 'city')) + '\n'
def write(name, records):
    with open(name, 'w') as f:
        f.writelines(line(r) for r in records)
write('by_cc.txt', sorted(rows, key=lambda r: r.get('customer', '')[:10]))
write('sorted_picked.txt', [r for r in sorted(rows, key=lambda r: r['id']) if r['id'] > 'c'])
with open('chosen.txt', 'w') as f:
    for r in rows:
        f.write(cut(r['id']) + '|' + cut(r.get('customer' if r['id'] > 'c' else 'city', '')) + '\n')
)";

// Derived fields computed from the names the XML records and the header's records hold, and
// merges of those sources, take the varying form beside the header's source: each task writes
// what it writes with the records fixed (a field of the task's own given by place keeps them so)
// and what python3's csv and xml.etree give, reading a fraction of the fixed records' bytes and,
// through sortwork, writing a fraction of their sortwork; in memory neither form writes any.
TEST_F(SourceFieldsFiles,
       DerivedFieldsAndMergesBesideAHeadersSourceReadXmlRecordsInTheVaryingForm) {
  writeFile(dir_ + "/gen.py", kXmlBesideHeader);
  writeFile(dir_ + "/sorted.py", kSortedBesideHeader);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py 6000 && python3 sorted.py"), 0);
  const std::string header = "/HEADER h 1 RECORDS NAMESRECORD 1 LAYOUT l\n";
  const std::string sources =
      header + "/INFILE h.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER h LAYOUT l\n"
               "/INFILE x1.xml XML\n/INFILE x2.xml XML\n";
  const std::string sorted =
      header + "/INFILE hs.csv STREAM LF FIELDSEPARATOR ',' ENCLOSEDBY '\"' HEADER h LAYOUT l\n"
               "/INFILE sx1.xml XML\n/INFILE sx2.xml XML\n";
  const std::string sortwork = "/MEMORY 1 MEGABYTES\n/WORKSPACE .\n";
  const std::string derived =
      "/DERIVEDFIELD ci id 10 CHARACTER\n/DERIVEDFIELD cc customer 10 CHARACTER\n"
      "/DERIVEDFIELD cy city 10 CHARACTER\n/DERIVEDFIELD bar \"|\" 1 CHARACTER\n";
  const std::string written =
      derived + "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT ci, bar, cc, bar, cy\n";
  const std::string delimited =
      "/OUTFILE out.txt OVERWRITE STREAM LF '|'\n/REFORMAT id, customer, city\n";
  const std::string above = "/CONDITION c id GT \"c\"\n";
  struct Case {
    const char* what;
    std::string task;
    const char* environment;
    const char* want;
  };
  const Case cases[] = {
      {"sorted by id in memory", sources + "/KEYS id\n" + written, "", "sorted.txt"},
      {"sorted by id through sortwork", sortwork + sources + "/KEYS id\n" + written, "",
       "sorted.txt"},
      {"sorted by id in parallel", sortwork + sources + "/KEYS id\n" + written,
       "VARNHOLT_ULTRA=1234", "sorted.txt"},
      {"sorted by a derived field through sortwork", sortwork + sources + "/KEYS cc\n" + written,
       "", "by_cc.txt"},
      {"copied with a condition on a derived field",
       sources + "/COPY\n" + derived + "/CONDITION d ci GT \"c\"\n/INCLUDE d\n" +
           "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT ci, bar, cc, bar, cy\n",
       "", "picked.txt"},
      {"copied through a choice by a condition",
       sources + "/COPY\n" + above +
           "/DERIVEDFIELD w IF c THEN customer ELSE city 10 CHARACTER\n" + derived +
           "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT ci, bar, w\n",
       "", "chosen.txt"},
      {"merged by id", sorted + "/MERGE\n/KEYS id\n" + delimited, "", "delimited.txt"},
      {"merged by id with a condition, through derived fields",
       sorted + "/MERGE\n/KEYS id\n" + above + written + "/INCLUDE c\n", "",
       "sorted_picked.txt"},
  };
  for (const Case& c : cases) {
    int64_t read[2] = {0, 0};
    int64_t sortworkBytes[2] = {0, 0};
    std::string out[2];
    for (int fixed = 0; fixed < 2; ++fixed) {
      SCOPED_TRACE(std::string(c.what) + (fixed != 0 ? ", fixed form" : ", varying form"));
      std::string log;
      ASSERT_EQ(run(c.task + (fixed != 0 ? "/FIELDS unused 1 CHARACTER 1\n" : ""), &log,
                    c.environment),
                0)
          << log;
      out[fixed] = readFile(dir_ + "/out.txt");
      EXPECT_TRUE(out[fixed] == readFile(dir_ + "/" + c.want))
          << "differs from python3's csv and xml.etree";
      read[fixed] = statistic(log, "Data read (bytes):");
      sortworkBytes[fixed] = statistic(log, "Workspace used (bytes):");
    }
    EXPECT_TRUE(out[0] == out[1]) << c.what << ": the two forms write different records";
    // Each XML record is some 520 bytes in the fixed form, well under 100 in the varying one.
    EXPECT_LT(read[0] * 3, read[1]) << c.what << ": the XML records kept their fixed form";
    if (c.task.find("/MEMORY") != std::string::npos) {
      EXPECT_LT(sortworkBytes[0] * 3, sortworkBytes[1]) << c.what;
    } else {
      // Records that fit in the run's memory are sorted there, in either form: an XML source's
      // document size is no measure of its records.
      EXPECT_EQ(sortworkBytes[0], 0) << c.what;
      EXPECT_EQ(sortworkBytes[1], 0) << c.what;
    }
  }
}

}  // namespace TALVANE_UNITY_ID
