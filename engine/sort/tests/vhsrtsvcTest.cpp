#include "engine/sort/vhsrtsvc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"

namespace {

class SortServices : public InvocationTest {};

TEST_F(SortServices, KeyCodesOfTheCallInterface) {
  const int types[] = {4, 6, 13, 14, 18, 19, 2, 3, 5, 8, 9, 7, 16, 20, 15, 17, 11, 12};
  for (int code = 1; code <= 18; ++code) EXPECT_EQ(vh_key_format_to_type(code), types[code - 1]);
  EXPECT_EQ(vh_key_format_to_type(0), 21);
  EXPECT_EQ(vh_key_format_to_type(19), 21);
  EXPECT_EQ(vh_key_direction(2), 2);
  EXPECT_EQ(raisedMessageNumber([] { vh_key_direction(3); }), 992);
}

TEST_F(SortServices, OneByteAdditionsStopAtTheirRange) {
  int8_t s = 120;
  EXPECT_EQ(vh_add_int8(&s, 7, nullptr), 42);
  EXPECT_EQ(s, 127);
  EXPECT_EQ(vh_add_int8(&s, 1, nullptr), 72);
  EXPECT_EQ(s, 127);
  EXPECT_EQ(vh_add_int8(&s, -256, nullptr), 72);
  EXPECT_EQ(vh_add_int8(&s, -255, nullptr), 42);
  EXPECT_EQ(s, -128);
  uint8_t u = 250;
  EXPECT_EQ(vh_add_uint8(&u, 5, nullptr), 42);
  EXPECT_EQ(u, 255);
  EXPECT_EQ(vh_add_uint8(&u, 1, nullptr), 72);
  u = 0;
  EXPECT_EQ(vh_add_uint8(&u, -1, nullptr), 72);
}

TEST_F(SortServices, CarryAreaByLayout) {
  struct Case {
    StoredRecordLayout layout;
    int64_t carry;
  };
  const Case cases[] = {
      {{1, 10, 0, 4, 8, 0, 0, 0}, 20},   // 10 rounded to 16, + prefix 4
      {{1, 10, 0, 0, 1, 1, 0, 0}, 11},   // + the extension byte
      {{2, 10, 0, 0, 4, 0, 0, 0}, 12},   // 10 + 2 rounded to 4
      {{4, 100, 0, 3, 4, 0, 4, 0}, 108},  // prefix 3 rounded to 4, 4-byte word
      {{4, 100, 0, 0, 1, 1, 0, 0}, 103},  // trailing byte, 2-byte header
  };
  for (const Case& c : cases) EXPECT_EQ(vh_carry_length(&c.layout), c.carry) << c.layout.kind;
}

TEST_F(SortServices, RecordsCopiedIntoALoadUntilTheRoomEnds) {
  // Stored records: 2-byte length, data; entries point at the data.
  auto stored = [](const std::string& data) {
    std::string s;
    s += static_cast<char>(data.size() >> 8);
    s += static_cast<char>(data.size());
    return s + data;
  };
  std::vector<std::string> records = {stored("abc"), stored("de"), stored("fghij")};
  std::vector<char*> sources;
  for (auto& r : records) sources.push_back(r.data() + 2);
  StoredRecordLayout layout{2, 8, 0, 0, 4, 0, 0, 2};
  std::string load(14, '\0');
  char* cursor = load.data();
  int64_t room = 14;
  char* entries[3] = {};
  // abc: 3 rounded to 4 + 2 = 6; de: 2 -> 4 + 2 = 6; fghij: 8 + 2 = 10 does not fit the 2 left.
  EXPECT_EQ(vh_copy_records_into_load(&layout, sources.data(), 3, entries, 3, &cursor, &room), 2);
  EXPECT_EQ(room, 2);
  EXPECT_EQ(std::string(entries[0], 3), "abc");
  EXPECT_EQ(std::string(entries[1], 2), "de");
  EXPECT_EQ(entries[1] - load.data(), 8);
}

}  // namespace
