// Resolution of a name reference against the symbol table, reporting a name that cannot be
// resolved with the message of its symbol kind, once per message and name.
#include "engine/language/vhrsymbl.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsymref.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhsymb.h"

namespace {

// The "not defined" message of a symbol kind.
int undefinedMessage(int symbolKind) {
  switch (symbolKind) {
    case 0: return 297;    // FLND
    case 1: return 290;    // CNND
    case 2: return 302;    // IFND
    case 3: return 322;    // SQND
    case 4: return 2115;   // DBCONNND
    case 5: return 2060;   // SVRCONND
    case 6: return 2741;   // SAPCONND
    case 9: return 2278;   // DMSETDEF
    case 10: return 2224;  // AGHRYDEF
    case 11: return 2220;  // AGGRPDEF
    case 12: return 2382;  // PRTNNDEF
    default: vhinterr("VHSYMER", 1);
  }
}

// The "defined more than once" message of a symbol kind.
int duplicateMessage(int symbolKind) {
  switch (symbolKind) {
    case 4: return 2109;   // DBCONDUP
    case 5: return 2059;   // SVRCONDU
    case 6: return 2736;   // SAPCONDU
    case 12: return 2378;  // DUPPRTN
    default: return 475;   // DUPNM
  }
}

}  // namespace

int vhrsymbl(NameReference* reference, int symbolKind, void** definition) {
  if (reference == nullptr) reportInternalError("vhrsymbl", 70);
  *definition = nullptr;
  QualifiedNamePart name{static_cast<int32_t>(reference->length), reference->text, 0, nullptr};
  SymbolEntry* entry = nullptr;
  const int resolution = vhsymb_resolve(&name, symbolKind, &entry);
  int message = 0;
  switch (resolution) {
    case kSymbolFound:
      *definition = entry != nullptr ? entry->data : nullptr;
      return 1;
    case kSymbolNotFound:
      message = undefinedMessage(symbolKind);
      break;
    case kSymbolAmbiguous:
      message = duplicateMessage(symbolKind);
      break;
    case kSymbolAmbiguousLevel:
      message = 464;  // IQNAM
      break;
    default:
      vhinterr("VHRSYMBL", 2);
  }
  CountedText text{static_cast<int32_t>(reference->length), const_cast<char*>(reference->text)};
  vhperr_issue_once_for_text(&text, message);
  return 0;
}
