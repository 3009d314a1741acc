// The encoding of a task's file sources; see vhsrcenc.h.
#include "engine/definitions/vhsrcenc.h"

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/files/FileEncodingSpecHelper.h"

int32_t vh_sources_encoding(const TaskDefinition* task) {
  if (task == nullptr) return -1;
  int32_t found = -1;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    // The source part has the layout of a SourceSpecification only for kind 2, so the kind is
    // tested before the cast; for any other kind the null spec ends the search below.
    const auto* spec = entry->sourceKind == 2
                           ? static_cast<const SourceSpecification*>(entry->sourcePart)
                           : nullptr;
    if (spec == nullptr || spec->specKind != 1 || spec->specPart == nullptr) return -1;
    const int32_t encoding = static_cast<const FileSourcePart*>(spec->specPart)->encoding;
    // The value -1 also means that no encoding was seen yet, so the first entry is accepted
    // without a comparison and an empty list falls through to -1.
    if (found != -1 && found != encoding) return -1;
    found = encoding;
    // The tail ends the list even if its next pointer is set, so entries linked behind it do not
    // count.
    if (entry == task->inputList.tail) break;
  }
  return found;
}

bool vh_encoding_is_foreign_text(int32_t encoding) {
  return (encoding >= kEncodingUtf16 && encoding <= kEncodingUtf32LE) ||
         isEbcdicCodePage(encoding);
}

int32_t vh_number_text_encoding(const TaskDefinition* task, int32_t fieldEncoding) {
  // An explicit ASCII field must be settled before the sources are asked; otherwise an EBCDIC
  // file's code page would be applied to digits that are ASCII.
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

// An EBCDIC field encoding is returned even when the records share it, while UTF-16 or UTF-32
// equal to the records' encoding falls through to the sources. A field in UTF-16LE over UTF-16LE
// files thus gives 9, but over EBCDIC files it gives UTF-16LE.
int32_t vh_field_text_encoding(const TaskDefinition* task, int32_t fieldEncoding) {
  // A field of the records' own two- or four-byte text is read as one naming none.
  if (fieldEncoding != kEncodingDefaultAscii &&
      (isEbcdicCodePage(fieldEncoding) || !vh_holds_records_encoding(task, fieldEncoding)))
    return fieldEncoding;
  const int32_t encoding = vh_sources_encoding(task);
  return isEbcdicCodePage(encoding) ? encoding : kEncodingDefaultAscii;
}

int32_t vh_field_text_encoding_settled(const TaskDefinition* task, int32_t fieldEncoding,
                                       const void* format) {
  const int32_t encoding = vh_field_text_encoding(task, fieldEncoding);
  // Only the two ids without a byte order need settling; the others already say how the bytes are
  // read. Without format settings there is nothing to take the order from, so the id goes back
  // unchanged.
  if ((encoding != kEncodingUtf16 && encoding != kEncodingUtf32) || format == nullptr)
    return encoding;
  return getFieldEncoding(0, format);
}

int32_t vh_records_text_encoding(const TaskDefinition* task) {
  // With neither a task nor an invocation the answer is 9, so this can be called before a context
  // exists.
  if (task == nullptr && vhctx() != nullptr) task = vhctx()->firstTask;
  if (task == nullptr) return kEncodingDefaultAscii;
  int encoding = kEncodingDefaultAscii;
  int specified = 0;
  vhfileencodingspec_get_chain_encoding(task->inputList.head, task->inputList.tail, &encoding,
                                        &specified, nullptr);
  // Records whose encoding writes ASCII as it stands give their fields naming none no encoding.
  encoding = vhfileencodingspec_settle_byte_order(encoding, encoding);
  // Encodings that keep ASCII bytes all become 9 here, so callers can test for 9 alone instead of
  // listing them.
  if (!vh_encoding_is_foreign_text(encoding)) return kEncodingDefaultAscii;
  return encoding;
}

bool vh_holds_records_encoding(const TaskDefinition* task, int32_t encoding) {
  if (encoding == kEncodingDefaultAscii) return true;
  const int32_t records = vh_records_text_encoding(task);
  return records != kEncodingDefaultAscii && encoding == records;
}

bool vh_holds_records_text(const TaskDefinition* task, const void* descriptor) {
  if (descriptor == nullptr) return true;
  const auto* d = static_cast<const FieldEncodingDescriptor*>(descriptor);
  const int32_t records = vh_records_text_encoding(task);
  // The descriptor holds a character set and a byte order rather than an id, so both are mapped to
  // one for the comparison. The test for 9 comes first so that a descriptor naming an encoding
  // never matches records that need none.
  return records != kEncodingDefaultAscii &&
         CharacterEncodingHelper::getEncodingOfCharset(d->code, d->characterByteOrder) == records;
}

// The copy is shallow: pointers inside it still refer to what the original place refers to, and
// only the encoding pair is replaced. Any subKind other than 1 is written as delimited, so callers
// must first rule out other kinds, as vh_records_text_place does.
PositionPart* vh_place_in_encoding(const PositionPart* part, void* descriptor, int32_t encoding) {
  auto* copy = static_cast<PositionPart*>(vhgtmef(sizeof(PositionPart)));
  *copy = *part;
  if (part->subKind == 1) {
    copy->positional.formatSettings = descriptor;
    copy->positional.encoding = encoding;
  } else {
    copy->delimited.formatSettings = descriptor;
    copy->delimited.encoding = encoding;
  }
  return copy;
}

const PositionPart* vh_records_text_place(const TaskDefinition* task, const PositionPart* part) {
  if (part == nullptr || (part->subKind != 1 && part->subKind != 2)) return part;
  const bool positional = part->subKind == 1;
  const int32_t dataType = positional ? part->positional.dataType : part->delimited.dataType;
  const void* format =
      positional ? part->positional.formatSettings : part->delimited.formatSettings;
  // A place without format settings already names no encoding and needs no copy. The result is
  // therefore either the given place itself or a new block, and callers must not assume that it is
  // theirs to change or release.
  if (dataType != 0 || format == nullptr || !vh_holds_records_text(task, format)) return part;
  return vh_place_in_encoding(part, nullptr, kEncodingDefaultAscii);
}
