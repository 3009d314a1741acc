// Value-id entries; see vhvalident.h.
#include "engine/definitions/vhvalident.h"

#include "engine/api/vhmem.h"

// Assigns all four words, so the entry does not depend on the block's earlier contents.
ValueIdEntry* vh_new_empty_entry() {
  auto* entry = static_cast<ValueIdEntry*>(vhgtmef(sizeof(ValueIdEntry)));
  *entry = ValueIdEntry{kValueIdEntryKind, 0, 0, 0};
  return entry;
}
