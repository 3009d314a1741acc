// Regular-expression records: compiling, errors, UTF-8 and ownership through the collector.
#include <gtest/gtest.h>

// The width must be defined before pcre2.h is included, since the header uses it to map the
// generic pcre2_ names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <string>

#include "common/Generic/Utilities/DefaultGarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/vhregex.h"

namespace {

// Searches for the pattern at any position in the text. The match data is created from the
// pattern, so it has room for its groups and a hit returns a positive count; no match and an error
// are both negative and read as false.
bool matches(const vhregex* record, const std::string& text) {
  auto* code = static_cast<pcre2_code*>(record->compiled);
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  int n = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0, data,
                      nullptr);
  pcre2_match_data_free(data);
  return n > 0;
}

TEST(vhregexTest, CompilesWithAMatchVectorForItsGroups) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  ObjectCollector collector;
  vhregex* record = vhregex_new(&collector, &allocator);
  const std::string pattern = "(a+)-(b*)$";
  ASSERT_EQ(vhregex_compile(pattern.data(), pattern.size(), record), 1);
  EXPECT_EQ(record->groupCount, 2);
  EXPECT_EQ(record->matchVectorSize, 36);
  EXPECT_STREQ(record->pattern, "(a+)-(b*)$");
  EXPECT_TRUE(matches(record, "xaa-bb"));
  // PCRE2 by default also lets $ match before a final newline, so this holds only when the pattern
  // is compiled with a strict end.
  EXPECT_FALSE(matches(record, "aa-bb\n"));  // $ only at the very end
  vhregex* copy = record->clone(record);
  EXPECT_EQ(copy->compiled, record->compiled);
  EXPECT_NE(copy->matchVector, record->matchVector);
  copy->free(copy);
  vhregex_free(record);
  // Reading the record after vhregex_free relies on that call clearing the field without releasing
  // the record itself.
  EXPECT_EQ(record->compiled, nullptr);
}

TEST(vhregexTest, InvalidPatternGivesTheCompilersReason) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  ObjectCollector collector;
  vhregex* record = vhregex_new(&collector, &allocator);
  // The group is never closed, so the error is found at the end of the pattern, which is why the
  // offset expected below is 3.
  EXPECT_EQ(vhregex_compile("a(b", 3, record), 0);
  EXPECT_EQ(record->compiled, nullptr);
  EXPECT_EQ(record->registration, nullptr);
  ASSERT_NE(record->errorText, nullptr);
  EXPECT_GT(std::string(record->errorText).size(), 0u);
  EXPECT_EQ(record->errorOffset, 3);
}

TEST(vhregexTest, Utf8PatternsTakeMultibyteCharacters) {
  DefaultGarbageCollectedMemoryAllocator allocator;
  // The collector frees the patterns still registered (checked by the address sanitizer).
  ObjectCollector collector;
  const std::string pattern = "^\xC3\xA4$";  // one character in UTF-8, two bytes otherwise
  vhregex* utf8 = vhregex_new(&collector, &allocator);
  utf8->utf8 = 1;
  ASSERT_EQ(vhregex_compile(pattern.data(), pattern.size(), utf8), 1);
  vhregex* bytes = vhregex_new(&collector, &allocator);
  ASSERT_EQ(vhregex_compile("^..$", 4, bytes), 1);
  EXPECT_TRUE(matches(utf8, "\xC3\xA4"));
  EXPECT_TRUE(matches(bytes, "\xC3\xA4"));
  vhregex* oneCharacter = vhregex_new(&collector, &allocator);
  oneCharacter->utf8 = 1;
  // One dot must span both bytes here; in byte mode the same text needs the two dots above.
  ASSERT_EQ(vhregex_compile("^.$", 3, oneCharacter), 1);
  EXPECT_TRUE(matches(oneCharacter, "\xC3\xA4"));
}

}  // namespace
