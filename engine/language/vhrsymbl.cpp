// Resolution of a name reference against the symbol table, reporting a name that is not
// defined with the message of its symbol kind.
#include "engine/language/vhrsymbl.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsymref.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhsymb.h"

namespace {

// The "not defined" message of a symbol kind.
int undefinedMessage(int symbolKind) {
  switch (symbolKind) {
    case 3: return 322;  // RCSD: a collating sequence
    default: reportInternalError("vhrsymbl", symbolKind);
  }
}

}  // namespace

int vhrsymbl(NameReference* reference, int symbolKind, void** definition) {
  *definition = nullptr;
  const int message = undefinedMessage(symbolKind);
  QualifiedNamePart name{static_cast<int32_t>(reference->length), reference->text, 0, nullptr};
  SymbolEntry* entry = nullptr;
  if (vhsymb_resolve(&name, symbolKind, &entry) == kSymbolFound && entry != nullptr) {
    *definition = entry->data;
    return 1;
  }
  vhperr(message, 32, nullptr, 1, kInsertText, reference->text,
         static_cast<int>(reference->length));
  return 0;
}
