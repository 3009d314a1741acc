// Sort-core services of the conversion modules: draining a buffer set's sortwork writes, the
// memory estimate and the joining of key-building partitions.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/vhmemphase.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/conversions/vhclrio.h"
#include "engine/sort/vhmrgbuf.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"
#include "engine/sort/vhworker.h"

namespace {

class SortCoreServices : public InvocationTest {};

TEST_F(SortCoreServices, MemoryEstimateSumsItsTerms) {
  // Only a1 and a5/a6: T1 = 2 x up(8 x 4, 512) = 1024, T2 = 2 x 4 = 8, T11 = 48.
  EXPECT_EQ(vh_estimate_memory(2, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 1080);
  // The join of two sides: t = 3, u = 7, r = 1000.
  const int32_t m = 4 << 20;
  const double joined = vh_estimate_memory(3, 2 << 20, 3, 7, m, 7, m, 0, 7, 0, 0, 0, 0, 0, 0, 0,
                                           1, 0, 1000, 0);
  // T1 = 3 x up(8 x 599186, 512) = 14381568, T2 = 12582912, T3 = 6291456, T5 = 16 x 599186 =
  // 9586976, T9 = 1000, T11 = 72.
  const double expected = 42843984;
  EXPECT_EQ(joined, expected);
  // The 64-bit terms are not cut to 32 bits.
  EXPECT_EQ(vh_estimate_memory(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, int64_t{1} << 40,
                               0, int64_t{1} << 41),
            static_cast<double>((int64_t{1} << 40) + (int64_t{1} << 41)));
}

// Partitions are joined by closing up their address tables; the records stay where they are. The
// checks compare addresses, so the contents of the records do not matter.
TEST_F(SortCoreServices, JoinedPartitionsFollowEachOther) {
  unsigned char records[64];
  KeyAddress table[8] = {};
  KeyAddress second[3] = {records + 10, records + 11, records + 12};
  KeyAddress third[1] = {records + 20};
  // The first partition's two entries already stand at the start of the common table, which is why
  // p[0] gets no table of its own. The entries of the others have to be copied in behind them.
  table[0] = records;
  table[1] = records + 1;
  KatPartition p[3] = {};
  p[0].filledCount = 2;
  p[0].sliceRecordStart = records;
  p[0].sliceRecordCursor = records + 10;
  p[0].shortestRecord = 9;
  p[1].sliceTableStart = second;
  p[1].filledCount = 3;
  p[1].sliceRecordStart = records + 10;
  p[1].sliceRecordCursor = records + 20;
  p[1].shortestRecord = 4;
  p[1].nullKeyFlag = 1;
  p[2].sliceTableStart = third;
  p[2].filledCount = 1;
  p[2].sliceRecordStart = records + 20;
  p[2].sliceRecordCursor = records + 25;
  // The marker of a partition without a shortest record. It must not displace the real lengths 9
  // and 4, of which the smaller one wins.
  p[2].shortestRecord = kRsaNoShortestRecord;
  p[0].next = &p[1];
  p[1].next = &p[2];
  RecordStorageArea area{};
  area.areaStart = records;
  area.tableStart = area.tableCursor = table;
  area.partitions = &p[0];
  vh_join_partitions(&area);
  // The sums over the chain: 2 + 3 + 1 = 6 entries and 10 + 10 + 5 = 25 record bytes. The record
  // cursor ends where the last partition's does, and one partition with a null key is enough to
  // set the flag.
  EXPECT_EQ(area.entryCount, 6);
  EXPECT_EQ(area.workCounter, 25);
  EXPECT_EQ(area.recordCursor, records + 25);
  EXPECT_EQ(area.shortestRecord, 4);
  EXPECT_EQ(area.nullKeyFlag, 1);
  const KeyAddress expected[6] = {records, records + 1, records + 10, records + 11, records + 12,
                                  records + 20};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(table[i], expected[i]) << i;
}

TEST_F(SortCoreServices, DrainedSortworkWritesAreBookedAndReadBack) {
  // A writable array, because mkdtemp replaces the X characters in place.
  char pattern[] = "/tmp/tlv_clrio_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  // Set before vhppctl_init runs and removed at the end, so that later tests in this process do
  // not inherit it.
  setenv("VARNHOLT_MAXIMUM_CPU_PROCESSES", "1", 1);
  vhppctl_init();
  // Holds a pointer to the bytes of dir, so dir must stay unchanged while the sortwork is in use.
  WorkspaceDirectory work{dir.data(), static_cast<int32_t>(dir.size()), nullptr};
  SortworkSet sortwork{};
  const SortworkSettings settings{0, &work, 0, 2};
  vhswini(&settings, nullptr, nullptr, &sortwork);
  SortworkDirectorySet* d = sortwork.directories;
  // Buffers are sized as multiples of the directory's block size, which makes each write cover
  // whole blocks.
  const int64_t bs = d->blockSize;
  MergeAllocations allocations{};
  int64_t planned = 0, allocated = 0;
  MergeBufferSet* set =
      vh_alloc_merge_buffer_sets(0, 4 * bs, 0, 0, 0, 3, &allocations, &planned, &allocated);
  ASSERT_EQ(set->count, 3);
  SortworkString* string = nullptr;
  // Declared outside the loop because a write may still be in flight when its iteration ends.
  SortworkRequest requests[3];
  for (int i = 0; i < 3; ++i) {
    std::memset(set->entries[i].block, 'a' + i, static_cast<size_t>(4 * bs));
    vhsw_get_extent(4, d, &string);
    // Each buffer goes to string->last, the extent just obtained. Taking the extent first is what
    // keeps the three writes apart and in the order a, b, c.
    vhswrt_start(set->entries[i].block, 4 * bs, string->last, &requests[i], d);
    // Hands the request to the buffer set, which is how the waiting routines find it.
    set->entries[i].pendingWrite = requests[i].io;
  }
  // The writes run on the device's I/O worker.
  EXPECT_NE(set->entries[0].pendingWrite, nullptr);
  // A completed write is reported only for entries from the index asked on.
  const int32_t done = vh_wait_request_done(set, 1);
  EXPECT_TRUE(done == 1 || done == 2) << done;
  SortworkWriteContext context{d, string};
  // Waits for the remaining writes and clears their entries. Reading back before this point could
  // meet blocks not yet written.
  vhclrio(set, &context);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(set->entries[i].pendingWrite, nullptr);
  // Draining a set with nothing in flight returns at once.
  vhclrio(set, &context);
  // With no write pending, -1 is returned instead of an index.
  EXPECT_EQ(vh_wait_request_done(set, 0), -1);
  std::string back;
  std::string chunk(static_cast<size_t>(12 * bs), '\0');
  // vhswrdp receives the address of string and moves it on; the loop ends when it leaves null.
  // bytes tells how much of the chunk a read filled, so just that part is appended.
  while (string != nullptr) {
    SortworkRequest request;
    int64_t bytes = 0;
    vhsw_read_chunk(reinterpret_cast<unsigned char*>(chunk.data()), 12 * bs, string, &bytes,
                    &request);
    vhswrdp(d, &string, &request, 0);
    back.append(chunk.data(), static_cast<size_t>(bytes));
  }
  // The order follows the extents, not the order in which the writes completed.
  EXPECT_EQ(back, std::string(4 * bs, 'a') + std::string(4 * bs, 'b') + std::string(4 * bs, 'c'));
  // The I/O workers end before the files they write to are closed. The directory goes last, since
  // rmdir removes an empty one alone.
  vh_workers_end();
  vhsw_close_files(d);
  vhfree_phase_areas(&allocations);
  unsetenv("VARNHOLT_MAXIMUM_CPU_PROCESSES");
  rmdir(dir.c_str());
}

}  // namespace
