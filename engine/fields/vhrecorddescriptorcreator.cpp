// Record descriptors of file sources; see vhrecorddescriptorcreator.h.
#include "engine/fields/vhrecorddescriptorcreator.h"

#include "engine/definitions/DefinitionRecords.h"

void* vhrecorddescriptorcreator_for_file(InputEntry* entry, int, int) {
  // No part of a run reads a file's records through a descriptor yet: the input procedures cut
  // them in the file's encoding (whole wide characters for UTF-16 and UTF-32) and the record
  // lengths come from the file definition, so every file source goes on without one.
  (void)entry;
  return nullptr;
}
