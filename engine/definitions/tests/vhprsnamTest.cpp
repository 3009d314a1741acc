// Field names given as texts: one name is accepted, a second word or a qualifier gives 990.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhprsnam.h"
#include "engine/language/QualifiedNamePart.h"

namespace {

using NameTextTest = CheckMessagesTest;

TEST_F(NameTextTest, OneNameIsAcceptedAndAnythingMoreGives990) {
  struct Case {
    const char* text;
    int answer;
    const char* name;  // the name part's text, or null for none
    Messages messages;
  };
  const std::vector<Case> cases = {
      {"CITY", 1, "CITY", {}},
      {"  last_name ", 1, "last_name", {}},
      {"CITY NAME", 0, nullptr, {990}},
      {"REC.CITY", 0, nullptr, {990}},
      {"", 1, nullptr, {}},
  };
  for (const Case& c : cases) {
    // The address 1 is a marker: the empty text must give null, and starting from a non-null value
    // proves that the function writes it. The answer for that text is still 1, so a caller has to
    // test the pointer too.
    QualifiedNamePart* name = reinterpret_cast<QualifiedNamePart*>(1);
    EXPECT_EQ(vh_parse_name_text(c.text, static_cast<int32_t>(std::strlen(c.text)), &name),
              c.answer)
        << c.text;
    // Each row expects just its own messages, so messages() has to give those since the last call;
    // otherwise the 990 of one row would fail the next.
    EXPECT_EQ(messages(), c.messages) << c.text;
    if (c.answer == 1 && c.name != nullptr) {
      ASSERT_NE(name, nullptr) << c.text;
      // The part is compared by its length, without relying on a terminator.
      EXPECT_EQ(std::string(name->text, static_cast<size_t>(name->length)), c.name) << c.text;
    } else if (c.answer == 1) {
      EXPECT_EQ(name, nullptr) << c.text;
    }
  }
}

TEST_F(NameTextTest, The990MessageQuotesTheText) {
  QualifiedNamePart* name = nullptr;
  vh_parse_name_text("A B", 3, &name);
  const std::string text = logText();
  EXPECT_NE(text.find("\"A B\" is not a valid name"), std::string::npos) << text;
}

}  // namespace
