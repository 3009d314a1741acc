// RegExReplace, Encode and GetUserDefinedValue run through the command program on generated
// data, against GNU sed, python3's re.sub and iconv; their refusals at analysis.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/functions/VHFunctionNode.h"
#include "engine/sort/tests/TestFiles.h"
#include "talvane/varn.h"

namespace TALVANE_UNITY_ID {

class TextFunctions : public TalvaneDirectoryTest {
 protected:
  // Lines of 16 letters and digits.
  void writeLines(const std::string& name, int count) {
    std::mt19937 random(50);
    const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    text.reserve(static_cast<size_t>(count) * 17);
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < 16; ++j) text += alphabet[random() % 36];
      text += '\n';
    }
    writeFile(dir_ + "/" + name, text);
  }
  // Runs the task in this process: how many function evaluations it made.
  std::int64_t evaluationsOf(const std::string& task) {
    const std::string log = dir_ + "/run.log";
    vhfunction_counting_evaluations = true;
    const std::int64_t before = vhfunction_evaluations();
    int handle = 0;
    EXPECT_EQ(varn_define_application(task.data(), static_cast<int>(task.size()), log.data(),
                                      static_cast<int>(log.size()), &handle),
              0)
        << readFile(log);
    EXPECT_EQ(varn_run_as_command(handle), 0) << readFile(log);
    varn_end(&handle);
    endAllInvocations();
    std::remove(log.c_str());
    vhfunction_counting_evaluations = false;
    return vhfunction_evaluations() - before;
  }
  // A copy of in.txt whose only item is the derived field r, defined by the function call.
  int runDerived(const std::string& fields, const std::string& derivation, std::string* log,
                 const std::string& outfileOptions = "STREAM LF OVERWRITE") {
    return run("/COPY /INFILE in.txt STREAM LF\n/FIELDS " + fields +
                   "\n/DERIVEDFIELD r FUNCTIONCALL " + derivation + "\n/OUTFILE out.txt " +
                   outfileOptions + "\n/REFORMAT r\n",
               log);
  }
};

TEST_F(TextFunctions, RegExReplaceGivesWhatSedAndPythonGive) {
  writeLines("in.txt", 100000);
  std::string log;
  ASSERT_EQ(runDerived("t 1 CHARACTER 16",
                       "RegExReplace(t, U'([a-z]+)([0-9]+)', U'\\2\\1') 16 CHARACTER", &log),
            0)
      << log;
  ASSERT_EQ(shell("cd '" + dir_ + "' && sed -E 's/([a-z]+)([0-9]+)/\\2\\1/g' in.txt > sed.out"),
            0);
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/sed.out"))
      << "the output differs from sed's";
  ASSERT_EQ(shell("cd '" + dir_ +
                  "' && python3 -c \"import re,sys\nfor l in open('in.txt'):"
                  " sys.stdout.write(re.sub(r'([a-z]+)([0-9]+)', r'\\2\\1', l))\" > py.out"),
            0);
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == readFile(dir_ + "/py.out"))
      << "the output differs from python's";
}

TEST_F(TextFunctions, EmptyMatchesAdvanceAndGroupsFillTheReplacement) {
  struct Case {
    const char* input;
    const char* pattern;
    const char* replacement;
    const char* expected;  // the record as written (8 bytes, blank-padded)
  };
  const Case cases[] = {
      // An empty match before every character and at the end, never twice at one place.
      {"ab", "x*", "R", "RaRbR   "},
      // The empty match at the end ends the replacement.
      {"ab", "$", "!", "ab!     "},
      {"aXbX", "X", "", "ab      "},
      // A group that took no part adds nothing; a group may be used twice.
      {"ab", "(x)?b", "[\\1]", "a[]     "},
      {"abc", "(b)", "<\\1\\1>", "a<bb>c  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    writeFile(dir_ + "/in.txt", std::string(c.input) + "\n");
    std::string log;
    ASSERT_EQ(runDerived("t 1 CHARACTER " + std::to_string(std::string(c.input).size()),
                         std::string("RegExReplace(t, U'") + c.pattern + "', U'" +
                             c.replacement + "') 8 CHARACTER",
                         &log),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), std::string(c.expected) + "\n");
  }
}

TEST_F(TextFunctions, AMultibyteCharacterAfterAnEmptyMatchIsCopiedWhole) {
  // "é" is two bytes in UTF-8: the replacement goes between characters, never inside one.
  writeFile(dir_ + "/in.txt", "a\xC3\xA9\n");
  std::string log;
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n/RECORDLAYOUT l { t CHARACTER 3 ENCODING UTF-8 }\n"
                "/DERIVEDFIELD r FUNCTIONCALL RegExReplace(l.t, U'x*', U'-')\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 20\n/REFORMAT r\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "-a-\xC3\xA9-\n");
}

TEST_F(TextFunctions, AnEbcdicFieldIsMatchedInAsciiAndWrittenBackInItsCodePage) {
  ASSERT_EQ(shell("cd '" + dir_ + "' && printf 'ab12cd34' | iconv -f ASCII -t IBM037 > in.ebc &&"
                  " printf '12ab34cd' | iconv -f ASCII -t IBM037 > want.ebc"),
            0);
  // The answer is text of the code page: written as it stands into a target of the code page,
  // and converted from it into the file's ASCII (where its EBCDIC bytes were written).
  const std::string inCodePage = readFile(dir_ + "/want.ebc");
  const std::pair<std::string, std::string> targets[] = {{" ENCODING EBCDIC", inCodePage},
                                                         {"", "12ab34cd"}};
  for (const auto& [target, want] : targets) {
    std::string log;
    ASSERT_EQ(run("/COPY /INFILE in.ebc FIXED 8\n/RECORDLAYOUT l { t CHARACTER 8 ENCODING "
                  "EBCDIC }\n/DERIVEDFIELD r FUNCTIONCALL RegExReplace(l.t, "
                  "U'([a-z]+)([0-9]+)', U'\\2\\1')\n/OUTFILE out.ebc FIXED 8 OVERWRITE" +
                      target + "\n/REFORMAT r\n",
                  &log),
              0)
        << target << log;
    EXPECT_EQ(readFile(dir_ + "/out.ebc"), want) << target;
  }
}

TEST_F(TextFunctions, AFunctionOfLiteralsIsTheSameForEveryRecord) {
  writeFile(dir_ + "/in.txt", "x\ny\nz\n");
  std::string log;
  // A function whose argument is a function of literals.
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n/FIELDS t 1 CHARACTER 1\n"
                "/DERIVEDFIELD r1 FUNCTIONCALL RegExReplace(U'a1b2', U'2', U'9') 4 CHARACTER\n"
                "/DERIVEDFIELD r FUNCTIONCALL RegExReplace(r1, U'[0-9]', U'#') 6 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT r\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "a#b#  \na#b#  \na#b#  \n");
}

TEST_F(TextFunctions, ArgumentsOfTheWrongKindAreEachReportedAndTheTaskIsRefused) {
  writeFile(dir_ + "/in.txt", "ab12\n");
  struct Case {
    const char* derivation;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"RegExReplace(t, f1, f2)",
       {"expects argument 2 to be text string", "expects argument 3 to be text string"}},
      {"RegExReplace(t, U'(', U'x')", {"(RESYNTAXERR) missing closing parenthesis"}},
      {"RegExReplace(t, 'a', U'x')", {"(RERPTTRN) the regular expression in a RegExReplace"}},
      {"RegExReplace(t, U'a', 'x')", {"(RERRPLCS) the replacement text in a RegExReplace"}},
      {"RegExReplace(t, U'(a)(b)', U'\\3')", {"(BADSUBFIELDNUM)"}},
      {"Encode(t, f1)", {"the function Encode expects argument 2 to be text string"}},
      {"Encode(t, \"CP1234\")", {"(INVENCOD) The referenced encoding <CP1234> is not defined."}},
      {"GetUserDefinedValue(\"\")",
       {"(NOEMPSTR) the function GetUserDefinedValue does not accept an empty text literal for "
        "argument 1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.derivation);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    EXPECT_EQ(runDerived("t 1 CHARACTER 4, f1 1 CHARACTER 2, f2 3 CHARACTER 2",
                         std::string(c.derivation) + " 8 CHARACTER", &log),
              2);
    size_t at = 0;
    for (const std::string& message : c.messages) {
      const size_t found = log.find(message, at);
      EXPECT_NE(found, std::string::npos) << message << "\n" << log;
      if (found != std::string::npos) at = found + 1;
    }
    EXPECT_FALSE(exists(dir_ + "/out.txt"));
  }
}

TEST_F(TextFunctions, EncodeGivesWhatIconvGives) {
  // UTF-8 text of one- to three-byte characters.
  const std::string records[] = {"plain text", "na\xC3\xAFve caf\xC3\xA9", "\xE2\x82\xAC 12,50"};
  std::string input;
  for (const std::string& r : records) input += r + "\n";
  writeFile(dir_ + "/in.txt", input);
  std::string log;
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n/RECORDLAYOUT l { t CHARACTER 14 ENCODING UTF-8 }\n"
                "/DERIVEDFIELD r FUNCTIONCALL Encode(l.t, \"utf-16le\")\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT r\n",
                &log),
            0)
      << log;
  // The field is the line padded with blanks to 14 bytes.
  std::string want;
  for (const std::string& r : records) {
    writeFile(dir_ + "/one.txt", r + std::string(14 - r.size(), ' '));
    ASSERT_EQ(shell("cd '" + dir_ + "' && iconv -f UTF-8 -t UTF-16LE one.txt > one.u16"), 0);
    want += readFile(dir_ + "/one.u16") + "\n";
  }
  EXPECT_TRUE(readFile(dir_ + "/out.txt") == want) << "the output differs from iconv's";
}

TEST_F(TextFunctions, EncodingNamesAndAnArgumentInTheTargetEncoding) {
  writeFile(dir_ + "/in.txt", "abc\n");
  struct Case {
    const char* derivation;
    const char* expected;
  };
  const Case cases[] = {
      // The empty name is the default, which is ASCII; so are LOCAL and LOCALE for ASCII text.
      {"Encode(t, \"\") 3 CHARACTER", "abc\n"},
      {"Encode(t, \"LOCAL\") 3 CHARACTER", "abc\n"},
      {"Encode(t, \"locale\") 3 CHARACTER", "abc\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.derivation);
    std::string log;
    ASSERT_EQ(runDerived("t 1 CHARACTER 3", c.derivation, &log, "STREAM LF OVERWRITE 20"), 0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
  }
  // Text already in the target encoding passes as it is.
  writeFile(dir_ + "/in.txt", "na\xC3\xAFve\n");
  std::string log;
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n/RECORDLAYOUT l { t CHARACTER 6 ENCODING UTF-8 }\n"
                "/DERIVEDFIELD r FUNCTIONCALL Encode(l.t, \"utf-8\")\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE 20\n/REFORMAT r\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "na\xC3\xAFve\n");
}

// A null subject gives a null: RegExReplace's fixed-length result is written as blanks (a blank
// subject would have had its blanks replaced), Encode's result of varying length is empty (a
// blank subject would have given UTF-16 blanks).
TEST_F(TextFunctions, ANullSubjectGivesANull) {
  writeFile(dir_ + "/in.txt", "a 12\n    \n");
  std::string log;
  ASSERT_EQ(run("/COPY /INFILE in.txt STREAM LF\n"
                "/RECORDLAYOUT l { t CHARACTER 4 NULLIFEMPTY }\n"
                "/DERIVEDFIELD r FUNCTIONCALL RegExReplace(l.t, U' ', U'_') 4 CHARACTER\n"
                "/DERIVEDFIELD e FUNCTIONCALL Encode(l.t, \"utf-16le\")\n"
                "/DERIVEDFIELD bar \"|\" 1 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT r, bar, e, bar\n",
                &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"),
            std::string("a_12|a\0 \0" "1\0" "2\0|\n    ||\n", 22));
}

TEST_F(TextFunctions, AUserDefinedValueNeverSetIsEmpty) {
  writeFile(dir_ + "/in.txt", "abc\nde\n");
  std::string log;
  ASSERT_EQ(runDerived("t 1 CHARACTER 3", "GetUserDefinedValue(\"X\") 4 CHARACTER", &log), 0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "    \n    \n");
}

// A value that a target's condition and three items of its reformat read is evaluated once per
// record, in a copy and in a sort: the task runs in this process and the function nodes' count of
// evaluations goes up by one a record read. A function of literals is evaluated once in all.
TEST_F(TextFunctions, AValueReadFourTimesForARecordIsEvaluatedOnceForIt) {
  std::mt19937 random(50);
  std::string input;
  std::string want;
  int kept = 0;
  for (int i = 0; i < 1000; ++i) {
    std::string line;
    for (int j = 0; j < 8; ++j) line += "abq"[random() % 3];
    input += line + "\n";
    std::string replaced = line;
    for (char& c : replaced) c = c == 'b' ? 'x' : c;
    if (replaced != "qqqqqqqq" && replaced.find('a') != std::string::npos) {
      want += replaced + replaced + replaced + "\n";
      ++kept;
    }
  }
  writeFile(dir_ + "/in.txt", input);
  // A copy, and a sort (a task with keys and no verb).
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted ? "sort" : "copy");
    const std::string task =
        std::string(sorted ? "" : "/COPY ") + "/INFILE " + dir_ +
        "/in.txt STREAM LF\n/FIELDS t 1 CHARACTER 8\n" + (sorted ? "/KEYS t\n" : "") +
        "/DERIVEDFIELD r FUNCTIONCALL RegExReplace(t, U'b', U'x') 8 CHARACTER\n"
        "/CONDITION c r CT 'a'\n/OUTFILE " + dir_ + "/out.txt STREAM LF OVERWRITE\n"
        "/INCLUDE c\n/REFORMAT r, r, r\n";
    EXPECT_EQ(evaluationsOf(task), 1000);
    std::string got = readFile(dir_ + "/out.txt");
    if (sorted) {
      // The sort orders the records by t: the same lines in another order.
      std::vector<std::string> lines[2];
      for (int k = 0; k < 2; ++k) {
        const std::string& text = k == 0 ? got : want;
        for (size_t at = 0; at < text.size(); at += 25) lines[k].push_back(text.substr(at, 25));
        std::sort(lines[k].begin(), lines[k].end());
      }
      EXPECT_TRUE(lines[0] == lines[1]) << "the sorted records are not the copied ones";
    } else {
      EXPECT_TRUE(got == want) << "the output differs from the records expected";
    }
    EXPECT_EQ(static_cast<int>(got.size()), kept * 25);
  }
  // A function of literals is computed at set-up, not for the records.
  const std::string task = "/COPY /INFILE " + dir_ +
                           "/in.txt STREAM LF\n/FIELDS t 1 CHARACTER 8\n"
                           "/DERIVEDFIELD r FUNCTIONCALL RegExReplace(U'a1b2', U'[0-9]', U'#') 4 "
                           "CHARACTER\n/CONDITION c r CT '#'\n/OUTFILE " +
                           dir_ + "/out.txt STREAM LF OVERWRITE\n/INCLUDE c\n/REFORMAT r, r, t\n";
  EXPECT_EQ(evaluationsOf(task), 1);
  EXPECT_EQ(readFile(dir_ + "/out.txt").substr(0, 17),
            std::string("a#b#a#b#") + input.substr(0, 9));
}

// A derived field of varying length without a result type, written to a target without a record
// length: each record holds the whole value (RegExReplace's text three times longer than its
// subject, ToText's number, Encode's two bytes a character) and the items after it behind it.
TEST_F(TextFunctions, AValueOfVaryingLengthWithoutAResultTypeIsWrittenWhole) {
  writeFile(dir_ + "/in.txt", "012bbb\n345de \n-99abc\n");
  struct Case {
    const char* derivation;
    std::string expected;
  };
  const Case cases[] = {
      {"RegExReplace(t, U'b', U'xyz')", "xyzxyzxyz|bbb\nde |de \naxyzc|abc\n"},
      {"ToText(n)", "12|bbb\n345|de \n-99|abc\n"},
      {"Encode(t, \"utf-16le\")",
       std::string("b\0b\0b\0|bbb\nd\0e\0 \0|de \na\0b\0c\0|abc\n", 33)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.derivation);
    std::string log;
    ASSERT_EQ(run(std::string("/COPY /INFILE in.txt STREAM LF\n/FIELDS n 1 EN 3, t 4 CHARACTER 3\n"
                              "/DERIVEDFIELD r FUNCTIONCALL ") +
                      c.derivation +
                      "\n/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                      "/OUTFILE out.txt STREAM LF OVERWRITE\n/REFORMAT r, bar, t\n",
                  &log),
              0)
        << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
  }
}

}  // namespace TALVANE_UNITY_ID
