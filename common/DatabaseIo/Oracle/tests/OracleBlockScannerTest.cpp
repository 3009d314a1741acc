// The direct read's block scanner over datafiles made by tests/data/make_datafile.py: every
// live row below the high-water mark arrives once (deleted rows, directory entries of -1,
// migrated and chained rows, long columns), nothing above the mark is read, and damaged blocks
// end the scan with the block's address instead of reading outside it.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "common/DatabaseIo/Oracle/OracleBlockScanner.h"

namespace TALVANE_UNITY_ID {

namespace fs = std::filesystem;

uint32_t at(uint32_t block) { return OracleBlockScanner::makeBlockAddress(4, block, false); }

class OracleBlockScan : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tlv_blockscan_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Makes the datafile (damaged as asked) and answers the expected rows.
  std::vector<std::string> make(const std::string& damage = "") {
    const std::string command = "python3 '" + std::string(TALVANE_TEST_DATA) +
                                "/make_datafile.py' '" + file() + "' '" + rowsFile() + "'" +
                                (damage.empty() ? "" : " --damage " + damage);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::vector<std::string> rows;
    std::ifstream in(rowsFile());
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    return rows;
  }
  std::string file() const { return (dir_ / "users01.dbf").string(); }
  std::string rowsFile() const { return (dir_ / "rows.txt").string(); }

  void describe(const std::string& name) {
    OracleTableSegment segment;
    segment.setHeaderFile(7);
    segment.setRelativeFileNumber(4);
    segment.headerBlock(2);
    segment.setTablespaceName("USERS");
    segment.setTablespaceNumber(5);
    segment.setBlockSize(8192);
    segments_.assign(1, segment);
    datafiles_.clear();
    datafiles_.push_back(std::make_unique<OracleDatafile>(7, 4, 5, 8192, name));
  }

  // Scans every row; answers the last status.
  int scan(OracleBlockScanner& scanner, std::vector<std::string>& rows) {
    OracleBlockScanner::Row row;
    for (;;) {
      const unsigned char* block = nullptr;
      int status = scanner.nextDataBlock(block);
      if (status != OracleBlockScanner::kBlock) return status;
      status = scanner.openDataBlock(block);
      if (status != OracleBlockScanner::kBlock) return status;
      for (uint32_t r = 0; r < scanner.getRowCount(); ++r) {
        const uint32_t offset = scanner.firstPieceOffset(r, status);
        if (status != OracleBlockScanner::kBlock) return status;
        if (offset == 0) continue;
        status = scanner.readRow(offset, 1, row);
        if (status != OracleBlockScanner::kBlock) return status;
        std::string line;
        for (uint32_t c = 0; c < 2; ++c) {
          if (c > 0) line += " ";
          if (c >= row.columns || row.present[c] == 0) {
            line += "-";
            continue;
          }
          static const char kDigits[] = "0123456789abcdef";
          for (uint32_t k = 0; k < row.length[c]; ++k) {
            line += kDigits[row.value[c][k] >> 4];
            line += kDigits[row.value[c][k] & 15];
          }
        }
        rows.push_back(line);
      }
    }
  }

  // The ways stage takes rows: readRow alone, or the block road first, copied into the area
  // (copyPlainRows) or found where they lie (findPlainRows) and copied from there.
  enum Road { kRowRoad, kCopyRoad, kPlaceRoad };

  // Scans every row into stage areas of `room` bytes as the direct read's records take them
  // (each of the first `positions` columns as a length byte, 0 for a null, and its bytes), by
  // the road; answers the last status, every byte the areas received, in order, and the rows.
  // The place road finds up to 256 rows at a time with a large room, else one.
  int stage(OracleBlockScanner& scanner, uint32_t positions, Road road, uint32_t room,
            std::string& out, uint64_t& rows) {
    std::vector<uint32_t> columns(256 * positions);
    uint32_t indexes[256];
    std::vector<unsigned char> area(room + 70000);
    uint32_t used = 0;
    OracleBlockScanner::Row row;
    const auto flush = [&] {
      out.append(reinterpret_cast<const char*>(area.data()), used);
      used = 0;
    };
    int status = OracleBlockScanner::kBlock;
    for (;;) {
      const unsigned char* block = nullptr;
      if ((status = scanner.nextDataBlock(block)) != OracleBlockScanner::kBlock) break;
      if ((status = scanner.openDataBlock(block)) != OracleBlockScanner::kBlock) break;
      const uint32_t count = scanner.getRowCount();
      for (uint32_t r = 0; r < count; ++r) {
        if (road == kCopyRoad) {
          uint32_t copied = 0;
          used += scanner.copyPlainRows(r, positions, area.data() + used, room - used, copied);
          EXPECT_LE(used, room);
          rows += copied;
          if (r >= count) break;
        } else if (road == kPlaceRoad) {
          const uint32_t from = r;
          const uint32_t found = scanner.findPlainRows(r, positions, columns.data(), indexes,
                                                       room >= 4096 ? 256 : 1);
          for (uint32_t k = 0; k < found; ++k) {
            EXPECT_TRUE(indexes[k] >= from && indexes[k] < r &&
                        (k == 0 || indexes[k - 1] < indexes[k]));
            // Each column's length byte where the one before it ends.
            const uint32_t* const at = columns.data() + k * positions;
            const uint32_t start = at[0];
            uint32_t length = 0;
            for (uint32_t c = 0; c < positions; ++c) {
              EXPECT_EQ(at[c], start + length);
              length += 1 + block[start + length];
            }
            if (used + length > room) flush();
            std::memcpy(area.data() + used, block + start, length);
            used += length;
            ++rows;
          }
          if (r >= count) break;
          if (found > 0) {
            --r;  // the loop's step comes back to the row the road stopped at
            continue;
          }
        }
        const uint32_t offset = scanner.firstPieceOffset(r, status);
        if (status != OracleBlockScanner::kBlock) break;
        if (offset == 0) continue;
        if ((status = scanner.readRow(offset, positions - 1, row)) != OracleBlockScanner::kBlock) {
          break;
        }
        uint32_t length = 0;
        for (uint32_t c = 0; c < positions; ++c) {
          if (c < row.columns && row.present[c] != 0) length += 1 + row.length[c];
          else length += 1;
        }
        if (used + length > room) flush();
        for (uint32_t c = 0; c < positions; ++c) {
          const bool present = c < row.columns && row.present[c] != 0;
          const uint32_t bytes = present ? row.length[c] : 0;
          area[used++] = static_cast<unsigned char>(bytes);
          if (bytes > 0) std::memcpy(area.data() + used, row.value[c], bytes);
          used += bytes;
        }
        // A row longer than the area took it whole.
        if (used >= room) flush();
        ++rows;
      }
      if (status != OracleBlockScanner::kBlock) break;
    }
    flush();
    return status;
  }

  fs::path dir_;
  std::vector<OracleTableSegment> segments_;
  std::vector<std::unique_ptr<OracleDatafile>> datafiles_;
};

TEST_F(OracleBlockScan, EveryLiveRowBelowTheHighWaterMarkArrivesOnce) {
  const std::vector<std::string> expected = make();
  ASSERT_GT(expected.size(), 250u);
  describe(file());
  OracleBlockScanner scanner(&segments_, &datafiles_);
  std::vector<std::string> rows;
  EXPECT_EQ(scan(scanner, rows), OracleBlockScanner::kEnd);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, expected);
  // The header, extent 0 (8 blocks), the map block, extent 1 up to the mark (5 blocks) and the
  // chained row's second block: nothing above the mark.
  EXPECT_EQ(scanner.getBlocksRead(), 16u);
}

TEST_F(OracleBlockScan, RunsReadAheadGiveTheSameRowsAndStopAtTheMark) {
  // Extents of 1024 blocks, each read in runs of 128 while the next run is read ahead; the
  // mark lies 300 blocks into extent 1, so the last run is cut short and the blocks after it,
  // full of rows, are never read.
  const uint32_t mark = 1024 + 300;
  const std::string command = "python3 '" + std::string(TALVANE_TEST_DATA) +
                              "/make_datafile.py' --big '" + file() + "' 16 " +
                              std::to_string(mark) + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  describe(file());
  std::map<std::string, uint32_t> seen;
  {
    OracleBlockScanner scanner(&segments_, &datafiles_);
    std::vector<std::string> rows;
    EXPECT_EQ(scan(scanner, rows), OracleBlockScanner::kEnd);
    // Every block below the mark but the header holds the same 200 rows.
    EXPECT_EQ(rows.size(), (mark - 1) * 200u);
    for (const std::string& row : rows) ++seen[row];
    // The header block, then extent 0 (which starts with the header) and extent 1 to the mark.
    EXPECT_EQ(scanner.getBlocksRead(), mark + 1);
  }
  ASSERT_EQ(seen.size(), 200u);
  for (const auto& [row, count] : seen) EXPECT_EQ(count, mark - 1) << row;
  EXPECT_EQ(seen.begin()->first.substr(0, 14), "31303030303030");
  EXPECT_EQ(datafiles_[0]->getFurthestRead(), (2u + mark) * 8192u);
}

TEST_F(OracleBlockScan, DamagedBlocksAndMissingFilesEndTheScanWithTheirCause) {
  struct Case {
    const char* damage;
    bool missingFile;
    int status;
    uint32_t errorData;
  };
  const Case cases[] = {
      {"dir", false, OracleBlockScanner::kBadBlock, at(8)},
      {"column", false, OracleBlockScanner::kBadBlock, at(9)},
      {"chain", false, OracleBlockScanner::kBadBlock, at(5)},
      {"head", false, OracleBlockScanner::kBadBlock, at(8)},
      {"short", false, OracleBlockScanner::kBadBlock, at(9)},
      {"edge", false, OracleBlockScanner::kBadBlock, at(9)},
      {"", true, OracleBlockScanner::kOpenFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    make(c.damage);
    describe(c.missingFile ? file() + ".gone" : file());
    OracleBlockScanner scanner(&segments_, &datafiles_);
    std::vector<std::string> rows;
    EXPECT_EQ(scan(scanner, rows), c.status);
    if (c.missingFile) {
      ASSERT_NE(scanner.getFailingDatafile(), nullptr);
      EXPECT_EQ(scanner.getFailingDatafile()->getFileNumber(), 7);
      EXPECT_EQ(scanner.getFailingDatafile()->getErrorCode(), ENOENT);
    } else {
      EXPECT_EQ(scanner.getErrorData(), c.errorData);
    }
  }
}

TEST_F(OracleBlockScan, TheBlockRoadGivesEveryRowsBytesAsReadRowDoesAndStopsWhereItStops) {
  // Plain rows, nulls, empty and 300-byte columns, deleted, migrated and chained rows, and
  // blocks damaged near and far from their end; rows of one to five columns (the block road
  // has its own loop for up to four); stage areas large and small (the road stops where a row
  // would not fit), and the rows it finds where they lie, many or one at a time.
  // "odd": a row whose flags say both last piece and last column continued (read as a row
  // whose last column is null), which only the careful road takes.
  const struct {
    const char* how;
    bool ends;  // the scan reaches the end (with two columns or more)
  } files[] = {{"", true},
               {"--typed", true},
               {"--damage odd", true},
               {"--damage dir", false},
               {"--damage column", false},
               {"--damage chain", false},
               {"--damage head", false},
               {"--damage short", false},
               {"--damage edge", false},
               {"--damage far", false}};
  uint64_t plainRows = 0;
  for (const auto& [how, ends] : files) {
    const std::string command = "python3 '" + std::string(TALVANE_TEST_DATA) +
                                "/make_datafile.py' '" + file() + "' '" + rowsFile() + "' " + how;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    describe(file());
    for (uint32_t positions = 1; positions <= 5; ++positions) {
      for (const uint32_t room : {1u << 20, 61u}) {
        SCOPED_TRACE(std::string(how) + ", columns " + std::to_string(positions) + ", room " +
                     std::to_string(room));
        OracleBlockScanner careful(&segments_, &datafiles_);
        OracleBlockScanner fast(&segments_, &datafiles_);
        std::string expected;
        std::string got;
        uint64_t expectedRows = 0;
        uint64_t gotRows = 0;
        const int status = stage(careful, positions, kRowRoad, room, expected, expectedRows);
        EXPECT_EQ(stage(fast, positions, kCopyRoad, room, got, gotRows), status);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(gotRows, expectedRows);
        EXPECT_EQ(fast.getErrorData(), careful.getErrorData());
        OracleBlockScanner placed(&segments_, &datafiles_);
        std::string found;
        uint64_t foundRows = 0;
        EXPECT_EQ(stage(placed, positions, kPlaceRoad, room, found, foundRows), status);
        EXPECT_EQ(found, expected);
        EXPECT_EQ(foundRows, expectedRows);
        EXPECT_EQ(placed.getErrorData(), careful.getErrorData());
        // A damage some columns lie beyond can pass unseen with fewer columns read.
        if (positions >= 2) {
          EXPECT_EQ(status == OracleBlockScanner::kEnd, ends);
        }
        if (positions == 2) plainRows += expectedRows;
      }
    }
  }
  EXPECT_GT(plainRows, 1000u);
}

TEST(OracleBlockAddress, FileAndBlockOrOneBigfileBlockNumber) {
  uint32_t file = 0;
  uint32_t block = 0;
  OracleBlockScanner::splitBlockAddress((4u << 22) | 77u, false, file, block);
  EXPECT_EQ(file, 4u);
  EXPECT_EQ(block, 77u);
  OracleBlockScanner::splitBlockAddress(0xF0000001u, true, file, block);
  EXPECT_EQ(file, 1024u);
  EXPECT_EQ(block, 0xF0000001u);
  EXPECT_EQ(OracleBlockScanner::makeBlockAddress(1024, 0xF0000001u, true), 0xF0000001u);
}

}  // namespace TALVANE_UNITY_ID
