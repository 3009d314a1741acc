// Per-worker reformat descriptors: one private copy per thread, released with the copy.
#include "engine/api/vhrefdesc.h"

#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/definitions/OutputReformat.h"

namespace {

// A reformat whose clone routine counts its calls and registers the copy as the thread's clone.
struct CountingReformat {
  OutputReformat base;
  int clones;
  int releases;
  CountingReformat* original;
};

OutputReformat* cloneCounting(OutputReformat* self) {
  auto* original = reinterpret_cast<CountingReformat*>(self);
  ++original->clones;
  auto* copy = static_cast<CountingReformat*>(vhclonememoryfragment(original));
  copy->original = original;
  return &copy->base;
}

void releaseCounting(OutputReformat* self) {
  auto* copy = reinterpret_cast<CountingReformat*>(self);
  ++copy->original->releases;
  vhclonememoryfragment_free(copy);
}

class ReformatDescriptor : public InvocationTest {};

TEST_F(ReformatDescriptor, EachThreadCopiesOnceAndFreesItsOwnCopy) {
  auto* reformat = static_cast<CountingReformat*>(vhgtmef(sizeof(CountingReformat)));
  *reformat = CountingReformat{{cloneCounting, releaseCounting}, 0, 0, nullptr};
  WorkerReformatDescriptor* descriptor = vhrefdesc_new(&reformat->base);
  EXPECT_EQ(*descriptor->counter, 0);

  WorkerReformatDescriptor* copy = descriptor->clone(descriptor);
  ASSERT_NE(copy, descriptor);
  EXPECT_NE(copy->reformat, descriptor->reformat);
  EXPECT_EQ(descriptor->clone(descriptor), copy) << "a second clone on the thread is the same";
  EXPECT_EQ(reformat->clones, 1);
  copy->free(copy);
  EXPECT_EQ(reformat->releases, 1);
}

TEST_F(ReformatDescriptor, ADescriptorWithoutReformatOrWithASharedOneReleasesOnlyItself) {
  WorkerReformatDescriptor* bare = vhrefdesc_new(nullptr);
  WorkerReformatDescriptor* copy = vhrefdesc_clone(bare);
  EXPECT_EQ(copy->reformat, nullptr);
  vhrefdesc_free(copy);

  // A reformat whose clone routine shares the object: it is not a thread's clone, so never freed.
  static int releases = 0;
  OutputReformat shared{[](OutputReformat* self) { return self; },
                        [](OutputReformat*) { ++releases; }};
  WorkerReformatDescriptor* descriptor = vhrefdesc_new(&shared);
  WorkerReformatDescriptor* sharedCopy = vhrefdesc_clone(descriptor);
  EXPECT_EQ(sharedCopy->reformat, &shared);
  vhrefdesc_free(sharedCopy);
  EXPECT_EQ(releases, 0);
}

}  // namespace
