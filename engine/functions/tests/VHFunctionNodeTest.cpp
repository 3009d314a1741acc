// Every function name the factory knows, called from a task run through the command program:
// a built function runs, any other ends the run with a terminating message that names it, and
// no call reaches an internal-error stop.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class FunctionFactory : public TalvaneDirectoryTest {};

TEST_F(FunctionFactory, EveryKnownNameRunsOrIsRefusedByName) {
  writeFile(dir_ + "/in.txt", "37\n12\n");
  struct Case {
    const char* name;
    const char* arguments;
    bool built;
    const char* result = "8 CHARACTER";
  };
  // The arguments fit the argument limits each function declares.
  const Case cases[] = {
      {"LengthOf", "q", false},
      {"Sqrt", "q", false},
      {"ToDate", "q", false},
      {"ToNumber", "q", true, "8 EN"},
      {"DateLastDay", "q", false},
      {"DatePart", "q", false},
      {"DateDiff", "q", false},
      {"DateAdd", "q", false},
      {"IsValidDate", "q", false},
      {"Substring", "q", false},
      {"ToChar", "n", true},
      {"GetUserDefinedValue", "\"X\"", true},
      {"SetUserDefinedValue", "q, q", false},
      {"EvaluateExpressionList", "q", false},
      {"Abs", "q", false},
      {"ToUpper", "q", false},
      {"ToLower", "q", false},
      {"Translate", "q", false},
      {"Mod", "n, n", false},
      {"Pow", "n, n", false},
      {"Rand", "q", false},
      {"Trim", "q", false},
      {"Round", "q", false},
      {"Truncate", "q", false},
      {"ToText", "n", true},
      {"Encode", "q, \"ASCII\"", true},
      {"IsSubcubeRecord", "q", false},
      {"CharacterLengthOf", "q", false},
      {"GetExternalFunctionValue", "\"lib\", \"f\", \"CHARACTER\", q", false},
      {"ToFile", "q", false},
      {"IsValidNumber", "q", false},
      {"TLVInternalFunctionHD_AbortIfVarSet", "q", false},
      {"Replace", "q, \"3\", \"x\"", false},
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
                                       "/FIELDS q 1 CHARACTER 2, n 1 EN 2\n"
                                       "/DERIVEDFIELD r FUNCTIONCALL ") +
                               c.name + "(" + c.arguments + ") " + c.result +
                               "\n"
                               "/OUTFILE out.txt STREAM LF\n/REFORMAT r\n",
                           &log);
    EXPECT_EQ(log.find("(INERR)"), std::string::npos) << log;
    if (c.built) {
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
