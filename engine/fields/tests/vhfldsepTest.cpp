// Re-separation of delimited records: copied, or where the record stands with a shorter or a
// longer separator, also past the separators kept on the stack.
#include "engine/fields/vhfldsep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The reference: every source separator replaced, front to back.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(from, start);
    if (at == std::string::npos) break;
    out += text.substr(start, at - start) + to;
    start = at + from.size();
  }
  return out + text.substr(start);
}

TEST(FieldSeparators, RecordsAreReseparatedCopiedOrWhereTheyStand) {
  std::string many;
  for (int i = 0; i < 600; ++i) many += std::to_string(i) + ",";
  struct Case {
    std::string text, from, to;
  };
  const std::vector<Case> cases = {
      {"a,b,c", ",", ";"},       {"a,b,c", ",", "::"},    {"a::b::", "::", ","},
      {",,", ",", "<->"},        {"abc", ",", "::"},      {many, ",", "||"},
      {many, ",", ""},           {"a,,b", ",,", "|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20) + " " + c.from + " -> " + c.to);
    FieldSeparatorDescription source{1, c.from.data(), static_cast<int32_t>(c.from.size()), 0, 0,
                                     nullptr, nullptr};
    const std::string expected = replaced(c.text, c.from, c.to);
    const int32_t toLength = static_cast<int32_t>(c.to.size());
    EXPECT_EQ(vh_reseparated_length(c.text.data(), static_cast<int64_t>(c.text.size()), &source,
                                    c.to.data(), toLength),
              static_cast<int64_t>(expected.size()));
    std::string copy(expected.size() + 8, '?');
    EXPECT_EQ(vh_reseparate_copy(c.text.data(), static_cast<int64_t>(c.text.size()), &source,
                                 c.to.data(), toLength, copy.data(),
                                 static_cast<int64_t>(copy.size())),
              static_cast<int64_t>(expected.size()));
    EXPECT_EQ(copy.substr(0, expected.size()), expected);
  }
}

// Enclosed fields keep the separators they hold: only those between fields change, to a shorter
// or a longer separator.
TEST(FieldSeparators, SeparatorsInsideEnclosedFieldsAreData) {
  unsigned char closing[256] = {};
  closing['"'] = '"';
  closing['('] = ')';
  struct Case {
    std::string text, from, to, expected;
  };
  const std::vector<Case> cases = {
      {R"("a,b",c)", ",", ";", R"("a,b";c)"},
      {R"(x,"a,b","c,,d",e)", ",", "::", R"(x::"a,b"::"c,,d"::e)"},
      // A doubled closing character is data; the enclosure goes on.
      {R"("say ""hi, there""",2)", ",", "|", R"("say ""hi, there"""|2)"},
      {R"("",",")", ",", ";", R"("";",")"},
      // Blanks and tabs before the opening character; another pair; separators of two bytes.
      {"1, \"a,b\",\t(c,d),e", ",", ";", "1; \"a,b\";\t(c,d);e"},
      {R"("a::b"::c)", "::", ",", R"("a::b",c)"},
      // A quote inside an unenclosed field opens nothing.
      {R"(ab"c,d",e)", ",", ";", R"(ab"c;d";e)"},
      // An enclosure left open holds the rest of the record.
      {R"(a,"b,c)", ",", ";", R"(a;"b,c)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " " + c.from + " -> " + c.to);
    FieldSeparatorDescription source{1, c.from.data(), static_cast<int32_t>(c.from.size()), 0, 0,
                                     nullptr, closing};
    const int32_t toLength = static_cast<int32_t>(c.to.size());
    const auto length = static_cast<int64_t>(c.text.size());
    EXPECT_EQ(vh_reseparated_length(c.text.data(), length, &source, c.to.data(), toLength),
              static_cast<int64_t>(c.expected.size()));
    std::string copy(c.expected.size(), '?');
    vh_reseparate_copy(c.text.data(), length, &source, c.to.data(), toLength, copy.data(),
                       static_cast<int64_t>(copy.size()));
    EXPECT_EQ(copy, c.expected);
    if (c.from.size() == c.to.size()) {
      std::string inPlace = c.text;
      vh_reseparate_in_place(inPlace.data(), length, &source, c.to.data());
      EXPECT_EQ(inPlace, c.expected);
    }
  }
}

TEST(FieldSeparators, ReseparationIsNeededOnlyWhenTheSeparatorsDiffer) {
  FieldSeparatorDescription comma{1, ",", 1, 0, 0, nullptr, nullptr};
  FieldSeparatorDescription semicolon{1, ";", 1, 0, 0, nullptr, nullptr};
  FieldSeparatorDescription empty{1, nullptr, 0, 0, 0, nullptr, nullptr};
  FieldSeparatorDescription notDelimited{};
  FieldSeparatorDescription defaulted{1, ";", 1, 1, 0, nullptr, nullptr};
  EXPECT_EQ(vh_reseparation_needed(&comma, &comma), 0);
  EXPECT_EQ(vh_reseparation_needed(&comma, &semicolon), 1);
  EXPECT_EQ(vh_reseparation_needed(&empty, &semicolon), 1);
  EXPECT_EQ(vh_reseparation_needed(&comma, &notDelimited), 0);
  EXPECT_EQ(vh_reseparation_needed(nullptr, &semicolon), 1);  // separators per layout
  EXPECT_EQ(vh_reseparation_needed(nullptr, &defaulted), 0);
}

}  // namespace
