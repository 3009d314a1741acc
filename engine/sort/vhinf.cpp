// The file part of file inputs.
#include "engine/sort/vhinf.h"

#include <cstdarg>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/modules/vhCompressedFileHelper.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/VHBufferApiIoImp.h"
#include "engine/api/vhcallerspec.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/sort/EngineFile.h"
#include "engine/sort/vhfile.h"
#include "engine/sort/vhfiledef.h"

namespace {

constexpr int kMsgInvalidName = 339;
constexpr int kMsgNoSourceBuffer = 2276;  // INBSRCNS
constexpr int kMsgTapeBlockSize = 344;
// Sentinel that vhinf_complete tests in the definition's access and input type; a field holding
// any other value is left as it stands.
constexpr int32_t kNotKnown = 100;
constexpr int32_t kMicroFocusVariable = 8;

}  // namespace

FileSourcePart* vhinf_get_file(InputEntry* entry) {
  if (entry == nullptr) reportInternalError("modules/vhinf", 291);
  // These tests guard the casts: sourcePart is read as a SourceSpecification only under source
  // kind 2, and specPart as a FileSourcePart only under spec kind 1. On the null result
  // vhinf_complete simply returns, while vhinf_set_name reports an internal error.
  if (entry->sourceKind != 2 || entry->sourcePart == nullptr) return nullptr;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  return spec->specKind == 1 ? static_cast<FileSourcePart*>(spec->specPart) : nullptr;
}

VarnholtObjectIO* vhinf_caller_source_io(InputEntry* entry, int32_t number) {
  if (vhgtityp(entry) != 2) return nullptr;
  const CallerSourceSpecification* supplied = vhsrc_caller_spec(entry);
  if (supplied->kind != 1 && supplied->kind != 2) {
    vhperr_raise(kMsgNoSourceBuffer, 1024, 1, kInsertInteger, &number, 4);
  }
  return vh_new_caller_source_io(supplied);
}

void vhinf_set_name(InputEntry* entry, const char* name, int32_t length) {
  if (name == nullptr || length <= 0) vhperr_raise(kMsgInvalidName, 1024, 1, kInsertText, "", 0);
  FileSourcePart* part = vhinf_get_file(entry);
  if (part == nullptr) reportInternalError("modules/vhinf", __LINE__);
  // The length is widened before the terminator's byte is added, so that even 2147483647 does not
  // overflow.
  auto* copy = static_cast<char*>(vhgtmps(static_cast<int64_t>(length) + 1));
  std::memcpy(copy, name, static_cast<size_t>(length));
  copy[length] = '\0';
  part->name = copy;
  part->nameLength = length;
}

void vhinf_complete(InputEntry* entry, TaskDefinition*) {
  FileSourcePart* part = vhinf_get_file(entry);
  if (part == nullptr) return;
  auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
  auto* definition = static_cast<FileDefinition*>(part->engineFile);
  if (definition == nullptr) {
    int32_t isDirectory = 0;
    void* made = nullptr;
    // A length of zero still takes the named branch; only a negative one means that there is no
    // name.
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
  if (definition->access == kNotKnown) {
    // Organisation 3 becomes access 0, and other organisations are carried over unchanged.
    definition->access = part->organisation == 3 ? 0 : part->organisation;
  }
  // Only -1 means that no block size was given. A zero is checked like any other value and falls
  // below the lowest bound.
  if (part->blockSize != -1) {
    const bool tapeFormat = part->mainframeFile == 1;
    // With mainframeFile 1 and record format 9 the range is 9 to 32760, so a size of 8 draws the
    // message. Under another record format 8 passes, and without mainframeFile 1 the upper bound
    // is the largest 32-bit value.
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
  // This has to come before the header test below: a record format of 8 reaches that test through
  // this assignment.
  if (definition->inputType == kNotKnown) {
    definition->inputType = static_cast<int32_t>(spec->recordFormat);
  }
  if (part->headerLayout.length > 0) vh_raise_not_built();
  if (part->compression >= 2) vhcompressedfilehelper_resolve_source(part, definition);
  if (definition->inputType == kMicroFocusVariable) vhmfv_read_header(definition);
  // A size of zero counts as not given and leaves the definition's own expected size alone.
  if (entry->dataSize != 0) definition->expectedSize = entry->dataSize;
}

void vhmsg_new_with_inserts(int number, int count, ...) {
  va_list inserts;
  va_start(inserts, count);
  // The arguments are handed on unread, so count must match the number of triples passed; a larger
  // count would read past them.
  vhperr_v(number, 1, nullptr, count, inserts);
  va_end(inserts);
}
