// vh_collate_filled_pair against the collator over the whole filled values: every pair of a table
// of texts (trailing blanks, characters the collator ignores, characters weighed below the blank
// or as the blank, expansions, combining marks, case and width differences) in UTF-16 and UTF-32
// of both byte orders, at field lengths from a little past the longest text to 32 KB.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Generic/Utilities/UnicodeComparator.h"
#include "common/Generic/Utilities/UnicodeComparisonContext.h"
#include "common/Generic/Utilities/tests/UnicodeDriver.h"
#include "engine/definitions/vhkeyrtn.h"

namespace TALVANE_UNITY_ID {

using Routine = int (*)(const void*, const void*, const uint32_t*, const uint32_t*,
                        UnicodeComparisonContext**);

int sign(int v) { return (v > 0) - (v < 0); }

// The code points of a text in UTF-16 or UTF-32 of either byte order.
std::string encoded(const std::u32string& text, int width, bool bigEndian) {
  std::vector<uint32_t> units;
  for (char32_t c : text) {
    if (width == 2 && c > 0xFFFF) {
      units.push_back(0xD800 + ((c - 0x10000) >> 10));
      units.push_back(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units.push_back(c);
    }
  }
  std::string bytes;
  for (uint32_t unit : units) {
    for (int k = 0; k < width; ++k) {
      const int shift = 8 * (bigEndian ? width - 1 - k : k);
      bytes.push_back(static_cast<char>((unit >> shift) & 0xFF));
    }
  }
  return bytes;
}

const unsigned char* bytesOf(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

class CollatedFill : public UnicodeDriverTest {};

TEST_F(CollatedFill, OrdersAsTheWholeValuesFilledWithBlanks) {
  UnicodeComparator comparator;
  comparator.setWrapper(wrapper_);
  comparator.openCollator();
  ASSERT_TRUE(comparator.isOk()) << comparator.getErrorText();
  UnicodeComparisonContext context{&comparator, 1, nullptr, 0};
  const std::vector<std::u32string> texts = {
      U"", U" ", U"a", U"a ", U"a   ", U"A", U"A ", U"ab", U"a b", U"a  b", U" a",
      U"a\t", U"a\t ", U"a\u0001", U"a\u0001\u0001\u0001", U"a\u0001 b",
      // Ignored by the collator where the blank is weighed: the other text's blanks meet
      // a later weight of the first.
      U"a\u0001\u0001\u0001\u0001\u0001\u0001", U"a     b", U"a    \t",
      U"\u00e9", U"e\u0301", U"e\u0301 ", U"E\u0301", U"\u00a0", U"a\u00a0", U"a\u3000",
      U"\u200b", U"a\u200b", U"\ufdfa", U"\ufdfa ", U"\ufdfa\u0001", U"\uff41", U"\U0001F600",
      U"\U0001F600 ", U"\u00df", U"ss", U"\u00a8", U"\u2028", U"z", U"Z\u0001"};
  struct Form {
    const char* name;
    int width;
    bool bigEndian;
    Routine routine;
  };
  const bool little = [] {
    const uint16_t one = 1;
    unsigned char first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
  }();
  const std::vector<Form> forms = {
      {"UTF-16 in host order", 2, !little, &unicode_compare_utf16},
      {"UTF-16 in the other order", 2, little, &unicode_compare_utf16_swapped},
      {"UTF-32 in host order", 4, !little, &unicode_compare_utf32},
      {"UTF-32 in the other order", 4, little, &unicode_compare_utf32_swapped}};
  for (const Form& form : forms) {
    const std::string blank = encoded(U" ", form.width, form.bigEndian);
    for (const int32_t length : {48, 64, 300, 2048, 32768}) {
      if (length % form.width != 0) continue;
      CallerPadding padding{nullptr, length, ' ', form.width, {}};
      std::memcpy(padding.character, blank.data(), static_cast<size_t>(form.width));
      std::vector<std::string> values;
      std::vector<std::string> filled;
      for (const std::u32string& text : texts) {
        std::string value = encoded(text, form.width, form.bigEndian);
        if (static_cast<int32_t>(value.size()) >= length) continue;
        std::string whole = value;
        while (static_cast<int32_t>(whole.size()) < length) whole += blank;
        values.push_back(value);
        filled.push_back(whole);
      }
      for (size_t i = 0; i < values.size(); ++i) {
        for (size_t j = 0; j < values.size(); ++j) {
          const auto n = static_cast<uint32_t>(length);
          UnicodeComparisonContext* slot = &context;
          const int want = sign(form.routine(filled[i].data(), filled[j].data(), &n, &n, &slot));
          const int got = sign(vh_collate_filled_pair(
              padding, form.routine, &context, bytesOf(values[i]),
              static_cast<int32_t>(values[i].size()), bytesOf(values[j]),
              static_cast<int32_t>(values[j].size())));
          EXPECT_EQ(got, want) << form.name << ", field of " << length << " bytes: texts " << i
                               << " and " << j;
        }
      }
    }
  }
}

}  // namespace TALVANE_UNITY_ID
