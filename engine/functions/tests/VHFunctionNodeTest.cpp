// Every function name the factory knows, called from a task run through the command program:
// a built function runs (or is refused for arguments it cannot take), any other ends the run with
// a terminating message that names it, and no call reaches an internal-error stop.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class FunctionFactory : public TalvaneDirectoryTest {};

TEST_F(FunctionFactory, EveryKnownNameRunsOrIsRefusedByName) {
  writeFile(dir_ + "/in.txt", "37 2000-01-31\n12 2000-02-15\n");
  struct Case {
    const char* name;
    const char* arguments;
    bool built;
    const char* result = "8 CHARACTER";
    const char* refusal = nullptr;  // a built function refused for arguments of this task
  };
  // The arguments fit the argument limits each function declares.
  const Case cases[] = {
      {"LengthOf", "q", true, "10 EN"},
      {"Sqrt", "n", true, "8 EN"},
      {"ToDate", "t, \"YEAR-MM0-DD0\"", true, ""},
      {"ToNumber", "q", true, "8 EN"},
      {"DateLastDay", "d, \"month\"", true, ""},
      {"DatePart", "d, \"day\"", true, "8 EN"},
      {"DateDiff", "d, d, \"day\"", true, "8 EN"},
      {"DateAdd", "d, n, \"day\"", true, ""},
      {"IsValidDate", "d", true, "4 INTEGER"},
      {"Substring", "q, 2", true},
      {"ToChar", "n", true},
      {"GetUserDefinedValue", "\"X\"", true},
      {"SetUserDefinedValue", "q, q", false},
      {"EvaluateExpressionList", "n, q", true},
      {"Abs", "n", true, "8 EN"},
      {"ToUpper", "q", true},
      {"ToLower", "q", true},
      {"Translate", "q", false},
      {"Mod", "n, n", true, "8 EN"},
      {"Pow", "n, 2", true, "8 EN"},
      {"Rand", "", true, "8 EN"},
      {"Trim", "q", false},
      {"Round", "n", true, ""},
      {"Truncate", "n, -1", true, ""},
      {"ToText", "n", true},
      {"Encode", "q, \"ASCII\"", true},
      {"IsSubcubeRecord", "\"agg.group\"", true, "8 CHARACTER", "(AGGRPDEF)"},
      {"CharacterLengthOf", "q", true, "8 EN"},
      {"GetExternalFunctionValue", "\"libnone.so\", \"CHARACTER 8\", \"f\", \"\"", true, "8 CHARACTER", "(EFUNLIBE)"},
      {"ToFile", "q, \"x\"", true, "8 CHARACTER",
       "(FUNEXPDT) the function ToFile expects argument 1 to be large object"},
      {"IsValidNumber", "q", true, "4 INTEGER"},
      {"TLVInternalFunctionHD_AbortIfVarSet", "q", false},
      {"Replace", "q, \"3\", \"x\"", true},
      {"IfContainsAny", "q, \"LIST\", \"3\"", true, "4 INTEGER"},
      {"FindContainedValue", "q", false},
      {"IfEqualsAny", "q, \"list\", \"37,x\", \",\"", true, "4 INTEGER"},
      {"URLDecode", "q", false},
      {"RegExReplace", "q, U'3', U'x'", true},
      {"Pad", "q, \"left\", \"x\", 4", true, "4 CHARACTER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    const int status = run(std::string("/COPY /INFILE in.txt STREAM LF\n"
                                       "/FIELDS q 1 CHARACTER 2, n 1 EN 2, t 4 CHARACTER 10, "
                                       "d 4 DATETIME (YEAR-MM0-DD0) 10\n"
                                       "/DERIVEDFIELD r FUNCTIONCALL ") +
                               c.name + "(" + c.arguments + ") " + c.result +
                               "\n"
                               "/OUTFILE out.txt STREAM LF\n/REFORMAT r\n",
                           &log);
    EXPECT_EQ(log.find("(INERR)"), std::string::npos) << log;
    if (c.refusal != nullptr) {
      EXPECT_EQ(status, 2) << log;
      EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
    } else if (c.built) {
      EXPECT_EQ(status, 0) << log;
      EXPECT_TRUE(exists(dir_ + "/out.txt"));
    } else {
      EXPECT_EQ(status, 2) << log;
      EXPECT_NE(log.find(std::string("(CALLNOTAPPLICABLE)")), std::string::npos) << log;
      EXPECT_NE(log.find(std::string("not built: the function ") + c.name), std::string::npos)
          << log;
    }
  }
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

// Names match in any case and the node bears the canonical name; names that are no function's,
// and calls with the wrong number of arguments, are refused before the run.
TEST_F(FunctionFactory, NamesMatchInAnyCaseAndCountsAreChecked) {
  writeFile(dir_ + "/in.txt", "37\n");
  struct Case {
    std::string call;
    const char* message;
  };
  std::string sixty(60, 'A');
  std::string many = "EvaluateExpressionList(n";
  for (int i = 1; i < 32768; ++i) many += ",n";
  const Case cases[] = {
      // The canonical name, whatever the task wrote.
      {"regexreplace(n, U'3', U'x')", "(FUNEXPDT) the function RegExReplace expects argument 1"},
      {"REGEXREPLACE(n, U'3', U'x')", "(FUNEXPDT) the function RegExReplace expects argument 1"},
      {"Length(q)", "(FUNCNOTFOUND)"},
      {"Substr(q, 1)", "(FUNCNOTFOUND)"},
      {sixty + "(q)", "(FUNCNOTFOUND)"},
      {"Pad(q)", "(NUMFUNCARGSINCORRECT)"},
      {"Mod(n)", "(NUMFUNCARGSINCORRECT)"},
      {many + ")", "(NUMFUNCARGSINCORRECT)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call.substr(0, 40));
    std::string log;
    const int status = run("/COPY /INFILE in.txt STREAM LF\n"
                           "/FIELDS q 1 CHARACTER 2, n 1 EN 2\n"
                           "/DERIVEDFIELD r FUNCTIONCALL " + c.call + " 8 CHARACTER\n"
                           "/OUTFILE out.txt STREAM LF\n/REFORMAT r\n",
                           &log);
    EXPECT_EQ(status, 2) << log.substr(0, 2000);
    EXPECT_NE(log.find(c.message), std::string::npos) << log.substr(0, 2000);
    EXPECT_EQ(log.find("(PROCSTART)"), std::string::npos) << log.substr(0, 2000);
  }
}

}  // namespace TALVANE_UNITY_ID
