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
      {"IsValidDate", "q", false},
      {"Substring", "q, 2", true},
      {"ToChar", "n", true},
      {"GetUserDefinedValue", "\"X\"", true},
      {"SetUserDefinedValue", "q, q", false},
      {"EvaluateExpressionList", "q", false},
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
      {"IsSubcubeRecord", "q", false},
      {"CharacterLengthOf", "q", true, "8 EN"},
      {"GetExternalFunctionValue", "\"lib\", \"f\", \"CHARACTER\", q", false},
      {"ToFile", "q, \"x\"", true, "8 CHARACTER",
       "(FUNEXPDT) the function ToFile expects argument 1 to be large object"},
      {"IsValidNumber", "q", false},
      {"TLVInternalFunctionHD_AbortIfVarSet", "q", false},
      {"Replace", "q, \"3\", \"x\"", true},
      {"IfContainsAny", "q, \"3\", \"x\"", false},
      {"FindContainedValue", "q", false},
      {"IfEqualsAny", "q, \"37\", \"x\"", false},
      {"URLDecode", "q", false},
      {"RegExReplace", "q, U'3', U'x'", true},
      {"Pad", "q, \"x\", 4, \"left\"", false},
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
      EXPECT_NE(log.find(std::string("(INFOMSG) the function ") + c.name + " is not available"),
                std::string::npos)
          << log;
    }
  }
}

}  // namespace TALVANE_UNITY_ID
