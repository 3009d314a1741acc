// Base fields of input entries; see vhins.h.
#include "engine/records/vhins.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"

// Sets, copies and clears the base fields of an input entry without touching the source part it
// points to. A fresh entry becomes the anchor of its own group, and the copy insists on that
// state, so initialising must come before copying. Source kind and part are saved around the reset
// because assigning an empty entry would wipe them.
void vhins_init(InputEntry* entry) {
  const int32_t sourceKind = entry->sourceKind;
  void* sourcePart = entry->sourcePart;
  *entry = InputEntry{};
  entry->fieldSeparator = vh_new_default_separator();
  entry->expansionGroup = entry;
  entry->singleFile = 1;
  entry->sourceKind = sourceKind;
  entry->sourcePart = sourcePart;
}

void vhins_copy(InputEntry* entry, const InputEntry* model) {
  // Copying an entry onto itself, or into one that belongs to another entry's group, is a
  // programming error and stops here before any field changes.
  if (entry == model || entry->expansionGroup != entry) reportInternalError("modules/vhins", 238);
  entry->number = model->number;
  entry->hiddenFromSetSource = model->hiddenFromSetSource;
  entry->bufferIo = model->bufferIo;
  entry->databaseLayout = model->databaseLayout;
  entry->dataSize = model->dataSize;
  entry->dataSizeUnit = model->dataSizeUnit;
  entry->maxRecordLength = model->maxRecordLength;
  entry->minRecordLength = model->minRecordLength;
  entry->separatorMode = model->separatorMode;
  if (model->fieldSeparator != nullptr) {
    // Only the structure is duplicated; the separator's bytes remain shared until one entry points
    // to other bytes.
    auto* separator = static_cast<SeparatorText*>(vhgtmps(sizeof(SeparatorText)));
    *separator = *model->fieldSeparator;
    entry->fieldSeparator = separator;
  } else {
    entry->fieldSeparator = nullptr;
  }
  vh_copy_text_list_node(model->enclosingCharacters, &entry->enclosingCharacters);
  entry->sourceKind = model->sourceKind;
  entry->accessKind = model->accessKind;
  entry->writtenNumber = model->writtenNumber;
  entry->expandWildcards = model->expandWildcards;
  entry->expandedFromWildcard = model->expandedFromWildcard;
  entry->sourceData = model->sourceData;
  entry->singleFile = model->singleFile;
  for (int i = 0; i < 9; ++i) entry->runOptions[i] = model->runOptions[i];
}

void vhins_clear(InputEntry* entry) {
  entry->databaseLayout = nullptr;
  entry->writtenNumber = 0;
}
