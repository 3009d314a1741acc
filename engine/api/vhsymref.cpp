// Names to be resolved later against the task's symbol table.
#include "engine/api/vhsymref.h"

#include "engine/api/vhmem.h"

void vhsymref_new(NameReference** out, int64_t length, const char* text) {
  auto* reference = static_cast<NameReference*>(vhgtmps(sizeof(NameReference)));
  reference->length = length;
  reference->text = text;
  *out = reference;
}
