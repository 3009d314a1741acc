// Conditions comparing two bit fields, run end to end through the command program: each field's
// bits are read from its own byte and bit, the shorter string counts as filled with zero bits,
// and the records kept are those a plain reading of the bits as text keeps.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/definitions/tests/TargetTable.h"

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

class BitFieldCondition : public TargetTableTest {};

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
  // One run: case i's fields are b<i> and c<i>, its condition pick<i> and its target case<i>.
  std::vector<std::string> names;
  std::vector<std::string> expected;
  std::string fields;
  std::vector<std::string> conditions;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const std::string b = "b" + std::to_string(i);
    const std::string d = "c" + std::to_string(i);
    const std::string pair = b + " " + std::to_string(c.b.byte) + "b" +
                             std::to_string(c.b.bit) + " BITS " + std::to_string(c.b.count) +
                             ", " + d + " " + std::to_string(c.c.byte) + "b" +
                             std::to_string(c.c.bit) + " BITS " + std::to_string(c.c.count);
    fields += (i == 0 ? "" : ", ") + pair;
    for (const std::string op : {"EQ", "NE", "GT", "LT", "GE", "LE"}) {
      names.push_back(pair + " / " + b + " " + op + " " + d);
      conditions.push_back(b + " " + op + " " + d);
      std::string want;
      for (const std::string& record : records) {
        const int r = compareBitTexts(bitText(record, c.b.byte, c.b.bit, c.b.count),
                                      bitText(record, c.c.byte, c.c.bit, c.c.count));
        if (holds(op, r)) want += record;
      }
      expected.push_back(want);
    }
  }
  std::vector<std::string> outputs;
  std::string log;
  ASSERT_EQ(runTargets("/INFILE in.bin 10 FIXED\n/FIELDS " + fields + "\n" +
                           conditionsOf(conditions) + "/KEYS 5 CHARACTER 6\n",
                       includesOf(conditions.size()), "10 FIXED", &outputs, &log),
            0)
      << log;
  for (size_t i = 0; i < conditions.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(outputs[i].size(), expected[i].size());
    EXPECT_TRUE(outputs[i] == expected[i]);
  }
}

}  // namespace
