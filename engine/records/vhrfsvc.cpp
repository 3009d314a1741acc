// Small services of the record-format modules. None keeps state of its own except the
// invocation's default selection value, made once.
#include "engine/records/vhrfsvc.h"

#include <cstring>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlocale.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/ProcessingDescriptor.h"
#include "engine/language/vhread.h"
#include "engine/records/EngineFile.h"
#include "engine/tasks/vhvalset.h"

namespace {

// The process conventions' decimal character, the one the digit texts were written with (not
// the calling thread's locale, which a caller may have changed since the library loaded).
char decimalCharacter() {
  const LocaleConventions* conventions = vhlocale_conventions();
  return conventions != nullptr && conventions->decimalPoint != nullptr &&
                 conventions->decimalPointLength > 0
             ? conventions->decimalPoint[0]
             : '.';
}

// Drops trailing fraction zeros, and the decimal character when no decimals remain.
void dropTrailingZeros(char* text, int32_t* end, int32_t* decimals) {
  while (*decimals > 0 && text[*end - 1] == '0') {
    --*end;
    --*decimals;
  }
  if (*decimals == 0 && *end > 0 && text[*end - 1] == decimalCharacter()) --*end;
}

}  // namespace

void vh_round_digit_text(char* text, int32_t* end, int32_t* decimals, int32_t wanted) {
  const char point = decimalCharacter();
  dropTrailingZeros(text, end, decimals);
  if (*decimals <= wanted) return;
  const char dropped = text[*end - (*decimals - wanted)];
  *end -= *decimals - wanted;
  *decimals = wanted;
  if (dropped < '5') {
    dropTrailingZeros(text, end, decimals);
    return;
  }
  // Rounding up: trailing 9s of the fraction go, the digit before them grows by one.
  while (*decimals > 0 && text[*end - 1] == '9') {
    --*end;
    --*decimals;
  }
  if (*decimals > 0) {
    ++text[*end - 1];
    return;
  }
  if (*end > 0 && text[*end - 1] == point) --*end;
  // The carry runs into the integer part.
  int32_t at = *end - 1;
  while (at >= 0 && text[at] == '9') {
    text[at] = '0';
    --at;
  }
  if (at >= 0 && text[at] >= '0' && text[at] <= '8') {
    ++text[at];
    return;
  }
  // A carry beyond the first digit: a 1 in front, behind a leading sign.
  const int32_t first = at + 1;
  std::memmove(text + first + 1, text + first, static_cast<size_t>(*end - first));
  text[first] = '1';
  ++*end;
}

void vh_init_minimum_statistics(FileCountBlock* block) {
  *block = FileCountBlock{{INT64_MAX, 0, 0, 1}};
}

void vh_init_sum_statistics(FileCountBlock* block) { *block = FileCountBlock{{0, 0, 0, 1}}; }

ProcessingDescriptor* vh_get_default_selection() {
  InvocationContext* ctx = vhctx();
  if (ctx->defaultSelection == nullptr) {
    auto* value = static_cast<int32_t*>(vhgtmef(sizeof(int32_t)));
    *value = -1;
    ctx->defaultSelection = vh_new_value_descriptor(value, 0, 4);
  }
  return static_cast<ProcessingDescriptor*>(ctx->defaultSelection);
}

void vh_mark_position_inputs(InputEntry* first, int32_t tagRecords) {
  for (InputEntry* entry = first; entry != nullptr; entry = entry->next) {
    if (entry->sourceKind != 2) continue;
    const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
    if (spec == nullptr || spec->specKind != 1) continue;
    auto* definition =
        static_cast<FileDefinition*>(static_cast<FileSourcePart*>(spec->specPart)->engineFile);
    if (definition == nullptr) continue;
    const FileDescriptorRecord* record = definition->descriptorRecord;
    definition->positionPrefix = tagRecords == 0 && record != nullptr &&
                                         record->descriptor != -1 && record->reopen == 0 &&
                                         definition->kind != 4
                                     ? 1
                                     : 0;
  }
}

void* vh_prepare_data_file(const char* name, int32_t length, int32_t access,
                           const void* remoteSpecification, FileDefinition* definition) {
  if (remoteSpecification != nullptr) vh_raise_not_built("not built: remote files");
  definition->objectIo = nullptr;
  definition->path = const_cast<char*>(name);
  definition->pathLength = length;
  definition->kind = 11;
  definition->access = access;
  definition->completed = 1;
  definition->standardStream = 0;
  return nullptr;
}

void vh_missing_language_keyword(void*, void*, void** out) {
  vhperr(511, 32, nullptr, 0);
  *out = nullptr;
}

int vh_skip_space_back(TaskTextReader* reader, TextPosition* position) {
  int skipped = 0;
  for (TaskTextLine* line = reader->current; line != nullptr; line = reader->current) {
    // Reading in a line begins at its start column; characters before it were never read.
    const int32_t start = line->startColumn > 1 ? line->startColumn : 1;
    if (reader->column > line->length + 1) reader->column = line->length + 1;
    if (reader->column > start) {
      const char c = line->text[reader->column - 2];
      if (c != '\0' && c != ' ' && (c < '\t' || c > '\r')) break;
      --reader->column;
      skipped = 1;
      continue;
    }
    if (line->previous == nullptr) break;
    reader->current = line->previous;
    reader->column = line->previous->length + 1;
  }
  if (position != nullptr) *position = TextPosition{reader->current, reader->column};
  return skipped;
}
