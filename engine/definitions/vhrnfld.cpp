// Entering the name of a layout field in the symbol table at its level. Siblings of one kind
// under one parent share a level in the table; COBOL copybooks may number siblings differently,
// which VS COBOL allows silently and the other dialects warn about.
#include "engine/definitions/vhrnfld.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/conversions/vhcvtyln.h"
#include "engine/language/vhsymb.h"

namespace {

constexpr int32_t kFieldSymbol = 0;

// Gives an entry and its layout field's position part the level.
void setLevel(SymbolEntry* entry, int32_t level) {
  entry->level = level;
  auto* field = static_cast<FieldDefinition*>(entry->data);
  if (field != nullptr && field->kind == 2 && field->layout.positionPart != nullptr) {
    field->layout.positionPart->level = level;
  }
}

}  // namespace

SymbolEntry* vhrnfld(const char* name, const TokenLocation* nameLocation, int32_t nameLength,
                     int32_t* level, int forbidChange) {
  const int32_t given = *level;
  SymbolEntry* entry = vhsymb_define(nameLength, name, nullptr, kFieldSymbol, level);
  if (*level == given) return entry;
  if (forbidChange == 1) reportInternalError("VHRNFLD", 1);
  if (currentCobolDialect != 2) {
    vhperr(469, 2, nameLocation, 0);
    return entry;
  }
  *level = given;
  for (SymbolEntry* sibling = entry; sibling != nullptr; sibling = sibling->nextSibling) {
    if (sibling == entry || (sibling->kind == kFieldSymbol && sibling->level <= 49)) {
      setLevel(sibling, given);
    }
  }
  return entry;
}
