// Record-level descriptors from their RecordLevelSpecification entries; see vhcvtrlo.h.
#include "engine/definitions/vhcvtrlo.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/vhprocinf.h"
#include "engine/tasks/vhrpini.h"

namespace {

// Builds an array of record-level roots, one for each specification and in the same order.
// vhcvtrlo creates each root and blockOf supplies the kind-specific block under it, filled from
// the same entry. The roots share one input context, read once from the current record-processing
// control before the loop.
ProcInfoBlock* blockOf(const RecordLevelSpecification& spec) {
  ProcInfoBlock* block = nullptr;
  switch (spec.kind) {
    case 1: block = vh_new_proc_info_kind1(); break;
    case 2: block = vh_new_proc_info_kind2(); break;
    case 4:
      block = vh_new_summary_descriptor();
      // Only a summary carries the caller's buffer I/O object; the block keeps the pointer, not a
      // copy.
      block->sharedBlock = spec.bufferIo;
      break;
    default: vhinterr("VHCVTRLO", 2);
  }
  for (int i = 0; i < 4; ++i) {
    block->members[i] = spec.members[i];
    block->words[i] = spec.words[i];
  }
  return block;
}

}  // namespace

RecordLevelProcInfo** vhcvtrlo(const RecordLevelSpecification* specifications, int32_t count) {
  // No entries means a null result, not an empty array.
  if (count <= 0) return nullptr;
  auto** roots = static_cast<RecordLevelProcInfo**>(
      vhgtmef(static_cast<int64_t>(sizeof(RecordLevelProcInfo*)) * count));
  const RecordProcessingControl* control = vhrpini_get_control();
  // Without a control record the roots get a null input context.
  ProcessingContext* side = control != nullptr ? control->side : nullptr;
  for (int32_t i = 0; i < count; ++i) {
    RecordLevelProcInfo* root = vh_new_record_level_descriptor();
    root->procKind = specifications[i].kind;
    root->inputContext = side;
    root->procInfo = blockOf(specifications[i]);
    roots[i] = root;
  }
  return roots;
}
