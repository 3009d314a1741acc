/*
 * Exercises the storage areas that hold records and their key addresses, from allocation through
 * chaining, partitioning and reuse to release. An area is one block: record bytes first, then a
 * table of 8-byte key addresses, then an optional extra part sized as a share of the record bytes.
 * Most tests describe the sizes in a layout, build a chain from it, work on its areas directly and
 * reset the chain at the end. Allocation limits set by the tests force the smaller sizes and the
 * failures; status 42 means success and 84 that the storage was not obtained.
 */
#include "engine/sort/vhrsa.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhcntlst.h"

namespace {

class Rsa : public InvocationTest {
 protected:
  // Runs even when an ASSERT leaves a test early, so neither the allocation limits nor the
  // environment variable, which belongs to the whole process, carries over into the next test.
  void TearDown() override {
    vhbfral_set_test_limits(0, 0);
    unsetenv("TLV_NO_MIN_BUF_SIZE");
    InvocationTest::TearDown();
  }

  // The invocation's large-block and general-area bytes, to prove nothing was left behind.
  static std::pair<std::int64_t, std::int64_t> usage() {
    // The peak is fetched but not returned: it may stay raised after everything has been freed and
    // would spoil a before and after comparison.
    std::int64_t inUse = 0, peak = 0, general = 0;
    vhmem_invocation_usage(&inUse, &peak, &general);
    return {inUse, general};
  }
};

// Runs body under a frame and answers the raised message's number and its text insert.
template <class Body>
std::pair<int, std::string> raisedBy(Body body) {
  // The number stays 0 if the recovery code below never runs, and becomes -1 if it runs but finds
  // no pending message.
  ErrorFrame frame{};
  int number = 0;
  std::string trace;
  vherrframe_guard(
      frame, [](ErrorFrame*, int*) { return kFrameJump; }, nullptr, body,
      [&] {
        // Taking the pending message makes this code responsible for freeing it, so the insert's
        // text is copied into the string before the chain is released.
        MessageRecord* pending = vhmsg_take_pending();
        number = pending != nullptr ? pending->number : -1;
        if (pending != nullptr && pending->insertCount == 2)
          trace.assign(static_cast<const char*>(pending->inserts[1].pointer),
                       static_cast<std::size_t>(pending->inserts[1].length));
        vhmsg_free_chain(pending);
      });
  return {number, trace};
}

// By default the first area's limit equals its record bytes, which leaves the whole area usable.
// Layout kind 5 gives areas without a key work context, so most tests need not set up any keys.
RsaLayout layoutOf(std::int64_t bytes, std::int32_t entries, std::int64_t minimumBytes,
                   std::int32_t minimumEntries, std::int32_t count, double share = 0.0) {
  RsaLayout layout{};
  layout.recordBytes = bytes;
  layout.keyEntries = entries;
  layout.minimumRecordBytes = minimumBytes;
  layout.minimumKeyEntries = minimumEntries;
  layout.firstAreaLimit = bytes;
  layout.largestCount = count;
  layout.areaCount = count;
  layout.layoutKind = 5;
  layout.extraShare = share;
  return layout;
}

// The results start as null or -1, values a successful allocation does not give, so a test can
// tell that a refused call left them untouched.
struct Allocated {
  int status;
  unsigned char* start = nullptr;
  std::int64_t recordBytes = -1;
  KeyAddress* table = nullptr;
  std::int32_t capacity = -1;
  unsigned char* extra = nullptr;
  std::int64_t extraBytes = -1;
};

// The arguments are the preferred and minimum record bytes, the preferred and minimum table
// entries, and the extra share.
Allocated allocate(std::int64_t a, std::int64_t b, std::int32_t c, std::int32_t d, double x) {
  Allocated r;
  r.status = vh_rsa_allocate(a, b, c, d, 1, &r.start, x, &r.recordBytes, &r.table, &r.capacity,
                             &r.extra, &r.extraBytes);
  return r;
}

// The size is either the preferred or the minimum one, with nothing between. At share 0.15 the
// preferred block needs 8000 + 800 + 1200 = 10000 bytes; a limit of 6000 refuses it, and the
// minimum of 4000 + 400 + 600 = 5000 is taken although 1000 more were allowed. A fractional share
// is cut down: 8000 x 0.3333 = 2666.4 gives 2666.
TEST_F(Rsa, AreaTakesThePreferredOrTheMinimumSizeAndTheExtraAreaTakesTheRest) {
  struct Case {
    const char* what;
    std::int64_t largest;  // test limit of one allocation, 0 none
    double share;
    std::int64_t records;
    std::int32_t entries;
    std::int64_t extra;
  };
  // Preferred 8000 + 8 x 100 + 8000 x share, minimum 4000 + 8 x 50 + 4000 x share.
  const Case cases[] = {
      {"preferred", 0, 0.15, 8000, 100, 1200},
      {"only the minimum", 6000, 0.15, 4000, 50, 600},
      {"minimum without share", 6000, 0.0, 4000, 50, 0},
      {"share with a fraction", 0, 0.3333, 8000, 100, 2666},
  };
  for (const Case& c : cases) {
    vhbfral_set_test_limits(c.largest, 0);
    Allocated r = allocate(8000, 4000, 100, 50, c.share);
    ASSERT_EQ(r.status, 42) << c.what;
    EXPECT_EQ(r.recordBytes, c.records) << c.what;
    EXPECT_EQ(r.capacity, c.entries) << c.what;
    EXPECT_EQ(reinterpret_cast<unsigned char*>(r.table), r.start + c.records) << c.what;
    EXPECT_EQ(r.extra, r.start + c.records + 8 * c.entries) << c.what;
    EXPECT_EQ(r.extraBytes, c.extra) << c.what;
    // Writing to the full reported size lets a memory checker notice a block shorter than its
    // three parts.
    std::memset(r.start, 0xA5, static_cast<std::size_t>(c.records + 8 * c.entries + c.extra));
    // Table and extra part lie inside the same block, so freeing its start releases them too.
    void* block = r.start;
    vh_free_buffer(&block);
  }
}

TEST_F(Rsa, AnAreaThatGetsNotEvenItsMinimumIsRefusedWith84) {
  // Even the minimum needs 4000 + 8 x 50 = 4400 bytes, so both attempts fail under this limit.
  vhbfral_set_test_limits(4000, 0);
  Allocated r = allocate(8000, 4000, 100, 50, 0.0);
  EXPECT_EQ(r.status, 84);
  EXPECT_EQ(r.start, nullptr);
  EXPECT_EQ(r.recordBytes, -1);

  // The failing form raises a message in place of returning the status, so it has to run under a
  // frame.
  auto raised = raisedBy([] {
    unsigned char* start = nullptr;
    std::int64_t bytes = 0, extraBytes = 0;
    KeyAddress* table = nullptr;
    std::int32_t capacity = 0;
    unsigned char* extra = nullptr;
    vh_rsa_allocate_or_fail(8000, 4000, 100, 50, 1, &start, 0.0, &bytes, &table, &capacity,
                            &extra, &extraBytes);
  });
  EXPECT_EQ(raised.first, 84);
  EXPECT_EQ(raised.second, "VHRSAAL");
}

TEST_F(Rsa, WithNoMinimumBufferSizeSetAFailedAreaIsNotRetriedSmaller) {
  setenv("TLV_NO_MIN_BUF_SIZE", "1", 1);
  // This limit would let the minimum of 4400 bytes through, so the refusal below comes from the
  // variable and not from a lack of room.
  vhbfral_set_test_limits(6000, 0);
  EXPECT_EQ(allocate(8000, 4000, 100, 50, 0.0).status, 84);
}

TEST_F(Rsa, ChainLinksItsAreasAndOnlyTheFirstHonoursTheFirstAreaLimit) {
  struct Case {
    std::int64_t limit;
    std::int64_t firstOffset;
  };
  // The limit is kept by starting the record cursor late: 4096 record bytes with a limit of 1024
  // start at offset 3072, leaving 1024 behind the cursor. A limit at or above the area's size
  // starts at 0, and a limit of 0 puts the cursor at the very end, so the first area takes no
  // records.
  const Case cases[] = {{1024, 4096 - 1024}, {4096, 0}, {9999, 0}, {0, 4096}};
  for (const Case& c : cases) {
    RsaLayout layout = layoutOf(4096, 64, 1024, 16, 3);
    layout.firstAreaLimit = c.limit;
    RsaChain chain{};
    ASSERT_EQ(vh_rsa_chain_create_tolerant(&layout, 1, &chain), 42);
    ASSERT_EQ(chain.areaCount, 3);
    int n = 0;
    for (RecordStorageArea* area = chain.firstArea; area != nullptr; area = area->next, ++n) {
      EXPECT_EQ(area->recordBytes, 4096);
      EXPECT_EQ(area->tableCapacity, 64);
      EXPECT_EQ(area->tableCursor, area->tableStart);
      EXPECT_EQ(area->extraCursor, area->extraStart);
      EXPECT_EQ(area->shortestRecord, kRsaNoShortestRecord);
      EXPECT_EQ(area->keyWorkContext, nullptr);  // layout kind 5
      EXPECT_EQ(area->recordCursor - area->areaStart, n == 0 ? c.firstOffset : 0) << c.limit;
    }
    EXPECT_EQ(n, 3);
    EXPECT_EQ(chain.fillCursor, chain.firstArea);
    EXPECT_EQ(chain.writeCursor, chain.firstArea);
    vh_rsa_chain_reset(&chain);
    EXPECT_EQ(chain.firstArea, nullptr);
    EXPECT_EQ(chain.areaCount, 0);
  }
}

TEST_F(Rsa, EveryAreaOfAnOrdinaryLayoutGetsItsOwnKeyWorkContext) {
  KeyDescList keys{};
  KeyCompareContext run{};
  run.keys = &keys;
  vhctx()->keyCompareContext = &run;
  RsaLayout layout = layoutOf(1024, 16, 1024, 16, 2);
  layout.layoutKind = 1;
  RsaChain chain{};
  ASSERT_EQ(vh_rsa_chain_create_tolerant(&layout, 1, &chain), 42);
  RecordStorageArea* first = chain.firstArea;
  ASSERT_NE(first->keyWorkContext, nullptr);
  ASSERT_NE(first->next->keyWorkContext, nullptr);
  EXPECT_NE(first->keyWorkContext, first->next->keyWorkContext);
  vh_rsa_chain_reset(&chain);
  // The context points to a local of this test and must not keep that address once the test
  // returns.
  vhctx()->keyCompareContext = nullptr;
}

// Asking for no areas counts as success in both forms, so callers must be ready for a chain whose
// first area is null.
TEST_F(Rsa, AreaCountZeroMakesAnEmptyChain) {
  RsaLayout layout = layoutOf(4096, 64, 1024, 16, 0);
  RsaChain chain{};
  EXPECT_EQ(vh_rsa_chain_create_tolerant(&layout, 1, &chain), 42);
  EXPECT_EQ(chain.firstArea, nullptr);
  EXPECT_EQ(chain.areaCount, 0);
  vh_rsa_chain_create_or_fail(&layout, 1, &chain);
  EXPECT_EQ(chain.firstArea, nullptr);
}

TEST_F(Rsa, AFailedChainLeavesNothingBehind) {
  // Room for two areas (preferred 4096 + 512) and a bit, not for the third even at its minimum.
  const auto before = usage();
  RsaLayout layout = layoutOf(4096, 64, 1024, 16, 3);
  // Two preferred areas use 9216 bytes and leave 1000, less than the third one's minimum of 1024 +
  // 8 x 16 = 1152. The third therefore fails after two were obtained, and the unchanged usage
  // shows that those two were given back.
  vhbfral_set_test_limits(0, 2 * 4608 + 1000);
  RsaChain chain{};
  EXPECT_EQ(vh_rsa_chain_create_tolerant(&layout, 1, &chain), 84);
  EXPECT_EQ(chain.firstArea, nullptr);
  EXPECT_EQ(chain.areaCount, 0);
  EXPECT_EQ(usage(), before);

  vhbfral_set_test_limits(0, 2 * 4608 + 1000);
  auto raised = raisedBy([&] { vh_rsa_chain_create_or_fail(&layout, 1, &chain); });
  EXPECT_EQ(raised.first, 84);
  EXPECT_EQ(raised.second, "VHRSAAL");
  EXPECT_EQ(chain.firstArea, nullptr);
  EXPECT_EQ(usage(), before);
}

// Slice sizes are the quotients, with record bytes also rounded down to a multiple of 8 so that
// slices start at aligned offsets. For 1000 bytes in 3 parts, 333 becomes 328 and the last part
// gets 1000 - 2 x 328 = 344; for 10 entries it gets 10 - 2 x 3 = 4.
TEST_F(Rsa, PartitionsSliceTableAndRecordsAndTheLastTakesTheRemainders) {
  struct Case {
    std::int32_t entries;
    std::int64_t bytes;
    int parts;
    std::int32_t entriesPerPart, lastEntries;
    std::int64_t bytesPerPart, lastBytes;
  };
  const Case cases[] = {
      {10, 1000, 3, 3, 4, 328, 344},     // neither divides
      {12, 960, 3, 4, 4, 320, 320},      // both divide
      {100, 800, 1, 100, 100, 800, 800}, // one part is the whole area
      {7, 1048, 2, 3, 4, 520, 528},      // R/N = 524 rounds down to 520
  };
  for (const Case& c : cases) {
    RsaLayout layout = layoutOf(c.bytes, c.entries, c.bytes, c.entries, 1);
    RsaChain chain{};
    ASSERT_EQ(vh_rsa_chain_create_tolerant(&layout, 1, &chain), 42);
    RecordStorageArea* area = chain.firstArea;
    std::vector<CountedList> queues(12, CountedList{});
    // The second round partitions an area that already has partitions, as happens when it is
    // loaded again, and must find the same slices with their counters reset.
    for (int round = 0; round < 2; ++round) {
      vhPartitionKatAndRsa(area, queues.data(), c.parts);
      ASSERT_EQ(queues[kKatFreePartitionQueue].count, c.parts);
      KeyAddress* table = area->tableStart;
      unsigned char* records = area->areaStart;
      int index = 0;
      for (KatPartition* part = area->partitions; part != nullptr; part = part->next, ++index) {
        const bool last = index == c.parts - 1;
        EXPECT_EQ(part->sliceTableStart, table);
        EXPECT_EQ(part->sliceEntries, last ? c.lastEntries : c.entriesPerPart);
        EXPECT_EQ(part->sliceRecordStart, records);
        EXPECT_EQ(part->sliceRecordBytes, last ? c.lastBytes : c.bytesPerPart);
        EXPECT_EQ(part->sliceTableCursor, part->sliceTableStart);
        EXPECT_EQ(part->sliceRecordCursor, part->sliceRecordStart);
        EXPECT_EQ(part->shortestRecord, kRsaNoShortestRecord);
        // Partitions queue up in chain order. Taking them off here also empties the queue, without
        // which the count check of the second round would not hold.
        EXPECT_EQ(vh_list_take_first(&queues[kKatFreePartitionQueue]), part);
        table += part->sliceEntries;
        records += part->sliceRecordBytes;
        // A worker's use of the slice, which the next load's partitioning must undo.
        part->filledCount = 5;
        part->nullKeyFlag = 1;
        part->shortestRecord = 3;
      }
      EXPECT_EQ(index, c.parts);
      // The slices end exactly where the table and the record bytes end, so they cover the area
      // without gaps or overlaps.
      EXPECT_EQ(table, area->tableStart + c.entries);
      EXPECT_EQ(records, area->areaStart + c.bytes);
    }
    vh_rsa_chain_reset(&chain);
  }
}

// The ratio is table bytes to record bytes, so the table gets T x ratio / (1 + ratio), cut to
// whole entries, and the records get the rest. For 0.1 that is 145.45 bytes, or 18 entries of 8
// bytes, which leaves 1600 - 144 = 1456 for records.
TEST_F(Rsa, KeyRatioRedividesTheAreaBetweenRecordsAndTable) {
  struct Case {
    double ratio;
    std::int64_t records;
    std::int32_t entries;
  };
  // T = 800 + 8 x 100 = 1600 bytes.
  const Case cases[] = {{1.0, 800, 100}, {0.25, 1280, 40}, {0.1, 1456, 18}};
  for (const Case& c : cases) {
    RsaLayout layout = layoutOf(800, 100, 800, 100, 1);
    RsaChain chain{};
    ASSERT_EQ(vh_rsa_chain_create_tolerant(&layout, 1, &chain), 42);
    RecordStorageArea* area = chain.firstArea;
    // Nonzero counters imitate an area in use. Since the division moves the table's start, earlier
    // entries no longer count and the area begins again as empty.
    area->entryCount = 7;
    area->workCounter = 9;
    vh_rsa_apply_key_ratio(area, c.ratio);
    EXPECT_EQ(area->recordBytes, c.records) << c.ratio;
    EXPECT_EQ(area->tableCapacity, c.entries) << c.ratio;
    EXPECT_EQ(reinterpret_cast<unsigned char*>(area->tableStart), area->areaStart + c.records);
    EXPECT_EQ(area->tableCursor, area->tableStart);
    EXPECT_EQ(area->entryCount, 0);
    EXPECT_EQ(area->workCounter, 0);
    vh_rsa_chain_reset(&chain);
  }
}

TEST_F(Rsa, UnwrittenSortedLoadsPassToThePlanInReverseOrderAndTheResetFreesTheRest) {
  const auto before = usage();
  RsaLayout layout = layoutOf(1024, 16, 1024, 16, 4);
  RsaChain chain{};
  ASSERT_EQ(vh_rsa_chain_create_tolerant(&layout, 1, &chain), 42);
  RecordStorageArea* a = chain.firstArea;
  RecordStorageArea* b = a->next;
  RecordStorageArea* c = b->next;
  RecordStorageArea* d = c->next;
  // The cursors mark how far each stage has come. Areas a and b lie between the write cursor and
  // the sorted cursor, so they are sorted but unwritten and are handed over; c and d stay in the
  // chain.
  chain.writeCursor = a;
  chain.keepCursor = b;
  chain.sortedCursor = c;
  chain.sortCursor = d;
  chain.fillCursor = nullptr;

  RsaStringLoads loads{reinterpret_cast<RecordStorageArea*>(&chain), 99};  // cleared first
  vh_phase1_keep_memory_strings(&chain, &loads);
  EXPECT_EQ(loads.count, 2);
  // Each area is put in front of the list, so b, taken last, comes first and a ends it.
  EXPECT_EQ(loads.first, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(chain.firstArea, c);
  // The keep and write cursors move on to c, as they would otherwise point at areas that have left
  // the chain.
  EXPECT_EQ(chain.keepCursor, c);
  EXPECT_EQ(chain.writeCursor, c);

  // Areas c and d: peak use leaves 1024 + 128 - 100 and 1024 + 128 - 0 untouched.
  c->peakUse = 100;
  EXPECT_EQ(vh_rsa_unused_bytes(&chain), (1152 - 100) + 1152);

  std::vector<CountedList> queues(12, CountedList{});
  // Partitioning c first makes the reset release an area that has partitions of its own as well as
  // a plain one.
  vhPartitionKatAndRsa(c, queues.data(), 2);
  vh_rsa_chain_reset(&chain);
  EXPECT_EQ(chain.firstArea, nullptr);
  EXPECT_EQ(chain.sortedCursor, nullptr);
  // The areas handed over are no longer reached by the chain's reset, so whoever holds the list
  // has to free them.
  vh_rsa_chain_free(loads.first);
  EXPECT_EQ(usage(), before);
}

TEST_F(Rsa, EmptyingAnAreaResetsItsCursorsAndCounters) {
  RsaLayout layout = layoutOf(1024, 16, 1024, 16, 1, 0.5);
  RsaChain chain{};
  ASSERT_EQ(vh_rsa_chain_create_tolerant(&layout, 1, &chain), 42);
  RecordStorageArea* area = chain.firstArea;
  area->tableCursor += 3;
  area->entryCount = 3;
  area->recordCursor += 40;
  area->extraCursor += 8;
  area->workCounter = area->extraUsed = 8;
  area->nullKeyFlag = 1;
  // Any non-null pointer serves here, as only its clearing is checked; the area itself is still
  // read afterwards.
  area->stringDescriptor = area;
  area->shortestRecord = 12;
  vh_rsa_empty(area);
  EXPECT_EQ(area->tableCursor, area->tableStart);
  EXPECT_EQ(area->entryCount, 0);
  EXPECT_EQ(area->recordCursor, area->areaStart);
  EXPECT_EQ(area->extraCursor, area->extraStart);
  EXPECT_EQ(area->workCounter + area->extraUsed + area->nullKeyFlag, 0);
  EXPECT_EQ(area->stringDescriptor, nullptr);
  EXPECT_EQ(area->shortestRecord, kRsaNoShortestRecord);
  vh_rsa_chain_reset(&chain);
}

// Growth from 100 entries by factor 2.0 reaches 210, or 150 where the maximum stops it. The stop
// flag is set only when the table is already at its maximum; switched-off growth and a failed
// allocation leave both table and flag as they were, so the caller can go on with the old table.
TEST_F(Rsa, PointerTableGrowsByItsFactorWithinTheMaximum) {
  struct Case {
    const char* what;
    int growthOff;
    double factor;
    std::int32_t maximum;
    std::int64_t largest;  // test limit, 0 none
    std::int32_t capacity;
    int stopped;
    bool newTable;
  };
  const Case cases[] = {
      {"grows", 0, 2.0, 1000, 0, 210, 0, true},
      {"capped", 0, 2.0, 150, 0, 150, 0, true},
      {"at the maximum", 0, 2.0, 100, 0, 100, 1, false},
      {"growth off", 1, 2.0, 1000, 0, 100, 0, false},
      {"allocation fails", 0, 2.0, 1000, 1000, 100, 0, false},
  };
  for (const Case& c : cases) {
    vhbfral_set_test_limits(0, 0);
    void* block = nullptr;
    std::int64_t obtained = 0;
    ASSERT_EQ(vhbfral(800, 800, 2, &block, &obtained), 42);
    PointerTable table{static_cast<KeyAddress*>(block), static_cast<KeyAddress*>(block) + 7, 100,
                       7};
    // The second capacity starts equal to the table's and has to follow it, changing only when the
    // table does.
    std::int32_t stop = 0, copy = 100;
    // Set after the first table exists, so that only the growth meets the limit: 210 entries need
    // 1680 bytes, more than 1000.
    vhbfral_set_test_limits(c.largest, 0);
    vh_grow_pointer_table(&table, c.growthOff, c.factor, c.maximum, &stop, &copy);
    EXPECT_EQ(table.capacity, c.capacity) << c.what;
    EXPECT_EQ(copy, c.capacity) << c.what;
    EXPECT_EQ(stop, c.stopped) << c.what;
    EXPECT_EQ(table.start != block, c.newTable) << c.what;
    // A new table starts empty with its cursor at the start, so the 7 entries counted before are
    // not carried over and must be finished with before growing.
    EXPECT_EQ(table.count, c.newTable ? 0 : 7) << c.what;
    EXPECT_EQ(table.cursor, c.newTable ? table.start : table.start + 7) << c.what;
    if (c.newTable) std::memset(table.start, 0, 8 * static_cast<std::size_t>(table.capacity));
    // The table may have moved, so the block to free is its current start and not the address
    // first obtained.
    void* last = table.start;
    vh_free_buffer(&last);
  }
}

}  // namespace
