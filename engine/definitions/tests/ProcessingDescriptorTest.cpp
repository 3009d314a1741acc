// Processing descriptor trees: value-kind answers, the naming walk, and per-thread copies.
#include <vector>

#include "engine/definitions/FieldProcessingInfo.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhcmpnod.h"
#include "engine/definitions/vhcndin.h"
#include "engine/definitions/vhsrcfld.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/execution/vhclonemap.h"

namespace {

// Builds small descriptor trees by hand and checks three things done with them: whether the kind
// of a value is known, which descriptors a naming walk reaches, and how a tree is copied and
// released again. Copying goes through the cloneProc and deleteProc callbacks stored in the
// descriptor and through a map that ties a master to its copy. The meaning of a slot depends on
// the descriptor's kind, so the tables of cases pair a kind with the slot that holds its child.
// The last tests cover field information and bundles with one descriptor per source.
class ProcessingDescriptorTest : public DefinitionsTest {
 protected:
  void TearDown() override {
    // The clone map is shared state outside the fixture; destroying it keeps one test's masters
    // and copies from being found by the next.
    vhclonedmemorymap_destroy();
    DefinitionsTest::TearDown();
  }
  // childSlot counts from 0; the default of -1 leaves the slots as the constructor set them.
  static ProcessingDescriptor* node(int32_t kind, int childSlot = -1,
                                    ProcessingDescriptor* child = nullptr) {
    ProcessingDescriptor* d = vh_new_processing_descriptor(kind);
    if (childSlot >= 0) d->slot[childSlot].descriptor = child;
    return d;
  }
  // The word in slot 1 decides whether the arithmetic counts as plain: 0 is plain, while 3 makes
  // its value kind unknown.
  static ProcessingDescriptor* arithmetic(int64_t word) {
    ProcessingDescriptor* d = node(kDescArithmetic);
    d->slot[1].word = word;
    return d;
  }
  // A conditional value: its condition in slot 0 (a condition tree, not a descriptor), the
  // value taken when it holds in slot 1 and the other in slot 2.
  static ProcessingDescriptor* conditional(ProcessingDescriptor* a, ProcessingDescriptor* b) {
    ProcessingDescriptor* d = node(kDescConditional, 1, a);
    d->slot[2].descriptor = b;
    d->slot[0].pointer = vh_new_condition_eval_node(kEvalLeaf, vh_new_comparison_node(), nullptr);
    return d;
  }
  // The tests compare the address of this object, so the walk has to store the pointer it was
  // given and not a copy.
  DescriptorName name_{4, "NAME"};
};

TEST_F(ProcessingDescriptorTest, NewDescriptorIsClearedWithItsCallbacks) {
  ProcessingDescriptor* d = vh_new_processing_descriptor(kDescDelimited);
  EXPECT_EQ(d->kind, kDescDelimited);
  EXPECT_EQ(d->memoIndex, -1);
  EXPECT_EQ(d->name, nullptr);
  for (const DescriptorSlot& s : d->slot) EXPECT_EQ(s.word, 0);
  EXPECT_EQ(d->cloneProc, &vh_clone_processing_descriptor);
  EXPECT_EQ(d->deleteProc, &vh_delete_processing_descriptor);
}

TEST_F(ProcessingDescriptorTest, ValueKindIsKnownOnlyForPlainArithmeticAndItsCompounds) {
  struct Case {
    const char* what;
    ProcessingDescriptor* descriptor;
    int known;
  };
  // Numeric text takes the answer of its child in slot 0, and a choice is known when both of its
  // sides are. A conversion stays unknown even over plain arithmetic.
  const std::vector<Case> cases = {
      {"plain arithmetic", arithmetic(0), 1},
      {"arithmetic with its second word set", arithmetic(3), 0},
      {"a record field", node(kDescRecordField), 0},
      {"choice of two plain arithmetics", conditional(arithmetic(0), arithmetic(0)), 1},
      {"choice with one unknown side", conditional(arithmetic(0), node(kDescConstant)), 0},
      {"numeric text of plain arithmetic", node(kDescNumericText, 0, arithmetic(0)), 1},
      {"numeric text of a field", node(kDescNumericText, 0, node(kDescRecordField)), 0},
      {"conversion of plain arithmetic", node(kDescConverted, 1, arithmetic(0)), 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 to show that the descriptor's own kind is written even when the answer is 0.
    int32_t kind = -1;
    EXPECT_EQ(vh_value_kind_of(c.descriptor, &kind), c.known) << c.what;
    EXPECT_EQ(kind, c.descriptor->kind) << c.what;
  }
}

TEST_F(ProcessingDescriptorTest, NamingFollowsEachKindsChildSlot) {
  struct Case {
    int32_t kind;
    int childSlot;  // 0-based slot of the child the walk follows
  };
  // The slot differs by kind, so a new kind needs its own entry in the walk as well as here.
  // kDescTwoStep keeps its child as far out as slot 10.
  const std::vector<Case> cases = {{kDescConverted, 1}, {kDescFunction, 0}, {kDescFitted, 2},
                                   {kDescCut, 1},       {kDescNumberText, 2}, {kDescTerminated, 1},
                                   {kDescCopied, 1},    {kDescEditedFromText, 0},
                                   {kDescTextRoutine, 1}, {kDescTwoStep, 10},
                                   {kDescDateReformat, 0}};
  for (const Case& c : cases) {
    ProcessingDescriptor* child = node(kDescCut);
    ProcessingDescriptor* decoy = node(kDescCut);
    ProcessingDescriptor* parent = node(c.kind, c.childSlot, child);
    // The decoy sits in slot 0, or in slot 1 when the child itself is in slot 0. For kDescFitted
    // the child is in slot 2 and the decoy in slot 0; a walk that tried the wrong slot would name
    // the decoy and fail the last check.
    parent->slot[c.childSlot == 0 ? 1 : 0].descriptor = decoy;
    vh_set_descriptor_name(parent, &name_);
    EXPECT_EQ(parent->name, &name_) << c.kind;
    EXPECT_EQ(child->name, &name_) << c.kind;
    EXPECT_EQ(decoy->name, nullptr) << c.kind;
  }
}

TEST_F(ProcessingDescriptorTest, NamingStopsAtEndKindsAndSkipsLeaves) {
  ProcessingDescriptor* field = node(kDescRecordField);
  ProcessingDescriptor* substring = node(kDescSubstring, 0, node(kDescCut));
  // The walk goes from the cut through the copied value to the substring, names that too, and
  // stops there.
  ProcessingDescriptor* root = node(kDescCut, 1, node(kDescCopied, 1, substring));
  ProcessingDescriptor* withLeaf = node(kDescFitted, 2, field);
  vh_set_descriptor_name(root, &name_);
  vh_set_descriptor_name(withLeaf, &name_);
  EXPECT_EQ(substring->name, &name_);
  EXPECT_EQ(substring->slot[0].descriptor->name, nullptr);  // kind 26 ends the walk
  EXPECT_EQ(withLeaf->name, &name_);
  EXPECT_EQ(field->name, nullptr);  // a record field keeps no name
}

TEST_F(ProcessingDescriptorTest, NamingKeepsAnExistingNameAndNamesBothChoices) {
  DescriptorName other{5, "OTHER"};
  ProcessingDescriptor* named = node(kDescCut);
  named->name = &other;
  ProcessingDescriptor* left = node(kDescCopied);
  // The already named descriptor is the side taken when the condition does not hold; its old name
  // must survive while the other side gets the new one.
  ProcessingDescriptor* choice = conditional(left, named);
  vh_set_descriptor_name(choice, &name_);
  EXPECT_EQ(left->name, &name_);
  EXPECT_EQ(named->name, &other);
}

TEST_F(ProcessingDescriptorTest, ArithmeticNamesItsReplacementOnlyAfterAnUnnamedConversion) {
  struct Case {
    const char* what;
    int32_t operandKind;
    bool operandNamed;
    bool replacementNamed;
  };
  // The operand in slot 0 decides whether the replacement in slot 2 is named. An unnamed
  // conversion or an unnamed arithmetic lets the name through; a conversion that already has a
  // name, or a cut, does not.
  const std::vector<Case> cases = {
      {"unnamed conversion", kDescConverted, false, true},
      {"named conversion", kDescConverted, true, false},
      {"arithmetic operand", kDescArithmetic, false, true},
      {"cut operand", kDescCut, false, false},
  };
  DescriptorName other{5, "OTHER"};
  for (const Case& c : cases) {
    ProcessingDescriptor* operand = node(c.operandKind);
    if (c.operandNamed) operand->name = &other;
    ProcessingDescriptor* replacement = node(kDescCopied);
    ProcessingDescriptor* root = arithmetic(0);
    root->slot[0].descriptor = operand;
    root->slot[2].descriptor = replacement;
    vh_set_descriptor_name(root, &name_);
    EXPECT_EQ(replacement->name != nullptr, c.replacementNamed) << c.what;
  }
}

TEST_F(ProcessingDescriptorTest, SharedChildIsCopiedOncePerCloneSetAndDeletedWithTheCopy) {
  // Two parents point at this one node, so a copy that did not remember what it had already copied
  // would end up with two separate children.
  ProcessingDescriptor* shared = node(kDescRecordField);
  ProcessingDescriptor* left = node(kDescCut, 1, shared);
  ProcessingDescriptor* right = node(kDescCopied, 1, shared);
  ProcessingDescriptor* root = conditional(left, right);
  // A plain number in a slot that holds no child here, to show that such words are carried over
  // unchanged.
  root->slot[5].word = 77;

  ProcessingDescriptor* copy = root->cloneProc(root);
  ASSERT_NE(copy, root);
  EXPECT_EQ(copy->slot[5].word, 77);
  auto* condition = static_cast<ConditionEvalNode*>(root->slot[0].pointer);
  auto* copyCondition = static_cast<ConditionEvalNode*>(copy->slot[0].pointer);
  EXPECT_NE(copyCondition, condition);  // the condition is copied as a condition tree
  EXPECT_TRUE(vhclonedmemorymap_is_clone(copyCondition));
  EXPECT_EQ(copyCondition->kind, kEvalLeaf);
  // The comparison node below the condition is copied as well, not shared with the master.
  EXPECT_NE(copyCondition->first, condition->first);
  ProcessingDescriptor* copyLeft = copy->slot[1].descriptor;
  ProcessingDescriptor* copyRight = copy->slot[2].descriptor;
  EXPECT_NE(copyLeft, left);
  EXPECT_NE(copyRight, right);
  EXPECT_NE(copyLeft->slot[1].descriptor, shared);
  // Both parents' copies meet in one child again: the second time the shared node is reached, the
  // map hands back the copy made the first time.
  EXPECT_EQ(copyLeft->slot[1].descriptor, copyRight->slot[1].descriptor);
  EXPECT_EQ(root->cloneProc(root), copy);  // reached again: the same copy

  copy->deleteProc(copy);
  EXPECT_FALSE(vhclonedmemorymap_is_clone(copy));
  // Deleting the root copy also removes the entries of the nodes below it, including the child
  // that is reached by two ways.
  EXPECT_EQ(vhclonedmemorymap_get_clone(shared), nullptr);
  EXPECT_EQ(vhclonedmemorymap_get_clone(condition), nullptr);
  EXPECT_EQ(root->slot[0].pointer, condition);  // the masters are untouched
  EXPECT_EQ(root->slot[1].descriptor, left);
  EXPECT_EQ(left->slot[1].descriptor, shared);
  // The same callback serves masters and copies, so it must tell them apart; the kind is read
  // afterwards to show the master is still there.
  root->deleteProc(root);  // deleting a master does nothing
  EXPECT_EQ(root->kind, kDescConditional);
}

TEST_F(ProcessingDescriptorTest, AWorkersCopyHasItsOwnCopyOfEveryInnerValue) {
  struct Case {
    int32_t kind;
    int childSlot;  // 0-based
  };
  // Arithmetic is listed twice because it has two inner values, the operand in slot 0 and the
  // replacement in slot 2. A slot missed by the copy would leave a worker using the master's inner
  // value.
  const std::vector<Case> cases = {
      {kDescConverted, 1},     {kDescFunction, 0},      {kDescFitted, 2},
      {kDescCut, 1},           {kDescNumberText, 2},    {kDescTerminated, 1},
      {kDescCopied, 1},        {kDescEditedFromText, 0}, {kDescNumericText, 0},
      {kDescTextRoutine, 1},   {kDescNormalised, 0},    {kDescScaledDigits, 0},
      {kDescTwoStep, 10},      {kDescOccurrences, 0},   {kDescRegex, 0},
      {kDescSubstring, 0},     {kDescNotNullFlag, 0},   {kDescArithmetic, 0},
      {kDescArithmetic, 2},    {kDescDateReformat, 0},
  };
  for (const Case& c : cases) {
    ProcessingDescriptor* inner = node(kDescRecordField);
    ProcessingDescriptor* outer = node(c.kind, c.childSlot, inner);
    ProcessingDescriptor* copy = outer->cloneProc(outer);
    ProcessingDescriptor* innerCopy = copy->slot[c.childSlot].descriptor;
    EXPECT_NE(innerCopy, inner) << c.kind;
    // Being different from the master is not enough: the copy must also be registered in the map,
    // and the last check shows that deleting the outer copy takes it out again.
    EXPECT_TRUE(vhclonedmemorymap_is_clone(innerCopy)) << c.kind;
    copy->deleteProc(copy);
    EXPECT_FALSE(vhclonedmemorymap_is_clone(innerCopy)) << c.kind;
  }
}

TEST_F(ProcessingDescriptorTest, FieldInformationStartsFixedWithSpanOne) {
  ProcessingDescriptor* d = node(kDescRecordField);
  // Only the address matters: it gives hooks[0] a pointer that can be recognised.
  int hook = 0;
  FieldProcessingInfo* info =
      vh_new_field_processing_info(6, 5, 1, 1, nullptr, d, nullptr, nullptr, &hook, nullptr);
  EXPECT_EQ(info->dataType, 6u);
  EXPECT_EQ(info->length, 5u);
  EXPECT_EQ(info->fixedLength, 1);
  EXPECT_EQ(info->varyingLength, 1);
  EXPECT_EQ(info->mayBeShort, 1);
  EXPECT_EQ(info->fieldSpan, 1);
  EXPECT_EQ(info->valueDescriptor, d);
  EXPECT_EQ(info->hooks[0], &hook);
  EXPECT_EQ(info->collationNumber, 0u);
  EXPECT_EQ(info->next, nullptr);
}

}  // namespace

namespace {

TEST_F(ProcessingDescriptorTest, PerSourceBundleCopiesEachEntryAndReleasesOnlyItsCopies) {
  ProcessingDescriptor* bundle = vh_new_source_field_info();
  EXPECT_EQ(bundle->kind, kDescBySource);
  EXPECT_EQ(bundle->slot[kSourceCountSlot].word, 0);
  ProcessingDescriptor* first = node(kDescCut, 1, node(kDescRecordField));
  ProcessingDescriptor* third = node(kDescRecordField);
  // The entries live in an array of their own outside the descriptor, so a copy of the bundle
  // needs a new array as well as new entries.
  auto** entries = static_cast<ProcessingDescriptor**>(vhgtmef(3 * sizeof(void*)));
  entries[0] = first;
  // A source may have no descriptor; its place stays null in the copy, which keeps the later
  // entries at their index.
  entries[1] = nullptr;
  entries[2] = third;
  bundle->slot[kSourceDescriptorsSlot].pointer = entries;
  // The count starts at 0 in a new bundle and has to match the array set just before, here 3 with
  // the null entry included.
  bundle->slot[kSourceCountSlot].word = 3;

  // The rounds run one after the other: the second shows that releasing the first copy left the
  // master fit to be copied again.
  for (int worker = 0; worker < 2; ++worker) {
    ProcessingDescriptor* copy = bundle->cloneProc(bundle);
    ProcessingDescriptor** copies = sourceDescriptors(copy);
    ASSERT_NE(copies, entries);
    EXPECT_NE(copies[0], first);
    // The copy goes below the entries too: the record field under the cut is a new node.
    EXPECT_NE(copies[0]->slot[1].descriptor, first->slot[1].descriptor);
    EXPECT_EQ(copies[1], nullptr);
    EXPECT_NE(copies[2], third);
    EXPECT_TRUE(vhclonedmemorymap_is_clone(copies[2]));
    copy->deleteProc(copy);
    EXPECT_FALSE(vhclonedmemorymap_is_clone(copies[2]));
    EXPECT_EQ(vhclonedmemorymap_get_clone(first), nullptr);
    EXPECT_EQ(entries[0], first);  // the master's array is untouched
  }
  bundle->deleteProc(bundle);  // a master bundle is not released
  EXPECT_EQ(sourceDescriptors(bundle), entries);
}

}  // namespace
