// Joined records laid out by the three composers, whole and cut to a small buffer.
#include "common/FieldHandling/JoinedRecordComposer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace TALVANE_UNITY_ID {

std::string header(uint32_t offset, uint16_t kind) {
  std::string h(6, '\0');
  std::memcpy(h.data(), &offset, 4);
  std::memcpy(h.data() + 4, &kind, 2);
  return h;
}

const auto* bytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

TEST(JoinedRecordComposer, LaysOutEachKindAndCutsToTheCapacity) {
  struct Case {
    int kind;  // 3 both, 1 left only, 2 right only
    std::string left, right;
    int64_t capacity;
    std::string expected;
    int32_t fullSize;
  };
  const std::string ten = "0123456789";
  const std::string abc = "abcdefghij";
  const Case cases[] = {
      {3, "LL", "RRR", 64, header(8, 3) + "LL" + "RRR", 11},
      {1, ten, "", 64, header(16, 1) + ten, 16},
      {2, "", ten, 64, header(6, 2) + ten, 16},
      // Cut: the right side gets only the room left after the left one.
      {3, ten, abc, 20, header(16, 3) + ten + "abcd", 26},
      // A capacity below 6 + left length: the offset field holds the capacity.
      {3, ten, abc, 12, header(12, 3) + "012345", 26},
      {1, ten, "", 8, header(8, 1) + "01", 16},
      // Less than a header: the header itself is cut.
      {2, "", ten, 5, header(6, 2).substr(0, 5), 16},
      {3, "", "", 6, header(6, 3), 6},
  };
  for (const Case& c : cases) {
    std::string buffer(64, '\x7f');
    int32_t placed = -1;
    int32_t full = -1;
    auto* out = reinterpret_cast<unsigned char*>(buffer.data());
    if (c.kind == 3) {
      composeJoinedRecord(nullptr, bytes(c.left), static_cast<int32_t>(c.left.size()),
                          bytes(c.right), static_cast<int32_t>(c.right.size()), out, c.capacity,
                          &placed, &full);
    } else if (c.kind == 1) {
      composeLeftOnlyRecord(nullptr, bytes(c.left), static_cast<int32_t>(c.left.size()), out,
                            c.capacity, &placed, &full);
    } else {
      composeRightOnlyRecord(nullptr, bytes(c.right), static_cast<int32_t>(c.right.size()), out,
                             c.capacity, &placed, &full);
    }
    SCOPED_TRACE(std::to_string(c.kind) + " capacity " + std::to_string(c.capacity));
    EXPECT_EQ(placed, static_cast<int32_t>(c.expected.size()));
    EXPECT_EQ(full, c.fullSize);
    EXPECT_EQ(buffer.substr(0, c.expected.size()), c.expected);
    // Nothing beyond what was placed.
    EXPECT_EQ(buffer.substr(c.expected.size()), std::string(64 - c.expected.size(), '\x7f'));
  }
}

}  // namespace TALVANE_UNITY_ID
