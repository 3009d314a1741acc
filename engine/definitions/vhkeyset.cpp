// Key setters; see vhkeyset.h.
#include "engine/definitions/vhkeyset.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"

// Writes one key definition in place. vh_key_init resets the whole key, so it has to run before
// the other setters. The two reference setters share one pointer member, so the later call decides
// what the key refers to.
void vh_key_init(KeyDefinition* key) {
  *key = KeyDefinition{};
  key->fieldReferenceKind = 2;
}

void vh_key_set_field(KeyDefinition* key, void* field) {
  key->field = field;
  key->fieldReferenceKind = 1;
}

void vh_key_set_value(KeyDefinition* key, void* name) {
  key->field = name;
  key->fieldReferenceKind = 2;
}

void vhkey_set_order(KeyDefinition* key, int order) {
  if (order != 1 && order != 2) {
    vhperr(992, 32, nullptr, 0);
    // Leaves with the key's earlier order unchanged.
    return;
  }
  key->order = order;
}

void vhkey_set_date_part(KeyDefinition* key, int datePart) {
  if (datePart < 1 || datePart > 6) reportInternalError("vhkey_set_date_part", __LINE__);
  key->datePart = datePart;
}
