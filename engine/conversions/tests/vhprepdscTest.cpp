// Preparation and value descriptors: a worker's copy owns its context, work buffer and byte
// string, and freeing it releases exactly those.
#include <cstring>
#include <string>

#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/conversions/vhprepdsc.h"
#include "engine/definitions/vhsumproc.h"
#include "engine/execution/vhclonemap.h"

namespace {

// A context that copies itself through the clone set and counts its releases.
struct CountingContext {
  // The base has to stay the first member: releaseCounting casts a PrepareContext pointer straight
  // to CountingContext, and the tests compare the context slot with the address of the whole
  // struct.
  PrepareContext base;
  int32_t value;
  // Points at the fixture's counter, so a copied context counts its release in the same place as
  // the master would.
  int32_t* releases;
};

PrepareContext* cloneCounting(PrepareContext* context) {
  return static_cast<PrepareContext*>(vhclonememoryfragment(context));
}

void releaseCounting(PrepareContext* context) {
  // The counter is reached through the context itself, so the count has to come before the memory
  // is given back.
  ++*reinterpret_cast<CountingContext*>(context)->releases;
  vhclonememoryfragment_free(context);
}

class PrepareDescriptorTest : public DefinitionsTest {
 protected:
  void TearDown() override {
    vhclonedmemorymap_destroy();
    DefinitionsTest::TearDown();
  }
  CountingContext* context() {
    auto* c = static_cast<CountingContext*>(vhgtmef(sizeof(CountingContext)));
    *c = CountingContext{{cloneCounting, releaseCounting}, 7, &releases_};
    return c;
  }
  int32_t releases_ = 0;
};

// Just its address matters here: the tests compare the routine pointer and do not call it.
int routine() { return 42; }

TEST_F(PrepareDescriptorTest, AWorkersCopyOwnsItsContextAndWorkBuffer) {
  CountingContext* master = context();
  ProcessingDescriptor* d = vh_new_prepare_descriptor(
      &master->base, 16, reinterpret_cast<void*>(&routine));
  EXPECT_EQ(d->kind, kDescPrepare);
  EXPECT_EQ(d->routine, reinterpret_cast<void*>(&routine));
  EXPECT_EQ(d->slot[kPrepSlotWorkLength].word, 16);
  EXPECT_EQ(d->slot[1].descriptor, nullptr);  // no inner value for tree walks to follow
  // Marks 4 of the 16 work bytes, so that the comparison further down shows the contents were
  // copied and not merely a buffer of the same size.
  std::memcpy(d->slot[kPrepSlotWork].pointer, "work", 4);

  ProcessingDescriptor* copy = d->cloneProc(d);
  ASSERT_NE(copy, d);
  EXPECT_EQ(d->cloneProc(d), copy);  // once per clone set
  auto* copied = static_cast<CountingContext*>(copy->slot[kPrepSlotContext].pointer);
  EXPECT_NE(copied, master);
  EXPECT_EQ(copied->value, 7);
  EXPECT_NE(copy->slot[kPrepSlotWork].pointer, d->slot[kPrepSlotWork].pointer);
  EXPECT_EQ(std::memcmp(copy->slot[kPrepSlotWork].pointer, "work", 4), 0);
  EXPECT_EQ(copy->routine, d->routine);

  // Deleting the copy runs the context's release routine once and takes the copy out of the clone
  // set.
  copy->deleteProc(copy);
  EXPECT_EQ(releases_, 1);
  EXPECT_FALSE(vhclonedmemorymap_is_clone(copy));
  // On a descriptor that is not a clone, deleteProc leaves the count at 1 and the context slot
  // filled.
  d->deleteProc(d);  // the master is left alone
  EXPECT_EQ(releases_, 1);
  EXPECT_EQ(d->slot[kPrepSlotContext].pointer, master);
}

TEST_F(PrepareDescriptorTest, AContextAlreadyCopiedInTheSetIsShared) {
  CountingContext* master = context();
  ProcessingDescriptor* a = vh_new_prepare_descriptor(&master->base, 0, nullptr);
  ProcessingDescriptor* b = vh_new_prepare_descriptor(&master->base, 0, nullptr);
  ProcessingDescriptor* copyA = a->cloneProc(a);
  ProcessingDescriptor* copyB = b->cloneProc(b);
  EXPECT_EQ(copyA->slot[kPrepSlotContext].pointer, copyB->slot[kPrepSlotContext].pointer);
  EXPECT_EQ(copyA->slot[kPrepSlotWork].pointer, nullptr);
  // One delete gives one release of the shared context. copyB is not touched afterwards, as its
  // slot names that same context.
  copyA->deleteProc(copyA);
  EXPECT_EQ(releases_, 1);
}

TEST_F(PrepareDescriptorTest, AValueDescriptorsCopyHasItsOwnBytes) {
  ProcessingDescriptor* d = vh_new_prepare_descriptor(nullptr, 4, nullptr);
  // The descriptor comes from the prepare constructor, so the value routines are put in by hand
  // before the clone is taken.
  d->cloneProc = vh_value_descriptor_clone;
  d->deleteProc = vh_value_descriptor_free;
  auto* text = static_cast<ByteString*>(vhgtmef(sizeof(ByteString)));
  static unsigned char kBytes[] = {'a', 'b', 'c'};
  *text = ByteString{3, kBytes};
  d->slot[kPrepSlotBytes].pointer = text;

  ProcessingDescriptor* copy = d->cloneProc(d);
  const auto* own = static_cast<const ByteString*>(copy->slot[kPrepSlotBytes].pointer);
  ASSERT_NE(own, text);
  // Both levels must be new: the ByteString record and the byte array it points to.
  EXPECT_NE(own->bytes, kBytes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(own->bytes), 3), "abc");
  EXPECT_EQ(copy->slot[kPrepSlotContext].pointer, nullptr);
  copy->deleteProc(copy);
  EXPECT_FALSE(vhclonedmemorymap_is_clone(copy));
}

}  // namespace
