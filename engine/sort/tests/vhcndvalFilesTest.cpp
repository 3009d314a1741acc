// Value fields that choose between two values by a condition (IF ... THEN ... ELSE), end to end
// through the command program: texts of two lengths, a field and a text, numbers of two types,
// nested choices, and a choice that selects records; the conditions compare edited numerics and
// characters with constants.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

// Runs whole sort tasks on a three- or four-line input file and compares the output file byte for
// byte. Each test writes in.txt once, then joins shared task lines with the lines of one case,
// runs the command program and reads out. The cases share the input and the output name, so the
// old output is removed before each run.
class ChoiceValues : public TalvaneDirectoryTest {};

TEST_F(ChoiceValues, EachRecordTakesTheValueItsConditionChooses) {
  // Sorted by k: "a 12" (big), "b  7" (small), "c 30" (big).
  writeFile(dir_ + "/in.txt", "c 30\na 12\nb  7\n");
  // The k field is byte 1, and n is the two bytes from byte 3, so "b  7" gives n the text " 7".
  // The conditions big and isA stand here because several cases use them.
  const std::string fields =
      "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 3 EN 2\n"
      "/CONDITION big n GT 10\n/CONDITION isA k EQ \"a\"\n/KEYS k\n";
  struct Case {
    const char* what;
    const char* task;
    const char* bytes;
  };
  // Where the expected bytes show k again after d, the second k marks where d ends: in "a  12a"
  // the value takes four bytes, though n has only two. In the computed case, b gives 7 - 100 =
  // -93, which fills a width of 4 as " -93".
  const Case cases[] = {
      {"texts of two lengths, filled to the declared length",
       "/DERIVEDFIELD d IF big THEN \"big\" ELSE \"s\" 3 CHARACTER\n"
       "/OUTFILE out STREAM LF\n/REFORMAT k, d\n",
       "abig\nbs  \ncbig\n"},
      {"texts of two lengths without a declared length keep their own",
       "/DERIVEDFIELD d IF big THEN \"big\" ELSE \"s\"\n/OUTFILE out STREAM LF\n/REFORMAT d, k\n",
       "biga\nsb\nbigc\n"},
      {"a field of the record or a text",
       "/DERIVEDFIELD d IF big THEN k ELSE \"xy\" 2 CHARACTER\n"
       "/OUTFILE out STREAM LF\n/REFORMAT k, d\n",
       "aa \nbxy\ncc \n"},
      {"a computed number or the field, as an edited numeric",
       "/DERIVEDFIELD d IF big THEN n + 100 ELSE n 4 EN\n/OUTFILE out STREAM LF\n/REFORMAT k, d\n",
       "a 112\nb   7\nc 130\n"},
      {"two computed numbers",
       "/DERIVEDFIELD d IF big THEN n ELSE n - 100 4 EN\n/OUTFILE out STREAM LF\n/REFORMAT k, d\n",
       "a  12\nb -93\nc  30\n"},
      {"an edited field without digits or a constant, into a longer edited numeric",
       "/DERIVEDFIELD d IF big THEN n ELSE 0 4 EN\n/OUTFILE out STREAM LF\n/REFORMAT k, d\n",
       "a  12\nb   0\nc  30\n"},
      {"the same choice without a declared type is right-aligned in its checked length",
       "/DERIVEDFIELD d IF big THEN n ELSE 0\n/OUTFILE out STREAM LF\n/REFORMAT k, d, k\n",
       "a  12a\nb   0b\nc  30c\n"},
      {"a constant longer than the field",
       "/DERIVEDFIELD d IF big THEN 1000 ELSE n\n/OUTFILE out STREAM LF\n/REFORMAT k, d, k\n",
       "a1000a\nb   7b\nc1000c\n"},
      {"a choice inside a choice",
       "/DERIVEDFIELD d IF big THEN \"B\" ELSE IF isA THEN \"A\" ELSE \"-\" 1 CHARACTER\n"
       "/OUTFILE out STREAM LF\n/REFORMAT k, d\n",
       "aB\nb-\ncB\n"},
      {"a choice compared in the target's selection",
       "/DERIVEDFIELD d IF big THEN \"Y\" ELSE \"N\" 1 CHARACTER\n/CONDITION isY d EQ \"Y\"\n"
       "/OUTFILE out STREAM LF\n/OMIT isY\n",
       "b  7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a run that wrote nothing could be compared with the output of the case before.
    // On the first case there is nothing to remove, and the result is ignored.
    unlink((dir_ + "/out").c_str());
    std::string log;
    EXPECT_EQ(run(fields + c.task, &log), 0) << log;
    EXPECT_EQ(readFile(dir_ + "/out"), c.bytes);
  }
}

TEST_F(ChoiceValues, EditedNumericsComparedWithConstantsSelectRecords) {
  writeFile(dir_ + "/in.txt", "c 30\na 12\nb  7\nd -4\n");
  struct Case {
    const char* condition;
    const char* bytes;
  };
  // The records come out in the order of k, not of n. The bound 10.5 checks a constant with a
  // fraction against whole numbers: 12 and 30 pass, 7 and -4 do not.
  const Case cases[] = {
      {"n GT 10", "a 12\nc 30\n"},
      {"n EQ 7", "b  7\n"},
      {"n LT 0", "d -4\n"},
      {"n GT 10.5", "a 12\nc 30\n"},
      {"10 LT n", "a 12\nc 30\n"},
      {"n NE 30 AND n GT 0", "a 12\nb  7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    unlink((dir_ + "/out").c_str());
    std::string log;
    EXPECT_EQ(run(std::string("/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 3 EN 2\n"
                              "/CONDITION pick ") +
                      c.condition + "\n/KEYS k\n/OUTFILE out STREAM LF\n/INCLUDE pick\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out"), c.bytes);
  }
}

}  // namespace
