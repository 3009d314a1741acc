// Conditions comparing two bit fields, run end to end through the command program: each field's
// bits are read from its own byte and bit, the shorter string counts as filled with zero bits,
// and the records kept are those a plain reading of the bits as text keeps.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/sort/tests/TestFiles.h"

namespace {

// The bits of a field (byte and bit counted from 1) as a text of '0' and '1'.
std::string bitText(const std::string& record, int byte, int bit, int count) {
  std::string text;
  int position = (byte - 1) * 8 + (bit - 1);
  for (int k = 0; k < count; ++k, ++position) {
    const auto b = static_cast<unsigned char>(record[static_cast<size_t>(position / 8)]);
    text += ((b >> (7 - position % 8)) & 1) != 0 ? '1' : '0';
  }
  return text;
}

// Three-way comparison of two bit texts, the shorter filled with zeros.
int compareBitTexts(std::string a, std::string b) {
  const size_t n = a.size() > b.size() ? a.size() : b.size();
  a.resize(n, '0');
  b.resize(n, '0');
  return a < b ? -1 : (a > b ? 1 : 0);
}

bool holds(const std::string& op, int r) {
  if (op == "EQ") return r == 0;
  if (op == "NE") return r != 0;
  if (op == "GT") return r > 0;
  if (op == "LT") return r < 0;
  if (op == "GE") return r >= 0;
  return r <= 0;  // LE
}

class BitFieldCondition : public TalvaneDirectoryTest {};

TEST_F(BitFieldCondition, TwoBitFieldsCompareByTheirBitsWhereverTheyStand) {
  // Records of 10 bytes: 4 bytes from a few patterns (so that equal values occur), then the
  // record's number as 6 digits, the sort key that keeps the input order.
  static const unsigned char patterns[] = {0x00, 0xFF, 0x0F, 0xF0, 0x55, 0x81};
  std::mt19937 rng(17);
  std::vector<std::string> records;
  std::string input;
  for (int i = 0; i < 600; ++i) {
    std::string record;
    for (int k = 0; k < 4; ++k) record += static_cast<char>(patterns[rng() % sizeof patterns]);
    char number[8];
    std::snprintf(number, sizeof number, "%06d", i);
    record += number;
    records.push_back(record);
    input += record;
  }
  writeFile(dir_ + "/in.bin", input);
  struct Field {
    int byte, bit, count;
  };
  struct Case {
    Field b, c;
  };
  const std::vector<Case> cases = {
      {{1, 1, 8}, {2, 1, 8}},    // whole bytes
      {{1, 3, 5}, {2, 6, 5}},    // inside a byte and across two
      {{1, 2, 12}, {3, 4, 7}},   // lengths differ: the shorter is filled with zeros
      {{1, 1, 3}, {3, 7, 10}},
  };
  for (const Case& c : cases) {
    for (const std::string op : {"EQ", "NE", "GT", "LT", "GE", "LE"}) {
      const std::string fields = "b " + std::to_string(c.b.byte) + "b" +
                                 std::to_string(c.b.bit) + " BITS " + std::to_string(c.b.count) +
                                 ", c " + std::to_string(c.c.byte) + "b" +
                                 std::to_string(c.c.bit) + " BITS " + std::to_string(c.c.count);
      SCOPED_TRACE(fields + " / b " + op + " c");
      std::string expected;
      for (const std::string& record : records) {
        const int r = compareBitTexts(bitText(record, c.b.byte, c.b.bit, c.b.count),
                                      bitText(record, c.c.byte, c.c.bit, c.c.count));
        if (holds(op, r)) expected += record;
      }
      shell("rm -f '" + dir_ + "/out.bin'");
      std::string log;
      ASSERT_EQ(run("/INFILE in.bin 10 FIXED\n/FIELDS " + fields + "\n/CONDITION k b " + op +
                        " c\n/KEYS 5 CHARACTER 6\n/INCLUDE k\n/OUTFILE out.bin 10 FIXED\n",
                    &log),
                0)
          << log;
      const std::string output = readFile(dir_ + "/out.bin");
      EXPECT_EQ(output.size(), expected.size());
      EXPECT_TRUE(output == expected);
    }
  }
}

}  // namespace
