// The file part of file inputs.
#include "engine/records/vhinf.h"

#include <cstdarg>
#include <cstring>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/files/vhCompressedFileHelper.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/VHBufferApiIoImp.h"
#include "engine/api/vhcallerspec.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/language/vhinfopt.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfiledef.h"
#include "engine/records/vhins.h"
#include "engine/definitions/HeaderRecords.h"
#include "engine/layouts/vhtasksvc.h"

namespace {

// Prepares, copies, resets and completes the file part of an input entry. The data sits in a
// chain: the entry's sourcePart points to a SourceSpecification, whose specPart points to the
// FileSourcePart, and vhinf_get_file walks that chain for the other functions. An entry is first
// linked up by vhinf_init_file_part, may then take a template's values, is given a name, and ends
// in vhinf_complete, which makes the file definition and checks the settings against each other.
// Small helpers serve sources fed by the calling program, name comparison and wide-character
// blanks.
constexpr int kMsgInvalidName = 339;
constexpr int kMsgNoSourceBuffer = 2276;  // INBSRCNS
constexpr int kMsgTapeBlockSize = 344;
// Marks an access or input type in a file definition as still open; vhinf_complete replaces it
// with the value taken from the part or the source specification.
constexpr int32_t kNotKnown = 100;
constexpr int32_t kMicroFocusVariable = 8;
constexpr int kMsgLayoutNotForSource = 2362;  // IVSRCLYT
constexpr int kMsgExternalHeader = 2364;    // NOEXTHNL
constexpr int kMsgHeaderNotSupported = 2365;  // IVHDRSRC
constexpr int kMsgHeaderLayoutNotUsable = 2366;  // IVHNMSRC
constexpr int kMsgHeaderMismatch = 2373;    // NOTHNML
constexpr int kMsgHeaderNotDefined = 2495;  // HDRNDEF
constexpr int kMsgCompressionIncompatible = 1405;  // INCOMPAT_ZATTR



// The name of the source for messages: its file name, or empty when it has none.
int32_t sourceNameLength(const FileSourcePart* part) {
  // A null name or a length of zero or less counts as no name, so a message insert gets length 0
  // and never a negative one.
  return part->name != nullptr && part->nameLength > 0 ? part->nameLength : 0;
}

// A header layout named on the source must be defined, be readable from this kind of source and
// agree with the source's own record layout.
void checkHeaderLayout(const InputEntry* entry, const FileSourcePart* part, uint32_t inputType,
                       const TaskDefinition* task) {
  // The checks run from general to specific and each failed one ends the function, so one bad
  // header layout gives one message. Messages are issued and control returns here, so the caller
  // goes on completing the input.
  const CountedText& header = part->headerLayout;
  const HeaderDefinition* definition = vhheaderlayout_find(task, header);
  if (definition == nullptr) {
    vhperr(kMsgHeaderNotDefined, 32, nullptr, 1, kInsertText, header.data,
           static_cast<int32_t>(header.length));
    return;
  }
  const char* name = part->name != nullptr ? part->name : "";
  const int32_t nameLength = sourceNameLength(part);
  // Sources with mode 2, with an attached object, or of input type 12 or 8 cannot take a header
  // layout at all, whatever that layout contains.
  if (part->organisation == 2 || part->xmlSource != nullptr || inputType == 12 || inputType == 8) {
    vhperr(kMsgHeaderNotSupported, 32, nullptr, 1, kInsertText, name, nameLength);
    return;
  }
  const bool readsRecords =
      inputType == 1 || inputType == 4 || inputType == 5 || inputType == 15;
  // A header that describes field names through a record needs input type 1, 4, 5 or 15 and an
  // access kind other than 2. A definition without such a record skips this test.
  if (definition->namesRecord != nullptr && (!readsRecords || entry->accessKind == 2)) {
    vhperr(kMsgHeaderLayoutNotUsable, 32, nullptr, 1, kInsertText, name, nameLength);
    return;
  }
  const auto* reference = static_cast<const SourceLayoutReference*>(part->sourceLayout);
  // With no record layout on the source there is nothing to agree with, so the header layout is
  // accepted here.
  if (reference == nullptr) return;
  if (definition->namesRecord == nullptr) {
    vhperr(kMsgLayoutNotForSource, 32, nullptr, 1, kInsertText, name, nameLength);
    return;
  }
  const CountedText& layoutName = definition->namesRecord->layoutName;
  // An external layout is refused before any names are compared; only a layout that is not
  // external can match by name.
  if (reference->external != 0) {
    vhperr(kMsgExternalHeader, 32, nullptr, 2, kInsertText, reference->name,
           reference->nameLength, kInsertText, name, nameLength);
  } else if (!vhinf_same_name(reference->name, reference->nameLength, layoutName.data,
                                   layoutName.length)) {
    vhperr(kMsgHeaderMismatch, 32, nullptr, 2, kInsertText, name, nameLength, kInsertText,
           reference->name, reference->nameLength);
  }
}

}  // namespace

void vhinf_init_file_part(InputEntry* entry, SourceSpecification* spec, FileSourcePart* part) {
  // This must come first: it resets the whole entry but keeps the old source kind and part, which
  // are then replaced below.
  vhins_init(entry);
  *spec = SourceSpecification{};
  spec->recordFormat = kFormatNotGiven;
  spec->skipBlank = 2;
  spec->specKind = 1;
  spec->specPart = part;
  *part = FileSourcePart{};
  part->organisation = 3;
  part->blockSize = -1;
  // 9 in both encoding fields stands for no encoding given.
  part->detectedEncoding = 9;
  part->encoding = 9;
  entry->sourceKind = 2;
  entry->sourcePart = spec;
}

void vhinf_copy_file_part(InputEntry* entry, const InputEntry* model) {
  // The base copy brings over the source kind but not the source part pointer, so the entry keeps
  // its own specification and file part, and the values are copied into them below. The entry must
  // therefore have been through vhinf_init_file_part.
  vhins_copy(entry, model);
  if (model->sourceKind != 2 || model->sourcePart == nullptr) return;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  const auto* from = static_cast<const SourceSpecification*>(model->sourcePart);
  spec->recordFormat = from->recordFormat;
  vh_copy_byte_text(from->recordTerminator, &spec->recordTerminator);
  spec->alignment = from->alignment;
  spec->rdwSize = from->rdwSize;
  spec->skipRecords = from->skipRecords;
  spec->stopAfter = from->stopAfter;
  spec->skipBlank = from->skipBlank;
  if (from->specKind != 1 || from->specPart == nullptr) return;
  auto* file = static_cast<FileSourcePart*>(spec->specPart);
  const auto* fromFile = static_cast<const FileSourcePart*>(from->specPart);
  // The structure assignment below overwrites the whole file part, so the entry's own block size
  // location is saved first and put back after it.
  const TextPosition ownBlockSizeLocation = file->blockSizeLocation;
  *file = *fromFile;
  file->blockSizeLocation = ownBlockSizeLocation;
  // A definition made for the template describes the template's file. Dropping it makes
  // vhinf_complete build a new one for this entry, except where both read through the same
  // attached object.
  file->engineFile = fromFile->xmlSource != nullptr ? fromFile->engineFile : nullptr;
  if (fromFile->serverConnection != nullptr) {
    auto* reference =
        static_cast<ServerConnectionReference*>(vhgtmps(sizeof(ServerConnectionReference)));
    *reference = *static_cast<const ServerConnectionReference*>(fromFile->serverConnection);
    // The copied reference still carries the template's resolution result; clearing the state and
    // the connection keeps this entry from using the template's connection.
    reference->resolutionState = 0;
    reference->connection = nullptr;
    file->serverConnection = reference;
  }
}

FileSourcePart* vhinf_reset(InputEntry* entry) {
  // The base fields are cleared for every kind of source, even when the function then returns null
  // because the source is not a file.
  vhins_clear(entry);
  FileSourcePart* part = vhinf_get_file(entry);
  if (part == nullptr) return nullptr;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  spec->skipRecords = 0;
  spec->skipRecordsLocation = TextPosition{};
  spec->stopAfter = 0;
  spec->stopAfterLocation = TextPosition{};
  part->blockSizeLocation = TextPosition{};
  part->name = nullptr;
  part->nameLength = 0;
  part->volumeNumber = 0;
  part->tapeFlags[0] = 0;
  part->tapeFlags[1] = 0;
  return part;
}

void vhinf_attach_object_source(InputEntry* entry) {
  FileSourcePart* part = vhinf_get_file(entry);
  // Without an attached object nothing changes, so vhinf_complete can call this for every file
  // input.
  if (part == nullptr || part->xmlSource == nullptr) return;
  entry->accessKind = 2;
  if (entry->fieldSeparator != nullptr) {
    // The separator is emptied in place. That leaves a template's separator alone because
    // vhins_copy gives each entry its own structure.
    entry->fieldSeparator->bytes = "";
    entry->fieldSeparator->length = 0;
  }
  part->organisation = 0;
  auto* definition = static_cast<FileDefinition*>(part->engineFile);
  // Before a definition exists only the entry and the part are changed; vhinf_complete calls this
  // again once the definition is there.
  if (definition != nullptr) {
    definition->inputType = kFormatStream;
    definition->access = 0;
  }
}

int vhinf_has_record_control(const InputEntry* entry) {
  // Unlike vhinf_get_file, a null entry is accepted here and answers 0.
  if (entry == nullptr || entry->sourceKind != 1) return 0;
  const auto* part = static_cast<const CallerSourcePart*>(entry->sourcePart);
  return part != nullptr && part->callerHandle != 0 ? 1 : 0;
}

FileSourcePart* vhinf_get_file(InputEntry* entry) {
  if (entry == nullptr) reportInternalError("modules/vhinf", 291);
  if (entry->sourceKind != 2 || entry->sourcePart == nullptr) return nullptr;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  // A specification of another kind holds a different part type, so the kind is tested before the
  // cast.
  return spec->specKind == 1 ? static_cast<FileSourcePart*>(spec->specPart) : nullptr;
}

VarnholtObjectIO* vhinf_caller_source_io(InputEntry* entry, int32_t number) {
  if (vhgtityp(entry) != 2) return nullptr;
  const CallerSourceSpecification* supplied = vhsrc_caller_spec(entry);
  // Kind 1 is a buffer and kind 2 the other accepted form; any other kind means the caller
  // supplied neither, and the message names the source by its number.
  if (supplied->kind != 1 && supplied->kind != 2) {
    vhperr_raise(kMsgNoSourceBuffer, 1024, 1, kInsertInteger, &number, 4);
  }
  return vh_new_caller_source_io(supplied);
}

int vhinf_caller_source_buffer(InputEntry* entry, const void** address, int64_t* length) {
  if (vhgtityp(entry) != 2) return 0;
  const CallerSourceSpecification* supplied = vhsrc_caller_spec(entry);
  // On an answer of 0 the address and length are left untouched, so callers must test the result
  // before using them.
  if (supplied->kind != 1) return 0;
  *address = supplied->buffer.address;
  *length = supplied->buffer.length;
  return 1;
}

void vhinf_set_name(InputEntry* entry, const char* name, int32_t length) {
  if (name == nullptr || length <= 0) vhperr_raise(kMsgInvalidName, 1024, 1, kInsertText, "", 0);
  FileSourcePart* part = vhinf_get_file(entry);
  if (part == nullptr) reportInternalError("modules/vhinf", __LINE__);
  // One byte more than the name is taken for the closing zero: a name of 8 characters needs 9
  // bytes. The copy means the caller may reuse its own buffer afterwards.
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(length) + 1));
  std::memcpy(copy, name, static_cast<size_t>(length));
  copy[length] = '\0';
  part->name = copy;
  part->nameLength = length;
}

void vhinf_complete(InputEntry* entry, TaskDefinition* task) {
  FileSourcePart* part = vhinf_get_file(entry);
  if (part == nullptr) return;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  auto* definition = static_cast<FileDefinition*>(part->engineFile);
  // A definition that is already there, such as one shared through an attached object, is kept and
  // only completed.
  if (definition == nullptr) {
    int32_t isDirectory = 0;
    void* made = nullptr;
    if (part->nameLength >= 0) {
      vhfiledef_build(1, part->name, part->nameLength, part->name, part->nameLength, -1, nullptr,
                      &isDirectory, &made);
    } else {
      // A source without a name reads the previous task's records from standard input.
      vhfiledef_build(1, nullptr, 0, nullptr, 0, 0, nullptr, &isDirectory, &made);
    }
    definition = static_cast<FileDefinition*>(made);
    part->engineFile = definition;
  }
  // This runs before the open values are filled in: it sets access and input type for an attached
  // object, so the steps below no longer find them open.
  vhinf_attach_object_source(entry);
  if (definition->access == kNotKnown) {
    // Mode 3 means none was given and becomes access 0; any other mode is taken over as it is.
    definition->access = part->organisation == 3 ? 0 : part->organisation;
  }
  if (part->blockSize != -1) {
    const bool tapeFormat = part->mainframeFile == 1;
    // With mainframeFile 1 the range is 9 to 32760 for record format 9 and 1 to 32760 for other
    // formats; otherwise it is 1 to 2147483647. A block size of 8 with format 9 is thus reported.
    const int32_t lowest = tapeFormat && spec->recordFormat == 9 ? 9 : 1;
    const int32_t highest = tapeFormat ? 32760 : 2147483647;
    if (part->blockSize < lowest || part->blockSize > highest) {
      vhperr(kMsgTapeBlockSize, 32, nullptr, 2, kInsertInteger, &lowest, 4, kInsertInteger,
             &highest, 4);
    }
    definition->blockSize = part->blockSize;
  } else {
    definition->blockSize = 512;
  }
  if (definition->inputType == kNotKnown) {
    // The header layout check and the Micro Focus test below both depend on the input type, so it
    // has to be settled before them.
    definition->inputType = static_cast<int32_t>(spec->recordFormat);
  }
  if (part->headerLayout.length > 0) {
    checkHeaderLayout(entry, part, static_cast<uint32_t>(definition->inputType), task);
  }
  if (part->compression >= 2) {
    vhcompressedfilehelper_resolve_source(part, definition);
    // Reading through an object or as input type 12 goes with compressed data only under mode 3 or
    // 6.
    const bool objectRead = part->xmlSource != nullptr || definition->inputType == 12;
    if (objectRead && part->organisation != 3 && part->organisation != 6) {
      vhperr(kMsgCompressionIncompatible, 32, nullptr, 0);
    }
  }
  if (definition->inputType == kMicroFocusVariable) vhmfv_read_header(definition);
  // A data size of 0 means none was given, so the definition's own expected size stays.
  if (entry->dataSize != 0) definition->expectedSize = entry->dataSize;
}

void vhmsg_new_with_inserts(int number, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  // The inserts are handed on as a started list, so va_end must wait until this call has returned.
  vhperr_v(number, 1, nullptr, count, inserts);
  va_end(inserts);
}

bool vhinf_same_name(const char* a, int64_t aLength, const char* b, int64_t bLength) {
  // Different lengths can never match, and the test also keeps the loop inside both names, which
  // need no closing zero.
  if (aLength != bLength) return false;
  for (int64_t i = 0; i < aLength; ++i) {
    char x = a[i];
    char y = b[i];
    // Only a to z are folded, independent of locale: "Name1" equals "NAME1", while accented
    // letters must match byte for byte.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

int32_t vhinf_wide_records(const InputList* inputs, uint8_t blank[4]) {
  std::memset(blank, 0, 4);
  // -1 means no file has been seen yet; an empty list keeps it and ends with width 0.
  int32_t found = -1;
  for (InputEntry* entry = inputs->head; entry != nullptr; entry = entry->next) {
    const FileSourcePart* file = vhinf_get_file(entry);
    // One source that is not a file, or a second encoding, makes the whole list unsuitable; blank
    // is already zeroed at this point.
    if (file == nullptr || (found != -1 && file->encoding != found)) return 0;
    found = file->encoding;
    // The list ends at its tail even if the tail's next pointer leads on to further entries.
    if (entry == inputs->tail) break;
  }
  const bool big = found == kEncodingUtf16BE || found == kEncodingUtf32BE;
  const int32_t width = found == kEncodingUtf16BE || found == kEncodingUtf16LE   ? 2
                        : found == kEncodingUtf32BE || found == kEncodingUtf32LE ? 4
                                                                                 : 0;
  // The blank's value byte goes last in big-endian order and first in little-endian: UTF-16BE
  // gives 00 20, UTF-32LE gives 20 00 00 00.
  if (width > 0) blank[big ? width - 1 : 0] = ' ';
  return width;
}
