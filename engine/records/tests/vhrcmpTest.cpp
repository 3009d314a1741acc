/*
 * Checks record comparison by key lists, and the small conversions and task-text helpers around
 * it, against results worked out by hand. The comparison is entered in two ways:
 * vh_compare_records uses the list last installed with vh_set_record_compare_keys, while
 * vh_compare_records_by takes its list as an argument. The installed list is shared state and has
 * to be removed before the keys it points to go out of scope. Packed numbers are built from digit
 * text and turned back into it, so the expected products can be read as digits.
 */
#include "engine/records/vhrcmp.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <vector>
#include <cstring>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/conversions/vhcvpk.h"
#include "engine/conversions/vhcvsd.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/language/vhread.h"

namespace {

class RecordCompare : public CheckMessagesTest {};

// A variable record in a buffer: 2-byte big-endian length, then the data; returns the data.
const unsigned char* variableRecord(unsigned char* buffer, const std::string& data) {
  // The length goes high byte first: 300 bytes of data would give 1 and 44. The caller gets the
  // address behind it, so the comparison has to look back for the length.
  buffer[0] = static_cast<unsigned char>(data.size() >> 8);
  buffer[1] = static_cast<unsigned char>(data.size());
  std::memcpy(buffer + 2, data.data(), data.size());
  return buffer + 2;
}

TEST_F(RecordCompare, KeysInOrderWithDescendingAndNulls) {
  // Key 1: bytes 0-1 ascending; key 2: bytes 2-3 descending; key 3 an unsigned byte with a null
  // indicator at byte 5.
  RecordCompareKey keys[3] = {{0, 0, 0, 2, 0, nullptr, nullptr},
                              {0, 1, 2, 2, 0, nullptr, nullptr},
                              {7, 0, 4, 1, 5, nullptr, nullptr}};
  RecordCompareKeys list{3, ' ', keys, 2, 0, 0};
  // The list and its keys are locals, so the list is uninstalled at the end of the test; otherwise
  // a later comparison would follow dangling pointers.
  vh_set_record_compare_keys(&list);
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // In each unequal case the deciding bytes are one apart, so the exact results -1 and 1 are also
  // what a plain byte difference gives. A null indicator of 0 against 1 gives -1, which puts nulls
  // first.
  const Case cases[] = {
      {"aaxxA\1", "abxxA\1", -1},   // first key decides
      {"aaxaA\1", "aaxbA\1", 1},    // second key differs, descending negates
      {"aaxxA\1", "aaxxB\1", -1},   // both present: third key compares
      {"aaxxZ\0", "aaxxA\1", -1},   // a null: null byte a - null byte b
      {"aaxxA\1", "aaxxZ\0", 1},
      {"aaxxZ\0", "aaxxA\0", 0},    // both null: equal whatever the bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vh_compare_records(c.a, c.b), c.expected) << c.a << " / " << c.b;
    // Swapping the records must flip the sign, or a sort using this comparison would depend on the
    // order of its arguments.
    EXPECT_EQ(vh_compare_records(c.b, c.a), -c.expected) << c.b << " / " << c.a;
  }
  vh_set_record_compare_keys(nullptr);
}

TEST_F(RecordCompare, VariableCharacterKeysCompareAgainstThePad) {
  RecordCompareKey key{17, 0, 0, 5, 0, nullptr, nullptr};
  RecordCompareKeys list{1, ' ', &key, 2, 2, 0};  // the length word counts itself
  unsigned char a[16];
  unsigned char b[16];
  struct Case {
    std::string a;
    std::string b;
    int expected;
  };
  // In the second case the common part "abc" is equal, then the blank matches the pad and '!' (33)
  // beats it (32). In the fifth, 'd' against 'c' decides before the lengths matter.
  const Case cases[] = {
      {"abc  ", "abc", 0},     // two pad bytes more: equal
      {"abc !", "abc", 1},     // a byte above the pad after the common part
      {"abc\x01", "abc", -1},  // a byte below it
      {"abcdefgh", "abcde", 0},  // beyond the key's length nothing counts
      {"abd", "abcde", 1},
      {"", "  ", 0},
  };
  for (const Case& c : cases) {
    const int got = vh_compare_records_by(&list, variableRecord(a, c.a), variableRecord(b, c.b));
    EXPECT_EQ(got, c.expected) << "'" << c.a << "' / '" << c.b << "'";
  }
}

TEST_F(RecordCompare, LocatedKeysAndUserRoutines) {
  // Record: at offset 0 a (offset, length) pair of uint16 naming the key inside the record.
  auto pairRecord = [](unsigned char* r, const std::string& text) {
    const uint16_t offset = 4;
    const auto length = static_cast<uint16_t>(text.size());
    std::memcpy(r, &offset, 2);
    std::memcpy(r + 2, &length, 2);
    std::memcpy(r + 4, text.data(), text.size());
    return r;
  };
  unsigned char a[32];
  unsigned char b[32];
  // With this key type the shorter text sorts first, so "zz" comes before "aaa"; bytes are
  // compared only between equal lengths, as with "abc" and "abd".
  RecordCompareKey lengthFirst{24, 0, 0, 0, 0, nullptr, nullptr};
  RecordCompareKeys list{1, ' ', &lengthFirst, 0, 0, 1};
  EXPECT_EQ(vh_compare_records_by(&list, pairRecord(a, "zz"), pairRecord(b, "aaa")), -1);
  EXPECT_EQ(vh_compare_records_by(&list, pairRecord(a, "abc"), pairRecord(b, "abd")), -1);
  RecordCompareKey padded{21, 0, 0, 8, 0, nullptr, nullptr};
  list.keys = &padded;
  EXPECT_EQ(vh_compare_records_by(&list, pairRecord(a, "ab  "), pairRecord(b, "ab")), 0);

  // An answer of 2 from a user routine is not taken as "greater" but raises message 70.
  RecordKeyCompareRoutine answerTwo = [](const void*, int32_t, const void*, int32_t, void*) {
    return 2;
  };
  RecordCompareKey user{18, 0, 0, 4, 0, answerTwo, nullptr};
  list.keys = &user;
  EXPECT_EQ(raisedMessageNumber([&] { vh_compare_records_by(&list, "abcd", "abce"); }), 70);
  RecordKeyCompareRoutine reversed = [](const void* x, int32_t n, const void* y, int32_t,
                                        void*) {
    const int c = std::memcmp(y, x, static_cast<size_t>(n));
    // memcmp promises only the sign of its result, so it is reduced to -1, 0 or 1 before it is
    // returned.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  };
  user.compare = reversed;
  EXPECT_EQ(vh_compare_records_by(&list, "abcd", "abce"), 1);
}

// A value as packed decimal of n bytes, from a leading-sign digit text.
std::string packed(const std::string& text, int32_t n) {
  char out[16] = {};
  ConversionStatus status{0, -1, -1};
  EXPECT_EQ(vh_sign_decimal_convert(2, 6, text.data(), static_cast<int32_t>(text.size()), out, n,
                                    &status),
            42);
  return std::string(out, static_cast<size_t>(n));
}

std::string unpacked(const std::string& value) {
  char out[40] = {};
  ConversionStatus status{0, -1, -1};
  // A packed value of n bytes holds 2n - 1 digits and a sign, which makes 2n characters: 4 bytes
  // become "+0005535".
  const auto n = static_cast<int32_t>(2 * value.size());
  EXPECT_EQ(vh_packed_to_separate_sign(value.data(), static_cast<int32_t>(value.size()), out, n,
                                       &status),
            42);
  return std::string(out, static_cast<size_t>(n));
}

TEST_F(RecordCompare, PackedProduct) {
  struct Case {
    const char* a;
    const char* b;
    int32_t resultLength;
    int status;
    const char* product;  // leading-sign digits of 2 * resultLength characters
  };
  // 123 * 45 is 5535. The product 9999800001 has 10 digits and fits the 11 of a 6-byte result, but
  // not the 5 of a 3-byte one. Zero times a negative number comes out with a plus sign.
  const Case cases[] = {
      {"+123", "+45", 4, 42, "+0005535"},
      {"-123", "+45", 4, 42, "-0005535"},
      {"-99999", "-99999", 6, 42, "+09999800001"},
      {"+0", "-777", 3, 42, "+00000"},
      {"+99999", "+99999", 3, 73, nullptr},  // 9999800001 does not fit 5 digits
  };
  for (const Case& c : cases) {
    const std::string a = packed(c.a, 3);
    const std::string b = packed(c.b, 3);
    char result[16] = {};
    int status = 0;
    vh_packed_product(a.data(), 3, b.data(), 3, result, c.resultLength, &status);
    EXPECT_EQ(status, c.status) << c.a << " * " << c.b;
    if (c.product != nullptr) {
      EXPECT_EQ(unpacked(std::string(result, static_cast<size_t>(c.resultLength))), c.product)
          << c.a << " * " << c.b;
    }
  }
}

TEST_F(RecordCompare, SmallConversionSteps) {
  struct Case {
    int32_t value;
    int status;
    uint16_t low;
  };
  // The accepted range is that of an unsigned 16-bit number, 0 to 65535, so both 70000 and -1 give
  // 72. The output is checked only after a 42.
  const Case cases[] = {{70000, 72, 0}, {-1, 72, 0}, {65535, 42, 65535}, {0, 42, 0}, {300, 42, 300}};
  for (const Case& c : cases) {
    uint16_t out = 0;
    EXPECT_EQ(vh_int32_to_int16(&c.value, 4, &out, 2, nullptr), c.status) << c.value;
    if (c.status == 42) EXPECT_EQ(out, c.low);
  }
  // The 1 in the first member turns a failure into a raised message; with a null status the same
  // value merely returned 72.
  ConversionStatus raising{1, -1, -1};
  const int32_t big = 70000;
  uint16_t out = 0;
  EXPECT_EQ(raisedMessageNumber([&] { vh_int32_to_int16(&big, 4, &out, 2, &raising); }), 72);

  const uint8_t byte = 200;
  char text[4] = {};
  EXPECT_EQ(vh_uint8_to_text(&byte, 1, text, 3, nullptr), 42);
  EXPECT_EQ(std::string(text, 3), "200");
  // A result too long for its field gives 73, in contrast to 72 for a value outside the target's
  // range, such as "256" for a byte.
  EXPECT_EQ(vh_uint8_to_text(&byte, 1, text, 2, nullptr), 73);
  uint8_t back = 0;
  EXPECT_EQ(vh_text_to_byte(" 200", 4, &back, 1, nullptr), 42);
  EXPECT_EQ(back, 200);
  EXPECT_EQ(vh_text_to_byte("256", 3, &back, 1, nullptr), 72);
  const uint16_t wide = 65535;
  int32_t widened = 0;
  EXPECT_EQ(vh_uint16_to_int32(&wide, 2, &widened, 4, nullptr), 42);
  EXPECT_EQ(widened, 65535);

  int32_t v = 0;
  EXPECT_EQ(vh_double_is_int32(12.0, &v), 1);
  EXPECT_EQ(v, 12);
  // The output is written even when the answer is 0: -2.5 leaves the truncated -2 and 3e9 leaves
  // INT32_MIN. Only the return value tells whether the number was a whole int32.
  EXPECT_EQ(vh_double_is_int32(-2.5, &v), 0);
  EXPECT_EQ(v, -2);
  EXPECT_EQ(vh_double_is_int32(3e9, &v), 0);
  EXPECT_EQ(v, INT32_MIN);
}

TEST_F(RecordCompare, PositionalKeyStart) {
  int32_t start = 7;
  // A refused start leaves the old value of 7 in place. Of the three calls, just one leaves a
  // message.
  EXPECT_EQ(vh_set_positional_key_start(&start, 1, 0), 0);
  EXPECT_EQ(vh_set_positional_key_start(&start, 0, -4), 0);
  EXPECT_EQ(start, 7);
  EXPECT_EQ(vh_set_positional_key_start(&start, 1, 3), 1);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(messages(), std::vector<int>{128});
}

// A field's position part, however it was left, starts over as a new positional part.
TEST_F(RecordCompare, PositionPartStartsOver) {
  PositionPart part;
  // Filled with a nonzero pattern first, so a member the initialisation forgot would not pass as
  // zero by chance.
  std::memset(&part, 0x5a, sizeof part);
  vh_init_position_part(&part);
  EXPECT_EQ(part.subKind, 1);
  EXPECT_EQ(part.level, 1);
  EXPECT_EQ(part.positional.startPosition, 0);
  EXPECT_EQ(part.positional.length, 0);
  EXPECT_EQ(part.positional.dataType, 12);
  EXPECT_EQ(part.positional.digits, -1);
  EXPECT_EQ(part.positional.decimals, -1);
  EXPECT_EQ(part.positional.encoding, 9);
  EXPECT_EQ(part.positional.collatingSequence, nullptr);
}

// Lines between two marker lines come back as the text they were scrambled from; a text without
// a closing marker, or without a marker at all, stays as read.
TEST_F(RecordCompare, ScrambledTaskLinesComeBack) {
  // Each string and buffer has its own allocation, because the lines keep raw pointers to them.
  // Stored directly in a vector, they would move when it grows.
  std::vector<std::unique_ptr<std::string>> storage;
  std::vector<std::unique_ptr<TextLineBuffer>> buffers;
  auto chain = [&](const std::vector<std::string>& texts) {
    TextLineBuffer* head = nullptr;
    TextLineBuffer** tail = &head;
    for (const std::string& t : texts) {
      storage.push_back(std::make_unique<std::string>(t));
      buffers.push_back(std::make_unique<TextLineBuffer>());
      TextLineBuffer* line = buffers.back().get();
      line->text = storage.back()->data();
      // The length counts the terminating byte as well, which is why texts takes one off again.
      line->length = static_cast<int32_t>(t.size()) + 1;
      *tail = line;
      tail = &line->next;
    }
    return head;
  };
  auto texts = [](const TextLineBuffer* line) {
    std::vector<std::string> out;
    for (; line != nullptr; line = line->next) out.emplace_back(line->text, line->length - 1);
    return out;
  };
  const std::string first = scramble_string("/INFILE in.txt STREAM LF");
  const std::string second = scramble_string("/KEYS 1 CHARACTER 4");
  // The carriage return behind the first scrambled line, both markers and the line after the
  // closing marker are gone from the result; one empty line remains, at its head.
  TextLineBuffer* lines = chain({"~#", first + "\r", "", second, "~#", "ignored"});
  vh_unscramble_lines(&lines);
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"", "/INFILE in.txt STREAM LF",
                                                    "/KEYS 1 CHARACTER 4"}));

  TextLineBuffer* open = chain({"~# scrambled", first});
  TextLineBuffer* kept = open;
  vh_unscramble_lines(&kept);
  EXPECT_EQ(kept, open);
  // Without a closing marker the chain keeps its head and the scrambled line stays scrambled, but
  // the two marker characters become blanks; with the blank already there that makes three.
  EXPECT_EQ(texts(kept), (std::vector<std::string>{"   scrambled", first}));

  // A marker further down does not count when the first line is not one, so this text keeps its
  // "~#".
  TextLineBuffer* plain = chain({"/COPY", "~#"});
  TextLineBuffer* same = plain;
  vh_unscramble_lines(&same);
  EXPECT_EQ(texts(same), (std::vector<std::string>{"/COPY", "~#"}));
}

}  // namespace
