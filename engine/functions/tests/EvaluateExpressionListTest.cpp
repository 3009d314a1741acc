// EvaluateExpressionList through the command program: the last argument's value with its type
// and length, an integer literal as an edited numeric, and a null earlier argument.
#include <gtest/gtest.h>

#include <string>

#include "engine/sort/tests/TestFiles.h"

namespace TALVANE_UNITY_ID {

class EvaluateExpressionList : public TalvaneDirectoryTest {};

TEST_F(EvaluateExpressionList, GivesTheLastArgumentsValue) {
  writeFile(dir_ + "/in.txt", "ab12\ncd34\n");
  struct Case {
    const char* call;
    const char* result;
    const char* expected;
  };
  const Case cases[] = {
      {"EvaluateExpressionList(w)", "2 CHARACTER", "ab\ncd\n"},
      {"EvaluateExpressionList(w, n)", "2 EN", "12\n34\n"},
      // An integer literal comes back as its edited-numeric text.
      {"EvaluateExpressionList(w, 42)", "3 EN", " 42\n 42\n"},
      // A null earlier value changes nothing of the result.
      {"EvaluateExpressionList(NULL, n, w)", "2 CHARACTER", "ab\ncd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    unlink((dir_ + "/out.txt").c_str());
    std::string log;
    const int status = run(std::string("/COPY /INFILE in.txt STREAM LF\n"
                                       "/FIELDS w 1 CHARACTER 2, n 3 EN 2\n"
                                       "/DERIVEDFIELD r FUNCTIONCALL ") +
                               c.call + " " + c.result +
                               "\n/OUTFILE out.txt STREAM LF\n/REFORMAT r\n",
                           &log, "LC_ALL=C");
    EXPECT_EQ(status, 0) << log;
    EXPECT_EQ(readFile(dir_ + "/out.txt"), c.expected) << log;
  }
}

}  // namespace TALVANE_UNITY_ID
