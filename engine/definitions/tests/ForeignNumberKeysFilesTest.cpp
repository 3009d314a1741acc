// Keys over numbers written as text in a file whose encoding is not ASCII (an EBCDIC code page,
// UTF-16 or UTF-32), run end to end through the command program: python3 writes the records in
// ASCII, iconv makes the file's encoding of them, and the sorted records, made ASCII again by
// iconv, must stand in the order python3 gives the numbers (negative zero equal to zero; equal
// values in input order), ascending and descending, in one load and through sortwork.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// Writes in.txt: `count` records of a 10-character number in the form, a 6-digit line number,
// no line end; and want.txt, the line numbers in the order of the values (then of the line
// numbers), descending when asked.
const char kGenerator[] = R"(
import random, sys
form, count, descending = sys.argv[1], int(sys.argv[2]), sys.argv[3] == '1'
random.seed(11)
def encode(v, negzero=False):
    neg = v < 0 or negzero
    a = abs(v)
    if form == 'EN':
        t = ('-' if v < 0 else '') + '%d.%02d' % (a // 100, a % 100)
        return '%10s' % t
    if form in ('LS', 'TS'):
        d = '%09d' % a
        s = '-' if neg else '+'
        return s + d if form == 'LS' else d + s
    d = '%010d' % a
    over = '}JKLMNOPQR' if neg else '{ABCDEFGHI'
    return d[:-1] + over[int(d[-1])]
rows = []
with open('in.txt', 'w') as f:
    for i in range(count):
        r = random.random()
        if r < 0.05:
            v, nz = 0, form != 'EN'
        elif r < 0.5:
            v, nz = random.randint(-300, 300), False
        else:
            v, nz = random.randint(-99999999, 99999999) // (10 if form == 'EN' else 1), False
        f.write(encode(v, nz) + '%06d' % i)
        rows.append((v, i))
rows.sort(key=lambda t: (-t[0] if descending else t[0], t[1]))
with open('want.txt', 'w') as f:
    for v, i in rows:
        f.write('%06d\n' % i)
)";

class ForeignNumberKeys : public TalvaneDirectoryTest {};

TEST_F(ForeignNumberKeys, OrderByValueInTheFilesEncoding) {
  writeFile(dir_ + "/gen.py", kGenerator);
  struct Case {
    const char* form;      // the generator's form
    const char* type;      // the field's type in the task
    const char* encoding;  // the file's encoding in the task
    const char* iconv;     // and for iconv
    int unit;              // bytes per character
    bool descending;
    const char* memory;  // "" one load
  };
  const Case cases[] = {
      {"EN", "EN", "CP37USA", "IBM037", 1, false, ""},
      {"EN", "EN", "CP37USA", "IBM037", 1, true, "/MEMORY 1 MEGABYTES\n"},
      {"EN", "EN", "CP273GERMANY", "IBM273", 1, false, ""},
      {"EN", "EN", "UTF-16LE", "UTF-16LE", 2, false, ""},
      {"EN", "EN", "UTF-16BE", "UTF-16BE", 2, true, ""},
      {"EN", "EN", "UTF-32BE", "UTF-32BE", 4, false, ""},
      {"LS", "LS", "CP37USA", "IBM037", 1, false, ""},
      {"TS", "TS", "UTF-16LE", "UTF-16LE", 2, true, ""},
      {"TP", "TP", "CP37USA", "IBM037", 1, false, "/MEMORY 1 MEGABYTES\n"},
      {"TP", "TP", "CP500GLOBAL", "IBM500", 1, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " in " + c.encoding + (c.descending ? " descending" : "") +
                 (*c.memory ? " through sortwork" : ""));
    const int count = *c.memory ? 60000 : 6000;
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py " + c.form + " " + std::to_string(count) +
                    (c.descending ? " 1" : " 0") + " && iconv -f ASCII -t " + c.iconv +
                    " in.txt > in.dat"),
              0);
    const std::string record = std::to_string(16 * c.unit);
    const std::string task =
        std::string(c.memory) + "/INFILE in.dat FIXED " + record + " ENCODING " + c.encoding +
        "\n/FIELDS k 1 " + c.type + " " + std::to_string(10 * c.unit) + "\n/KEYS k" +
        (c.descending ? " DESCENDING" : "") + "\n/OUTFILE out.dat FIXED " + record + "\n";
    writeFile(dir_ + "/job.task", task);
    unlink((dir_ + "/out.dat").c_str());
    ASSERT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
        << task << readFile(dir_ + "/job.log");
    ASSERT_EQ(shell("cd '" + dir_ + "' && iconv -f " + c.iconv +
                    " -t ASCII out.dat | fold -w 16 | cut -c11-16 > got.txt"),
              0);
    const std::string got = readFile(dir_ + "/got.txt");
    const std::string want = readFile(dir_ + "/want.txt");
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want) << "first lines:\n" << got.substr(0, 70);
  }
}

// Delimited records of an EBCDIC file: the separator given in the task is the code page's
// character, so the fields are found where the file has them; their keys and text conditions
// work as in an ASCII file.
TEST_F(ForeignNumberKeys, DelimitedFieldsOfAnEbcdicFile) {
  writeFile(dir_ + "/in.txt", "a,12\nb,-3\nc,100\nd,7\ne,12\n");
  ASSERT_EQ(shell("cd '" + dir_ + "' && iconv -f ASCII -t IBM037 in.txt > in.dat"), 0);
  struct Case {
    const char* what;
    const char* task;
    const char* want;
  };
  const char* input = "/INFILE in.dat STREAM LF ',' ENCODING CP37USA\n"
                      "/FIELDS k 1: CHARACTER, n 2: CHARACTER, v 2: EN\n";
  const Case cases[] = {
      {"a character key", "/KEYS n DESCENDING\n", "d,7\na,12\ne,12\nc,100\nb,-3\n"},
      {"a number key", "/KEYS v\n", "b,-3\nd,7\na,12\ne,12\nc,100\n"},
      {"a number key descending", "/KEYS v DESCENDING, k DESCENDING\n",
       "c,100\ne,12\na,12\nd,7\nb,-3\n"},
      {"a condition on the text", "/COPY\n/CONDITION c k EQ \"d\"\n/INCLUDE c\n", "d,7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string task = std::string(input) + c.task + "/OUTFILE out.dat STREAM LF\n";
    writeFile(dir_ + "/job.task", task);
    unlink((dir_ + "/out.dat").c_str());
    ASSERT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
        << task << readFile(dir_ + "/job.log");
    ASSERT_EQ(shell("cd '" + dir_ + "' && iconv -f IBM037 -t ASCII out.dat > got.txt"), 0);
    EXPECT_EQ(readFile(dir_ + "/got.txt"), c.want);
  }
}

// A text constant compared with a field that names an EBCDIC code page of its own, in records of
// ASCII separators: the constant is taken in the field's code page, whether the field lies at a
// fixed place or between separators (iconv gives the code page's bytes).
TEST_F(ForeignNumberKeys, AFieldOfItsOwnCodePageMatchesAConstant) {
  writeFile(dir_ + "/keys.txt", "abd");
  ASSERT_EQ(shell("cd '" + dir_ + "' && iconv -f ASCII -t IBM037 keys.txt > keys.dat"), 0);
  const std::string keys = readFile(dir_ + "/keys.dat");
  ASSERT_EQ(keys.size(), 3u);
  std::string records;
  for (size_t i = 0; i < keys.size(); ++i)
    records += keys.substr(i, 1) + "," + std::to_string(i) + "\n";
  writeFile(dir_ + "/in.dat", records);
  const std::string want = keys.substr(2, 1) + ",2\n";
  const char* layouts[] = {
      "/DELIMITEDRECORDLAYOUT d { k CHARACTER ENCODING CP37USA, n CHARACTER }\n",
      "/RECORDLAYOUT r { k CHARACTER 1 ENCODING CP37USA, n CHARACTER 2 }\n",
  };
  for (const char* layout : layouts) {
    SCOPED_TRACE(layout);
    const std::string task = std::string("/INFILE in.dat STREAM LF FIELDSEPARATOR ','\n") +
                             layout + "/COPY\n/CONDITION c k EQ \"d\"\n/INCLUDE c\n"
                             "/OUTFILE out.dat STREAM LF\n";
    writeFile(dir_ + "/job.task", task);
    unlink((dir_ + "/out.dat").c_str());
    ASSERT_EQ(shell("cd '" + dir_ + "' && '" + program_ + "' < job.task > job.log 2>&1"), 0)
        << task << readFile(dir_ + "/job.log");
    EXPECT_EQ(readFile(dir_ + "/out.dat"), want);
  }
}

}  // namespace TALVANE_UNITY_ID
