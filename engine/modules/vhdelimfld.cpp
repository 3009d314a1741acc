// Delimited fields and code-base values; see vhdelimfld.h.
#include "engine/modules/vhdelimfld.h"

#include "engine/api/vherrframe.h"

int vh_locate_delimited_field(RecordInstance*, ValueResultFormat*, const unsigned char**,
                              int32_t*, const ProcessingDescriptor*) {
  vh_raise_not_built();
}

int vh_locate_enclosed_field(RecordInstance*, ValueResultFormat*, const unsigned char**,
                             int32_t*, const ProcessingDescriptor*) {
  vh_raise_not_built();
}

void vhrvecfl_evaluate_value(ProcessingDescriptor*, RecordInstance*, ValueEvaluationState*,
                             const unsigned char**, int32_t*, ValueResultFormat*, int32_t*) {
  vh_raise_not_built();
}
