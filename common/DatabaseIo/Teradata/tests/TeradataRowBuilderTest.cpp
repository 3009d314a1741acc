// The load-row builder against a reading of the row format of the test's own: rows of one shape
// built in one pass equal the rows built column by column, for runs of fields of every length up
// to a few words, variable columns, the sequence column and indicator bytes past one word; rows
// with null indicators and values shorter than their slot keep their zero bytes. The records lie
// at the very end of their allocation, so a move reading past the last one is caught by the
// address sanitizer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/DatabaseIo/Teradata/TeradataRowBuilder.h"

namespace TALVANE_UNITY_ID {

// The row of one record as the load utilities read it.
std::vector<unsigned char> expectedRow(const std::vector<TeradataLoadColumn>& columns,
                                       const unsigned char* record, bool sequence,
                                       double number) {
  const size_t bits = columns.size() + (sequence ? 1 : 0);
  std::vector<unsigned char> row(2 + (bits + 7) / 8, 0);
  if (sequence) {
    unsigned char bytes[8];
    std::memcpy(bytes, &number, 8);
    row.insert(row.end(), bytes, bytes + 8);
  }
  size_t bit = sequence ? 1 : 0;
  for (const TeradataLoadColumn& column : columns) {
    const unsigned char* field = record + column.fieldOffset;
    const bool null = column.indicatorLength > 0 && field[0] == 0;
    if (null) row[2 + bit / 8] |= static_cast<unsigned char>(0x80 >> (bit % 8));
    const unsigned char* value = field + column.indicatorLength;
    const uint32_t n = null ? 0 : std::min(column.valueLength, column.bindLength);
    if (!column.fixed) {
      row.push_back(static_cast<unsigned char>(n & 0xFF));
      row.push_back(static_cast<unsigned char>(n >> 8));
    }
    row.insert(row.end(), value, value + n);
    if (column.fixed) row.insert(row.end(), column.bindLength - n, 0);
    ++bit;
  }
  const size_t length = row.size() - 2;
  row[0] = static_cast<unsigned char>(length & 0xFF);
  row[1] = static_cast<unsigned char>(length >> 8);
  return row;
}

struct Layout {
  const char* name;
  // Per field: bytes of its value, 0 or 1 byte of null indicator, slot length, fixed.
  std::vector<std::vector<uint32_t>> fields;
  bool sequence;
  bool sameShape;
};

std::vector<TeradataLoadColumn> columnsOf(const Layout& layout, uint32_t& recordLength) {
  std::vector<TeradataLoadColumn> columns;
  recordLength = 0;
  for (const auto& f : layout.fields) {
    TeradataLoadColumn column{recordLength, f[1], f[0], f[2], f[3] != 0, false, nullptr};
    columns.push_back(column);
    recordLength += f[1] + f[0];
  }
  return columns;
}

TEST(TeradataRowBuilder, RowsEqualTheFormatWhicheverWayTheyAreBuilt) {
  std::vector<std::vector<uint32_t>> many(130, std::vector<uint32_t>{1, 0, 1, 1});
  std::vector<Layout> layouts = {
      {"the benchmark's", {{4, 0, 4, 1}, {4, 0, 4, 1}, {4, 0, 4, 1}, {2, 0, 2, 1}, {4, 0, 4, 1},
                           {8, 0, 8, 1}, {10, 0, 10, 1}, {20, 0, 20, 0}}, false, true},
      {"with the sequence column", {{4, 0, 4, 1}, {20, 0, 20, 0}, {3, 0, 3, 1}}, true, true},
      {"odd lengths", {{1, 0, 1, 1}, {3, 0, 3, 1}, {5, 0, 5, 0}, {7, 0, 7, 1}, {17, 0, 17, 0},
                       {33, 0, 33, 1}, {6, 0, 6, 0}, {40, 0, 40, 0}, {15, 0, 15, 1}}, false, true},
      {"empty variable values", {{0, 0, 0, 0}, {2, 0, 2, 1}, {0, 0, 0, 0}}, true, true},
      {"130 columns: 17 indicator bytes", many, true, true},
      {"nullable fields", {{4, 1, 4, 1}, {9, 1, 9, 0}, {2, 0, 2, 1}}, false, false},
      {"a value shorter than its slot", {{3, 0, 5, 1}, {4, 0, 4, 1}}, true, false},
  };
  // Rows of one to nine 16-byte moves, with and without a short last move.
  static const char* const kMoveNames[] = {"1 move",  "2 moves", "3 moves", "4 moves", "5 moves",
                                           "6 moves", "7 moves", "8 moves", "9 moves"};
  for (uint32_t moves = 1; moves <= 9; ++moves) {
    layouts.push_back({kMoveNames[moves - 1], {{16 * moves - 3, 0, 16 * moves - 3, 1}}, false,
                       true});
    layouts.push_back({kMoveNames[moves - 1], {{4, 0, 4, 1}, {16 * moves - 14, 0,
                                                16 * moves - 14, 1}}, false, true});
  }
  constexpr uint32_t kRecords = 37;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    uint32_t recordLength = 0;
    const std::vector<TeradataLoadColumn> columns = columnsOf(layout, recordLength);
    // The records fill their allocation exactly; every third nullable value is null.
    std::vector<unsigned char> records(static_cast<size_t>(recordLength) * kRecords);
    for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<unsigned char>(i * 7 + 3);
    for (uint32_t r = 0; r < kRecords; ++r) {
      for (const TeradataLoadColumn& column : columns) {
        if (column.indicatorLength > 0) records[r * recordLength + column.fieldOffset] = r % 3;
      }
    }
    TeradataRowBuilder builder;
    builder.plan(columns, layout.sequence);
    EXPECT_EQ(builder.hasSameShapeRows(), layout.sameShape);

    std::vector<unsigned char> expected;
    for (uint32_t r = 0; r < kRecords; ++r) {
      const auto row = expectedRow(columns, &records[r * recordLength], layout.sequence, r);
      expected.insert(expected.end(), row.begin(), row.end());
    }
    std::vector<unsigned char> oneByOne(expected.size() + TeradataRowBuilder::kRowBufferSlack);
    std::vector<uint32_t> statuses(columns.size(), 0);
    size_t used = 0;
    for (uint32_t r = 0; r < kRecords; ++r) {
      bool failed = true;
      used += builder.build(&records[r * recordLength], &oneByOne[used], r, statuses.data(),
                            failed);
      EXPECT_FALSE(failed);
    }
    ASSERT_EQ(used, expected.size());
    oneByOne.resize(used);
    EXPECT_EQ(oneByOne, expected);
    if (!layout.sameShape) continue;

    // Exactly sized inputs so that the last records take the exact moves.
    std::vector<unsigned char> input(records);
    std::vector<unsigned char> together(expected.size() + TeradataRowBuilder::kRowBufferSlack,
                                        0xEE);
    double number = 0.0;
    const uint64_t bytes = builder.buildSameShapeRows(input.data(), recordLength, kRecords,
                                                      together.data(), number);
    ASSERT_EQ(bytes, expected.size());
    together.resize(bytes);
    EXPECT_EQ(together, expected);
    EXPECT_EQ(number, layout.sequence ? static_cast<double>(kRecords) : 0.0);
  }
}

}  // namespace TALVANE_UNITY_ID
