// Mainframe sources; see MainframeFileSpecHelper.h.
#include "engine/files/MainframeFileSpecHelper.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/vhsvcref.h"
#include "engine/records/EngineFile.h"

namespace {

constexpr int kMsgVsamNotOnMainframe = 2832;  // VSAMNTMF
constexpr int kMsgMainframeMixed = 2727;      // MFRSRCMX
constexpr int kKindMainframeFile = 1;
constexpr int kKindVsam = 2;
constexpr int kTypeDatabase = 8;

SourceSpecification* sourceSpec(const InputEntry* entry) {
  if (entry == nullptr || entry->sourceKind != 2) return nullptr;
  return static_cast<SourceSpecification*>(entry->sourcePart);
}

FileSourcePart* fileSource(const InputEntry* entry) {
  SourceSpecification* spec = sourceSpec(entry);
  return spec != nullptr && spec->specKind == 1 ? static_cast<FileSourcePart*>(spec->specPart)
                                                : nullptr;
}

}  // namespace

void vhmainframefilespec_mark(InputEntry* entry) {
  FileSourcePart* file = fileSource(entry);
  if (file == nullptr || file->mainframeFile == 1) return;
  SourceSpecification* spec = sourceSpec(entry);
  switch (spec->recordFormat) {
    case kFormatMainframeVariable:
    case kFormatMainframeUnblockedVariable:
      file->mainframeFile = 1;
      file->mainframeRecordKind = kKindMainframeFile;
      break;
    case kFormatMainframeVsam:
      // A VSAM data set arrives as unblocked variable records through its connection.
      file->mainframeFile = 1;
      file->mainframeRecordKind = kKindVsam;
      spec->recordFormat = kFormatMainframeUnblockedVariable;
      break;
    case kFormatMainframeFixed:
      file->mainframeFile = 1;
      break;
    default:
      break;
  }
}

void vhmainframefilespec_check_remote(InputEntry* entry) {
  FileSourcePart* file = fileSource(entry);
  if (file == nullptr || file->serverConnection == nullptr) return;
  SourceSpecification* spec = sourceSpec(entry);
  const bool vsam = file->mainframeRecordKind == kKindVsam;
  // Only these two answers change anything: a plain remote file is not asked.
  if (spec->recordFormat != kFormatMainframeVariable && !vsam) return;
  const bool dataset = server_connection_is_mainframe_dataset(
      static_cast<const ServerConnectionReference*>(file->serverConnection), file->name,
      file->name != nullptr ? file->nameLength : 0);
  // Records with their descriptor words and VSAM copies need a remote file opened in the
  // matching mode; the engine's remote files are all byte streams so far.
  if (dataset) vh_raise_not_built("not built: mainframe data sets read through a server connection");
  if (dataset && spec->recordFormat == kFormatMainframeVariable)
    spec->recordFormat = kFormatMainframeUnblockedVariable;
  if (vsam && !dataset) {
    vhperr(kMsgVsamNotOnMainframe, 32, nullptr, 1, kInsertText, file->name != nullptr ? file->name : "",
           file->name != nullptr ? file->nameLength : 0);
  }
}

void vhmainframefilespec_check_mixing(const InputList* list) {
  if (list == nullptr) reportInternalError(__FILE__, __LINE__);
  bool mainframe = false;
  bool other = false;
  for (const InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    const FileSourcePart* file = fileSource(entry);
    if (file != nullptr) {
      if (file->mainframeFile == 1) mainframe = true;
      else if (file->xmlSource == nullptr) other = true;
    } else if (entry->databaseLayout == nullptr && (vhgtityp(entry) & kTypeDatabase) == 0) {
      // A source without a record layout of its own delivers plain records.
      other = true;
    }
    if (entry == list->tail) break;
  }
  if (mainframe && other) vhperr(kMsgMainframeMixed, 32, nullptr, 0);
}

bool vhmainframefilespec_is_mainframe(const InputEntry* first, const InputEntry* last) {
  for (const InputEntry* entry = first; entry != nullptr; entry = entry->next) {
    const FileSourcePart* file = fileSource(entry);
    if (file != nullptr && file->xmlSource == nullptr) return file->mainframeFile == 1;
    if (entry == last) break;
  }
  return false;
}

void vhmainframefilespec_pass_vsam_counts(InputEntry* entry) {
  FileSourcePart* file = fileSource(entry);
  if (file == nullptr || file->mainframeRecordKind != kKindVsam) return;
  const auto* definition = static_cast<const FileDefinition*>(file->engineFile);
  if (definition == nullptr) return;
  if (definition->objectIo == nullptr) reportInternalError(__FILE__, __LINE__);
  // The data set's reader is the remote file object of its connection, not built yet.
  vh_raise_not_built("not built: mainframe data sets");
}
