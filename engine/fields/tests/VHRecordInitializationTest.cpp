// Processing descriptors of input records read through a mixed or an extended descriptor: the
// options take the lengths of the descriptor used and point at it, the extended values are set
// up over an extended descriptor, and the layout slot of the descriptor's kind is asked.
#include "engine/fields/VHRecordInitialization.h"

#include <gtest/gtest.h>

#include "common/FieldHandling/ExtendedSetOfValuesRecordDescriptor.h"
#include "common/FieldHandling/MixedRecordDescriptor.h"
#include "common/FieldHandling/RecordDescriptor.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/fields/vhextendedvalue.h"
#include "engine/fields/vhrecorddescriptorcreator.h"

namespace TALVANE_UNITY_ID {

// Builds the two descriptors the tests hand to vhrecordinitialization_new: a mixed one made from a
// chain of two files and an extended one made over a separate user descriptor. A failed ASSERT in
// SetUp keeps gtest from running the test body, so the tests use both pointers without checking
// them.
class RecordInitializationTest : public DefinitionsTest {
 protected:
  void SetUp() override {
    DefinitionsTest::SetUp();
    // The first file gets lengths 40 and 5 and links to the second, which gets 60 and 6 and ends
    // the chain with a null next. The 60 is the lower bound the first test expects of the mixed
    // descriptor's maximum length.
    for (int i = 0; i < 2; ++i) {
      files_[i].maximumLength = 40 + 20 * i;
      files_[i].minimumLength = 5 + i;
      files_[i].next = i == 0 ? &files_[1] : nullptr;
    }
    RecordDescriptor* chain = vhrecorddescriptorcreator_for_chain(files_, 0, 0, false);
    mixed_ = vhrecorddescriptorcreator_as_mixed(chain);
    ASSERT_NE(mixed_, nullptr);
    RecordDescriptor* base = vhrecorddescriptorcreator_new_user(0, 0, 0, nullptr, nullptr, 30, 2);
    extended_ = vhrecorddescriptorcreator_as_extended_set_of_values(
        vhextendedvalue_new_descriptor(base));
    ASSERT_NE(extended_, nullptr);
  }
  DescribedFile files_[2]{};
  MixedRecordDescriptor* mixed_ = nullptr;
  ExtendedSetOfValuesRecordDescriptor* extended_ = nullptr;
};

TEST_F(RecordInitializationTest, TheOptionsTakeTheDescriptorUsed) {
  InputRecordOptions options{};
  RecordInitialization* made =
      vhrecordinitialization_new(nullptr, &options, mixed_, nullptr, nullptr, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->kind, 1);
  EXPECT_EQ(made->record, mixed_);
  EXPECT_EQ(made->extendedValues, nullptr);
  // The options hold a base pointer, so the expected address comes from the creator's own
  // conversion.
  RecordDescriptor* asBase = vhrecorddescriptorcreator_mixed_to_base(mixed_);
  EXPECT_EQ(options.descriptor, asBase);
  EXPECT_EQ(options.maximumLength, static_cast<int32_t>(asBase->getMaximumLength()));
  EXPECT_EQ(options.minimumLength, static_cast<int32_t>(asBase->getMinimumLength()));
  EXPECT_GE(options.maximumLength, 60);  // the longest type's records

  // With an extended descriptor its lengths and its values, a record buffer when asked.
  const ExtendedValueSettings three{3};
  InputRecordOptions extendedOptions{};
  made = vhrecordinitialization_new(nullptr, &extendedOptions, mixed_, extended_, &three, 1);
  // The implicit conversion to the base gives the pointer type that the options store.
  RecordDescriptor* extended = extended_;
  EXPECT_EQ(extendedOptions.descriptor, extended);
  EXPECT_EQ(extendedOptions.maximumLength, static_cast<int32_t>(extended->getMaximumLength()));
  EXPECT_EQ(extendedOptions.minimumLength, static_cast<int32_t>(extended->getMinimumLength()));
  ASSERT_NE(made->extendedValues, nullptr);
  EXPECT_EQ(made->extendedValues->count, 3);
  EXPECT_EQ(made->extendedValues->bufferLength, extendedOptions.maximumLength);
  EXPECT_EQ(made->record, mixed_);
}

TEST_F(RecordInitializationTest, TheLayoutSlotOfTheDescriptorsKind) {
  InputRecordOptions options{};
  RecordInitialization* made =
      vhrecordinitialization_new(nullptr, &options, mixed_, nullptr, nullptr, 0);
  // Only the address matters: a non-null pointer marks a half as filled.
  int layout = 0;
  struct Case {
    int32_t kind;
    int slot;       // the slot given a layout, -1 none
    bool half;      // the second half only
    bool has;
  };
  // Kind 1 looks at slot 0, kind 2 at slot 1 and kind 4 at slot 2. Either half is enough, and a
  // layout in another kind's slot does not count.
  const Case cases[] = {
      {1, -1, false, false}, {1, 0, false, true}, {1, 0, true, true}, {1, 2, false, false},
      {2, 1, false, true},   {2, 0, false, false}, {4, 2, true, true}, {4, 1, false, false},
  };
  for (const Case& c : cases) {
    // One object serves every row, so all pairs are cleared first. Otherwise the slot 0 layout of
    // the third row would still be there for {1, 2, false, false} and turn its answer to true.
    for (ProcessingLayoutPair& pair : made->layouts) pair = ProcessingLayoutPair{};
    made->kind = c.kind;
    if (c.slot >= 0) {
      // Both halves have the same type, so the conditional yields the member itself and can be
      // assigned to.
      ProcessingLayoutPair& pair = made->layouts[c.slot];
      (c.half ? pair.second : pair.first) = &layout;
    }
    EXPECT_EQ(vhrecordinitialization_has_layout(made), c.has) << c.kind << " " << c.slot;
  }
}

// EXPECT_DEATH runs each call in a child process and matches its error output, so the test
// continues after the stop.
TEST_F(RecordInitializationTest, OptionsWithAReaderOrLayoutOfTheirOwnStop) {
  int own = 0;
  InputRecordOptions reader{};
  reader.readerSlot = &own;
  EXPECT_DEATH(vhrecordinitialization_new(nullptr, &reader, mixed_, nullptr, nullptr, 0),
               "101 in VHRecordInitialization");
  // Fresh options leave readerSlot null, so the stop with 102 comes from the layout slot alone.
  InputRecordOptions layout{};
  layout.layoutSlot = &own;
  EXPECT_DEATH(vhrecordinitialization_new(nullptr, &layout, mixed_, nullptr, nullptr, 0),
               "102 in VHRecordInitialization");
}

}  // namespace TALVANE_UNITY_ID
