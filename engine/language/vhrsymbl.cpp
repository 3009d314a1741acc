// Resolution of a name reference against the symbol table. The table has no entries until the
// task language enters them, so every name is unknown for now and reported as such.
#include "engine/language/vhrsymbl.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsymref.h"

int vhrsymbl(NameReference* reference, int symbolKind, void** definition) {
  *definition = nullptr;
  if (symbolKind != 3) reportInternalError("vhrsymbl", symbolKind);
  if (reference->state == 0) {
    vhperr(322, 32, nullptr, 1, kInsertText, reference->text,
           static_cast<int>(reference->length));
    reference->state = 2;
  }
  return 0;
}
