// Record-level processing descriptors: a worker's copy of the graph keeps its sharing, and
// deleting it releases only the worker's copies.
#include <cstring>

#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhprocinf.h"
#include "engine/execution/vhclonemap.h"

namespace {

class ProcInfoTest : public DefinitionsTest {
 protected:
  // The clone map is global state and not part of the fixture, so it is destroyed here to keep one
  // test's copies out of the next; this comes before the base class's own clean-up.
  void TearDown() override {
    vhclonedmemorymap_destroy();
    DefinitionsTest::TearDown();
  }
};

TEST_F(ProcInfoTest, ConstructorsPresetTheirWords) {
  EXPECT_EQ(vh_new_proc_info_kind2()->words[0], 9);
  EXPECT_NE(vh_new_proc_info_kind2()->sharedBlock, nullptr);
  EXPECT_EQ(vh_new_proc_info_kind16()->words[0], 9);
  EXPECT_EQ(vh_new_proc_info_kind16()->memberCount, 5);
  EXPECT_EQ(vh_new_proc_info_kind64(3, 16)->arrayCount, 3);
  RecordLevelProcInfo* root = vh_new_record_level_descriptor();
  EXPECT_EQ(root->procKind, 0);
  EXPECT_EQ(root->cloneProc, &vh_clone_record_level_descriptor);
}

// members[0] and array[0] point to the same descriptor, so a clone that copied each pointer by
// itself would break the sharing. There are three rounds because an entry left in the map after a
// deletion would hand the next round a dead copy.
TEST_F(ProcInfoTest, ASharedDescriptorIsCopiedOncePerWorkerAndTheMasterSurvives) {
  ProcessingDescriptor* shared = vh_new_processing_descriptor(kDescCut);
  shared->slot[1].descriptor = vh_new_processing_descriptor(kDescRecordField);
  ProcInfoBlock* block = vh_new_proc_info_kind64(2, 32);
  block->members[0] = shared;
  block->array[0] = shared;
  block->array[1] = vh_new_processing_descriptor(kDescRecordField);
  std::memset(block->plainBlock, 'm', 32);
  RecordLevelProcInfo* root = vh_new_record_level_descriptor();
  root->procKind = 64;
  root->procInfo = block;

  for (int worker = 0; worker < 3; ++worker) {
    RecordLevelProcInfo* copy = root->cloneProc(root);
    ProcInfoBlock* b = copy->procInfo;
    ASSERT_NE(b, block);
    EXPECT_NE(b->members[0], shared);
    EXPECT_EQ(b->array[0], b->members[0]);  // reached twice, copied once
    EXPECT_NE(b->array, block->array);
    EXPECT_NE(b->plainBlock, block->plainBlock);
    // Writing to the copy's block and then finding 'm' in the master's shows that the two do not
    // share memory.
    std::memset(b->plainBlock, 'w', 32);
    // While the copy is alive, cloning the root again must give that same copy, so this has to
    // come before the deletion.
    EXPECT_EQ(root->cloneProc(root), copy);
    copy->deleteProc(copy);
    EXPECT_EQ(vhclonedmemorymap_get_clone(shared), nullptr);
    EXPECT_EQ(static_cast<char*>(block->plainBlock)[0], 'm');
    EXPECT_EQ(block->array[0], shared);
  }
  root->deleteProc(root);  // the master is not a copy: nothing is freed
  EXPECT_EQ(root->procInfo, block);
}

TEST_F(ProcInfoTest, APairOfSourcesCopiesBothDescriptorsAndItsBuffer) {
  ProcessingDescriptor* first = vh_new_processing_descriptor(kDescRecordField);
  ProcessingDescriptor* second = vh_new_processing_descriptor(kDescRecordField);
  ProcInfoBlock* pair = vh_new_source_pair_descriptor(first, second, 12);
  // Both members and the buffer must be the copy's own, while the plain number 12 is carried over
  // as it is.
  ProcInfoBlock* copy = pair->cloneProc(pair);
  EXPECT_NE(copy->members[0], first);
  EXPECT_NE(copy->members[1], second);
  EXPECT_NE(copy->plainBlock, pair->plainBlock);
  EXPECT_EQ(copy->words[0], 12);
  copy->deleteProc(copy);
  EXPECT_FALSE(vhclonedmemorymap_is_clone(copy));
}

}  // namespace
