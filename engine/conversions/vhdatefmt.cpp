// Date-format value nodes; see vhdatefmt.h.
#include "engine/conversions/vhdatefmt.h"

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/vhckdtfm.h"
#include "engine/definitions/vhfldtyp.h"
#include "engine/language/vhdte.h"

// Wraps the caller's mask record, by pointer and not as a copy, in a value node and then tests its
// elements. The record must not be null and must stay valid as long as the node is used.
int vh_new_date_format_value(std::int32_t* outType, void** outNode, DateMaskRecord* mask,
                             int reportFlag, const TokenLocation* location) {
  *outType = 15;
  auto* node = static_cast<DateFormatNode*>(vhgtmps(static_cast<std::int64_t>(sizeof(DateFormatNode))));
  node->mask = mask;
  *outNode = node;
  if (vhckdtfm(mask->elements) != 0) return 1;
  if (reportFlag != 0) vhperr(976, 32, location, 0);
  return 0;
}
