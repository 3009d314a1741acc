// IfContainsAny and IfEqualsAny through the command program: generated words against python3's
// any(), the forms of a LIST set (delimiters, empty values, seven and eight values), a FILE set
// read from a source of the task, texts holding a NUL byte, and the refusals of the set's
// arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/functions/tests/AccentedWords.h"
#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class AdvancedComparison : public TalvaneDirectoryTest {
 protected:
  // Runs derived field v (a 1-digit EN) over the words of in.txt, one line per record.
  int runValue(const std::string& call, std::string* log, const std::string& more = "") {
    unlink((dir_ + "/out.txt").c_str());
    return run("/COPY\n/INFILE in.txt STREAM LF FIELDSEPARATOR ';'\n" + more +
                   "/FIELDS w 1: CHARACTER\n/DERIVEDFIELD v FUNCTIONCALL " + call +
                   " 1 EN\n/OUTFILE out.txt STREAM LF\n/REFORMAT v\n",
               log, "LC_ALL=C");
  }
};

TEST_F(AdvancedComparison, GeneratedWordsAgreeWithPython) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c '\n"
                  "import random\n"
                  "r = random.Random(52)\n"
                  "with open(\"in.txt\", \"w\") as f:\n"
                  "  for i in range(100000):\n"
                  "    n = r.randint(1, 12)\n"
                  "    f.write(\"\".join(r.choice(\"abcdxyz\") for _ in range(n)) + \";\\n\")\n"
                  "'"),
            0);
  std::string log;
  ASSERT_EQ(run("/COPY\n/INFILE in.txt STREAM LF FIELDSEPARATOR ';'\n/FIELDS w 1: CHARACTER\n"
                "/DERIVEDFIELD c FUNCTIONCALL IfContainsAny(w, \"LIST\", \"ab,cd\") 1 EN\n"
                "/DERIVEDFIELD e FUNCTIONCALL IfEqualsAny(w, \"LIST\", \"abc,xyz\") 1 EN\n"
                "/DERIVEDFIELD m FUNCTIONCALL IfEqualsAny(w, \"LIST\", "
                "\"a,b,c,d,x,y,z,ab,ba,zz\") 1 EN\n"
                "/OUTFILE out.txt STREAM LF\n/REFORMAT c, e, m\n",
                &log, "LC_ALL=C"),
            0)
      << log;
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c '\n"
                  "out = open(\"expected.txt\", \"w\")\n"
                  "many = \"a,b,c,d,x,y,z,ab,ba,zz\".split(\",\")\n"
                  "for line in open(\"in.txt\"):\n"
                  "  w = line.rstrip(\"\\n\")[:-1]\n"
                  "  c = any(v in w for v in [\"ab\", \"cd\"])\n"
                  "  e = any(v == w for v in [\"abc\", \"xyz\"])\n"
                  "  m = w in many\n"
                  "  out.write(\"%d%d%d\\n\" % (c, e, m))\n"
                  "'"),
            0);
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected.txt"));
}

TEST_F(AdvancedComparison, ListSetsTheirDelimitersAndEmptyValues) {
  writeFile(dir_ + "/in.txt", "abc;\nb;\n;\nzzz;\n");
  struct Case {
    const char* call;
    const char* expected;
    bool emptyValueWarning;
  };
  const Case cases[] = {
      // An empty value makes every text that is not null contain a value.
      {"IfContainsAny(w, \"LIST\", \"q,,r\")", "1\n1\n1\n1\n", true},
      {"IfContainsAny(w, \"list\", \",q\")", "1\n1\n1\n1\n", true},
      // A delimiter at the end adds no value.
      {"IfContainsAny(w, \"LIST\", \"q,b,\")", "1\n1\n0\n0\n", false},
      {"IfContainsAny(w, \"LIST\", \"bc|zz\", \"|\")", "1\n0\n0\n1\n", false},
      {"IfContainsAny(w, \"LIST\", \"x\")", "0\n0\n0\n0\n", false},
      // IfEqualsAny over seven values and over eight (an ordered set) alike.
      {"IfEqualsAny(w, \"LIST\", \"q1,q2,q3,q4,q5,b,zzz\")", "0\n1\n0\n1\n", false},
      {"IfEqualsAny(w, \"LIST\", \"q1,q2,q3,q4,q5,q6,b,zzz\")", "0\n1\n0\n1\n", false},
      {"IfEqualsAny(w, \"File\", \"lst\")", "1\n0\n0\n1\n", false},
  };
  writeFile(dir_ + "/list.txt", "zzz\nabc\n");
  // The cases that warn, those that do not, and the FILE set each run as one task, a derived
  // field a case (the warning is given once for each field that has an empty value).
  const auto needsFile = [](const Case& c) {
    return std::string(c.call).find("lst") != std::string::npos;
  };
  for (const bool file : {false, true}) {
    for (const bool warns : {false, true}) {
      std::vector<const Case*> group;
      std::string fields, reformat, trace;
      for (const Case& c : cases) {
        if (needsFile(c) != file || c.emptyValueWarning != warns) continue;
        const std::string name = "v" + std::to_string(group.size());
        fields += "/DERIVEDFIELD " + name + " FUNCTIONCALL " + c.call + " 1 EN\n";
        reformat += (group.empty() ? "" : ", ") + name;
        trace += std::string(c.call) + "\n";
        group.push_back(&c);
      }
      if (group.empty()) continue;
      SCOPED_TRACE(trace);
      unlink((dir_ + "/out.txt").c_str());
      std::string log;
      const int status =
          run("/COPY\n/INFILE in.txt STREAM LF FIELDSEPARATOR ';'\n" +
                  std::string(file ? "/INFILE list.txt ALIAS lst STREAM LF\n" : "") +
                  "/FIELDS w 1: CHARACTER\n" + fields + "/OUTFILE out.txt STREAM LF\n/REFORMAT " +
                  reformat + "\n",
              &log, "LC_ALL=C");
      EXPECT_EQ(status, 0) << log;
      // Line r holds each case's value of record r; a FILE set's source is copied too: its
      // records follow.
      const std::string out = readFile(dir_ + "/out.txt");
      const size_t width = group.size() + 1;
      for (size_t i = 0; i < group.size(); ++i) {
        std::string values;
        for (size_t r = 0; r < 4 && r * width + i < out.size(); ++r) {
          values += out.substr(r * width + i, 1) + "\n";
        }
        EXPECT_EQ(values, group[i]->expected) << group[i]->call << "\n" << log;
      }
      size_t warnings = 0;
      const std::string warning =
          "(FARGMPT) empty value found in argument 3 of the IfContainsAny function";
      for (size_t at = log.find(warning); at != std::string::npos;
           at = log.find(warning, at + 1)) {
        ++warnings;
      }
      EXPECT_EQ(warnings, warns ? group.size() : 0u) << log;
    }
  }
}

// A text whose field names a collating sequence is compared by the sequence's weights: under a
// folded sequence "ABC" equals "abc", without one it does not.
TEST_F(AdvancedComparison, TheTextsCollatingSequenceDecidesEquality) {
  writeFile(dir_ + "/in.txt", "ABC\nabc\nAbd\nxYz\n");
  struct Case {
    const char* sequence;  // the task's sequence definition, or none
    const char* field;
    const char* expected;
  };
  const Case cases[] = {
      {"", "w 1 CHARACTER 3", "0\n1\n0\n0\n"},
      {"/COLLATINGSEQUENCE s ASCII FOLDED\n", "w 1 CHARACTER 3 s", "1\n1\n0\n1\n"},
      {"/COLLATINGSEQUENCE s ASCII MODIFICATION 'A' EQ 'a'\n", "w 1 CHARACTER 3 s",
       "0\n1\n0\n0\n"},
      {"/COLLATINGSEQUENCE s ASCII MODIFICATION 'Y' EQ 'y'\n", "w 1 CHARACTER 3 s",
       "0\n1\n0\n1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sequence) + c.field);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run(std::string("/COPY\n") + c.sequence +
                      "/INFILE in.txt STREAM LF\n/FIELDS " + c.field +
                      "\n/DERIVEDFIELD v FUNCTIONCALL IfEqualsAny(w, \"LIST\", \"abc,xyz,q1,q2,q3,q4,"
                      "q5,q6\") 1 EN\n/OUTFILE out.txt STREAM LF\n/REFORMAT v\n",
                  &log, "LC_ALL=C"),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected) << log;
  }
}

// Texts are compared by their whole length: a NUL byte inside a text does not end it.
TEST_F(AdvancedComparison, TextsHoldingANulByteAreComparedWhole) {
  writeFile(dir_ + "/in.txt", std::string("ab\0cd;\nab;\n", 11));
  std::string log;
  ASSERT_EQ(runValue("IfEqualsAny(w, \"LIST\", \"ab\")", &log), 0) << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "0\n1\n");
  ASSERT_EQ(runValue("IfContainsAny(w, \"LIST\", \"cd\")", &log), 0) << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "1\n0\n");
}

// A LIST literal holding letters outside ASCII is read as UTF-8, as the task wrote it: its values
// are found in UTF-8 text (IfContainsAny, FindContainedValue) and equal to it (IfEqualsAny).
// Generated 12-byte fields of accented words against python3, in the C and a UTF-8 locale.
TEST_F(AdvancedComparison, ListValuesOutsideAsciiAreFoundInUtf8Text) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c '" + accentedWordsProgram(7) + "'"), 0);
  for (const char* locale : {"LC_ALL=C", "LC_ALL=de_DE.UTF-8"}) {
    SCOPED_TRACE(locale);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n"
                  "/RECORDLAYOUT l { t CHARACTER 12 ENCODING UTF-8 }\n"
                  "/DERIVEDFIELD c FUNCTIONCALL IfContainsAny(l.t, \"LIST\", \"\xC3\xA9\xC3\xA9,"
                  "\xC3\xBC\xC3\x9F\") 1 EN\n"
                  "/DERIVEDFIELD e FUNCTIONCALL IfEqualsAny(l.t, \"LIST\", \"\xC3\xA9..........,"
                  "a\xC3\xBC.........\") 1 EN\n"
                  "/DERIVEDFIELD f FUNCTIONCALL FindContainedValue(l.t, \"LIST\", \"q|\xC3\x9F|"
                  "\xC3\xA9\", \"|\")\n"
                  "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                  "/OUTFILE out.txt STREAM LF OVERWRITE 40\n"
                  "/REFORMAT c, e, bar, f, bar\n",
                  &log, locale),
              0)
        << log;
    ASSERT_EQ(shell("cd '" + dir_ + "' && python3 -c '\n"
                    "out = open(\"expected.txt\", \"wb\")\n"
                    "for line in open(\"in.txt\", encoding=\"utf-8\"):\n"
                    "  w = line.rstrip(\"\\n\")\n"
                    "  c = any(v in w for v in [\"\\u00e9\\u00e9\", \"\\u00fc\\u00df\"])\n"
                    "  e = w in [\"\\u00e9\" + \".\" * 10, \"a\\u00fc\" + \".\" * 9]\n"
                    "  at = [(w.find(v), v) for v in [\"q\", \"\\u00df\", \"\\u00e9\"] if v in w]\n"
                    "  f = min(at)[1] if at else \"\"\n"
                    "  out.write((\"%d%d|%s|\\n\" % (c, e, f)).encode())\n"
                    "'"),
              0);
    EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/expected.txt"))
        << readFile(dir_ + "/out.txt").substr(0, 200);
  }
}

TEST_F(AdvancedComparison, SetArgumentsAreCheckedBeforeTheRun) {
  writeFile(dir_ + "/in.txt", "abc;\n");
  struct Case {
    const char* call;
    const char* message;
  };
  const Case cases[] = {
      {"IfContainsAny(w, \"SET\", \"a\")",
       "argument 2 of the IfContainsAny function must be a text constant 'FILE' or 'LIST'"},
      {"IfEqualsAny(w, \"LIST\", \"a,b\", \"||\")",
       "the delimiter argument of the IfEqualsAny function has to be a single character"},
      {"IfEqualsAny(w, \"LIST\", \"a,b\", \"\")",
       "the delimiter argument of the IfEqualsAny function has to be a single character"},
      {"IfEqualsAny(w, \"FILE\", \"lst\", \",\")",
       "delimiter argument must not be provided to the IfEqualsAny function"},
      {"IfContainsAny(w, \"LIST\", \"\")",
       "(NOEMPSTR) the function IfContainsAny does not accept an empty text literal for argument 3"},
      {"IfContainsAny(w, w, \"a\")", "(FUNEXPDT) the function IfContainsAny expects argument 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::string log;
    EXPECT_EQ(runValue(c.call, &log), 2) << log;
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(log.find("(PROCSTART)"), std::string::npos) << log;
  }
}

}  // namespace TALVANE_UNITY_ID
