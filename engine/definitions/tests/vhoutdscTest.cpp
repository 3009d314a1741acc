// Output descriptors bound into decision chains, chained descriptors and their worker copies,
// descriptor sets and record-level roots made from specifications.
#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "engine/definitions/tests/RecordConditionFixture.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhcvtrlo.h"
#include "engine/sort/vhdscset.h"
#include "engine/definitions/vhoutdsc.h"
#include "engine/definitions/vhprocinf.h"
#include "engine/fields/RecordInstance.h"
#include "engine/conversions/vhcondsel.h"
#include "engine/records/vhrfsvc.h"

namespace {

class OutputDescriptorTest : public RecordConditionTest {
 protected:
  // ValueSetupTest's SetUp is called by name, so one that RecordConditionTest may declare itself
  // is passed over; the records and field_ are prepared after it.
  void SetUp() override {
    ValueSetupTest::SetUp();
    useRecords(6);
    field_ = field(1, 3);
  }
  // The first field equal to the text.
  ConditionNode* equals(const char* constant) { return compare(field_, 1, text(constant)); }
  // Binds one decision per condition (none: an unconditional end) and wraps the chain.
  ChainedDescriptor* chainOf(const std::vector<ConditionNode*>& conditions, int32_t defaultFlag,
                             int32_t* counter) {
    ChainedDescriptor* chained = nullptr;
    EXPECT_EQ(inCall([&] {
                ProcessingDescriptor* first = nullptr;
                ProcessingDescriptor* previous = nullptr;
                for (ConditionNode* condition : conditions) {
                  ProcessingDescriptor* binding = vh_new_output_descriptor();
                  vh_bind_output_descriptor(context_, condition, nullptr, defaultFlag, binding,
                                            previous, counter);
                  // The first binding is kept as the head, since each later one is reached through
                  // the binding passed as previous.
                  if (first == nullptr) first = binding;
                  previous = binding;
                }
                chained = vh_new_chained_descriptor(nullptr, first);
              }),
              0);
    return chained;
  }

  FieldDefinition* field_ = nullptr;
};

// The counter hands out the numbers in binding order, 0 to 2, and ends at the count. A record gets
// the number of the condition it meets; "dddxyz" and the two-character "aa" meet none and give -1.
TEST_F(OutputDescriptorTest, TheFirstConditionThatHoldsGivesItsNumberAndNoneGivesMinusOne) {
  int32_t counter = 0;
  ChainedDescriptor* chained = chainOf({equals("aaa"), equals("bbb"), equals("ccc")}, 0, &counter);
  ASSERT_NE(chained, nullptr);
  EXPECT_EQ(counter, 3);
  struct Case {
    const char* record;
    int32_t expected;
  };
  for (const Case& c : std::vector<Case>{{"aaaxyz", 0}, {"bbbxyz", 1}, {"cccxyz", 2},
                                         {"dddxyz", -1}, {"aa", -1}}) {
    EXPECT_EQ(selected(chained->binding, c.record), c.expected) << c.record;
  }
}

TEST_F(OutputDescriptorTest, BindingWithoutAConditionEndsOrStartsTheChain) {
  // Starting at 5 shows that the numbers come from the counter and not from the position in the
  // chain: the condition gets 5, the unconditional end 6, and the binding on its own takes none,
  // so 7 is left.
  int32_t counter = 5;
  ProcessingDescriptor* value = vh_new_processing_descriptor(kDescRecordField);
  ProcessingDescriptor* first = nullptr;
  ProcessingDescriptor* alone = nullptr;
  ASSERT_EQ(inCall([&] {
              // A condition, then an unconditional end with a slot number of its own.
              first = vh_new_output_descriptor();
              vh_bind_output_descriptor(context_, equals("aaa"), value, 0, first, nullptr, &counter);
              // Here flag 1 goes with a null condition, and the binding still takes a number.
              // Together with a condition the same flag takes none, as the next test shows.
              vh_bind_output_descriptor(context_, nullptr, nullptr, 1, vh_new_output_descriptor(),
                                        first, &counter);
              // An unconditional binding on its own holds for every record.
              alone = vh_new_output_descriptor();
              vh_bind_output_descriptor(context_, nullptr, nullptr, 0, alone, nullptr, &counter);
            }),
            0);
  EXPECT_EQ(first->slot[kOutputDescriptorValueSlot].descriptor, value);
  EXPECT_EQ(selected(first, "aaa..."), 5);
  EXPECT_EQ(selected(first, "zzz..."), 6);
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(selected(alone, "zzz..."), -1);
  EXPECT_EQ(alone->slot[kOutputDescriptorValueSlot].descriptor, vh_get_default_selection());
}

TEST_F(OutputDescriptorTest, TheDefaultFlagYieldsMinusOneAndUsesNoSlotNumber) {
  int32_t counter = 0;
  ChainedDescriptor* chained = chainOf({equals("aaa"), equals("bbb")}, 1, &counter);
  EXPECT_EQ(counter, 0);
  // The condition does hold here, but the result is the same -1 as for a record that meets no
  // condition, so the number alone cannot tell the two apart.
  EXPECT_EQ(selected(chained->binding, "aaaxyz"), -1);
  EXPECT_EQ(selected(chained->binding, "bbbxyz"), -1);
}

TEST_F(OutputDescriptorTest, AWorkerCopyDecidesAloneAndDeletingItLeavesTheMaster) {
  int32_t counter = 0;
  ChainedDescriptor* chained = chainOf({equals("aaa"), equals("bbb")}, 0, &counter);
  // The block is filled before the copy is made, so that the comparison below can tell copied
  // contents from a block that was merely allocated.
  chained->first = vh_new_small_descriptor(16);
  std::memset(chained->first->plainBlock, 'v', 16);
  const unsigned set = vhclonedmemorymap_add_set();
  // The copies belong to the selected set, so the worker's set is selected before cloneProc runs,
  // and the originals again once the copy is made.
  vhclonedmemorymap_select_set(set);
  ChainedDescriptor* copy = chained->cloneProc(chained);
  vhclonedmemorymap_select_originals();
  ASSERT_NE(copy, chained);
  EXPECT_NE(copy->binding, chained->binding);
  EXPECT_NE(copy->first, chained->first);
  EXPECT_NE(copy->first->plainBlock, chained->first->plainBlock);
  EXPECT_EQ(std::memcmp(copy->first->plainBlock, "vvvvvvvvvvvvvvvv", 16), 0);
  // Every decision of the copy is the worker's own; the values are the same.
  ProcessingDescriptor* second = copy->binding->slot[2].descriptor;
  EXPECT_NE(second, chained->binding->slot[2].descriptor);
  EXPECT_NE(copy->binding->slot[0].pointer, chained->binding->slot[0].pointer);
  // "bbbxyz" fails the first decision, so the answer 1 shows that the copy's own link in slot 2
  // leads on to a working second decision.
  EXPECT_EQ(selected(copy->binding, "bbbxyz"), 1);
  EXPECT_EQ(selected(copy->binding, "cccxyz"), -1);

  vhclonedmemorymap_select_set(set);
  copy->deleteProc(copy);
  EXPECT_FALSE(vhclonedmemorymap_is_clone(copy));
  vhclonedmemorymap_select_originals();
  EXPECT_EQ(selected(chained->binding, "aaaxyz"), 0);
  EXPECT_EQ(selected(chained->binding, "bbbxyz"), 1);
}

TEST_F(OutputDescriptorTest, ADescriptorSetLooksInItsFirstListBeforeItsSecond) {
  int keyA = 0, keyB = 0, keyC = 0;
  // The last member links to the next entry, so a list is built from its tail.
  DescriptorSetEntry secondB{&keyB, &keyC, nullptr};
  DescriptorSetEntry secondA{&keyA, &keyA, &secondB};
  DescriptorSetEntry firstA{&keyA, &keyB, nullptr};
  const DescriptorSet set{&firstA, &secondA};
  EXPECT_EQ(vh_descriptor_find(&set, &keyA), &firstA);
  // Entries are found by their first member alone. keyB is also the second member of firstA, yet
  // the search passes that entry and finds secondB; keyC occurs just as a second member, so it
  // gives null.
  EXPECT_EQ(vh_descriptor_find(&set, &keyB), &secondB);
  EXPECT_EQ(vh_descriptor_find(&set, &keyC), nullptr);
  EXPECT_EQ(vh_descriptor_find(nullptr, &keyA), nullptr);
  const DescriptorSet onlySecond{nullptr, &secondA};
  EXPECT_EQ(vh_descriptor_find(&onlySecond, &keyA), &secondA);
}

TEST_F(OutputDescriptorTest, RecordLevelRootsTakeTheirSpecificationsKindAndMembers) {
  ProcessingDescriptor* member = vh_new_processing_descriptor(kDescRecordField);
  int io = 0;
  RecordLevelSpecification specs[3] = {};
  specs[0].kind = 1;
  specs[0].members[0] = member;
  specs[0].words[1] = 7;
  specs[1].kind = 2;
  specs[1].members[3] = member;
  specs[1].words[0] = 3;
  specs[2].kind = 4;
  specs[2].bufferIo = &io;
  RecordLevelProcInfo** roots = nullptr;
  ASSERT_EQ(inCall([&] { roots = vhcvtrlo(specs, 3); }), 0);
  ASSERT_NE(roots, nullptr);
  EXPECT_EQ(roots[0]->procKind, 1);
  EXPECT_EQ(roots[0]->procInfo->procKind, 1);
  EXPECT_EQ(roots[0]->procInfo->members[0], member);
  EXPECT_EQ(roots[0]->procInfo->words[1], 7);
  EXPECT_EQ(roots[1]->procKind, 2);
  EXPECT_EQ(roots[1]->procInfo->members[3], member);
  EXPECT_EQ(roots[1]->procInfo->words[0], 3);
  // The specification of kind 2 names no buffer, yet its root has a shared block. Kind 4 instead
  // holds the caller's pointer itself, so io must live as long as the root uses it.
  EXPECT_NE(roots[1]->procInfo->sharedBlock, nullptr);
  EXPECT_EQ(roots[2]->procKind, 4);
  EXPECT_EQ(roots[2]->procInfo->procKind, 4);
  EXPECT_EQ(roots[2]->procInfo->sharedBlock, &io);

  // A worker's copy of a root made here copies its block and members.
  const unsigned set = vhclonedmemorymap_add_set();
  vhclonedmemorymap_select_set(set);
  RecordLevelProcInfo* copy = roots[0]->cloneProc(roots[0]);
  EXPECT_NE(copy->procInfo, roots[0]->procInfo);
  EXPECT_NE(copy->procInfo->members[0], member);
  EXPECT_EQ(copy->procInfo->members[0]->kind, kDescRecordField);
  copy->deleteProc(copy);
  vhclonedmemorymap_select_originals();
}

using OutputDescriptorDeathTest = OutputDescriptorTest;

TEST_F(OutputDescriptorDeathTest, ASpecificationOfAnotherKindIsAnInternalError) {
  RecordLevelSpecification spec{};
  spec.kind = 8;
  // Kind 8 is none of the kinds converted above (1, 2 and 4). EXPECT_DEATH runs the call in a
  // child process and looks for the text in what that process writes to stderr.
  EXPECT_DEATH(inCall([&] { vhcvtrlo(&spec, 1); }), "VHCVTRLO");
}

}  // namespace
