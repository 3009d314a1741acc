// Worker copies of reformat plans: a copy has its own steps, value nodes (a node two steps share
// copied once, with its buffers), result cache and bit buffers, so that records prepared through
// the copy leave what the plan prepared alone; plans with parts that have no copy get no clone;
// the state walk finds values it cannot see into.
#include "engine/records/vhrfmclone.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/api/vhmem.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/execution/vhclonemap.h"
#include "engine/fields/RecordInstance.h"
#include "engine/functions/vhfnstat.h"
#include "engine/records/vhrfm1in.h"

namespace {

int32_t shiftUp(const unsigned char* value, int32_t length, unsigned char* out, uint8_t, void*) {
  for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(value[i] - 32);
  return length;
}

constexpr int kBufferSlots[] = {kFuncSlotPadBuffer, kFuncSlotOutput};

ProcessingDescriptor* cloneWithBuffers(ProcessingDescriptor* d) {
  return vh_clone_descriptor_with_buffers(d, kBufferSlots, 2);
}
void deleteWithBuffers(ProcessingDescriptor* d) {
  vh_delete_descriptor_with_buffers(d, kBufferSlots, 2);
}

// The first three bytes of the record shifted to capitals, in the node's own output buffer.
ProcessingDescriptor* upperNode() {
  ProcessingDescriptor* node = vh_new_processing_descriptor(kDescFunction);
  node->slot[kFuncSlotChild].descriptor = vh_new_field_descriptor(0, 0, 3, 1, ' ', 0, nullptr, 0);
  node->slot[kFuncSlotPadBuffer].pointer = vhgtmef(3);
  node->slot[kFuncSlotOutput].pointer = vhgtmef(3);
  node->routine = reinterpret_cast<void*>(shiftUp);
  node->length = 3;
  node->memoIndex = 0;
  node->cloneProc = cloneWithBuffers;
  node->deleteProc = deleteWithBuffers;
  return node;
}

class PlanCopies : public CheckMessagesTest {
 protected:
  // Two entries that share a result cache; each lays out bytes 4-5 of the record, "-", the
  // capitals twice (one node read by two steps) and the bits of byte 6 (the record may end
  // before it).
  OutputReformatPlan* makePlan() {
    ProcessingDescriptor* node = upperNode();
    RecordValueMemo* memo = vh_new_value_memo(1);
    auto* plan = static_cast<OutputReformatPlan*>(vhgtmef(sizeof(OutputReformatPlan)));
    std::memset(static_cast<void*>(plan), 0, sizeof(OutputReformatPlan));
    plan->entryCount = 2;
    plan->entries = static_cast<ReformatInputDescriptor**>(vhgtmef(2 * sizeof(void*)));
    for (int e = 0; e < 2; ++e) {
      ReformatStep* steps = vhrfm1in_new_array(5);
      steps[0].kind = kStepSourceField;
      steps[0].sourcePosition = 3;
      steps[0].outputLength = 2;
      steps[0].fixedLength = 1;
      steps[0].fillByte = ' ';
      steps[0].stepCallback = vhrfm1in_source_step;
      steps[1].kind = kStepConstant;
      steps[1].value = "-";
      steps[1].valueLength = 1;
      for (int s = 2; s < 4; ++s) {
        steps[s].kind = kStepComputed;
        steps[s].valueNode = node;
        steps[s].stepCallback = vhrfm1in_value_step;
      }
      steps[4].kind = kStepSourceField;
      steps[4].sourcePosition = 5;
      steps[4].bitLength = 8;
      steps[4].outputLength = 1;
      steps[4].shortBuffer = static_cast<char*>(vhgtmef(1));
      steps[4].stepCallback = vhrfm1in_bit_step;
      auto* entry = static_cast<ReformatInputDescriptor*>(vhgtmef(sizeof(ReformatInputDescriptor)));
      std::memset(static_cast<void*>(entry), 0, sizeof(ReformatInputDescriptor));
      *entry = {nullptr, 0, 0, steps, 5, reformat_evaluate_fields, vhrfm_entry_length, memo, 0};
      plan->entries[e] = entry;
    }
    return plan;
  }
  // Prepares the record through the plan's entry (the record's values evaluated into the steps).
  void prepare(OutputReformatPlan* plan, RecordInstance* record, const std::string& data) {
    record->data = data.data();
    record->length = static_cast<int32_t>(data.size());
    ReformatInputDescriptor* entry = plan->entries[0];
    record->valueMemo = entry->valueMemo;
    recordinstance_bind_layout(record, nullptr);
    entry->prepare(entry, record, nullptr, nullptr, 0);
  }
  // Lays out what the entry's steps were last prepared with.
  std::string build(OutputReformatPlan* plan) {
    ReformatInputDescriptor* entry = plan->entries[0];
    char out[64];
    char* cursor = out;
    vhDoReformat(&cursor, sizeof out, entry->steps, entry->stepCount, nullptr, nullptr, 0, 0);
    return std::string(out, static_cast<size_t>(cursor - out));
  }
};

TEST_F(PlanCopies, ACopyPreparesRecordsWithoutTouchingThePlansValues) {
  OutputReformatPlan* plan = makePlan();
  ASSERT_EQ(vhrfm_plan_enable_clones(plan), 1);
  const unsigned set = vhclonedmemorymap_add_set();
  vhclonedmemorymap_select_set(set);
  OutputReformat* made = plan->header.clone(&plan->header);
  vhclonedmemorymap_select_originals();
  auto* copy = reinterpret_cast<OutputReformatPlan*>(made);
  ASSERT_NE(copy, plan);
  ASSERT_EQ(copy->entryCount, 2);
  for (int e = 0; e < 2; ++e) {
    const ReformatInputDescriptor* mine = copy->entries[e];
    const ReformatInputDescriptor* theirs = plan->entries[e];
    EXPECT_NE(mine, theirs);
    EXPECT_NE(mine->steps, theirs->steps);
    EXPECT_NE(mine->steps[2].valueNode, theirs->steps[2].valueNode);
    // One node read by two steps stays one node, with buffers of its own.
    EXPECT_EQ(mine->steps[2].valueNode, mine->steps[3].valueNode);
    const auto* node = static_cast<const ProcessingDescriptor*>(mine->steps[2].valueNode);
    const auto* original = static_cast<const ProcessingDescriptor*>(theirs->steps[2].valueNode);
    EXPECT_NE(node->slot[kFuncSlotOutput].pointer, original->slot[kFuncSlotOutput].pointer);
    EXPECT_NE(mine->steps[4].shortBuffer, theirs->steps[4].shortBuffer);
    // The entries' one cache is one copy.
    EXPECT_NE(mine->valueMemo, theirs->valueMemo);
    EXPECT_EQ(mine->valueMemo, copy->entries[0]->valueMemo);
  }
  EXPECT_EQ(copy->entries[0]->steps[2].valueNode, copy->entries[1]->steps[2].valueNode);

  // Records prepared through the plan and the copy in turn, each laid out after the other's
  // preparation: a value held in a shared buffer or cache would show the other record.
  RecordInstance mine{};
  RecordInstance theirs{};
  recordinstance_init(&mine);
  recordinstance_init(&theirs);
  using namespace std::string_literals;
  const std::string records[] = {"abcde\x41", "xyzuv", "mnopq\x7F", "ghijk\x01"};
  const std::string expected[] = {"de-ABCABCA", "uv-XYZXYZ\0"s, "pq-MNOMNO\x7F",
                                  "jk-GHIGHI\x01"};
  for (int r = 0; r + 1 < 4; ++r) {
    SCOPED_TRACE(r);
    prepare(plan, &theirs, records[r]);
    prepare(copy, &mine, records[r + 1]);
    EXPECT_EQ(build(plan), expected[r]);
    EXPECT_EQ(build(copy), expected[r + 1]);
  }
  vhclonedmemorymap_select_set(set);
  EXPECT_TRUE(vhclonedmemorymap_is_clone(copy));
  plan->header.release(made);
  EXPECT_FALSE(vhclonedmemorymap_is_clone(copy));
  vhclonedmemorymap_select_originals();
  // The plan is as it was.
  prepare(plan, &theirs, records[0]);
  EXPECT_EQ(build(plan), expected[0]);
}

TEST_F(PlanCopies, PlansWithPartsThatHaveNoCopyAreNotCloned) {
  struct Case {
    const char* what;
    void (*spoil)(OutputReformatPlan* plan);
  };
  const Case cases[] = {
      {"a step converts into the target's encoding",
       [](OutputReformatPlan* p) { p->entries[1]->steps[0].conversion = p; }},
      {"a value node without a clone callback",
       [](OutputReformatPlan* p) {
         auto* node = static_cast<ProcessingDescriptor*>(p->entries[0]->steps[2].valueNode);
         node->cloneProc = nullptr;
       }},
      {"a record descriptor builds the records",
       [](OutputReformatPlan* p) { p->entries[0]->targetDescriptor = p; }},
      {"a step callback of another module",
       [](OutputReformatPlan* p) {
         p->entries[0]->steps[1].stepCallback = vhrfm1in_converting_step;
       }},
      {"a nested step converts",
       [](OutputReformatPlan* p) {
         ReformatStep& s = p->entries[0]->steps[0];
         s.nested = 1;
         s.nestedCount = 1;
         s.nestedSteps = vhrfm1in_new_array(1);
         s.nestedSteps[0].conversion = p;
       }},
      {"the plan has a scratch value", [](OutputReformatPlan* p) { p->scratchValue = p; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OutputReformatPlan* plan = makePlan();
    ASSERT_EQ(vhrfm_plan_enable_clones(plan), 1);
    c.spoil(plan);
    EXPECT_EQ(vhrfm_plan_enable_clones(plan), 0);
    EXPECT_EQ(plan->header.clone, nullptr);
    EXPECT_EQ(plan->header.release, nullptr);
  }
}

TEST_F(PlanCopies, TheStateWalkStopsAtValuesItCannotSeeInto) {
  ProcessingDescriptor* field = vh_new_field_descriptor(0, 0, 3, 1, ' ', 0, nullptr, 0);
  ProcessingDescriptor* codeBase = vh_new_processing_descriptor(kDescCodeBaseValue);
  ProcessingDescriptor* overField = upperNode();
  ProcessingDescriptor* overCodeBase = upperNode();
  overCodeBase->slot[kFuncSlotChild].descriptor = codeBase;
  struct Case {
    const char* what;
    const ProcessingDescriptor* value;
    int keeps;
  } cases[] = {
      {"none", nullptr, 0},
      {"a field of the record", field, 0},
      {"a routine over a field", overField, 0},
      {"a code-base value", codeBase, 1},
      {"a routine over a code-base value", overCodeBase, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vh_value_tree_keeps_state(c.value), c.keeps);
  }
  OutputReformatPlan* plan = makePlan();
  EXPECT_EQ(vhrfm_plan_keeps_state(plan), 0);
  plan->entries[1]->steps[3].valueNode = overCodeBase;
  EXPECT_EQ(vhrfm_plan_keeps_state(plan), 1);
}

}  // namespace
