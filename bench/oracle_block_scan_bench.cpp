// Scans an Oracle-style datafile (made by common/DatabaseIo/Oracle/tests/data/make_datafile.py
// --big) with the direct read's block scanner: every block below the high-water mark is read
// in runs of 1 MiB, every row put together and its columns copied into a 1 MiB stage buffer
// as the records of the read would be. Prints rows, MB/s of the file and allocations per
// 1,000 rows (counted by the program's allocator).
//
//   oracle_block_scan_bench DATAFILE
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/counting_allocator.h"
#include "common/DatabaseIo/Oracle/OracleBlockScanner.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATAFILE\n", argv[0]);
    return 2;
  }
  std::vector<OracleTableSegment> segments(1);
  segments[0].setHeaderFile(7);
  segments[0].setRelativeFileNumber(4);
  segments[0].headerBlock(2);
  segments[0].setTablespaceNumber(5);
  segments[0].setBlockSize(8192);
  std::vector<std::unique_ptr<OracleDatafile>> datafiles;
  datafiles.push_back(std::make_unique<OracleDatafile>(7, 4, 5, 8192, argv[1]));
  OracleBlockScanner scanner(&segments, &datafiles);
  std::vector<unsigned char> stage(1 << 20);
  size_t used = 0;
  uint64_t rows = 0;
  uint64_t checksum = 0;
  OracleBlockScanner::Row row;
  const auto start = std::chrono::steady_clock::now();
  uint64_t allocationsAtStart = 0;
  uint64_t blocks = 0;
  int status = OracleBlockScanner::kBlock;
  for (;;) {
    const unsigned char* block = nullptr;
    status = scanner.nextDataBlock(block);
    if (status != OracleBlockScanner::kBlock) break;
    if ((status = scanner.openDataBlock(block)) != OracleBlockScanner::kBlock) break;
    const uint32_t count = scanner.getRowCount();
    for (uint32_t r = 0; r < count; ++r) {
      // Rows held plainly go by the block road; it leaves the row it cannot take at r.
      uint32_t copied = 0;
      used += scanner.copyPlainRows(r, 2, stage.data() + used,
                                    static_cast<uint32_t>(stage.size() - used), copied);
      rows += copied;
      if (r >= count) break;
      const uint32_t offset = scanner.firstPieceOffset(r, status);
      if (status != OracleBlockScanner::kBlock) break;
      if (offset == 0) continue;
      if ((status = scanner.readRow(offset, 1, row)) != OracleBlockScanner::kBlock) break;
      for (uint32_t c = 0; c < 2; ++c) {
        const uint32_t length = row.present[c] != 0 ? row.length[c] : 0;
        if (used + length + 2 > stage.size()) {
          checksum += stage[used / 2];
          used = 0;
        }
        stage[used++] = static_cast<unsigned char>(length);
        std::memcpy(stage.data() + used, row.value[c], length);
        used += length;
      }
      ++rows;
    }
    if (blocks++ == 0) allocationsAtStart = bench_allocations.load();
    if (status != OracleBlockScanner::kBlock) break;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != OracleBlockScanner::kEnd) {
    std::fprintf(stderr, "scan ended with status %d\n", status);
    return 1;
  }
  const double bytes = static_cast<double>(scanner.getBlocksRead()) * 8192.0;
  std::printf("rows %llu  blocks %llu  %.2f s  %.1f MB/s  %.4f allocations per 1,000 rows"
              "  (checksum %llu)\n",
              static_cast<unsigned long long>(rows),
              static_cast<unsigned long long>(scanner.getBlocksRead()), seconds,
              bytes / seconds / 1e6,
              rows == 0 ? 0.0
                        : static_cast<double>(bench_allocations.load() - allocationsAtStart) *
                              1000.0 / static_cast<double>(rows),
              static_cast<unsigned long long>(checksum));
  return 0;
}
