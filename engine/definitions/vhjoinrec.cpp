// Allocators of the join records; see vhjoinrec.h.
#include "engine/definitions/vhjoinrec.h"

#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"

// Takes both join records from vhgtmps and relies on it for cleared contents, setting only a join
// field's reference kind.
void vh_new_join_field(JoinField** out) {
  auto* field = static_cast<JoinField*>(vhgtmps(sizeof(JoinField)));
  field->referenceKind = 2;
  *out = field;
}

void vh_new_unpaired_side(UnpairedSide** out) {
  *out = static_cast<UnpairedSide*>(vhgtmps(sizeof(UnpairedSide)));
}
