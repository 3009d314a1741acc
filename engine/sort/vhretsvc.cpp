// Services of the return path not built yet; see vhretsvc.h.
#include "engine/sort/vhretsvc.h"

#include "engine/api/vherrframe.h"

// Supplies the return path's services as a table of function pointers with static lifetime. Each
// of the six services raises the not-built error when it is called, so holding or passing the
// table is harmless and the run stops only when an entry is used.
void vhmrgss_run_merge_loop(void*, unsigned char***, RecordBatch*, int32_t*) {
  vh_raise_not_built();
}

void vh_read_records(void*, int32_t, unsigned char***) { vh_raise_not_built(); }

void vh_records_to_offsets(void*, RecordBatch*) { vh_raise_not_built(); }

int vh_record_procedure_summarises(void*) { vh_raise_not_built(); }

void vhsum_request_flush(void*) { vh_raise_not_built(); }

int vhsum_summarize_batch(void*, RecordBatch*, unsigned char***) { vh_raise_not_built(); }

const ReturnServices* vh_return_services() {
  // Filled by position, so the order here must follow the order of the structure's fields.
  static const ReturnServices services = {
      &vhmrgss_run_merge_loop, &vh_read_records,     &vh_records_to_offsets,
      &vh_record_procedure_summarises, &vhsum_request_flush, &vhsum_summarize_batch,
  };
  return &services;
}
