// Per-worker copies of reformat plans; see vhrfmclone.h.
//
// A copy is made and released on the master with the worker's clone set current: the value
// nodes' own callbacks find the copies already made in that set (a derived field read by three
// items is copied once) and register theirs. The plan's copy is registered too, so that a
// descriptor that finds it through the set (vhrefdesc) releases it through the same header.
#include "engine/records/vhrfmclone.h"

#include <cstring>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/execution/vhclonemap.h"
#include "engine/functions/vhfnstat.h"
#include "engine/records/vhrfm1in.h"

namespace {

bool ownCallback(ReformatStepCallback callback) {
  return callback == nullptr || callback == vhrfm1in_source_step ||
         callback == vhrfm1in_constant_step || callback == vhrfm1in_value_step ||
         callback == vhrfm1in_bit_step || callback == vhrfm1in_zero_bits_step ||
         callback == vhrfm1in_key_copy_step || callback == vhrfm1in_key_copy_nillable_step;
}

bool stepsCloneable(const ReformatStep* steps, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const ReformatStep& s = steps[i];
    if (s.conversion != nullptr || s.finishCallback != nullptr || !ownCallback(s.stepCallback)) {
      return false;
    }
    if (s.kind == kStepComputed) {
      const auto* node = static_cast<const ProcessingDescriptor*>(s.valueNode);
      if (node == nullptr || node->cloneProc == nullptr || node->deleteProc == nullptr) {
        return false;
      }
    }
    if (s.nested != 0 && !stepsCloneable(s.nestedSteps, s.nestedCount)) return false;
  }
  return true;
}

bool stepsKeepState(const ReformatStep* steps, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const ReformatStep& s = steps[i];
    if (s.kind == kStepComputed &&
        vh_value_tree_keeps_state(static_cast<const ProcessingDescriptor*>(s.valueNode)) != 0) {
      return true;
    }
    if (s.nested != 0 && stepsKeepState(s.nestedSteps, s.nestedCount)) return true;
  }
  return false;
}

ReformatStep* cloneSteps(const ReformatStep* steps, int32_t count) {
  auto* copy = static_cast<ReformatStep*>(
      vhgtmef(static_cast<int64_t>(sizeof(ReformatStep)) * (count > 0 ? count : 1)));
  std::memcpy(static_cast<void*>(copy), steps, sizeof(ReformatStep) * static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    ReformatStep& s = copy[i];
    if (s.kind == kStepComputed) {
      auto* node = static_cast<ProcessingDescriptor*>(s.valueNode);
      void* done = vhclonedmemorymap_get_clone(node);
      s.valueNode = done != nullptr ? done : node->cloneProc(node);
    }
    if (s.shortBuffer != nullptr) {
      // The bytes a bit field's bits lie in when the record ends inside them: outputLength bytes.
      s.shortBuffer = static_cast<char*>(vhgtmef(s.outputLength > 0 ? s.outputLength : 1));
    }
    if (s.nested != 0) s.nestedSteps = cloneSteps(s.nestedSteps, s.nestedCount);
  }
  return copy;
}

void releaseSteps(ReformatStep* steps, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    ReformatStep& s = steps[i];
    auto* node = static_cast<ProcessingDescriptor*>(s.valueNode);
    // A node shared by several steps is deleted with the first (then no longer a clone).
    if (s.kind == kStepComputed && node != nullptr && vhclonedmemorymap_is_clone(node)) {
      node->deleteProc(node);
    }
    if (s.shortBuffer != nullptr) vhfrmef(reinterpret_cast<void**>(&s.shortBuffer));
    if (s.nested != 0) releaseSteps(s.nestedSteps, s.nestedCount);
  }
  vhfrmef(reinterpret_cast<void**>(&steps));
}

OutputReformatPlan* planOf(OutputReformat* header) {
  // The header is the plan's first member.
  return reinterpret_cast<OutputReformatPlan*>(header);
}

OutputReformat* clonePlan(OutputReformat* self) {
  OutputReformatPlan* plan = planOf(self);
  auto* copy = static_cast<OutputReformatPlan*>(vhgtmef(sizeof(OutputReformatPlan)));
  *copy = *plan;
  copy->entries = static_cast<ReformatInputDescriptor**>(vhgtmef(
      static_cast<int64_t>(sizeof(ReformatInputDescriptor*)) * (plan->entryCount + 1)));
  // Entries of one target share one result cache: each copy of it is made once.
  std::vector<std::pair<RecordValueMemo*, RecordValueMemo*>> memos;
  for (int32_t i = 0; i < plan->entryCount; ++i) {
    const ReformatInputDescriptor* entry = plan->entries[i];
    auto* e = static_cast<ReformatInputDescriptor*>(vhgtmef(sizeof(ReformatInputDescriptor)));
    *e = *entry;
    e->steps = cloneSteps(entry->steps, entry->stepCount);
    if (entry->valueMemo != nullptr) {
      RecordValueMemo* made = nullptr;
      for (const auto& [from, to] : memos) {
        if (from == entry->valueMemo) made = to;
      }
      if (made == nullptr) {
        made = vh_copy_value_memo(entry->valueMemo);
        memos.emplace_back(entry->valueMemo, made);
      }
      e->valueMemo = made;
    }
    copy->entries[i] = e;
  }
  vhclonedmemorymap_add_clone(plan, copy);
  return &copy->header;
}

void releasePlan(OutputReformat* self) {
  OutputReformatPlan* copy = planOf(self);
  vhclonedmemorymap_forget_clone(copy);
  std::vector<RecordValueMemo*> memos;
  for (int32_t i = 0; i < copy->entryCount; ++i) {
    ReformatInputDescriptor* e = copy->entries[i];
    releaseSteps(e->steps, e->stepCount);
    bool known = false;
    for (RecordValueMemo* m : memos) known = known || m == e->valueMemo;
    if (e->valueMemo != nullptr && !known) memos.push_back(e->valueMemo);
    vhfrmef(reinterpret_cast<void**>(&e));
  }
  for (RecordValueMemo* m : memos) vh_free_value_memo_copy(m);
  vhfrmef(reinterpret_cast<void**>(&copy->entries));
  vhfrmef(reinterpret_cast<void**>(&copy));
}

}  // namespace

int vhrfm_plan_enable_clones(OutputReformatPlan* plan) {
  if (plan == nullptr) return 0;
  plan->header.clone = nullptr;
  plan->header.release = nullptr;
  if (plan->planValue != nullptr || plan->scratchValue != nullptr || plan->entryCount <= 0 ||
      plan->entries == nullptr) {
    return 0;
  }
  for (int32_t i = 0; i < plan->entryCount; ++i) {
    const ReformatInputDescriptor* e = plan->entries[i];
    if (e == nullptr || e->targetDescriptor != nullptr || e->prepare != reformat_evaluate_fields ||
        e->length != vhrfm_entry_length || !stepsCloneable(e->steps, e->stepCount)) {
      return 0;
    }
  }
  plan->header.clone = clonePlan;
  plan->header.release = releasePlan;
  return 1;
}

int vhrfm_plan_keeps_state(const OutputReformatPlan* plan) {
  if (plan == nullptr) return 0;
  for (int32_t i = 0; i < plan->entryCount; ++i) {
    const ReformatInputDescriptor* e = plan->entries[i];
    if (e != nullptr && stepsKeepState(e->steps, e->stepCount)) return 1;
  }
  return 0;
}
