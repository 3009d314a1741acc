// Value descriptor constructors: each worker's copy has its own input and buffers, and deleting
// it leaves the master's intact.
#include <cstring>
#include <functional>
#include <vector>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhvaldsc.h"
#include "engine/modules/vhclonemap.h"

namespace {

class ValueDescriptors : public DefinitionsTest {
 protected:
  void TearDown() override {
    vhclonedmemorymap_destroy();
    DefinitionsTest::TearDown();
  }
};

TEST_F(ValueDescriptors, WorkersCopyInputAndBuffersAndReleaseOnlyTheirCopies) {
  struct Case {
    const char* what;
    std::function<ProcessingDescriptor*(ProcessingDescriptor*)> make;
    int inputSlot;
    std::vector<int> bufferSlots;
  };
  const std::vector<Case> cases = {
      {"converted", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind1(in, 8, 1, 16, 0, 0, nullptr, nullptr, nullptr, 0, 0);
       }, 1, {2, 3}},
      {"routine", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind3(in, nullptr, 10, 1, 4, 0, nullptr);
       }, 0, {2, 3}},
      {"fitted", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind5(in, 12, 0, nullptr);
       }, 2, {0}},
      {"cut", [](ProcessingDescriptor* in) { return vh_new_value_descriptor_kind6(in, 3, nullptr); },
       1, {}},
      {"terminated", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind9(in, 6, nullptr);
       }, 1, {0}},
      {"substring", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind26(in, 2, 3, nullptr);
       }, 0, {}},
      {"edited from text", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind11(in, 7, 2, 12, 20, nullptr);
       }, 0, {4, 5}},
      {"numeric text", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind12(in, nullptr, 20, 9, 2, 1, nullptr);
       }, 0, {1, 5, 7}},
      {"text routine", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind13(in, nullptr, 7, nullptr, nullptr, PadText{});
       }, 1, {3}},
      {"scaled digits", [](ProcessingDescriptor* in) {
         return vh_new_value_descriptor_kind16(in, 5, 9, nullptr);
       }, 0, {3}},
      {"two steps", [](ProcessingDescriptor* in) {
         auto routine = reinterpret_cast<void*>(&std::memcmp);
         return vh_new_value_descriptor_kind20(in, routine, routine, 24, 8, 0, 1, 6, 2, nullptr);
       }, 10, {2, 5, 8}},
  };
  for (const Case& c : cases) {
    ProcessingDescriptor* input = vh_new_processing_descriptor(kDescRecordField);
    ProcessingDescriptor* master = c.make(input);
    ASSERT_EQ(master->slot[c.inputSlot].descriptor, input) << c.what;
    for (int s : c.bufferSlots) std::memset(master->slot[s].pointer, 'm', 1);
    for (int worker = 0; worker < 2; ++worker) {
      ProcessingDescriptor* copy = master->cloneProc(master);
      EXPECT_NE(copy->slot[c.inputSlot].descriptor, input) << c.what;
      for (int s : c.bufferSlots) {
        EXPECT_NE(copy->slot[s].pointer, master->slot[s].pointer) << c.what;
        std::memset(copy->slot[s].pointer, 'w', 1);
      }
      copy->deleteProc(copy);
      EXPECT_EQ(vhclonedmemorymap_get_clone(input), nullptr) << c.what;
      for (int s : c.bufferSlots)
        EXPECT_EQ(static_cast<char*>(master->slot[s].pointer)[0], 'm') << c.what;
    }
  }
}

}  // namespace
