// Every function name the factory knows, called from a task run through the command program:
// each runs (or is refused for arguments it cannot take), and no call reaches an internal-error
// stop.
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
    const char* result = "8 CHARACTER";
    const char* refusal = nullptr;  // a built function refused for arguments of this task
  };
  // The arguments fit the argument limits each function declares.
  const Case cases[] = {
      {"LengthOf", "q", "10 EN"},
      {"Sqrt", "n", "8 EN"},
      {"ToDate", "t, \"YEAR-MM0-DD0\"", ""},
      {"ToNumber", "q", "8 EN"},
      {"DateLastDay", "d, \"month\"", ""},
      {"DatePart", "d, \"day\"", "8 EN"},
      {"DateDiff", "d, d, \"day\"", "8 EN"},
      {"DateAdd", "d, n, \"day\"", ""},
      {"IsValidDate", "d", "4 INTEGER"},
      {"Substring", "q, 2"},
      {"ToChar", "n"},
      {"GetUserDefinedValue", "\"X\""},
      {"SetUserDefinedValue", "\"X\", q"},
      {"EvaluateExpressionList", "n, q"},
      {"Abs", "n", "8 EN"},
      {"ToUpper", "q"},
      {"ToLower", "q"},
      {"Translate", "q, \"3\", \"x\""},
      {"Mod", "n, n", "8 EN"},
      {"Pow", "n, 2", "8 EN"},
      {"Rand", "", "8 EN"},
      {"Trim", "q"},
      {"Round", "n", ""},
      {"Truncate", "n, -1", ""},
      {"ToText", "n"},
      {"Encode", "q, \"ASCII\""},
      {"IsSubcubeRecord", "\"agg.group\"", "8 CHARACTER", "(AGGRPDEF)"},
      {"CharacterLengthOf", "q", "8 EN"},
      {"GetExternalFunctionValue", "\"libnone.so\", \"CHARACTER 8\", \"f\", \"\"", "8 CHARACTER",
       "(EFUNLIBE)"},
      {"ToFile", "q, \"x\"", "8 CHARACTER",
       "(FUNEXPDT) the function ToFile expects argument 1 to be large object"},
      {"IsValidNumber", "q", "4 INTEGER"},
      {"TLVInternalFunctionHD_AbortIfVarSet", "\"TLV_FACTORY_TEST_UNSET\""},
      {"Replace", "q, \"3\", \"x\""},
      {"IfContainsAny", "q, \"LIST\", \"3\"", "4 INTEGER"},
      {"FindContainedValue", "q, \"LIST\", \"3\""},
      {"IfEqualsAny", "q, \"list\", \"37,x\", \",\"", "4 INTEGER"},
      {"URLDecode", "q"},
      {"RegExReplace", "q, U'3', U'x'"},
      {"Pad", "q, \"left\", \"x\", 4", "4 CHARACTER"},
  };
  const std::string head =
      "/COPY /INFILE in.txt STREAM LF\n"
      "/FIELDS q 1 CHARACTER 2, n 1 EN 2, t 4 CHARACTER 10, d 4 DATETIME (YEAR-MM0-DD0) 10\n";
  const auto call = [](const Case& c, const std::string& field) {
    return "/DERIVEDFIELD " + field + " FUNCTIONCALL " + c.name + "(" + c.arguments + ") " +
           c.result + "\n";
  };
  // The functions that run share one task, a derived field each, all written; each refused one
  // stops a task of its own.
  std::string derived;
  std::string fields;
  for (const Case& c : cases) {
    if (c.refusal != nullptr) continue;
    const std::string field = "r" + std::to_string(&c - cases);
    derived += call(c, field);
    fields += (fields.empty() ? "" : ", ") + field;
  }
  std::string log;
  EXPECT_EQ(run(head + derived + "/OUTFILE out.txt STREAM LF\n/REFORMAT " + fields + "\n", &log),
            0)
      << log;
  EXPECT_EQ(log.find("(INERR)"), std::string::npos) << log;
  EXPECT_TRUE(exists(dir_ + "/out.txt"));
  for (const Case& c : cases) {
    if (c.refusal == nullptr) continue;
    SCOPED_TRACE(c.name);
    unlink((dir_ + "/out.txt").c_str());
    EXPECT_EQ(run(head + call(c, "r") + "/OUTFILE out.txt STREAM LF\n/REFORMAT r\n", &log), 2)
        << log;
    EXPECT_EQ(log.find("(INERR)"), std::string::npos) << log;
    EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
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
