// Per-input record-level descriptors; see vhinpdsc.h.
#include "engine/sort/vhinpdsc.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/definitions/vhoutdsc.h"
#include "engine/definitions/vhprocinf.h"

namespace {

constexpr int32_t kInputFile = 1;
constexpr int32_t kInputNamedSource = 2;
constexpr int32_t kInputCaller = 4;

bool organisationNeedsRoutine(int32_t organisation) {
  return organisation == 9 || organisation == 11 || organisation == 13;
}

// A value descriptor over a copy of the values; every worker gets its own copy of them.
ProcInfoBlock* newValueDescriptor(const int32_t values[4], int32_t levelSwitch) {
  ProcInfoBlock* block = vh_new_small_descriptor(sizeof(RecordLevelValues));
  // The values are copied, so the caller may pass a local array, as vh_build_input_descriptors
  // does for an input's own values.
  auto* held = static_cast<RecordLevelValues*>(block->plainBlock);
  std::memcpy(held->values, values, sizeof(held->values));
  held->levelSwitch = levelSwitch;
  return block;
}

}  // namespace

int vhisbfn(const InputRecordInformation* inputs, int32_t count) {
  int32_t smallestFirst = INT32_MAX;
  int32_t largestSecond = INT32_MIN;
  int32_t largestCompared = INT32_MIN;
  // The extremes are taken over all inputs before any is judged, including the named sources that
  // the second loop passes over. A file with comparedLength 40 beside a named source with 60
  // therefore answers 1. With count 0 both loops are skipped and the result is 0.
  for (int32_t i = 0; i < count; ++i) {
    smallestFirst = std::min(smallestFirst, inputs[i].firstLength);
    largestSecond = std::max(largestSecond, inputs[i].secondLength);
    largestCompared = std::max(largestCompared, inputs[i].comparedLength);
  }
  for (int32_t i = 0; i < count; ++i) {
    const InputRecordInformation& input = inputs[i];
    if (input.inputType == kInputNamedSource) continue;
    if (input.inputType == kInputCaller) return 1;
    if (input.inputType != kInputFile) vhinterr("VHISBFN", 1);
    if (input.ownSwitch == 1 || input.firstOutputSwitch == 1) return 1;
    if (organisationNeedsRoutine(input.organisation)) return 1;
    if (input.recordForm == 2) return 1;
    // The two extremes agree only if every input has the same single length: ranges 50 to 50 pass,
    // but one input with 20 to 80 makes each form 1 input that reaches this test answer 1.
    if (input.recordForm == 1 && smallestFirst != largestSecond) return 1;
    if (input.optionalParts[0] != nullptr || input.optionalParts[1] != nullptr) return 1;
    if (input.comparedLength != largestCompared) return 1;
  }
  return 0;
}

ChainedDescriptor** vh_build_input_descriptors(const InputDescriptorTask* task, int32_t inputCount,
                                               int32_t* descriptorCount, int32_t* firstSwitch,
                                               int32_t* secondSwitch, int32_t* anyDescriptor) {
  *firstSwitch = 0;
  *secondSwitch = 0;
  bool taskValues = task->levelSwitch != 0;
  for (int32_t value : task->values) taskValues = taskValues || value != 0;
  ProcInfoBlock* shared = taskValues ? newValueDescriptor(task->values, task->levelSwitch) : nullptr;

  // The output selections, bound in the task's order into one chain.
  ProcessingDescriptor* chain = nullptr;
  // The binding that the next output is bound against. It can differ from the last one made, see
  // below.
  ProcessingDescriptor* previous = nullptr;
  // One counter runs through all bindings of the chain, so it must not be reset between outputs.
  int32_t slotCounter = 0;
  for (const OutputDescriptorRequest* out = task->outputs; out != nullptr; out = out->next) {
    ProcessingDescriptor* binding = vh_new_output_descriptor();
    vh_bind_output_descriptor(task->context, out->condition, out->value, out->defaultFlag, binding,
                              previous, &slotCounter);
    if (chain == nullptr) chain = binding;
    // A binding without a condition after the first only ends the previous decision.
    if (previous == nullptr || out->condition != nullptr) previous = binding;
    if (out->firstSwitch != 0) *firstSwitch = 1;
    if (out->secondSwitch != 0) *secondSwitch = 1;
  }

  // Made even when shared and chain are both null, since inputs without values of their own, or an
  // empty input list, still need a descriptor to point to.
  ChainedDescriptor* taskWide = vh_new_chained_descriptor(shared, chain);
  auto** descriptors = static_cast<ChainedDescriptor**>(
      vhgtmef(static_cast<int64_t>(sizeof(ChainedDescriptor*)) * std::max(inputCount, 1)));
  int32_t distinct = 0;
  bool taskWideUsed = false;
  bool ownValues = false;
  for (int32_t i = 0; i < inputCount; ++i) {
    const InputRecordInformation& input = task->inputs[i];
    const bool file = input.inputType == kInputFile || input.inputType == kInputNamedSource;
    // Caller records use the task-wide descriptor even if hasValues is set.
    if (file && input.hasValues != 0) {
      int32_t values[4];
      std::memcpy(values, input.values, sizeof(values));
      // Only the local copy is changed; the task's input table is const and keeps its values.
      if (input.recordForm == 2) values[2] = values[3] = 0;
      // The level switch is passed as 0, so an input with its own values does not take over the
      // task's switch.
      descriptors[i] = vh_new_chained_descriptor(newValueDescriptor(values, 0), chain);
      ++distinct;
      ownValues = true;
    } else {
      descriptors[i] = taskWide;
      taskWideUsed = true;
    }
  }
  // The task-wide descriptor counts once however many inputs share it: three inputs, one with its
  // own values, give 2; three with their own give 3; no inputs give 1.
  if (taskWideUsed || distinct == 0) ++distinct;
  // The array has room for one element even without inputs, so the caller can read descriptors[0]
  // in every case.
  if (inputCount <= 0) descriptors[0] = taskWide;
  *descriptorCount = distinct;
  *anyDescriptor = shared != nullptr || chain != nullptr || ownValues ? 1 : 0;
  return descriptors;
}
