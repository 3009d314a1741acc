// Small steps of the field initialisation.
#include "engine/definitions/vhfldini.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/definitions/FieldRecords.h"

// Gets the length of a part lying within one delimited field from its offsets alone: 3 to 7 gives
// 5, and a start of 0 counts as 1, so 0 to 4 gives 4. When 0 is returned, *length is left unset.
int vh_delimited_fixed_length(const PositionPart* part, int32_t* length) {
  if (part->subKind != 2) reportInternalError("vh_delimited_fixed_length", 1);
  const auto& d = part->delimited;
  if (d.endField != d.startField || d.endOffset == 0 || d.endNoBlank != d.startNoBlank) return 0;
  int32_t start = d.startOffset > 1 ? d.startOffset : 1;
  *length = d.endOffset - start + 1;
  return 1;
}
