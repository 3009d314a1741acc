// Services of the return path not built yet; see vhretsvc.h.
#include "engine/tasks/vhretsvc.h"

#include "engine/api/vherrframe.h"
#include "engine/sort/vhmrgloop.h"

void vh_merge_step_into_batch(void* driver, unsigned char***, RecordBatch* batch,
                              int32_t* mergeState) {
  auto* control = static_cast<MergeControl*>(driver);
  MergeOutputBlock block{};
  block.records = reinterpret_cast<KeyAddress*>(batch->position);
  block.capacity = static_cast<int32_t>(batch->capacity - (batch->position - batch->base));
  MergeOutputBlock* previous = control->output;
  control->output = &block;
  vhmrgss_run_merge_loop(control, mergeState);
  control->output = previous;
  batch->count = block.count;
}

void vh_read_records(void*, int32_t, unsigned char***) {
  vh_raise_not_built("not built: reading records of a record set");
}

void vh_records_to_offsets(void*, RecordBatch*) {
  vh_raise_not_built("not built: record offsets of a record set");
}

// A summarising task whose records the caller fetches hands them out through the sort's and
// the merge's own return (vhsort), which summarises them there; no return runs through these
// three, so a call is an internal error.
int vh_record_procedure_summarises(void*) { vhinterr("VHRETSVC", 1); }

void vhsum_request_flush(void*) { vhinterr("VHRETSVC", 2); }

int vhsum_summarize_batch(void*, RecordBatch*, unsigned char***) { vhinterr("VHRETSVC", 3); }

const ReturnServices* vh_return_services() {
  static const ReturnServices services = {
      &vh_merge_step_into_batch, &vh_read_records,     &vh_records_to_offsets,
      &vh_record_procedure_summarises, &vhsum_request_flush, &vhsum_summarize_batch,
  };
  return &services;
}
