// Record descriptors of file sources; see vhrecorddescriptorcreator.h.
#include "engine/modules/vhrecorddescriptorcreator.h"

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/DefinitionRecords.h"

// Answers null for an entry that is no file source or whose encoding is UTF-8, and raises for
// other encodings. Each kind is tested before the cast that depends on it, so the tests must keep
// their order.
void* vhrecorddescriptorcreator_for_file(InputEntry* entry, int, int) {
  if (entry == nullptr || entry->sourceKind != 2 || entry->sourcePart == nullptr) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  if (spec->specKind != 1) return nullptr;
  const auto* file = static_cast<const FileSourcePart*>(spec->specPart);
  if (file->encoding == kEncodingUtf8) return nullptr;
  vh_raise_not_built();
}
