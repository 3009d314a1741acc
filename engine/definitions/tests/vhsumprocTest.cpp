// The summary processing descriptor: a worker's copy owns its record buffer and entries, keeps
// the graph's sharing, and deleting it leaves the master whole.
#include <cstring>

#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhsumproc.h"
#include "engine/execution/vhclonemap.h"

namespace {

class SummaryDescriptor : public DefinitionsTest {
 protected:
  void TearDown() override {
    // The map from masters to clones is shared state that would carry over into the next test, so
    // it goes before the base class tears down the invocation.
    vhclonedmemorymap_destroy();
    DefinitionsTest::TearDown();
  }
  // Each block gets its own fill letter, so a later read shows whether the master's bytes survived
  // what was done to a copy.
  static void* block(int64_t size, char fill) {
    void* b = vhgtmef(size);
    std::memset(b, fill, static_cast<size_t>(size));
    return b;
  }
};

TEST_F(SummaryDescriptor, AWorkersCopyHasItsOwnBufferAndEntriesWithTheMastersSharing) {
  SumProcInfo* master = vh_new_sum_proc_info();
  auto* record = static_cast<unsigned char*>(block(64, 'r'));
  master->recordBuffer[0] = record + 64;  // the end first: either order is allowed
  master->recordBuffer[1] = record;
  // Start and end point into the record buffer at offsets 8 and 16, so a copy must move them to
  // the same offsets in its own buffer rather than keep the addresses.
  master->expansion = vhSumExpansionBuffer{{3, 4}, record + 8, record + 16};
  master->updateValues = block(16, 'u');
  // Only this slot is filled; the others stay null, and a copy must leave them null instead of
  // allocating for them.
  master->subBlocks[2] = block(8, 's');
  master->plainBlock = block(8, 'p');
  master->keyDescriptor = vh_new_key_control(1);
  ProcessingDescriptor* shared = vh_new_processing_descriptor(kDescRecordField);
  AggregateEntry* first = vh_new_aggregate_entry();
  AggregateEntry* second = vh_new_aggregate_entry();
  first->members[0] = shared;
  first->buffers[1] = block(12, 'b');
  first->text = ByteString{3, static_cast<unsigned char*>(block(3, 't'))};
  first->next = second;
  master->entries = first;
  AggregateEntry* other = vh_new_aggregate_entry();
  other->members[0] = shared;  // the second list shares the first list's descriptors
  master->secondEntries = other;

  // The second pass repeats the whole cycle on the same master. It works only if deleting the
  // first copy also took its entries out of the clone map.
  for (int worker = 0; worker < 2; ++worker) {
    SumProcInfo* copy = master->cloneProc(master);
    ASSERT_NE(copy, master);
    // A second request finds the master in the clone map and gets the same copy back, which is how
    // a graph with shared nodes is copied without duplicates.
    EXPECT_EQ(vhcreatesumprocinfo(master), copy);  // made once per clone set
    unsigned char* low = copy->recordBuffer[1];
    ASSERT_NE(low, record);
    EXPECT_EQ(copy->recordBuffer[0], low + 64);
    EXPECT_EQ(copy->expansion.start, low + 8);
    EXPECT_EQ(copy->expansion.end, low + 16);
    EXPECT_EQ(copy->expansion.settings[1], 4);
    EXPECT_NE(copy->updateValues, master->updateValues);
    EXPECT_NE(copy->subBlocks[2], master->subBlocks[2]);
    EXPECT_EQ(copy->subBlocks[0], nullptr);
    EXPECT_NE(copy->keyDescriptor, master->keyDescriptor);
    ASSERT_NE(copy->entries, first);
    ASSERT_NE(copy->entries->next, nullptr);
    EXPECT_NE(copy->entries->next, second);
    EXPECT_EQ(copy->entries->next->next, nullptr);
    ASSERT_NE(copy->secondEntries, other);
    EXPECT_NE(copy->entries->members[0], shared);
    // One descriptor reached from two lists must become one new descriptor reached from both, not
    // two.
    EXPECT_EQ(copy->entries->members[0], copy->secondEntries->members[0]);
    EXPECT_NE(copy->entries->text.bytes, first->text.bytes);
    EXPECT_EQ(std::memcmp(copy->entries->text.bytes, "ttt", 3), 0);
    // Overwrites the copy's memory before deleting it, so that any block still shared with the
    // master would show a 'w' in the checks below.
    std::memset(low, 'w', 64);
    std::memset(copy->entries->buffers[1], 'w', 12);
    copy->deleteProc(copy);
    EXPECT_EQ(vhclonedmemorymap_get_clone(master), nullptr);
    EXPECT_EQ(vhclonedmemorymap_get_clone(shared), nullptr);
    EXPECT_EQ(record[0], 'r');
    EXPECT_EQ(static_cast<char*>(first->buffers[1])[0], 'b');
    EXPECT_EQ(first->members[0], shared);
  }
}

// The buffer pointers are in the opposite order from the test above, with the start first. With
// mode 1 the expansion pointers become null in the copy, but its settings are carried over and the
// master's pointers stay.
TEST_F(SummaryDescriptor, WithItsModeSetAWorkerStartsWithAnEmptyExpansionArea) {
  SumProcInfo* master = vh_new_sum_proc_info();
  auto* record = static_cast<unsigned char*>(block(32, 'r'));
  master->recordBuffer[0] = record;
  master->recordBuffer[1] = record + 32;
  master->expansion = vhSumExpansionBuffer{{1, 2}, record + 4, record + 8};
  master->mode = 1;
  SumProcInfo* copy = master->cloneProc(master);
  EXPECT_EQ(copy->expansion.start, nullptr);
  EXPECT_EQ(copy->expansion.end, nullptr);
  EXPECT_EQ(copy->expansion.settings[0], 1);
  copy->deleteProc(copy);
  EXPECT_EQ(master->expansion.start, record + 4);
}

using SummaryDescriptorDeathTest = SummaryDescriptor;

// GoogleTest runs suites whose names end in DeathTest before the others. The master's own address
// merely makes the slot non-null; with no source set for its buffer, cloning must end the process
// with a text naming vhcreatesumprocinfo.
TEST_F(SummaryDescriptorDeathTest, AnOutputObjectWithoutItsBufferSourceIsAnInternalError) {
  SumProcInfo* master = vh_new_sum_proc_info();
  master->ioObjects[1] = reinterpret_cast<VarnholtObjectIO*>(master);
  EXPECT_DEATH(master->cloneProc(master), "vhcreatesumprocinfo");
}

}  // namespace
