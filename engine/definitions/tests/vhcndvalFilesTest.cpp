// Value fields that choose between two values by a condition (IF ... THEN ... ELSE), end to end
// through the command program: texts of two lengths, a field and a text, numbers of two types,
// nested choices, and a choice that selects records; the conditions compare edited numerics and
// characters with constants.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace {

class ChoiceValues : public TalvaneDirectoryTest {};

TEST_F(ChoiceValues, EachRecordTakesTheValueItsConditionChooses) {
  // Sorted by k: "a 12" (big), "b  7" (small), "c 30" (big).
  writeFile(dir_ + "/in.txt", "c 30\na 12\nb  7\n");
  const std::string fields =
      "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 3 EN 2\n"
      "/CONDITION big n GT 10\n/CONDITION isA k EQ \"a\"\n/KEYS k\n";
  struct Case {
    const char* what;
    const char* task;
    const char* bytes;
  };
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

// A computed number (a value field's arithmetic, over a field at a fixed place or a delimited
// one) is compared by value as a field of the record is.
TEST_F(ChoiceValues, ComputedNumbersComparedSelectRecords) {
  writeFile(dir_ + "/in.txt", "c 30\na 12\nb  7\nd -4\n");
  writeFile(dir_ + "/in.csv", "c,30\na,12\nb,7\nd,-4\n");
  struct Case {
    const char* what;
    const char* input;
    const char* condition;
    const char* bytes;
  };
  const char* fixed = "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 3 EN 2\n";
  const char* delimited = "/INFILE in.csv STREAM LF ','\n/FIELDS k 1: CHARACTER, n 2: EN\n";
  const Case cases[] = {
      {"a sum against a constant", fixed, "m GT 10", "a 12\nc 30\n"},
      {"a constant against a sum", fixed, "10 LT m", "a 12\nc 30\n"},
      {"a sum against the field it is made of", fixed, "m GT n", "a 12\nb  7\nc 30\nd -4\n"},
      {"a negative sum", fixed, "m LT -1", "d -4\n"},
      {"a sum over a delimited field", delimited, "m GT 10", "a,12\nc,30\n"},
      {"a sum over a delimited field equal to a constant", delimited, "m EQ 8", "b,7\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink((dir_ + "/out").c_str());
    std::string log;
    EXPECT_EQ(run(std::string(c.input) + "/DERIVEDFIELD m n + 1 EN 5\n/CONDITION pick " +
                      c.condition + "\n/KEYS k\n/OUTFILE out STREAM LF\n/INCLUDE pick\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out"), c.bytes);
  }
}

// Task numbers are written with a period whatever the locale; edited numerics of the records
// and of the output use the locale's decimal point. Under a decimal-comma locale each constant
// form (plain, with an exponent, folded, negative) compares by value with the record's numbers
// and is written with the comma.
TEST_F(ChoiceValues, TaskNumbersKeepThePeriodUnderADecimalCommaLocale) {
  const char* const locale = "de_DE.iso88591";
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const bool installed = std::setlocale(LC_ALL, locale) != nullptr;
  std::setlocale(LC_ALL, saved.c_str());
  if (!installed) GTEST_SKIP() << "no " << locale << " locale";
  writeFile(dir_ + "/in.txt", "c  30,25\na  10,75\nb   7,5\nd  -0,25\ne  10,5\n");
  struct Case {
    const char* condition;
    const char* bytes;
  };
  const Case cases[] = {
      {"n GT 10.5", "a  10,75\nc  30,25\n"},
      {"n EQ 10.5", "e  10,5\n"},
      {"n GT 1.05E1", "a  10,75\nc  30,25\n"},
      {"n LT 105E-1", "b   7,5\nd  -0,25\n"},
      {"n GT 10 + 0.5", "a  10,75\nc  30,25\n"},
      {"n EQ -0.25", "d  -0,25\n"},
      {"n LT -.2", "d  -0,25\n"},
  };
  const std::string fields = "/INFILE in.txt STREAM LF\n/FIELDS k 1 CHARACTER 1, n 3 EN 6\n";
  auto runGerman = [&](const std::string& task) {
    writeFile(dir_ + "/job.task", task);
    unlink((dir_ + "/out").c_str());
    const int status = shell("cd '" + dir_ + "' && LC_ALL=" + locale + " '" + program_ +
                             "' < job.task > job.log 2>&1");
    EXPECT_EQ(status, 0) << readFile(dir_ + "/job.log");
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    runGerman(fields + "/CONDITION pick " + c.condition +
              "\n/KEYS k\n/OUTFILE out STREAM LF\n/INCLUDE pick\n");
    EXPECT_EQ(readFile(dir_ + "/out"), c.bytes);
  }
  runGerman(fields +
            "/CONDITION big n GT 10\n/DERIVEDFIELD d IF big THEN 10.5 ELSE 1.25E1 6 EN\n"
            "/KEYS k\n/OUTFILE out STREAM LF\n/REFORMAT k, d\n");
  EXPECT_EQ(readFile(dir_ + "/out"), "a  10,5\nb  12,5\nc  10,5\nd  12,5\ne  10,5\n");
}

}  // namespace
