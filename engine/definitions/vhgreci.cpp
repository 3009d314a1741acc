// Record information of a run; see vhgreci.h.
//
// Least form until the record-processing set-up is built: only records released by the caller
// are described (they are stored as given, so the build mode is 3), with keys over plain
// character fields or, without keys, over the whole record. Every other run ends with message
// 1402.
#include "engine/definitions/vhgreci.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/sort/vhkeycmp.h"
#include "engine/sort/vhrunblk.h"

namespace {

constexpr int32_t kCharacterType = 0;

int keyCount(const TaskDefinition* task) {
  int n = 0;
  for (const KeyDefinition* k = task->keys; k != nullptr; k = k->next) ++n;
  return n;
}

// A key over a plain character field at a fixed place: its part; anything else is not built.
void characterPart(const KeyDefinition* key, KeyPart* part) {
  // A key by name reaches its field once the name is resolved; a field written in place is the
  // key's own.
  const void* named = key->resolvedField != nullptr ? key->resolvedField
                      : key->fieldReferenceKind == 1 ? key->field
                                                       : nullptr;
  auto* field = static_cast<const FieldDefinition*>(named);
  if (field == nullptr || field->kind != 2 || field->layout.positionPart == nullptr)
    vh_raise_not_built();
  const PositionPart* at = field->layout.positionPart;
  if (at->subKind != 1 || at->positional.dataType != kCharacterType ||
      at->positional.length <= 0 || at->positional.startPosition < 1)
    vh_raise_not_built();
  part->kind = kKeyBytes;
  part->offset = at->positional.startPosition - 1;
  part->length = at->positional.length;
  part->descending = key->order == 2 ? 1 : 0;
}

}  // namespace

KeyDescList* vhgreci(TaskDefinition* task, RunInputDescription* inputs, RunOutputDescription*,
                     RunRecordInfo* recordInfo) {
  if (inputs->inputKind != kRunInputCallerRecords && inputs->inputKind != kRunInputCallerControl) {
    vh_raise_not_built();  // records from files
  }
  const InputEntry* first = task->inputList.head;
  const int32_t longest = first != nullptr && first->maxRecordLength > 0 ? first->maxRecordLength
                                                                          : 65535;
  const bool fixed = first != nullptr && first->minRecordLength == longest;
  inputs->recordBuildMode = 3;

  auto* state = static_cast<RecordProcedureState*>(vhgtmef(sizeof(RecordProcedureState)));
  *state = RecordProcedureState{fixed ? 0 : 1, longest, fixed ? 0 : 2, 1};
  recordInfo->recordProcedure = state;

  const int count = keyCount(task);
  auto* keys = static_cast<KeyDescList*>(vhgtmef(sizeof(KeyDescList)));
  std::memset(keys, 0, sizeof *keys);
  keys->padByte = static_cast<uint8_t>(task->padKeyGiven != 0 ? task->padKeyByte : ' ');
  keys->partCount = static_cast<int16_t>(count > 0 ? count : 1);
  keys->parts = static_cast<KeyPart*>(vhgtmef(sizeof(KeyPart) * keys->partCount));
  std::memset(keys->parts, 0, sizeof(KeyPart) * keys->partCount);
  if (count == 0) {
    // The whole record, shorter records padded.
    keys->parts[0].kind = fixed ? kKeyBytes : kKeyBytesToEnd;
    keys->parts[0].length = longest;
    keys->padByte = 0;
    return keys;
  }
  int i = 0;
  for (const KeyDefinition* k = task->keys; k != nullptr; k = k->next) {
    characterPart(k, &keys->parts[i++]);
    // A variable record may end inside a key: the missing bytes compare as the pad byte.
    if (!fixed) keys->parts[i - 1].kind = kKeyBytesToEnd;
  }
  return keys;
}
