// Variable references in texts: the three forms, doubled characters, and what is reported as
// taken from the defaults or found nowhere.
#include "common/Generic/Utilities/VariableReferences.h"

#include <gtest/gtest.h>

namespace {

class Known : public RuntimeVariablesAccessInterface {
 public:
  bool getEnvironmentVariable(const std::string& name, std::string& value) override {
    value.clear();
    if (name == "HOME") value = "/u";
    else if (name == "A") value = "1";
    else if (name == "EMPTY") value = "";
    else return false;
    return true;
  }
};

TEST(VariableReferences, SubstitutionTable) {
  struct Case {
    const char* text;
    const char* result;
    bool replaced;
    std::vector<std::string> defaulted;
    std::vector<std::string> unresolved;
  } cases[] = {
      {"%HOME%/x", "/u/x", true, {}, {}},
      {"${A}b", "1b", true, {}, {}},
      {"$A-b", "1-b", true, {}, {}},
      {"$Ab", "$Ab", false, {}, {"Ab"}},
      {"${A", "${A", false, {}, {}},
      {"100%%", "100%", true, {}, {}},
      {"a%%b%", "a%b%", true, {}, {}},
      {"%%X%%", "%X%", true, {}, {}},
      {"%%", "%", true, {}, {}},
      {"%", "%", false, {}, {}},
      {"$", "$", false, {}, {}},
      {"$NOPE and $NOPE", "$NOPE and $NOPE", false, {}, {"NOPE", "NOPE"}},
      {"[$D]", "[dflt]", true, {"D"}, {}},
      {"x$EMPTY.", "x.", true, {}, {}},
      {"%A$A", "%A1", true, {}, {}},
      {"", "", false, {}, {}},
  };
  Known known;
  const std::map<std::string, std::string> defaults{{"D", "dflt"}, {"A", "not used"}};
  for (const Case& c : cases) {
    std::string result = "stale";
    std::vector<std::string> defaulted, unresolved;
    EXPECT_EQ(substitute_variables(c.text, result, &known, defaults, defaulted, unresolved),
              c.replaced)
        << c.text;
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(defaulted, c.defaulted) << c.text;
    EXPECT_EQ(unresolved, c.unresolved) << c.text;
  }
}

TEST(VariableReferences, ReferencedNames) {
  struct Case {
    const char* text;
    const char* name;
    bool refers;
    bool unlisted;  // against the list {A, HOME}
  } cases[] = {
      {"${A}b", "A", true, false},   {"$Ab", "A", false, true},   {"%HOME%/$A", "HOME", true, false},
      {"%%A%%", "A", false, false},  {"$$A", "A", false, false},  {"${A", "A", false, false},
      {"plain", "A", false, false},
  };
  const std::vector<std::string> listed{"A", "HOME"};
  for (const Case& c : cases) {
    EXPECT_EQ(references_variable(c.text, c.name), c.refers) << c.text;
    EXPECT_EQ(references_unlisted_variable(c.text, listed), c.unlisted) << c.text;
  }
  EXPECT_EQ(make_dollar_reference("X"), "$X");
  EXPECT_EQ(prefix_character('%', "Y"), "%Y");
}

}  // namespace
