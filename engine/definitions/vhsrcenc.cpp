// The encoding of a task's file sources; see vhsrcenc.h.
#include "engine/definitions/vhsrcenc.h"

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"

int32_t vh_sources_encoding(const TaskDefinition* task) {
  if (task == nullptr) return -1;
  int32_t found = -1;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    const auto* spec = entry->sourceKind == 2
                           ? static_cast<const SourceSpecification*>(entry->sourcePart)
                           : nullptr;
    if (spec == nullptr || spec->specKind != 1 || spec->specPart == nullptr) return -1;
    const int32_t encoding = static_cast<const FileSourcePart*>(spec->specPart)->encoding;
    if (found != -1 && found != encoding) return -1;
    found = encoding;
    if (entry == task->inputList.tail) break;
  }
  return found;
}

bool vh_encoding_is_foreign_text(int32_t encoding) {
  return (encoding >= kEncodingUtf16 && encoding <= kEncodingUtf32LE) ||
         isEbcdicCodePage(encoding);
}

int32_t vh_number_text_encoding(const TaskDefinition* task, int32_t fieldEncoding) {
  if (fieldEncoding == kEncodingAscii) return -1;
  if (vh_encoding_is_foreign_text(fieldEncoding)) return fieldEncoding;
  const int32_t encoding = vh_sources_encoding(task);
  if (!vh_encoding_is_foreign_text(encoding)) return -1;
  // vh_sources_encoding answered: every input is a file source.
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
    if (static_cast<const FileSourcePart*>(spec->specPart)->xmlSource != nullptr) return -1;
    if (entry == task->inputList.tail) break;
  }
  return encoding;
}

int32_t vh_field_text_encoding(const TaskDefinition* task, int32_t fieldEncoding) {
  if (fieldEncoding != kEncodingDefaultAscii) return fieldEncoding;
  const int32_t encoding = vh_sources_encoding(task);
  return isEbcdicCodePage(encoding) ? encoding
                                                                          : kEncodingDefaultAscii;
}
