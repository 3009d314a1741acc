// GetExternalFunctionValue through the command program over a library gcc builds from
// tests/data/tfun.c: values of every record, the argument list without arguments, the library's
// names, failures of the function with the dump of its arguments, changed arguments, result
// lengths the engine refuses, a null flag that holds for one call only, and a bit argument.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class ExternalFunction : public TalvaneDirectoryTest {
 protected:
  void SetUp() override {
    TalvaneDirectoryTest::SetUp();
    ASSERT_EQ(shell("gcc -shared -fPIC -o '" + dir_ + "/libtfun.so' '" +
                    std::string(TALVANE_TEST_DATA) + "/tfun.c'"),
              0);
  }
  // Runs derived field v (of the result type) over in.txt's fields w (text) and a (number).
  int runValue(const std::string& call, const std::string& result, std::string* log) {
    unlink((dir_ + "/out.txt").c_str());
    return run("/COPY\n/INFILE in.txt STREAM LF FIELDSEPARATOR ';'\n"
               "/FIELDS w 1: CHARACTER, a 2: EN\n/DERIVEDFIELD v FUNCTIONCALL " +
                   call + " " + result + "\n/OUTFILE out.txt STREAM LF\n/REFORMAT v\n",
               log, "LC_ALL=C LD_LIBRARY_PATH='" + dir_ + "'");
  }
};

TEST_F(ExternalFunction, TheFunctionComputesEveryRecordsValue) {
  std::string lines;
  std::string expected;
  for (int i = -500; i < 500; i += 7) {
    lines += "w;" + std::to_string(i) + "\n";
    char text[16];
    std::snprintf(text, sizeof text, "%11d\n", 2 * i);
    expected += text;
  }
  writeFile(dir_ + "/in.txt", lines);
  std::string log;
  ASSERT_EQ(runValue("ToChar(FUNCTIONCALL GetExternalFunctionValue(\"libtfun.so\", \"INTEGER 4\", \"twice\", "
                     "\"\", \"INTEGER 4\", a))",
                     "11 CHARACTER", &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), expected);
}

TEST_F(ExternalFunction, LibraryNamesAndArgumentLists) {
  writeFile(dir_ + "/in.txt", "ab;3\n");
  struct Case {
    const char* call;
    int status;
    const char* message;  // null: none expected
    const char* expected;
  };
  const Case cases[] = {
      // No external arguments: a count of 0 and no arrays.
      {"ToChar(FUNCTIONCALL GetExternalFunctionValue(\"libtfun.so\", \"INTEGER 4\", \"counted\", \"\"))", 0,
       nullptr, "          3\n"},
      // A bare name is loaded as lib<name>.so.
      {"ToChar(FUNCTIONCALL GetExternalFunctionValue(\"tfun\", \"INTEGER 4\", \"twice\", \"\", "
       "\"INTEGER 4\", a))",
       0, nullptr, "          6\n"},
      // Only the file name of a path is loaded.
      {"ToChar(FUNCTIONCALL GetExternalFunctionValue(\"/x/libtfun.so\", \"INTEGER 4\", \"twice\", \"\", "
       "\"INTEGER 4\", a))",
       0,
       "(EFUNPERR) path specification in library name \"/x/libtfun.so\" in argument 1 for the "
       "function GetExternalFunctionValue is ignored",
       "          6\n"},
      {"ToChar(FUNCTIONCALL GetExternalFunctionValue(\"libtfun.so\", \"INTEGER 4\", \"twice\", \"\", "
       "\"INTEGER 4\"))",
       2, "(EFUNARGM)", nullptr},
      {"ToChar(FUNCTIONCALL GetExternalFunctionValue(\"libnone.so\", \"INTEGER 4\", \"twice\", \"\"))", 2,
       "(EFUNLIBE) cannot load library \"libnone.so\"", nullptr},
      {"ToChar(FUNCTIONCALL GetExternalFunctionValue(\"tfun\", \"INTEGER 4\", \"nosuch\", \"\"))", 2,
       "(EFUNNFL) the external function \"nosuch\" you provided is not found in the library "
       "\"tfun\"",
       nullptr},
      {"ToChar(FUNCTIONCALL GetExternalFunctionValue(\"tfun\", \"INTEGER 4\", \"twice\", \"\", "
       "\"CHARACTER 2 ENCODING UTF-8\", w))",
       2, "(EFUNNENC)", nullptr},
      {"ToChar(FUNCTIONCALL GetExternalFunctionValue(\"tfun\", \"NOFORMAT\", \"twice\", \"\"))", 2,
       "(EFUNINVF) the value format \"NOFORMAT\" specified in argument 2", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    std::string log;
    EXPECT_EQ(runValue(c.call, "11 CHARACTER", &log), c.status) << log;
    if (c.message != nullptr) {
      EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    if (c.expected != nullptr) {
      EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected);
    }
  }
}

TEST_F(ExternalFunction, FailuresChangesAndRefusedLengthsAreReportedPerRecord) {
  writeFile(dir_ + "/in.txt", "ab;3\ncd;4\n");
  std::string log;
  // A failure dumps every argument (a null one as null) and shows the record.
  EXPECT_EQ(runValue("GetExternalFunctionValue(\"tfun\", \"CHARACTER 2\", \"failsecond\", \"\", "
                     "\"CHARACTER 2\", w, \"INTEGER 4\", NULL)",
                     "2 CHARACTER", &log),
            1)
      << log;
  const std::string failure =
      "(EFUNERR) the external function \"failsecond\" returned a failure status\n"
      "          (EFUNDUMP) the contents of argument 1 passed to the external function are \"ab\" "
      "and the size of the argument is 2 bytes\n"
      "          (EFUNDMPN) the value of argument 2 passed to the external function is null\n"
      "          (RECORD) Record is :\nab;3\n";
  EXPECT_NE(log.find(failure), std::string::npos) << log;
  // Changed arguments: a warning, and the result is used.
  EXPECT_EQ(runValue("GetExternalFunctionValue(\"tfun\", \"CHARACTER 2\", \"changes\", \"\", "
                     "\"CHARACTER 2\", w)",
                     "2 CHARACTER", &log),
            0)
      << log;
  EXPECT_NE(log.find("(EFUNINCH) the values of arguments passed to the external function "
                     "\"changes\" have been changed by the function"),
            std::string::npos)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "Zb\nZd\n");
  // A result length past the result's buffer fails the record instead of being read.
  EXPECT_EQ(runValue("GetExternalFunctionValue(\"tfun\", \"CHARACTER 2\", \"badlength\", \"\")",
                     "2 CHARACTER", &log),
            1)
      << log;
  EXPECT_NE(log.find("(EFUNERR) the external function \"badlength\" returned a failure status"),
            std::string::npos)
      << log;
  // So does a negative one.
  EXPECT_EQ(runValue("GetExternalFunctionValue(\"tfun\", \"CHARACTER 2\", \"negativelength\", "
                     "\"\")",
                     "2 CHARACTER", &log),
            1)
      << log;
  EXPECT_NE(log.find("(EFUNERR) the external function \"negativelength\" returned a failure "
                     "status"),
            std::string::npos)
      << log;
}

// A bit argument that starts inside a byte of its record reaches the function as its bits from
// the first bit of its first byte: 7 bits from the fourth bit of 0x12 0x34 are 1001000.
TEST_F(ExternalFunction, ABitArgumentArrivesFromItsFirstBit) {
  writeFile(dir_ + "/in.bin", std::string("\x12\x34\xAB\xCD", 4));
  std::string log;
  ASSERT_EQ(run("/COPY\n/INFILE in.bin FIXED 2\n/FIELDS bb 1 b4 7 BITS\n"
                "/DERIVEDFIELD v FUNCTIONCALL ToChar(FUNCTIONCALL GetExternalFunctionValue("
                "\"tfun\", \"INTEGER 4\", \"firstbyte\", \"\", \"BITS 7\", bb)) 11 CHARACTER\n"
                "/OUTFILE out.txt STREAM LF\n/REFORMAT v\n",
                &log, "LC_ALL=C LD_LIBRARY_PATH='" + dir_ + "'"),
            0)
      << log;
  char expected[32];
  std::snprintf(expected, sizeof expected, "%11d\n%11d\n", 0x90, 0x5E);
  EXPECT_EQ(readFile(dir_ + "/out.txt"), expected);
}

// The null flag is cleared before every call: a function that set it once made only that
// record's result null.
TEST_F(ExternalFunction, TheNullFlagHoldsForOneCall) {
  writeFile(dir_ + "/in.txt", "ab;3\ncd;4\nef;5\n");
  std::string log;
  ASSERT_EQ(runValue("GetExternalFunctionValue(\"tfun\", \"CHARACTER 2 NULLABLE\", \"nullonce\", "
                     "\"\")",
                     "2 CHARACTER", &log),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), "  \nok\nok\n");
}

// A function value that a target's condition and two of its items read is computed once per
// record, whichever asks first: the counting function's result is the record's number wherever
// it is read, and the condition keeps just the records it names.
TEST_F(ExternalFunction, OneCallPerRecordServesTheConditionAndTheItems) {
  std::string lines;
  std::string expected;
  for (int i = 1; i <= 100; ++i) {
    lines += "w;" + std::to_string(i) + "\n";
    if (i <= 40 || i > 90) {
      char text[32];
      std::snprintf(text, sizeof text, "%11d|%11d\n", i, i);
      expected += text;
    }
  }
  writeFile(dir_ + "/in.txt", lines);
  std::string log;
  ASSERT_EQ(run("/COPY\n/INFILE in.txt STREAM LF FIELDSEPARATOR ';'\n"
                "/FIELDS w 1: CHARACTER, a 2: EN\n"
                "/DERIVEDFIELD n FUNCTIONCALL GetExternalFunctionValue(\"tfun\", \"INTEGER 4\", "
                "\"counter\", \"\")\n"
                "/DERIVEDFIELD v FUNCTIONCALL ToChar(n) 11 CHARACTER\n"
                "/DERIVEDFIELD bar '|' 1 CHARACTER\n"
                "/CONDITION few n LE 40 OR n GT 90\n"
                "/OUTFILE out.txt STREAM LF\n/INCLUDE few\n/REFORMAT v, bar, v\n",
                &log, "LC_ALL=C LD_LIBRARY_PATH='" + dir_ + "'"),
            0)
      << log;
  EXPECT_EQ(readFile(dir_ + "/out.txt"), expected);
}

}  // namespace TALVANE_UNITY_ID
