// The read control of phase 1: input buffers going round the ring, memory loads handed back to
// the chain after their string was written, the write decision and added loads.
#include "engine/sort/vhsin.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "common/FieldHandling/UserRecordDescriptor.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhcoresvc.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/sort/vhsrtsvc.h"

namespace {

class Phase1Ring : public InvocationTest {
 protected:
  void TearDown() override {
    if (chain_.firstArea != nullptr) vh_rsa_chain_free(chain_.firstArea);
    vh_phase1_ring_free(&ring_);
    vhbfral_set_test_limits(0, 0);
    InvocationTest::TearDown();
  }
  // A chain of count small loads A, B, C, ... with every cursor at the first.
  void makeChain(int count) {
    layout_.recordBytes = 256;
    layout_.keyEntries = 8;
    layout_.minimumRecordBytes = 256;
    layout_.minimumKeyEntries = 8;
    layout_.firstAreaLimit = 256;
    layout_.areaCount = count;
    layout_.largestCount = count;
    layout_.layoutKind = 5;
    vh_rsa_chain_create_or_fail(&layout_, 1, &chain_);
    for (RecordStorageArea* a = chain_.firstArea; a != nullptr; a = a->next) loads_.push_back(a);
  }
  // The chain's loads by letter, in chain order.
  std::string order() const {
    std::string s;
    for (const RecordStorageArea* a = chain_.firstArea; a != nullptr; a = a->next) s += letter(a);
    return s;
  }
  // The five cursors by letter, fifth to first ('-' for none).
  std::string cursors() const {
    std::string s;
    for (const RecordStorageArea* a : {chain_.writeCursor, chain_.keepCursor, chain_.sortedCursor,
                                       chain_.sortCursor, chain_.fillCursor}) {
      s += a == nullptr ? '-' : letter(a);
    }
    return s;
  }
  char letter(const RecordStorageArea* a) const {
    for (size_t i = 0; i < loads_.size(); ++i) {
      if (loads_[i] == a) return static_cast<char>('A' + i);
    }
    return '?';
  }
  void setCursors(int write, int keep, int sorted, int sort, int fill) {
    auto at = [&](int i) { return i < 0 ? nullptr : loads_[static_cast<size_t>(i)]; };
    chain_.writeCursor = at(write);
    chain_.keepCursor = at(keep);
    chain_.sortedCursor = at(sorted);
    chain_.sortCursor = at(sort);
    chain_.fillCursor = at(fill);
  }
  RsaLayout layout_{};
  RsaChain chain_{};
  Phase1ReadControl ring_{};
  std::vector<RecordStorageArea*> loads_;
};

struct CutCall {
  std::string data;
  int ended;
};

// Cuts nothing but the last n bytes of every buffer it is given, which stay as a partial record.
struct Cutter {
  std::vector<CutCall> calls;
  int64_t partial = 0;
  static int64_t cut(void* context, unsigned char* begin, unsigned char* end, int ended) {
    auto* c = static_cast<Cutter*>(context);
    const auto n = static_cast<size_t>(end - begin);
    c->calls.push_back({std::string(reinterpret_cast<char*>(begin), n), ended});
    return c->partial;
  }
};

TEST_F(Phase1Ring, BuffersAreReadCutAndFreedAgainInTheirOrder) {
  makeChain(1);
  unsigned char one[64] = "first buffer";
  unsigned char two[64] = "second buffer";
  Phase1InputBuffer buffers[2] = {{nullptr, one, 64, 0}, {nullptr, two, 64, 0}};
  vh_phase1_ring_init(&ring_, &chain_, buffers, 2, 2);
  EXPECT_EQ(ring_.moreInput, 1);
  EXPECT_EQ(ring_.nodeCount, 2);

  Cutter cutter;
  // Nothing read yet: nothing to cut.
  EXPECT_EQ(vhsiprc(nullptr, &ring_, Cutter::cut, &cutter), 332);
  Phase1RingNode* a = vh_phase1_ring_start_read(&ring_);
  Phase1RingNode* b = vh_phase1_ring_start_read(&ring_);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->buffer, one);
  EXPECT_EQ(b->buffer, two);
  EXPECT_EQ(vh_phase1_ring_start_read(&ring_), nullptr) << "both buffers are being read";

  FileInputList list{1, 1, 0, 0, nullptr};
  vh_input_read_done(a, one, 5, 42, &list, &ring_);
  cutter.partial = 2;
  EXPECT_EQ(vhsiprc(nullptr, &ring_, Cutter::cut, &cutter), 42);
  ASSERT_EQ(cutter.calls.size(), 1u);
  EXPECT_EQ(cutter.calls[0].data, "first");
  EXPECT_EQ(cutter.calls[0].ended, 0);
  EXPECT_EQ(ring_.pendingLength, 2);
  EXPECT_EQ(ring_.pendingStart, one + 3);
  // The cut buffer is free again, behind the one still being read.
  EXPECT_EQ(vh_phase1_ring_start_read(&ring_), a);
  EXPECT_EQ(vhsiprc(nullptr, &ring_, Cutter::cut, &cutter), 332) << "b is still being read";

  list.finishedCount = 1;
  vh_input_read_done(b, two, 6, 171, &list, &ring_);
  EXPECT_EQ(ring_.moreInput, 0);
  cutter.partial = 0;
  EXPECT_EQ(vhsiprc(nullptr, &ring_, Cutter::cut, &cutter), 42);
  ASSERT_EQ(cutter.calls.size(), 2u);
  EXPECT_EQ(cutter.calls[1].data, "second");
  EXPECT_EQ(cutter.calls[1].ended, 1) << "the input ended with this buffer";
  EXPECT_EQ(ring_.pendingStart, nullptr);
}

TEST_F(Phase1Ring, AReadCompletedOutOfTurnStopsTheProcess) {
  makeChain(1);
  unsigned char one[16];
  unsigned char two[16];
  Phase1InputBuffer buffers[2] = {{nullptr, one, 16, 0}, {nullptr, two, 16, 0}};
  vh_phase1_ring_init(&ring_, &chain_, buffers, 2, 2);
  vh_phase1_ring_start_read(&ring_);
  Phase1RingNode* second = vh_phase1_ring_start_read(&ring_);
  EXPECT_DEATH(vh_input_read_done(second, two, 1, 42, nullptr, &ring_), "SMFRDCK");
}

TEST_F(Phase1Ring, ReturnedLoadsGoEmptyToTheEndOfTheChain) {
  struct Case {
    const char* what;
    int cursors[5];      // write, keep, sorted, sort, fill (-1 none)
    const char* order;   // the chain after the return
    const char* after;   // the cursors after it
  };
  const Case cases[] = {
      {"a free load is left", {0, 1, 2, 2, 3}, "BCDA", "BBCCD"},
      {"every load was in use", {0, 1, 2, 3, -1}, "BCDA", "BBCDA"},
      {"the last load written", {0, 1, 1, 1, 1}, "BCDA", "BBBBB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (chain_.firstArea != nullptr) vh_rsa_chain_free(chain_.firstArea);
    chain_ = RsaChain{};
    loads_.clear();
    makeChain(4);
    vh_phase1_ring_init(&ring_, &chain_, nullptr, 0, 2);
    setCursors(c.cursors[0], c.cursors[1], c.cursors[2], c.cursors[3], c.cursors[4]);
    // The written load still shows its records.
    loads_[0]->entryCount = 7;
    loads_[0]->recordCursor += 100;
    vh_phase1_ring_return(&ring_, &chain_);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(cursors(), c.after);
    EXPECT_EQ(loads_[0]->entryCount, 0);
    EXPECT_EQ(loads_[0]->recordCursor, loads_[0]->areaStart);
    vh_phase1_ring_free(&ring_);
  }
}

TEST_F(Phase1Ring, LoadsThatAreReadIntoAreGivenToTheRingBeyondTheReserve) {
  makeChain(4);
  chain_.reserveCount = 1;
  vh_phase1_ring_init(&ring_, &chain_, nullptr, 0, 0);
  // A, B and C read into; D kept back.
  ASSERT_EQ(ring_.nodeCount, 3);
  EXPECT_EQ(ring_.first->load, loads_[0]);
  EXPECT_EQ(ring_.last->load, loads_[2]);
  EXPECT_EQ(ring_.first->buffer, loads_[0]->areaStart);
  EXPECT_EQ(chain_.ringCursor, loads_[3]);
  // A written and returned: D and A wait beyond the ring, one more than the reserve, so D goes.
  setCursors(0, 1, 2, 3, 3);
  vh_phase1_ring_return(&ring_, &chain_);
  EXPECT_EQ(order(), "BCDA");
  EXPECT_EQ(ring_.nodeCount, 4);
  EXPECT_EQ(ring_.last->load, loads_[3]);
  EXPECT_EQ(chain_.ringCursor, loads_[0]);
}

TEST_F(Phase1Ring, AReleasedLoadLeavesItsPlaceAndComesBackEmpty) {
  makeChain(4);
  vh_phase1_ring_init(&ring_, &chain_, nullptr, 0, 2);
  setCursors(0, 1, 2, 3, -1);
  loads_[2]->entryCount = 3;
  vh_phase1_ring_release(&ring_, &chain_, loads_[2], 3);
  EXPECT_EQ(order(), "ABDC");
  EXPECT_EQ(cursors(), "ABDDC");
  EXPECT_EQ(loads_[2]->entryCount, 0);
}

TEST_F(Phase1Ring, TheWriteDecisionChoosesTheNewestSortedLoad) {
  SortMemoryPlan plan{};
  struct Case {
    const char* what;
    int64_t remaining;
    int cursors[5];
    const char* order;
    const char* after;
  };
  const Case cases[] = {
      {"all input is cut: nothing is chosen", 0, {0, 0, 2, 2, 3}, "ABCD", "AACCD"},
      {"one sorted load waits", -1, {0, 0, 1, 1, 2}, "ABCD", "ABBBC"},
      {"the newest of two is moved in front", -1, {0, 0, 2, 2, 3}, "BACD", "BACCD"},
      {"nothing sorted", -1, {0, 0, 0, 0, 1}, "ABCD", "AAAAB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (chain_.firstArea != nullptr) vh_rsa_chain_free(chain_.firstArea);
    chain_ = RsaChain{};
    loads_.clear();
    makeChain(4);
    vh_phase1_ring_init(&ring_, &chain_, nullptr, 0, 2);
    setCursors(c.cursors[0], c.cursors[1], c.cursors[2], c.cursors[3], c.cursors[4]);
    vh_decide_write(c.remaining, 2, &plan, &chain_, &ring_);
    EXPECT_EQ(order(), c.order);
    EXPECT_EQ(cursors(), c.after);
    vh_phase1_ring_free(&ring_);
  }
}

TEST_F(Phase1Ring, InMemoryModeAddsAPlannedLoadBeforeItChoosesOneForWriting) {
  makeChain(1);
  SortMemoryPlan plan{};
  plan.phase1Layout = layout_;
  plan.phase1Layout.largestCount = 2;
  vh_phase1_ring_init(&ring_, &chain_, nullptr, 0, 2);
  // The only load is sorted and nothing is free.
  chain_.writeCursor = chain_.keepCursor = loads_[0];
  chain_.sortedCursor = chain_.sortCursor = chain_.fillCursor = nullptr;
  vh_decide_write(-1, 1, &plan, &chain_, &ring_);
  ASSERT_EQ(chain_.areaCount, 2);
  ASSERT_NE(chain_.fillCursor, nullptr);
  RecordStorageArea* added = chain_.fillCursor;
  loads_.push_back(added);
  EXPECT_EQ(order(), "AB");
  EXPECT_EQ(cursors(), "AABBB") << "the added load is the free one";
  EXPECT_EQ(added->recordBytes, layout_.recordBytes);
  EXPECT_EQ(added->tableCapacity, layout_.keyEntries);
  // At the planned count the sorted load is chosen instead.
  chain_.fillCursor = nullptr;
  chain_.sortedCursor = chain_.sortCursor = nullptr;
  chain_.keepCursor = loads_[0];
  vh_decide_write(-1, 1, &plan, &chain_, &ring_);
  EXPECT_EQ(chain_.areaCount, 2);
  EXPECT_EQ(order(), "BA");
  EXPECT_EQ(chain_.writeCursor, added) << "the newest sorted load is chosen";
  EXPECT_EQ(chain_.keepCursor, loads_[0]);
}

TEST_F(Phase1Ring, AnAreaThatCannotBeAllocatedIsNotAdded) {
  makeChain(1);
  vh_phase1_ring_init(&ring_, &chain_, nullptr, 0, 2);
  RsaLayout huge = layout_;
  huge.recordBytes = huge.minimumRecordBytes = 1LL << 40;
  vhbfral_set_test_limits(1 << 20, 1 << 20);
  EXPECT_EQ(vh_add_phase1_area(&huge, &ring_, &chain_), 0);
  EXPECT_EQ(chain_.areaCount, 1);
  EXPECT_EQ(order(), "A");
}

// Records that carry their length in their first byte; a first byte of 0 says nothing.
class FirstByteLength : public UserRecordDescriptorImp {
 public:
  Cloneable* clone() const override { return new FirstByteLength(*this); }
  uint32_t getMaximumLength() const override { return 255; }
  uint32_t getMinimumLength() const override { return 1; }
  bool getRecordLength(const unsigned char* record, uint32_t* length) const override {
    *length = record[0];
    return record[0] != 0;
  }
};

TEST(ProgramSuppliedSource, RecordLengthsComeFromTheDescriptorElseFromTheLengthAfterThePrefixes) {
  // "\x04abc": the descriptor tells 4. "\0" + prefixes (1 + 2 bytes) + length 3 + "xyz": it
  // cannot tell, so the length after both prefixes counts and the data follows it.
  const unsigned char told[] = "\x04" "abc";
  const unsigned char framed[] = {0, 'p', 'q', 0, 3, 'x', 'y', 'z'};
  const unsigned char* records[] = {told, framed};
  FirstByteLength descriptor;
  RecordSourceBlock block{};
  block.prefix = 1;
  block.secondPrefix = 2;
  block.descriptor = &descriptor;
  RecordSource source{kSourceBuffers, &block};
  SelectionBlock* selection = vhselct_source_block(&source);
  ASSERT_EQ(selection, &block.selection);
  const unsigned char* data[2];
  int32_t lengths[2];
  int32_t results[2];
  vhslctr(&source, records, 2, nullptr, selection, results, data, lengths, 0);
  EXPECT_EQ(data[0], told);
  EXPECT_EQ(lengths[0], 4);
  EXPECT_EQ(data[1], framed + 5);
  EXPECT_EQ(lengths[1], 3);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  // The caller's lengths win over both.
  const int32_t given[] = {2, 7};
  vhslctr(&source, records, 2, given, selection, results, data, lengths, 0);
  EXPECT_EQ(data[1], framed);
  EXPECT_EQ(lengths[0], 2);
  EXPECT_EQ(lengths[1], 7);
  // A stop-after count of 1 keeps the first record only.
  block.selection.preStopAfter = 1;
  vhslctr(&source, records, 2, nullptr, selection, results, data, lengths, 0);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], -1);
}

// Without a selection, or with one that keeps every record and counts nothing, each kind of
// source gives the data and lengths the counting road gives for the same records (a stop-after
// count far beyond them keeps them all); null output tables are left alone.
TEST(SourceSelection, EveryRecordKeptGivesTheCountingRoadsDataAndLengths) {
  // Records 0-3 in a 2-byte-length form behind a 1-byte prefix; read as fixed they are 3 bytes.
  const unsigned char bytes[4][6] = {{9, 0, 3, 'a', 'b', 'c'},
                                     {9, 0, 1, 'd', 0, 0},
                                     {9, 0, 0, 0, 0, 0},
                                     {9, 0, 2, 'e', 'f', 0}};
  const unsigned char* records[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
  const int32_t given[4] = {6, 1, 0, 4};
  struct Case {
    int32_t kind;
    int32_t format;
  };
  const Case cases[] = {{kSourceFixed, 0}, {kSourceLengthArray, 0}, {kSourcePrefixed, 1},
                        {kSourcePrefixed, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " format " << c.format);
    RecordSourceBlock block{};
    block.prefix = 1;
    block.fixedLength = 3;
    block.format = c.format;
    RecordSource source{c.kind, &block};
    const unsigned char* counted[4];
    int32_t countedLengths[4];
    int32_t countedResults[4];
    SelectionBlock keepsAll{};
    keepsAll.postStopAfter = 1e9;
    vhslctr(&source, records, 4, given, &keepsAll, countedResults, counted, countedLengths, 0);
    EXPECT_EQ(keepsAll.postStopAfter, 1e9 - 4);
    SelectionBlock idle{};
    for (SelectionBlock* selection : {static_cast<SelectionBlock*>(nullptr), &idle}) {
      const unsigned char* data[4] = {};
      int32_t lengths[4] = {-7, -7, -7, -7};
      int32_t results[4] = {5, 5, 5, 5};
      vhslctr(&source, records, 4, given, selection, results, data, lengths, 0);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(results[i], 0);
        EXPECT_EQ(data[i], counted[i]) << i;
        EXPECT_EQ(lengths[i], countedLengths[i]) << i;
      }
      std::fill(results, results + 4, 5);
      vhslctr(&source, records, 4, given, selection, results, nullptr, nullptr, 0);
      for (int i = 0; i < 4; ++i) EXPECT_EQ(results[i], 0);
    }
    EXPECT_EQ(idle.recordsDropped, 0);
  }
}

TEST(Phase1SourceRecords, RecordsMoveIntoTheLoadWhileTheyFitAndThePartialRecordFollowsThem) {
  // Three records behind their 2-byte lengths and a partial one at the end of the buffer.
  unsigned char buffer[] = {0,   3,   'a', 'b', 'c', 0,   2,   'd', 'e',
                            0,   4,   'f', 'g', 'h', 'i', 0,   9,   'x'};
  char* records[] = {reinterpret_cast<char*>(buffer + 2), reinterpret_cast<char*>(buffer + 7),
                     reinterpret_cast<char*>(buffer + 11)};
  StoredRecordLayout layout{};
  layout.kind = 2;
  layout.alignment = 1;
  layout.pointerDistance = 2;
  unsigned char area[13] = {};
  KeyAddress table[4] = {};
  RecordStorageArea load{};
  load.areaStart = area;
  load.recordCursor = area;
  load.recordBytes = sizeof area;
  load.tableStart = table;
  load.tableCursor = table;
  load.tableCapacity = 4;
  Phase1SourceBuffer source{records, 3, 0, buffer, buffer + 5, buffer + 15, 3};
  // 5 + 4 bytes fit, the third record's 6 do not; the 3-byte partial record does.
  EXPECT_EQ(vh_move_records_to_load(&layout, &source, &load), 2);
  EXPECT_EQ(load.entryCount, 2);
  EXPECT_EQ(source.next, 2);
  EXPECT_EQ(table[0], area + 2);
  EXPECT_EQ(table[1], area + 7);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area), 9), std::string("\0\3abc\0\2de", 9));
  EXPECT_EQ(load.recordCursor, area + 9);
  EXPECT_EQ(source.dataStart, buffer);
  EXPECT_EQ(source.partialStart, area + 9);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area + 9), 3), std::string("\0\11x", 3));
  // The third record is offered again to the next load.
  unsigned char next[16] = {};
  KeyAddress nextTable[2] = {};
  RecordStorageArea other{};
  other.areaStart = other.recordCursor = next;
  other.recordBytes = sizeof next;
  other.tableStart = other.tableCursor = nextTable;
  other.tableCapacity = 2;
  EXPECT_EQ(vh_move_records_to_load(&layout, &source, &other), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(next), 6), std::string("\0\4fghi", 6));
}

}  // namespace
