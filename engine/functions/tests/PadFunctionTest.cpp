// Pad through the command program: generated words padded on both sides against python3, the
// pad text's repeats and its first characters, values cut per record with message 3091,
// characters of a UTF-8 field, numbers, and the refusals of the side and the length.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

// runPad supplies no input, so a test has to write in.txt into dir_ first, one word;number record
// per line. Tests that need two derived fields or a UTF-8 record layout build their own task and
// call run directly.
class PadFunction : public TalvaneDirectoryTest {
 protected:
  // Runs derived field v (a result of `width` characters) over the words of in.txt.
  int runPad(const std::string& call, std::int32_t width, std::string* log) {
    // Several cases of one test share dir_, so the previous output goes first; otherwise a run
    // that wrote nothing could be compared with an older result.
    unlink((dir_ + "/out.txt").c_str());
    return run("/COPY\n/INFILE in.txt STREAM LF FIELDSEPARATOR ';'\n"
               "/FIELDS w 1: CHARACTER, n 2: EN\n/DERIVEDFIELD v FUNCTIONCALL " +
                   call + " " + std::to_string(width) +
                   " CHARACTER\n/OUTFILE out.txt STREAM LF\n/REFORMAT v\n",
               log, "LC_ALL=C");
  }
};

TEST_F(PadFunction, GeneratedWordsAgreeWithPython) {
  // The fixed seed gives the same words on each run. Words have at most 12 letters, so the gap is
  // at least 2 for length 14 and 1 for length 13: no value is cut and status 0 is expected. A
  // 3-letter word gets 11 characters of xyxy... before it and 10 of abcabc... after it.
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c '\n"
                  "import random, string\n"
                  "r = random.Random(134)\n"
                  "with open(\"in.txt\", \"w\") as f:\n"
                  "  for i in range(100000):\n"
                  "    n = r.randint(1, 12)\n"
                  "    f.write(\"\".join(r.choice(string.ascii_lowercase) for _ in range(n)) + "
                  "\";0\\n\")\n"
                  "out = open(\"expected.txt\", \"w\")\n"
                  "for line in open(\"in.txt\"):\n"
                  "  w = line.split(\";\")[0]\n"
                  "  out.write((\"xy\" * 7)[:14 - len(w)] + w + w + (\"abc\" * 5)[:13 - len(w)]"
                  " + \"\\n\")\n"
                  "'"),
            0);
  std::string log;
  ASSERT_EQ(run("/COPY\n/INFILE in.txt STREAM LF FIELDSEPARATOR ';'\n/FIELDS w 1: CHARACTER\n"
                "/DERIVEDFIELD l FUNCTIONCALL Pad(w, \"left\", \"xy\", 14) 14 CHARACTER\n"
                "/DERIVEDFIELD r FUNCTIONCALL Pad(w, \"right\", \"abc\", 13) 13 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF\n/REFORMAT l, r\n",
                &log, "LC_ALL=C"),
            0)
      << log;
  // Comparing inside EXPECT_TRUE keeps a failure from printing both files, 100000 lines each.
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected.txt"));
}

TEST_F(PadFunction, PadTextsRepeatAndLongValuesAreCut) {
  writeFile(dir_ + "/in.txt", "ab;1\nabcde;2\nabcdefg;3\n");
  struct Case {
    const char* call;
    std::int32_t width;
    const char* expected;
    int cuts;  // records cut with message 3091
  };
  // With length 5, "ab" leaves a gap of 3, filled by "xyx", and "abcde" fits exactly. "abcdefg" is
  // cut on the side that would be padded: left keeps "cdefg", right keeps "abcde". The side is
  // accepted in any of the letter cases used here.
  const Case cases[] = {
      {"Pad(w, \"left\", \"xy\", 5)", 5, "xyxab\nabcde\ncdefg\n", 1},
      {"Pad(w, \"RIGHT\", \"xy\", 5)", 5, "abxyx\nabcde\nabcde\n", 1},
      {"Pad(w, \"Left\", \"-\", 8)", 8, "------ab\n---abcde\n-abcdefg\n", 0},
      // A pad text longer than the gap gives its first characters.
      {"Pad(w, \"right\", \"12345\", 4)", 4, "ab12\nabcd\nabcd\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::string log;
    // A cut is a warning: the records are still written, but the run ends with 1 instead of 0.
    EXPECT_EQ(runPad(c.call, c.width, &log), c.cuts > 0 ? 1 : 0) << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
    int cuts = 0;
    for (size_t at = log.find("(PADLENSM)"); at != std::string::npos;
         at = log.find("(PADLENSM)", at + 1)) {
      ++cuts;
    }
    EXPECT_EQ(cuts, c.cuts) << log;
  }
  std::string log;
  runPad("Pad(w, \"left\", \"xy\", 5)", 5, &log);
  EXPECT_NE(log.find("(PADLENSM) the character length specified (5) to the Pad function is "
                     "smaller than the character length of the value (7) being padded"),
            std::string::npos)
      << log;
}

// Characters of a UTF-8 field are counted as characters, and a UTF-8 pad text stays whole.
TEST_F(PadFunction, UnicodeCharactersAreCountedNotBytes) {
  // The field holds 5 bytes but 3 characters, so length 6 leaves a gap of 3, filled by the
  // two-character pad text and its first character again. Counting bytes would leave a gap of 1.
  writeFile(dir_ + "/in.txt", "\xC3\xA9t\xC3\xA9\n");
  std::string log;
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n"
                "/RECORDLAYOUT l { t CHARACTER 5 ENCODING UTF-8 }\n"
                "/DERIVEDFIELD r FUNCTIONCALL Pad(l.t, \"left\", U'\xC3\xB1-', 6)\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 20\n/REFORMAT r\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "\xC3\xB1-\xC3\xB1\xC3\xA9t\xC3\xA9\n");
}

TEST_F(PadFunction, SideAndLengthAreCheckedBeforeTheRun) {
  writeFile(dir_ + "/in.txt", "ab;1\n");
  struct Case {
    const char* call;
    const char* message;
  };
  // The length must be a constant in range, so the field n is refused as well as 0 and 65536. A
  // literal value's length is known before any record is read, so "abcdefg" against 5 is refused,
  // where a field's value would be cut with a warning.
  const Case cases[] = {
      {"Pad(w, \"left\", \"x\", 0)", "(INVPADLN) the length specified to the Pad function"},
      {"Pad(w, \"left\", \"x\", 65536)", "(INVPADLN) the length specified to the Pad function"},
      {"Pad(w, \"left\", \"x\", n)", "(INVPADLN) the length specified to the Pad function"},
      {"Pad(w, \"up\", \"x\", 5)", "(INVPADSD) the side argument for function Pad"},
      {"Pad(w, \"left\", \"\", 5)", "(NOEMPSTR) the function Pad does not accept an empty text"},
      {"Pad(\"abcdefg\", \"left\", \"x\", 5)", "(PADLNSMC) the character length specified (5)"},
      {"Pad(w, \"left\", 5, 5)", "(FUNEXPDT) the function Pad expects argument 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::string log;
    // Status 2 is a refused task, as distinct from the 1 of a run that cut values.
    EXPECT_EQ(runPad(c.call, 5, &log), 2) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(log.find("(PROCSTART)"), std::string::npos) << log;
  }
}

}  // namespace TALVANE_UNITY_ID
