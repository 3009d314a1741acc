// Text of two- or four-byte characters read as the locale's characters, against iconv's reading
// of the same bytes.
#include "engine/conversions/vhwideloc.h"

#include "engine/conversions/vhcolseq.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <string>
#include <vector>

namespace TALVANE_UNITY_ID {

// The text in the encoding named, as iconv writes it (no byte-order mark).
std::string iconvText(const std::string& text, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << from << " -> " << to;
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  char* at = out.data();
  size_t outLeft = out.size();
  EXPECT_NE(iconv(cd, &in, &inLeft, &at, &outLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

std::string localeText(const WideLocaleForm& form, const std::string& bytes) {
  std::vector<char> out(static_cast<size_t>(
      vh_wide_locale_room(static_cast<int32_t>(bytes.size()), form.width)));
  const int32_t n = vh_wide_locale_text(
      form, reinterpret_cast<const unsigned char*>(bytes.data()),
      static_cast<int32_t>(bytes.size()), out.data());
  EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
  return std::string(out.data(), static_cast<size_t>(n));
}

struct Encoding {
  const char* name;
  int32_t width;
  uint8_t blank[4];
};

const Encoding kEncodings[] = {{"UTF-16LE", 2, {' ', 0}},
                               {"UTF-16BE", 2, {0, ' '}},
                               {"UTF-32LE", 4, {' ', 0, 0, 0}},
                               {"UTF-32BE", 4, {0, 0, 0, ' '}}};

// Mixed case, accents, a character of three UTF-8 bytes, one beyond 16 bits (a surrogate pair
// in UTF-16) and a NUL character between two parts.
const std::string kTexts[] = {"Ab", "ac", "\xc3\xa9" "a", "\xc3\x89" "b", "\xe2\xb1\x81",
                              "\xf0\x9d\x94\xb8x", std::string("a\0b", 3), ""};

TEST(WideLocaleText, ReadsEachEncodingAsIconvReadsItIntoUtf8) {
  for (const Encoding& e : kEncodings) {
    WideLocaleForm form = vh_wide_locale_form(e.width, e.blank);
    EXPECT_EQ(form.width, e.width) << e.name;
    EXPECT_EQ(form.bigEndian, e.blank[0] == 0 ? 1 : 0) << e.name;
    form.localeUtf8 = 1;
    for (const std::string& text : kTexts) {
      SCOPED_TRACE(std::string(e.name) + " " + text);
      const std::string wide = iconvText(text, "UTF-8", e.name);
      EXPECT_EQ(localeText(form, wide), text);
      // A character cut short at the end is left out.
      EXPECT_EQ(localeText(form, wide + std::string(static_cast<size_t>(e.width) - 1, 'a')),
                text);
    }
  }
}

TEST(WideLocaleText, AnUnpairedSurrogateIsReadAsTheNumberItHolds) {
  const Encoding& e = kEncodings[0];
  WideLocaleForm form = vh_wide_locale_form(e.width, e.blank);
  form.localeUtf8 = 1;
  const std::string lone("\x00\xd8" "a\x00", 4);  // U+D800, then 'a'
  EXPECT_EQ(localeText(form, lone), "\xed\xa0\x80" "a");
}

TEST(WideLocaleText, ASingleByteLocaleTakesItsOwnCharactersAndUtf8ForTheOthers) {
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "de_DE.iso88591") == nullptr)
    GTEST_SKIP() << "no de_DE.iso88591 locale";
  const Encoding& e = kEncodings[1];
  const WideLocaleForm form = vh_wide_locale_form(e.width, e.blank);
  EXPECT_EQ(form.localeUtf8, 0);
  const std::string latin = "\xc3\xa9" "A\xc3\x9f";  // e acute, A, sharp s
  EXPECT_EQ(localeText(form, iconvText(latin, "UTF-8", e.name)),
            iconvText(latin, "UTF-8", "ISO-8859-1"));
  // A character the locale's set lacks: its UTF-8 bytes.
  EXPECT_EQ(localeText(form, iconvText("\xe2\xb1\x81", "UTF-8", e.name)), "\xe2\xb1\x81");
  std::setlocale(LC_CTYPE, before.c_str());
}

// Changes that fold 'a' and e acute (0xE9) to their capitals and ignore '-'.
struct FoldingChanges {
  uint8_t weights[256];
  uint8_t lengths[256];
  CollationTable table{};
  FoldingChanges() {
    for (int b = 0; b < 256; ++b) {
      weights[b] = static_cast<uint8_t>(b);
      lengths[b] = 1;
    }
    weights['a'] = 'A';
    weights[0xE9] = 0xC9;
    lengths['-'] = 0;
    table.width = 1;
    table.weights = weights;
    table.lengths = lengths;
  }
};

TEST(WideLocaleText, TheChangesWeighTheCharactersTheLocaleWritesAsOneByte) {
  const FoldingChanges changes;
  // a, '-', e acute, U+2C41, b
  const std::string text = "a-\xc3\xa9\xe2\xb1\x81" "b";
  for (const Encoding& e : kEncodings) {
    SCOPED_TRACE(e.name);
    WideLocaleForm form = vh_wide_locale_form(e.width, e.blank);
    form.localeUtf8 = 1;
    form.changes = &changes.table;
    // In UTF-8 only the ASCII characters are one byte: e acute stays as it is.
    EXPECT_EQ(localeText(form, iconvText(text, "UTF-8", e.name)),
              "A\xc3\xa9\xe2\xb1\x81" "b");
  }
  const std::string before = std::setlocale(LC_CTYPE, nullptr);
  if (std::setlocale(LC_CTYPE, "de_DE.iso88591") == nullptr)
    GTEST_SKIP() << "no de_DE.iso88591 locale";
  WideLocaleForm form = vh_wide_locale_form(kEncodings[2].width, kEncodings[2].blank);
  form.changes = &changes.table;
  // In ISO-8859-1 e acute is the byte 0xE9, weighed as its capital; U+2C41 has no byte.
  EXPECT_EQ(localeText(form, iconvText(text, "UTF-8", kEncodings[2].name)),
            "A\xc9\xe2\xb1\x81" "b");
  std::setlocale(LC_CTYPE, before.c_str());
}

}  // namespace TALVANE_UNITY_ID
