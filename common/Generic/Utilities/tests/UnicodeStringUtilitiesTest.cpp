#include "common/Generic/Utilities/UnicodeStringUtilities.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "UnicodeDriver.h"
#include "UnicodeText.h"

namespace TALVANE_UNITY_ID {

using unicode_text::utf16;
using unicode_text::utf32;
using unicode_text::utf8;

using Bytes = std::vector<uint8_t>;
using CodePoints = std::vector<uint32_t>;
using Utilities = std::unique_ptr<UnicodeStringUtilities>;


Bytes piece(const void* p, int32_t length) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  return Bytes(b, b + length);
}

class UnicodeStringUtilitiesTest : public UnicodeDriverTest {
 protected:
  void SetUp() override {
    UnicodeDriverTest::SetUp();
    utilities_.reset(newUnicodeStringUtilities());
    utilities_->setWrapper(wrapper_);
  }
  void TearDown() override {
    utilities_.reset();
    UnicodeDriverTest::TearDown();
  }
  Utilities utilities_;
};

TEST_F(UnicodeStringUtilitiesTest, Utf8SubstringsCountCharacters) {
  const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" "b";  // a é € 😀 b
  struct Case {
    int start, count;
    std::string expected;
  } cases[] = {
      {1, 3, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {0, 1, "a"},
      {4, 10, "b"},
      {5, 2, ""},
      {-1, 2, "a"},  // positions before the text are clipped
      {2, 0, ""},
  };
  for (const auto& c : cases) {
    const void* p = nullptr;
    int32_t length = -1;
    utilities_->substringUtf8(text.data(), text.size(), c.start, c.count, &p, &length);
    EXPECT_EQ(std::string(static_cast<const char*>(p), length), c.expected)
        << c.start << "," << c.count;
  }
}

TEST_F(UnicodeStringUtilitiesTest, Utf16SubstringsInEitherByteOrderAndAlignment) {
  CodePoints text = {'x', 0x1F600, 'y', 0xE9, 'z'};
  CodePoints expected = {0x1F600, 'y'};
  struct Case {
    bool bigEndian, shifted;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "big-endian " << c.bigEndian << " shifted " << c.shifted);
    Bytes bytes = utf16(text, c.bigEndian);
    Bytes storage(bytes.size() + 1);
    uint8_t* start = storage.data() + (c.shifted ? 1 : 0);
    memcpy(start, bytes.data(), bytes.size());
    Bytes before(start, start + bytes.size());
    const void* p = nullptr;
    int32_t length = 0;
    utilities_->substringUtf16(start, bytes.size(), 1, 2, !c.bigEndian, false, &p, &length);
    EXPECT_EQ(piece(p, length), utf16(expected, c.bigEndian));
    EXPECT_EQ(Bytes(start, start + bytes.size()), before);  // the caller's text is untouched
  }
}

TEST_F(UnicodeStringUtilitiesTest, CaseMappingIsFullUnicodeMapping) {
  struct Case {
    CodePoints source;
    bool upper;
    CodePoints expected;
  } cases[] = {
      {{'s', 't', 'r', 'a', 0xDF, 'e'}, true, {'S', 'T', 'R', 'A', 'S', 'S', 'E'}},
      {{0x3A3, 0x39F, 0x3A3}, false, {0x3C3, 0x3BF, 0x3C2}},  // final sigma
      {{0x10428}, true, {0x10400}},                             // Deseret, a surrogate pair
      {{}, true, {}},
  };
  for (const auto& c : cases) {
    Bytes source = utf16(c.source, false);
    alignas(2) uint8_t target[64];
    int32_t length = sizeof target;
    bool ok = c.upper ? unicode_to_upper_utf16(utilities_.get(), source.data(), source.size(),
                                               target, &length)
                      : unicode_to_lower_utf16(utilities_.get(), source.data(), source.size(),
                                               target, &length);
    EXPECT_TRUE(ok) << utilities_->getErrorText();
    EXPECT_EQ(piece(target, length), utf16(c.expected, false));
  }
  Bytes source = utf16({'a', 0xDF}, false);
  alignas(2) uint8_t small[4];
  int32_t length = sizeof small;  // "ASS" needs 6 bytes
  EXPECT_FALSE(unicode_to_upper_utf16(utilities_.get(), source.data(), source.size(), small,
                                      &length));
  EXPECT_NE(utilities_->getErrorText(), "");
}

TEST_F(UnicodeStringUtilitiesTest, TrimmingEverySideAndForm) {
  CodePoints set = {' ', '\t', 0x3000};
  CodePoints text = {' ', '\t', 'a', ' ', 'b', 0x3000, ' '};
  struct Side {
    int side;
    CodePoints expected;
  } sides[] = {
      {0, {'a', ' ', 'b', 0x3000, ' '}},
      {1, {' ', '\t', 'a', ' ', 'b'}},
      {2, {'a', ' ', 'b'}},
  };
  struct Form {
    int id;
    bool native;
    Bytes (*encode)(const CodePoints&);
  } forms[] = {
      {0, true, [](const CodePoints& t) { return utf8(t); }},
      {3, true, [](const CodePoints& t) { return utf16(t, false); }},
      {2, false, [](const CodePoints& t) { return utf16(t, true); }},
      {6, true, [](const CodePoints& t) { return utf32(t, false); }},
      {5, false, [](const CodePoints& t) { return utf32(t, true); }},
  };
  for (const auto& f : forms) {
    for (const auto& s : sides) {
      SCOPED_TRACE(testing::Message() << "id " << f.id << " side " << s.side);
      Bytes bytes = f.encode(text);
      const void* p = nullptr;
      int32_t length = -1;
      utilities_->trim(bytes.data(), bytes.size(), set, f.id, f.native, false, s.side, &p,
                       &length);
      EXPECT_EQ(piece(p, length), f.encode(s.expected));
    }
  }
  // Everything trimmed, and an encoding that is not Unicode does nothing.
  Bytes blanks = utf32({' ', ' '}, false);
  const void* p = nullptr;
  int32_t length = -1;
  utilities_->trim(blanks.data(), blanks.size(), set, 4, true, true, 2, &p, &length);
  EXPECT_EQ(length, 0);
  length = -1;
  utilities_->trim(blanks.data(), blanks.size(), set, 8, true, true, 2, &p, &length);
  EXPECT_EQ(length, -1);
}

TEST_F(UnicodeStringUtilitiesTest, DecodingCodePoints) {
  CodePoints text = {'a', 0xE9, 0x20AC, 0x1F600};
  std::vector<uint32_t> out;
  std::string utf8 = "a\xC3\xA9\xFF\xE2\x82\xAC\xF0\x9F\x98\x80";  // with one invalid byte
  utilities_->decodeCodePoints(utf8.data(), utf8.size(), 0, true, false, &out);
  EXPECT_EQ(out, text);  // the invalid byte is skipped
  struct Case {
    int id;
    bool native;
    Bytes bytes;
  } cases[] = {
      {3, true, utf16(text, false)},
      {2, false, utf16(text, true)},
      {1, true, utf16(text, false)},
      {6, true, utf32(text, false)},
      {5, false, utf32(text, true)},
  };
  for (const auto& c : cases) {
    out.clear();
    utilities_->decodeCodePoints(c.bytes.data(), c.bytes.size(), c.id, c.native, false, &out);
    EXPECT_EQ(out, text) << c.id;
  }
  out.clear();
  utilities_->decodeCodePoints(utf8.data(), utf8.size(), 10, true, false, &out);
  EXPECT_TRUE(out.empty());
}

TEST_F(UnicodeStringUtilitiesTest, CloneWorksWithItsOwnBuffer) {
  // A long non-native text grows the work buffer.
  CodePoints text(100, 'k');
  text[50] = 'X';
  Bytes bytes = utf16(text, true);
  const void* p = nullptr;
  int32_t length = 0;
  utilities_->substringUtf16(bytes.data(), bytes.size(), 50, 1, false, false, &p, &length);
  EXPECT_EQ(piece(p, length), utf16({'X'}, true));

  Utilities copy(static_cast<UnicodeStringUtilities*>(utilities_->clone()));
  utilities_.reset();
  copy->substringUtf16(bytes.data(), bytes.size(), 49, 2, false, false, &p, &length);
  EXPECT_EQ(piece(p, length), utf16({'k', 'X'}, true));
}

TEST(Utf8CompletePrefixTest, EndsOnTheLastWholeCharacter) {
  struct Case {
    Bytes bytes;
    bool found;
    uint32_t length;
  } cases[] = {
      {{0x41, 0xE2, 0x82}, true, 1},
      {{0x41, 0xE2, 0x82, 0xAC}, true, 4},
      {{0x41, 0x42}, true, 2},
      {{0xF0, 0x9F, 0x98}, true, 0},
      {{0x80, 0x80, 0x80, 0x80}, false, 99},
      {{0x41, 0x80, 0x80, 0x80, 0x80}, false, 99},  // the lead byte is not among the last four
      {{}, false, 99},
  };
  for (const auto& c : cases) {
    uint32_t length = 99;
    EXPECT_EQ(utf8_complete_prefix_length(c.bytes.data(), c.bytes.size(), &length), c.found)
        << testing::PrintToString(c.bytes);
    EXPECT_EQ(length, c.length) << testing::PrintToString(c.bytes);
  }
}

TEST(UnicodeStringUtilitiesDeathTest, WrapperIsSetOnceAndBeforeUse) {
  Utilities utilities(newUnicodeStringUtilities());
  const void* p = nullptr;
  int32_t length = 0;
  EXPECT_DEATH(utilities->substringUtf8("ab", 2, 0, 1, &p, &length), "in UnicodeStringUtilities");
  // UTF-32 trimming is done here and needs no wrapper.
  const uint32_t blank[] = {' ', 'x'};
  utilities->trim(blank, 8, {' '}, 6, true, true, 0, &p, &length);
  EXPECT_EQ(length, 4);
  IcuWrapper* fake = reinterpret_cast<IcuWrapper*>(&utilities);
  utilities->setWrapper(fake);
  EXPECT_DEATH(utilities->setWrapper(fake), "in UnicodeStringUtilities");
}

}  // namespace TALVANE_UNITY_ID
