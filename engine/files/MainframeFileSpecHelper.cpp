// Mainframe sources; see MainframeFileSpecHelper.h.
#include "engine/files/MainframeFileSpecHelper.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"
#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/definitions/vhsvcref.h"
#include "engine/files/VarnholtRemoteFile.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhfiledef.h"

namespace {

// Settles how file sources in mainframe record formats are read. Marking comes first: it turns the
// record format into a flag and a kind on the file source, and the other functions go by these.
// The remote check may then change the format and make the file's remote reader, the mixing check
// compares the flags over a whole list, and the last function moves a VSAM source's counts from
// the specification to that reader.
constexpr int kMsgVsamNotOnMainframe = 2832;  // VSAMNTMF
constexpr int kMsgMainframeMixed = 2727;      // MFRSRCMX
constexpr int kKindMainframeFile = 1;
constexpr int kKindVsam = 2;
constexpr int kTypeDatabase = 8;

SourceSpecification* sourceSpec(const InputEntry* entry) {
  // The kind is tested before the cast, since static_cast checks nothing itself; callers get null
  // for any other kind of source and for a null entry.
  if (entry == nullptr || entry->sourceKind != 2) return nullptr;
  return static_cast<SourceSpecification*>(entry->sourcePart);
}

FileSourcePart* mainframeFileSource(const InputEntry* entry) {
  SourceSpecification* spec = sourceSpec(entry);
  return spec != nullptr && spec->specKind == 1 ? static_cast<FileSourcePart*>(spec->specPart)
                                                : nullptr;
}

}  // namespace

void vhmainframefilespec_mark(InputEntry* entry) {
  FileSourcePart* file = mainframeFileSource(entry);
  // The early return protects the VSAM kind: marking rewrites a VSAM format to unblocked variable,
  // so a second pass would take the first case and turn kind 2 into kind 1.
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
    // Fixed records set only the flag; the record kind keeps the value it had.
    case kFormatMainframeFixed:
      file->mainframeFile = 1;
      break;
    default:
      break;
  }
}

void vhmainframefilespec_check_remote(InputEntry* entry) {
  FileSourcePart* file = mainframeFileSource(entry);
  if (file == nullptr || file->serverConnection == nullptr) return;
  SourceSpecification* spec = sourceSpec(entry);
  // The kind has to be asked, not the format, because marking has already replaced the VSAM format
  // by the unblocked variable one.
  const bool vsam = file->mainframeRecordKind == kKindVsam;
  // Only these two answers change anything: a plain remote file is not asked.
  if (spec->recordFormat != kFormatMainframeVariable && !vsam) return;
  const bool dataset = server_connection_is_mainframe_dataset(
      static_cast<const ServerConnectionReference*>(file->serverConnection), file->name,
      file->name != nullptr ? file->nameLength : 0);
  if (dataset) {
    // Only the plain variable format changes here; a VSAM source already carries the unblocked one
    // from marking.
    if (spec->recordFormat == kFormatMainframeVariable)
      spec->recordFormat = kFormatMainframeUnblockedVariable;
    // A data set is retrieved with its records' descriptor words, a VSAM data set through its
    // copy job: its remote file is made in that mode now, before the run makes a byte stream.
    auto* definition = static_cast<FileDefinition*>(file->engineFile);
    // A definition made earlier is used again; otherwise it is built for reading now and stored in
    // the file source, where vhmainframefilespec_pass_vsam_counts looks for it.
    if (definition == nullptr) {
      int32_t isDirectory = 0;
      void* made = nullptr;
      vhfiledef_build(kFileDefForReading, file->name, file->nameLength, file->name,
                      file->nameLength, -1, file->serverConnection, &isDirectory, &made);
      definition = static_cast<FileDefinition*>(made);
      file->engineFile = made;
    }
    if (definition->objectIo != nullptr) {
      const int mode = vsam ? kRemoteModeVsam : kRemoteModeRdw;
      vhoio_new_remote(definition, file->serverConnection, definition->path,
                       definition->pathLength, mode);
    }
  }
  // For VSAM a negative answer is an error, while a variable-format file that is not a data set
  // simply keeps its format.
  if (vsam && !dataset) {
    vhperr(kMsgVsamNotOnMainframe, 32, nullptr, 1, kInsertText, file->name != nullptr ? file->name : "",
           file->name != nullptr ? file->nameLength : 0);
  }
}

// Sorts each source into mainframe, other or neither, and reports once after the walk. A marked
// file beside an unmarked non-XML file gives the message; a marked file beside an XML source does
// not, because XML sources count on neither side.
void vhmainframefilespec_check_mixing(const InputList* list) {
  if (list == nullptr) reportInternalError(__FILE__, __LINE__);
  bool mainframe = false;
  bool other = false;
  for (const InputEntry* entry = list->head; entry != nullptr; entry = entry->next) {
    const FileSourcePart* file = mainframeFileSource(entry);
    if (file != nullptr) {
      if (file->mainframeFile == 1) mainframe = true;
      else if (file->xmlSource == nullptr) other = true;
    } else if (entry->databaseLayout == nullptr && (vhgtityp(entry) & kTypeDatabase) == 0) {
      // A source without a record layout of its own delivers plain records.
      other = true;
    }
    // Stops at the list's tail even when its next pointer is set, so entries linked behind the
    // tail are not counted.
    if (entry == list->tail) break;
  }
  if (mainframe && other) vhperr(kMsgMainframeMixed, 32, nullptr, 0);
}

bool vhmainframefilespec_is_mainframe(const InputEntry* first, const InputEntry* last) {
  for (const InputEntry* entry = first; entry != nullptr; entry = entry->next) {
    const FileSourcePart* file = mainframeFileSource(entry);
    // The first non-XML file source decides alone and later ones are not looked at; this speaks
    // for the whole chain only when the sources are not mixed. A chain without such a source gives
    // false.
    if (file != nullptr && file->xmlSource == nullptr) return file->mainframeFile == 1;
    if (entry == last) break;
  }
  return false;
}

void vhmainframefilespec_pass_vsam_counts(InputEntry* entry) {
  FileSourcePart* file = mainframeFileSource(entry);
  if (file == nullptr || file->mainframeRecordKind != kKindVsam) return;
  const auto* definition = static_cast<const FileDefinition*>(file->engineFile);
  // Without a definition there is no reader to take the counts, so they stay in the specification.
  if (definition == nullptr) return;
  if (definition->objectIo == nullptr) reportInternalError(__FILE__, __LINE__);
  // The cast yields null when the object I/O is of another class than the remote file, which alone
  // takes these counts.
  auto* remote =
      dynamic_cast<VarnholtRemoteFile*>(static_cast<VarnholtObjectIO*>(definition->objectIo));
  if (remote == nullptr) reportInternalError(__FILE__, __LINE__);
  SourceSpecification* spec = sourceSpec(entry);
  // The copy job skips and counts: the records it skipped are not skipped again when read.
  remote->setSkipCount(spec->skipRecords);
  // With skipRecords 10 and stopAfter 5, the reader gets 10 and 5, skipRecords becomes 0 and
  // stopAfter stays 5. A stopAfter of 0 or less passes no record count.
  spec->skipRecords = 0;
  if (spec->stopAfter > 0) remote->setRecordCount(spec->stopAfter);
}
