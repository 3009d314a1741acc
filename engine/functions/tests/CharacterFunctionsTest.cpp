// Translate, Trim, URLDecode, FindContainedValue, SetUserDefinedValue and the internal
// AbortIfVarSet through the command program: generated records against python3's str.translate,
// strip, urllib.parse.unquote and a leftmost search, the small cases their rules single out, and
// their messages at analysis and per record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/functions/tests/CaseTable.h"

namespace TALVANE_UNITY_ID {

// Each test writes its input into the test's directory, runs one copy task whose derived fields
// hold the calls, and then judges the run's status, its log and out.txt. Most tasks are built by
// runCsv, which supplies the four CSV fields and the bar, so a test gives just its derived fields
// and the output order. The table of small cases goes through the inherited runCases instead, and
// the UTF-8 test writes its own task because it needs a field with an encoding. The input must be
// written before the run, since the task text merely names the file.
class CharacterFunctions : public CaseTableTest {
 protected:
  // A copy of the CSV records "w,u,f,t" with the derived fields written by /REFORMAT.
  int runCsv(const std::string& derived, const std::string& reformat, std::string* log,
             const std::string& environment = "") {
    // The derived fields come after /FIELDS, whose names w, u, f and t their calls use. The bar is
    // defined here for every caller: written after a value, it shows where the value ends, so an
    // empty text or a blank at the end can still be told apart in out.txt.
    return run("/COPY /INFILE in.csv STREAM LF FIELDSEPARATOR ','\n"
               "/FIELDS w 1:, u 2:, f 3:, t 4:\n" +
                   derived + "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                   "/OUTFILE out.txt STREAM LF OVERWRITE 400\n/REFORMAT " + reformat + "\n",
               log, environment);
  }
};

// The alphabets keep the line formats unambiguous: no value can hold a comma, as the
// percent-encoding leaves none in u, and no result can hold a bar, so the check may split on both.
// Every third u is encoded twice: a blank becomes %20 and then %2520, which one pass turns back
// into %20 and two passes into a blank. In the other records a second pass changes nothing,
// because the plain texts hold no percent sign. The fixed seed gives the same records in each run.
TEST_F(CharacterFunctions, GeneratedRecordsAgreeWithPython) {
  // Words of letters, blanks and tabs; texts percent-encoded once or twice; per-record lists.
  const std::string generate =
      "import random, urllib.parse\n"
      "random.seed(52)\n"
      "with open('in.csv', 'w') as out:\n"
      "  for i in range(20000):\n"
      "    w = ''.join(random.choice('abcxyz \\t') for _ in range(random.randint(1, 12)))\n"
      "    s = ''.join(random.choice('ab/+& =?xyz09') for _ in range(random.randint(1, 10)))\n"
      "    u = urllib.parse.quote(s, safe='')\n"
      "    if i % 3 == 0: u = urllib.parse.quote(u, safe='')\n"
      "    f = ''.join(random.choice('abcx ') for _ in range(random.randint(1, 3)))\n"
      "    t = ''.join(random.choice('XYZ') for _ in range(random.randint(1, 3)))\n"
      "    out.write('%s,%s,%s,%s\\n' % (w, u, f, t))\n";
  // The program goes to a file because its single quotes would end a quoted python3 -c argument in
  // the shell.
  writeFile(dir_ + "/gen.py", generate);
  ASSERT_EQ(shell("cd '" + dir_ + "' && python3 gen.py"), 0);
  std::string log;
  // t1 has constant lists and t2 reads its lists from each record, so both ways of translating are
  // covered. s1 has to stand before g1, which reads the value s1 has just set; both are expected
  // to equal t.
  ASSERT_EQ(runCsv("/DERIVEDFIELD t1 FUNCTIONCALL Translate(w, \"abc\", \"xy\")\n"
                   "/DERIVEDFIELD t2 FUNCTIONCALL Translate(w, f, t)\n"
                   "/DERIVEDFIELD m1 FUNCTIONCALL Trim(w)\n"
                   "/DERIVEDFIELD m2 FUNCTIONCALL Trim(w, \"Leading\", \"xa\")\n"
                   "/DERIVEDFIELD m3 FUNCTIONCALL Trim(w, \"TRAILING\")\n"
                   "/DERIVEDFIELD m4 FUNCTIONCALL Trim(w, \"both\", f)\n"
                   "/DERIVEDFIELD d1 FUNCTIONCALL URLDecode(u)\n"
                   "/DERIVEDFIELD d2 FUNCTIONCALL URLDecode(u, \"ASCII\", 2)\n"
                   "/DERIVEDFIELD c1 FUNCTIONCALL FindContainedValue(w, \"LIST\", \"ab;b;xyz;cx\", "
                   "\";\")\n"
                   "/DERIVEDFIELD s1 FUNCTIONCALL SetUserDefinedValue(\"W\", t)\n"
                   "/DERIVEDFIELD g1 FUNCTIONCALL GetUserDefinedValue(\"W\")\n",
                   "t1, bar, t2, bar, m1, bar, m2, bar, m3, bar, m4, bar, d1, bar, d2, bar, c1, "
                   "bar, s1, bar, g1",
                   &log),
            0)
      << log;
  // The function first maps a character by its first place in f and deletes it if t has no partner
  // there: with f "ab" and t "X", "cab" becomes "cX". The function find tries each position in
  // turn and the values in list order at each, so "cxab" gives "cx" although "ab" is listed
  // earlier. The line counts are compared first because zip would stop silently at the shorter
  // file. The first four mismatches are printed.
  const std::string check =
      "import sys, urllib.parse\n"
      "def first(w, f, t):\n"
      "  table = {}\n"
      "  for j, c in enumerate(f):\n"
      "    table.setdefault(ord(c), t[j] if j < len(t) else None)\n"
      "  return w.translate(table)\n"
      "def find(w, values):\n"
      "  for p in range(len(w)):\n"
      "    for v in values:\n"
      "      if w.startswith(v, p): return v\n"
      "  return ''\n"
      "bad = 0\n"
      "lines = open('out.txt').read().split('\\n')[:-1]\n"
      "records = open('in.csv').read().split('\\n')[:-1]\n"
      "if len(lines) != len(records): sys.exit('%d lines' % len(lines))\n"
      "for x, y in zip(records, lines):\n"
      "  w, u, f, t = x.split(',')\n"
      "  once = urllib.parse.unquote(u)\n"
      "  want = [w.translate(str.maketrans('ab', 'xy', 'c')), first(w, f, t), w.strip(' \\t'),\n"
      "          w.lstrip('xa'), w.rstrip(' \\t'), w.strip(f), once, urllib.parse.unquote(once),\n"
      "          find(w, ['ab', 'b', 'xyz', 'cx']), t, t]\n"
      "  got = y.split('|')\n"
      "  if got != want:\n"
      "    bad += 1\n"
      "    if bad < 5: print(repr(x), got, want)\n"
      "sys.exit(1 if bad else 0)\n";
  writeFile(dir_ + "/check.py", check);
  EXPECT_EQ(shell("cd '" + dir_ + "' && python3 check.py"), 0);
}

// The cases the functions' rules single out, one record each.
TEST_F(CharacterFunctions, TableOfSmallCases) {
  struct Case {
    const char* record;
    const char* call;
    const char* expected;
  };
  // Passes are cut to their integral part: 2.9 means two, taking %252541 to %2541 and then to %41,
  // where a third would give A. Passes beyond the last escape change nothing, so ten still give A
  // for %2541. An empty value matches at the first position: "a,,b" yields an empty text for zzbz
  // before b is reached, while the delimiter at the end of "b,a," adds no value. Trimming stops at
  // the first character not in its list, so the blanks around xab protect the x.
  const Case cases[] = {
      {"abc,x,aa,xy", "Translate(w, \"ab\", \"x\")", "xc"},
      {"abcab,x,aa,xy", "Translate(w, \"ab\", \"\")", "c"},
      {"abc,x,aa,xy", "Translate(w, \"\", \"xyz\")", "abc"},
      // A character twice in from: the constant lists' last occurrence, a list read per record
      // its first.
      {"aba,x,aa,xy", "Translate(w, \"aa\", \"xy\")", "yby"},
      {"aba,x,aa,xy", "Translate(w, f, t)", "xbx"},
      {" \t \t,x,a,b", "Trim(w)", ""},
      {"  ab  ,x,a,b", "Trim(w, \"Both\")", "ab"},
      {"  ab  ,x,a,b", "Trim(w, \"leading\")", "ab  "},
      {"xxabx,x,a,b", "Trim(w, \"both\", \"x\")", "ab"},
      {" xab ,x,a,b", "Trim(w, \"both\", \"x\")", " xab "},
      {"x,x,a,b", "Trim(w, \"trailing\", \"x\")", ""},
      {"a,a%20b,a,b", "URLDecode(u)", "a b"},
      {"a,a+b,a,b", "URLDecode(u)", "a+b"},
      {"a,%2541,a,b", "URLDecode(u)", "%41"},
      {"a,%2541,a,b", "URLDecode(u, \"ASCII\", 2)", "A"},
      {"a,%2541,a,b", "URLDecode(u, \"ascii\", 10)", "A"},
      {"a,%252541,a,b", "URLDecode(u, \"ASCII\", 2.9)", "%41"},
      {"a,%2f%2F,a,b", "URLDecode(u)", "//"},
      {"a,plain,a,b", "URLDecode(u)", "plain"},
      {"xxbxa,x,a,b", "FindContainedValue(w, \"list\", \"a,b\")", "b"},
      {"zzz,x,a,b", "FindContainedValue(w, \"File\", \"set\")", ""},
      {"zzbz,x,a,b", "FindContainedValue(w, \"LIST\", \"a,,b\")", ""},
      {"zza,x,a,b", "FindContainedValue(w, \"LIST\", \",a\")", ""},
      {"zza,x,a,b", "FindContainedValue(w, \"LIST\", \"b,a,\")", "a"},
  };
  // One run for all cases but the FILE set's, whose source is copied after its record.
  const auto fileSet = [](const Case& c) {
    // The quotes belong to the search, so what moves a case to the second run is the alias "set"
    // as an argument in lower case.
    return std::string(c.call).find("\"set\"") != std::string::npos;
  };
  writeFile(dir_ + "/set.txt", "q\nr\n");
  for (const bool withSet : {false, true}) {
    // The three vectors are filled together and share one index: records[i] and calls[i] make up
    // case i, and group[i] holds its expected text.
    std::vector<const Case*> group;
    std::vector<std::string> records;
    std::vector<std::string> calls;
    for (const Case& c : cases) {
      if (fileSet(c) != withSet) continue;
      group.push_back(&c);
      records.push_back(c.record);
      calls.push_back(c.call);
    }
    std::vector<std::string> values;
    std::string log;
    // Every call is computed for every record, but runCases keeps just call i on line i. The
    // in.csv source is named first, so its lines lead the output and the copied lines of set.txt
    // after them are not read.
    ASSERT_EQ(runCases(std::string("/COPY /INFILE in.csv STREAM LF FIELDSEPARATOR ','\n") +
                           (withSet ? "/INFILE set.txt ALIAS set STREAM LF\n" : "") +
                           "/FIELDS w 1:, u 2:, f 3:, t 4:\n",
                       "in.csv", records, calls, &values, &log),
              0)
        << log;
    // A line that is absent or malformed leaves kMissing in values[i], so it fails here under its
    // own call instead of shifting the later cases.
    for (size_t i = 0; i < group.size(); ++i) {
      EXPECT_EQ(values[i], group[i]->expected) << group[i]->call;
    }
  }
}

// Encoded texts are worked on whole characters and stay in their encoding.
TEST_F(CharacterFunctions, Utf8TextsKeepWholeCharacters) {
  // Eight characters in ten bytes, which fill the 10 bytes of field t exactly. In such literals a
  // hex escape swallows any hex digits that follow it, so a letter from a to f after \xA9 would
  // need a split literal.
  writeFile(dir_ + "/in.txt", " h\xC3\xA9llo\xC3\xA9 \n");
  std::string log;
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n"
                "/RECORDLAYOUT l { t CHARACTER 10 ENCODING UTF-8 }\n"
                "/DERIVEDFIELD a FUNCTIONCALL Translate(l.t, \"\xC3\xA9h\", \"E\")\n"
                "/DERIVEDFIELD b FUNCTIONCALL Trim(l.t)\n"
                "/DERIVEDFIELD c FUNCTIONCALL Trim(l.t, \"both\", \" \xC3\xA9\")\n"
                "/DERIVEDFIELD d FUNCTIONCALL FindContainedValue(l.t, \"LIST\", \"zz,llo\")\n"
                "/DERIVEDFIELD e FUNCTIONCALL URLDecode(\"%C3%A9\", \"UTF-8\")\n"
                "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 80\n"
                "/REFORMAT a, bar, b, bar, c, bar, d, bar, e, bar\n",
                &log),
            0)
      << log;
  // In a, the accented letter becomes E and h, which has no partner, is deleted. In c, trimming
  // takes the blanks and the last accented letter but stops at h, so the inner one stays. In e,
  // two escapes decode to the two bytes of one character.
  EXPECT_EQ(readFile(dir_ + "/out.txt"),
            " ElloE |h\xC3\xA9llo\xC3\xA9|h\xC3\xA9llo|llo|\xC3\xA9|\n");
}

TEST_F(CharacterFunctions, MessagesAtAnalysisAndPerRecord) {
  // The one record also serves the per-record checks below: u is an invalid triplet and f is the
  // text of a pass count below 1.
  writeFile(dir_ + "/in.csv", "abc,%zz,0,a\n");
  struct Case {
    const char* call;
    const char* message;
  };
  const Case cases[] = {
      {"Trim(w, \"up\")", "(INVTRSD) the trim side argument(\"up\") for function Trim"},
      {"Trim(w, \"\")", "(INVTRSD)"},
      {"Trim(w, f)", "(INVTRSD)"},
      {"Translate(w, \"a\")", "(NUMFUNCARGSINCORRECT)"},
      {"Trim(w, \"both\", \"x\", \"y\")", "(NUMFUNCARGSINCORRECT)"},
      {"URLDecode(u, \"UTF8\")", "(INVENCOD) The referenced encoding <UTF8> is not defined."},
      {"URLDecode(u, f)", "(FUNEXPDT)"},
      {"URLDecode(u, \"ASCII\", 0.5)", "(URLMPINV) the integral part of the number of passes"},
      {"URLDecode(u, \"ASCII\", -3)", "number of passes \"-3\" specified in function URLDecode"},
      {"URLDecode(u, \"ASCII\", 1e30)", "(FARGINV) argument 3 of function URLDecode is invalid"},
      {"FindContainedValue(w, \"SET\", \"a\")", "(AFMT)"},
      {"FindContainedValue(w, \"LIST\", \"a\", \"ab\")", "(DAFS)"},
      {"SetUserDefinedValue(\"\", w)", "(NOEMPSTR)"},
      {"SetUserDefinedValue(w, w)", "(FUNEXPDT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // A log of its own for each case, so that a message from an earlier call cannot satisfy the
    // search.
    std::string log;
    EXPECT_EQ(runCsv(std::string("/DERIVEDFIELD v FUNCTIONCALL ") + c.call + "\n", "v", &log), 2);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_EQ(log.find("(INERR)"), std::string::npos) << log;
  }
  // Per record: an invalid triplet, or passes below 1 read from the record, leave the text
  // undecoded and the run goes on.
  std::string log;
  // The field p turns the text 0 into a number, so the count is known only when the record is read
  // and the call passes analysis, unlike the constant 0.5 above. It need not be written by
  // /REFORMAT to be used by x.
  runCsv("/DERIVEDFIELD p FUNCTIONCALL ToNumber(f)\n"
         "/DERIVEDFIELD v FUNCTIONCALL URLDecode(u)\n"
         "/DERIVEDFIELD x FUNCTIONCALL URLDecode(\"a%41\", \"ASCII\", p)\n",
         "v, bar, x", &log);
  EXPECT_NE(log.find("(URLPEINV) the URL \"%zz\" specified in function URLDecode contains"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("(URLMPINV) the integral part of the number of passes \"0\""),
            std::string::npos)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "%zz|a%41\n");
  // An empty value in a set is a warning.
  ASSERT_EQ(runCsv("/DERIVEDFIELD v FUNCTIONCALL FindContainedValue(w, \"LIST\", \"q,,b\")\n", "v",
                   &log),
            0)
      << log;
  EXPECT_NE(log.find("(FARGMPT)"), std::string::npos) << log;
}

// A set value serves the record it was set for: a number is stored as its edited numeric text,
// and a later expression of the record reads it.
TEST_F(CharacterFunctions, UserDefinedValuesSetAndReadInOneRecord) {
  // Two records with different values, so a value left over from the first would show in the
  // second line.
  writeFile(dir_ + "/in.csv", "ab,x,12.5,a\ncd,y,7,b\n");
  std::string log;
  ASSERT_EQ(runCsv("/DERIVEDFIELD n FUNCTIONCALL ToNumber(f)\n"
                   "/DERIVEDFIELD s FUNCTIONCALL SetUserDefinedValue(\"X\", w)\n"
                   "/DERIVEDFIELD g FUNCTIONCALL GetUserDefinedValue(\"X\")\n"
                   "/DERIVEDFIELD y FUNCTIONCALL SetUserDefinedValue(\"Y\", n)\n"
                   "/DERIVEDFIELD e FUNCTIONCALL GetUserDefinedValue(\"Y\")\n",
                   "s, bar, g, bar, y, bar, e", &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "ab|ab|12.5|12.5\ncd|cd|7|7\n");
}

// The internal function lets records pass while its variable is unset and ends the run with
// 487 once it is set, even to an empty value.
TEST_F(CharacterFunctions, AbortIfVarSetEndsTheRunOnceTheVariableIsSet) {
  writeFile(dir_ + "/in.csv", "ab,x,1,a\n");
  const std::string derived =
      "/DERIVEDFIELD v FUNCTIONCALL TLVInternalFunctionHD_AbortIfVarSet(\"TLV_ABORT_TEST\")\n";
  std::string log;
  // The variable is removed explicitly, in case the environment the tests run in already has it.
  // The function's own value is empty, so the line holds just w and the bar.
  ASSERT_EQ(runCsv(derived, "w, v, bar", &log, "env -u TLV_ABORT_TEST"), 0) << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "ab|\n");
  EXPECT_EQ(runCsv(derived, "w, v, bar", &log, "TLV_ABORT_TEST="), 2);
  EXPECT_NE(log.find("Task forcefully aborted"), std::string::npos) << log;
  EXPECT_EQ(log.find("(INERR)"), std::string::npos) << log;
}

}  // namespace TALVANE_UNITY_ID
