// Targets that reformat their records, run end to end through the command program: fields of
// the record as read laid out in the order /REFORMAT lists them, in stream, fixed and variable
// targets and per selection group (hand-made expected bytes), records that end inside a field,
// values computed per record, bit fields and record numbers, and larger sorts whose output is
// what GNU sort and awk make of the same lines.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

// Runs whole command texts on small input files and compares the bytes of the target files. The
// tables of cases put a shared head with the input, fields and keys in front of each case's target
// text, and remove the old output so that what is read comes from that run. The log is shown when
// a run fails. For the larger inputs the expected file is made by shell tools from the same input,
// so their commands must follow the same fields, keys and order as the command text beside them.
class ReformatFiles : public TalvaneDirectoryTest {};

TEST_F(ReformatFiles, EachOrganisationGetsTheListedFieldsInTheirOrder) {
  // Sorted by the 3 bytes at 5: "mm" ends before them (blanks), then "ef1", then "vu2".
  writeFile(dir_ + "/in.txt", "zyxwvu2\nabcdef1\nmm\n");
  const std::string fields =
      "/INFILE in.txt STREAM LF\n/FIELDS f1 1 CHARACTER 2, f2 3 CHARACTER 2, f3 5 CHARACTER 3\n"
      "/CONDITION isAB f1 EQ \"ab\"\n/CONDITION isZY f1 EQ \"zy\"\n/KEYS f3\n";
  struct Case {
    const char* what;
    const char* target;
    std::string bytes;
    // Padding and cutting only give warnings, so the program ends with 0 in those cases too.
    int status;
  };
  using namespace std::string_literals;
  // A /REFORMAT before the first /INCLUDE is the target's own, one after an /INCLUDE belongs to
  // that group. A record that no group takes is dropped, as "mm" is with isAB and isZY. The
  // variable target writes the length high byte first, and the s suffix keeps the zero bytes in
  // the expected string.
  const Case cases[] = {
      {"stream, the adjacent f1 and f2 as one copy", "/OUTFILE out STREAM LF\n/REFORMAT f3, f1, f2\n",
       "   mm  \nef1abcd\nvu2zyxw\n", 0},
      {"fixed of the reformat's length", "/OUTFILE out 5 FIXED\n/REFORMAT f3, f1\n",
       "   mmef1abvu2zy", 0},
      {"fixed longer than the reformat: padded, with warnings", "/OUTFILE out 6 FIXED\n/REFORMAT f2, f1\n",
       "  mm  cdab  xwzy  ", 0},
      {"fixed shorter than the reformat: cut, with warnings", "/OUTFILE out 4 FIXED\n/REFORMAT f3, f1, f2\n",
       "   mef1avu2z", 0},
      {"variable behind a 2-byte length", "/OUTFILE out VARIABLE\n/REFORMAT 6 CHARACTER 2, f1\n",
       "\0\4  mm\0\4f1ab\0\4u2zy"s, 0},
      {"a field repeated", "/OUTFILE out STREAM LF\n/REFORMAT f1, f1\n",
       "mmmm\nabab\nzyzy\n", 0},
      {"a group's own list; a group without one keeps the record",
       "/OUTFILE out STREAM LF\n/INCLUDE isAB\n/REFORMAT f2, f1\n/INCLUDE isZY\n",
       "cdab\nzyxwvu2\n", 0},
      {"a group without a list takes the target's",
       "/OUTFILE out STREAM LF\n/REFORMAT f3\n/INCLUDE isAB\n/REFORMAT f2, f1\n/INCLUDE ALL\n",
       "   \ncdab\nvu2\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir_ + "/out").c_str());
    std::string log;
    EXPECT_EQ(run(fields + c.target, &log), c.status) << log;
    EXPECT_EQ(readFile(dir_ + "/out"), c.bytes);
    // The log checks are chosen by the text of the target, so a case whose "6 FIXED" or "4 FIXED"
    // is reworded loses its check without failing.
    if (std::string(c.target).find("6 FIXED") != std::string::npos) {
      EXPECT_NE(log.find("(RPADD) record 1 to target 1 (length 4) is padded to the minimum length (6)"),
                std::string::npos)
          << log;
    }
    if (std::string(c.target).find("4 FIXED") != std::string::npos) {
      EXPECT_NE(log.find("(RTRNCOUT) record 3 to target 1 (length 7) is truncated to the maximum "
                         "length (4)"),
                std::string::npos)
          << log;
    }
  }
}

TEST_F(ReformatFiles, ASortedAndSelectedReformatMatchesGnuSortAndAwk) {
  std::mt19937 rng(23);
  std::string lines;
  for (int r = 0; r < 40000; ++r) {
    std::string line;
    for (int i = 0; i < 12; ++i) line += static_cast<char>('A' + rng() % 26);
    lines += line + std::to_string(r) + "\n";
  }
  writeFile(dir_ + "/in.txt", lines);
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 3, b 4 CHARACTER 4, "
                "c 8 CHARACTER 5\n/CONDITION notB a GT \"B\"\n/KEYS b, a\n"
                "/OUTFILE out STREAM LF\n/REFORMAT c, b, a\n/INCLUDE notB\n",
                &log),
            0)
      << log;
  // The sort keys are b, then a, as /KEYS lists them. -s keeps lines that are equal in both in
  // input order, and LC_ALL=C makes sort compare bytes. The number behind the 12 letters is in no
  // field and so is not printed.
  ASSERT_EQ(shell("cd '" + dir_ + "' && awk 'substr($0,1,3) > \"B\"' in.txt | "
                  "LC_ALL=C sort -s -k1.4,1.7 -k1.1,1.3 | "
                  "awk '{print substr($0,8,5) substr($0,4,4) substr($0,1,3)}' > expected"),
            0);
  // Compared as a truth value so that a difference does not print both whole files.
  EXPECT_TRUE(readFile(dir_ + "/out") == readFile(dir_ + "/expected")) << "output differs";
}

TEST_F(ReformatFiles, ArraysAndDelimitedFieldsAreLaidOutPerRecord) {
  writeFile(dir_ + "/in.txt", "b,1\na,2\n");
  std::string log;
  // A whole delimited array is written member by member, separated as the target's items are.
  ASSERT_EQ(run("/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n"
                "/DELIMITEDRECORDLAYOUT r { a REPEAT 2 }\n"
                "/KEYS 1 CHARACTER 1\n/OUTFILE out STREAM LF \";\"\n/REFORMAT a\n",
                &log),
            0)
      << log;
  // The input's comma is not copied: "a,2" is split into the members "a" and "2", which the target
  // joins with its own ";".
  EXPECT_EQ(readFile(dir_ + "/out"), "a;2\nb;1\n");
  // A delimited field is a value of each record.
  ASSERT_EQ(run("/INFILE in.txt STREAM LF FIELDSEPARATOR ','\n/FIELDS d 2:\n"
                "/KEYS 1 CHARACTER 1\n/OUTFILE out STREAM LF OVERWRITE\n/REFORMAT d\n",
                &log),
            0)
      << log;
  // The file exists from the run before, hence the OVERWRITE. Records are sorted by their first
  // byte, so "a,2" gives its 2 before "b,1" gives its 1.
  EXPECT_EQ(readFile(dir_ + "/out"), "2\n1\n");
  // A whole positional array is copied as its occurrences lie.
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/RECORDLAYOUT r { a 1 REPEAT 2 }\n"
                "/KEYS 1 CHARACTER 1\n/OUTFILE out STREAM LF OVERWRITE\n/REFORMAT a\n",
                &log),
            0)
      << log;
  // This run declares no separator, so the two one-byte occurrences are the first two bytes and
  // the comma is data.
  EXPECT_EQ(readFile(dir_ + "/out"), "a,\nb,\n");
}

// A positional field without a length is the rest of its record from its start (nothing when
// the record ends before it), in any place of the list and any kind of target.
TEST_F(ReformatFiles, AFieldWithoutALengthRunsToTheEndOfEachRecord) {
  // Lines of 0 to 40 bytes cover empty records and ones that end inside a or b. Python counts from
  // 0, so x[12:] is field c from byte 13. For "xyz" the stream line is just "xyz" padded to 8
  // bytes, and the delimited one is four blanks and ";;".
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c \"import random\nrandom.seed(9)\n"
                  "t=[''.join(random.choice('xyz019') for _ in range(random.randint(0, 40)))"
                  " for _ in range(5000)]\n"
                  "out=lambda n, f: open(n,'w').write(''.join(f(x)+'\\n' for x in t))\n"
                  "out('in.txt', lambda x: x)\n"
                  "out('stream.want', lambda x: x[12:]+x[0:8].ljust(8)+x[12:])\n"
                  "out('delimited.want', lambda x: x[8:12].ljust(4)+';'+x[12:]+';'+x[12:])\"\n"),
            0);
  struct Case {
    const char* target;
    const char* want;
  };
  const Case cases[] = {
      {"/OUTFILE out STREAM LF\n/REFORMAT r.c, r.a, r.c", "stream.want"},
      {"/OUTFILE out STREAM LF ';'\n/REFORMAT r.b, r.c, r.c", "delimited.want"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    unlink((dir_ + "/out").c_str());
    std::string log;
    // The layout's fields follow one another: a is bytes 1 to 8, b is 9 to 12 and c starts at 13.
    // /COPY keeps the input order, on which the expected files rely.
    ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/RECORDLAYOUT r { a 8, b 4, c CHARACTER }\n"
                  "/COPY\n" + std::string(c.target) + "\n",
                  &log),
              0)
        << log;
    EXPECT_TRUE(readFile(dir_ + "/out") == readFile(dir_ + "/" + c.want)) << log;
  }
}

TEST_F(ReformatFiles, ComputedValuesBitFieldsAndRecordNumbersAreLaidOutPerRecord) {
  // Sorted by a: "aaa 07" (byte 7 0x0F), "bbb 12" (0x41), "ccc 99" (0xF0).
  writeFile(dir_ + "/in.txt", "bbb 12\x41\naaa 07\x0F\nccc 99\xF0\n");
  // x and y together are all 8 bits of byte 7, and b is its bits 5 to 7, counted from the high
  // bit.
  const std::string fields =
      "/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 3, n 5 EN 2, b 7b5 3 BITS, x 7b1 3 BITS,"
      " y 7b4 5 BITS\n"
      "/DERIVEDFIELD s a SUBSTRING 2 2\n/DERIVEDFIELD i n 4 INTEGER\n"
      "/DERIVEDFIELD k 3 'ab' 6 CHARACTER\n/DERIVEDFIELD r RECORDNUMBER 4 EN\n"
      "/DERIVEDFIELD p n + 1 4 EN\n/DERIVEDFIELD q n * n / 2 6 EN\n"
      "/CONDITION notB a NE \"bbb\"\n/KEYS a\n";
  struct Case {
    const char* what;
    const char* target;
    std::string bytes;
  };
  using namespace std::string_literals;
  // Bits 5 to 7 of 0x0F are 111, written as 0xE0. From 0x41 the list x, y, x takes 010, 00001 and
  // 010, 11 bits closed as 0x41 0x40; with the 3 bytes of a the length is 5. For n = 7, q is 49 /
  // 2 = 24.5 and becomes 25. The integer i is expected low byte first, 12 being \14 in octal.
  // Literals such as "\xE0" "aaa" are split because a hex escape would take the letters after it
  // as digits.
  const Case cases[] = {
      {"the record number as ten digits in front of a field",
       "/OUTFILE out STREAM LF\n/REFORMAT RECORDNUMBER, a\n",
       "0000000001aaa\n0000000002bbb\n0000000003ccc\n"},
      {"a target that numbers its records puts the number in front of its list",
       "/OUTFILE out STREAM LF RECORDNUMBER\n/REFORMAT n, a\n",
       "000000000107aaa\n000000000212bbb\n000000000399ccc\n"},
      {"in a delimited target the separator follows the number",
       "/OUTFILE out STREAM LF RECORDNUMBER ','\n/REFORMAT a, n\n",
       "0000000001,aaa,07\n0000000002,bbb,12\n0000000003,ccc,99\n"},
      {"a target that numbers its records from a start",
       "/OUTFILE out STREAM LF RECORDNUMBER START 100\n",
       "0000000100aaa 07\x0F\n0000000101bbb 12\x41\n0000000102ccc 99\xF0\n"},
      {"values of the record: a sub-string, a binary integer and a repeated text",
       "/OUTFILE out 12 FIXED\n/REFORMAT s, i, k\n",
       "aa\7\0\0\0ababab"s "bb\14\0\0\0ababab"s "cc\x63\0\0\0ababab"s},
      {"bit fields are packed from the first bit; the next field follows their last byte",
       "/OUTFILE out VARIABLE\n/REFORMAT b, a\n",
       "\0\4\xE0" "aaa\0\4\0bbb\0\4\0ccc"s},
      {"bits that end on a byte boundary leave no padding byte before the next field",
       "/OUTFILE out VARIABLE\n/REFORMAT x, y, a\n",
       "\0\4\x0F" "aaa\0\4\x41" "bbb\0\4\xF0" "ccc"s},
      {"the open byte of a run of bits is closed with zero bits",
       "/OUTFILE out VARIABLE\n/REFORMAT x, y, x, a\n",
       "\0\5\x0F\0" "aaa\0\5\x41\x40" "bbb\0\5\xF0\xE0" "ccc"s},
      {"arithmetic values are computed for each record, halves rounded away from zero",
       "/OUTFILE out STREAM LF\n/REFORMAT p, q\n", "   8    25\n  13    72\n 100  4901\n"},
      {"a derived record number counts the records the target takes",
       "/OUTFILE out STREAM LF\n/INCLUDE notB\n/REFORMAT r, a\n", "   1aaa\n   2ccc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir_ + "/out").c_str());
    std::string log;
    EXPECT_EQ(run(fields + c.target, &log), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/out"), c.bytes);
  }
}

TEST_F(ReformatFiles, EachTargetNumbersItsOwnRecords) {
  writeFile(dir_ + "/in.txt", "b\na\nc\n");
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS a 1 CHARACTER 1\n/CONDITION isB a EQ \"b\"\n"
                "/KEYS a\n/OUTFILE one STREAM LF RECORDNUMBER\n/INCLUDE isB\n"
                "/OUTFILE two STREAM LF\n/REFORMAT a, RECORDNUMBER\n",
                &log),
            0)
      << log;
  // "b" is second in sorted order but the first record this target takes, so it is number 1. The
  // other target counts all three for itself and puts the number where its list names it.
  EXPECT_EQ(readFile(dir_ + "/one"), "0000000001b\n");
  EXPECT_EQ(readFile(dir_ + "/two"), "a0000000001\nb0000000002\nc0000000003\n");
}

TEST_F(ReformatFiles, AnUnknownFieldInAReformatFailsTheTaskBeforeItRuns) {
  writeFile(dir_ + "/in.txt", "b\na\n");
  std::string log;
  EXPECT_EQ(run("/INFILE in.txt STREAM LF\n/KEYS 1 CHARACTER 1\n/OUTFILE out STREAM LF\n"
                "/REFORMAT nosuch\n",
                &log),
            2)
      << log;
  EXPECT_NE(log.find("(FLND)"), std::string::npos) << log;
  // No target file may be left: the missing field has to be found before the output is created.
  EXPECT_FALSE(exists(dir_ + "/out"));
}

TEST_F(ReformatFiles, NumberedSortedRecordsMatchGnuSortAndAwk) {
  // Large enough that the numbering runs over many output batches and through sortwork.
  std::mt19937 rng(7);
  std::string lines;
  // Each line has 8 letters, a blank and its own number, about 3.1 million bytes together, more
  // than the 1 megabyte of memory allowed below. Three key letters give 17576 possible keys for
  // 200000 lines, so many lines tie and the order of equal keys is checked too.
  for (int r = 0; r < 200000; ++r) {
    std::string line;
    for (int i = 0; i < 8; ++i) line += static_cast<char>('a' + rng() % 26);
    lines += line + " " + std::to_string(r) + "\n";
  }
  writeFile(dir_ + "/in.txt", lines);
  std::string log;
  ASSERT_EQ(run("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 3, w 1 CHARACTER 8\n/KEYS k\n"
                "/MEMORY 1 MEGABYTES\n/WORKSPACE " + dir_ +
                    "\n/OUTFILE out STREAM LF RECORDNUMBER START 5\n"
                "/OUTFILE part STREAM LF\n/REFORMAT RECORDNUMBER, w\n",
                &log),
            0)
      << log;
  // One stable sort serves both expected files. The first target starts at 5, hence NR + 4; the
  // second names no start and begins at 1. %010d gives the ten digits with leading zeros.
  ASSERT_EQ(shell("cd '" + dir_ + "' && LC_ALL=C sort -s -k1.1,1.3 in.txt > sorted && "
                  "awk '{printf \"%010d%s\\n\", NR + 4, $0}' sorted > expected && "
                  "awk '{printf \"%010d%s\\n\", NR, substr($0, 1, 8)}' sorted > expected2"),
            0);
  EXPECT_TRUE(readFile(dir_ + "/out") == readFile(dir_ + "/expected")) << "numbered output differs";
  EXPECT_TRUE(readFile(dir_ + "/part") == readFile(dir_ + "/expected2")) << "reformat differs";
}

}  // namespace
