// The auxiliary file reader of the advanced comparison functions; see
// AdvancedComparisonAuxiliaryFileReader.h.
#include "engine/functions/AdvancedComparisonAuxiliaryFileReader.h"

#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsymref.h"
#include "engine/api/vhtaskcur.h"
#include "engine/api/varninternal.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "engine/language/vhrsymbl.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/files/WildcardExpansion.h"
#include "engine/files/vhInputFileSpecHelper.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhinf.h"
#include "talvane/tlv.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"

namespace {

constexpr int kSymbolSourceAlias = 2;
constexpr int kCopyTask = 3;
constexpr int kNoEncoding = 9;
constexpr int kAsciiEncoding = 8;
constexpr int kAliasArgument = 3;           // the set argument of the advanced comparisons
constexpr int kMsgPrecedingError = 3057;    // EPMR
constexpr int kMsgFileNotFound = 3058;      // FAUXFNF
constexpr int kMsgUnreadableEncoding = 3077;  // FPAF
constexpr int kMsgPipeOrInput = 3090;       // FAPA
constexpr int kMsgEncodingsDiffer = 3107;   // CEFU
constexpr int kMsgPrecedingWarning = 3120;  // WPMR
constexpr int kMsgNoMatch = 2677;           // a wildcard pattern without a matching file

// Attaches the calling thread to the invocation again after a call into another one.
void attachBack(int handle) {
  // The attach call takes the handle's address, so it gets that of this function's own copy and
  // not of the reader's caller_. An invocation that is no longer valid is not attached.
  if (vhinvocation_is_valid(handle)) vhinvocation_attach(&handle);
}

const char* encodingName(int encoding) {
  return CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(encoding));
}

int32_t textLength(const char* text) { return static_cast<int32_t>(std::strlen(text)); }

}  // namespace

AdvancedComparisonAuxiliaryFileReader::AdvancedComparisonAuxiliaryFileReader()
    : caller_(vhinvocation_current()) {}

AdvancedComparisonAuxiliaryFileReader::~AdvancedComparisonAuxiliaryFileReader() {
  // A handle of 0 means no internal invocation is live, and endInvocation would report an internal
  // error for it. The call names the class because a destructor does not dispatch to overrides of
  // derived classes.
  if (handle_ != 0) AdvancedComparisonAuxiliaryFileReader::endInvocation();
}

// Works in three steps: find the source entry, settle its encoding, build the copy task from it.
// The encoding comes before the copy because it is written into the entry the copy's input is made
// from. It must succeed before startInvocation is called.
bool AdvancedComparisonAuxiliaryFileReader::prepare(const char* alias, int32_t aliasLength,
                                                    const char* function,
                                                    int32_t functionLength) {
  // The alias and the current task are looked up without a handle, so the thread must still be
  // attached to the invocation that made the reader.
  if (vhinvocation_current() != caller_) {
    reportInternalError("AdvancedComparisonAuxiliaryFileReader::prepare", 1);
  }
  function_.assign(function, static_cast<size_t>(functionLength));
  NameReference reference{aliasLength, alias, 0, nullptr};
  void* definition = nullptr;
  if (vhrsymbl(&reference, kSymbolSourceAlias, &definition) == 0) return false;
  TaskDefinition* task = vhtask_current();
  InputEntry* found = nullptr;
  if (task != nullptr) {
    // The alias may stand for something other than a source of this task. It counts only when the
    // definition found is, by address, an entry of the task's input list; otherwise the function
    // ends with 3058. The walk stops at the tail, whatever its next pointer holds.
    for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
      if (entry == definition) {
        found = entry;
        break;
      }
      if (entry == task->inputList.tail) break;
    }
  }
  if (found == nullptr) {
    vhperr(kMsgFileNotFound, 32, nullptr, 1, kInsertText, function_.data(), functionLength);
    return false;
  }
  int32_t encoding = kNoEncoding;
  if (!settleEncoding(found, &encoding)) return false;
  // The settled encoding goes into the source's own file record, not only into the reader. When no
  // mark was found, the record keeps what it had and encoding_ keeps its initial 8.
  if (encoding != kNoEncoding) {
    FileSourcePart* file = vhinf_get_file(found);
    file->encodingGiven = 1;
    file->encoding = encoding;
    file->detectedEncoding = encoding;
    encoding_ = encoding;
  }
  auto* copy = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
  vhipstrc(copy);
  copy->taskType = kCopyTask;
  OutputEntry* output = nullptr;
  vh_new_caller_output(&output);
  vhaddinf_link_output(output, copy);
  InputEntry* input = nullptr;
  vh_new_file_input(&input, found);
  vhaddinf_link_input(input, copy);
  // Set last, so a prepare that failed on a fresh reader leaves null here and startInvocation
  // stops with an internal error.
  copyTask_ = copy;
  return true;
}

bool AdvancedComparisonAuxiliaryFileReader::settleEncoding(InputEntry* entry, int32_t* encoding) {
  FileSourcePart* file = vhinf_get_file(entry);
  // Only a pattern not yet expanded is expanded here; an entry that itself came out of an
  // expansion is treated as one plain file.
  const bool pattern = file != nullptr && file->name != nullptr && file->nameLength > 0 &&
                       entry->expandWildcards != 0 && entry->expandedFromWildcard == 0 &&
                       vhwildcard_is_pattern(file->name, file->nameLength) != 0;
  if (!pattern) return fileEncoding(entry, encoding);
  // A pattern without a matching file leaves the encoding unsettled: the copy task's own
  // expansion reports it when it runs.
  InputEntry* first = nullptr;
  InputEntry* last = nullptr;
  bool matched = true;
  ErrorFrame frame{};
  // Takes over only when the first pending message is 2677, no matching file. For any other
  // message the handler declines, and this frame does not recover from it.
  auto handler = [](ErrorFrame*, int*) -> int {
    const MessageRecord* pending = vhmsg_first_pending();
    return pending != nullptr && pending->number == kMsgNoMatch ? kFrameJump : kFrameDecline;
  };
  // Either the expansion fills first and last, or the recovery step drops the pending message and
  // clears matched. The function then returns true with the caller's encoding untouched, which
  // prepare set to 9.
  vherrframe_guard(
      frame, handler, nullptr, [&] { vhwildcard_expand_entry(entry, &first, &last); },
      [&] {
        vhmsg_discard_pending();
        matched = false;
      });
  if (!matched) return true;
  int32_t settled = kNoEncoding;
  for (InputEntry* matching = first; matching != nullptr; matching = matching->next) {
    int32_t one = kNoEncoding;
    if (!fileEncoding(matching, &one)) return false;
    // A file without a mark agrees with any other. With results 9, 4, 9, 4 the pattern settles on
    // 4; with 9, 4, 5 the third file is refused with 3107, which names its encoding and the one
    // settled before it. If no file has a mark, the result stays 9.
    if (settled == kNoEncoding) {
      settled = one;
    } else if (one != settled && one != kNoEncoding) {
      const FileSourcePart* matchingFile = vhinf_get_file(matching);
      const char* mine = encodingName(one);
      const char* theirs = encodingName(settled);
      vhperr(kMsgEncodingsDiffer, 32, nullptr, 5, kInsertText, mine, textLength(mine),
             kInsertText, matchingFile->name, matchingFile->nameLength, kInsertText,
             function_.data(), static_cast<int32_t>(function_.size()), kInsertText, theirs,
             textLength(theirs), kInsertText, file->name, file->nameLength);
      return false;
    }
    // The chain is followed only as far as the last entry the expansion returned.
    if (matching == last) break;
  }
  *encoding = settled;
  return true;
}

bool AdvancedComparisonAuxiliaryFileReader::fileEncoding(InputEntry* entry, int32_t* encoding) {
  FileSourcePart* file = vhinf_get_file(entry);
  // The failures name the alias argument and the function.
  const auto refuse = [this](int number) {
    int argument = kAliasArgument;
    vhperr(number, 32, nullptr, 2, kInsertInteger, &argument, 4, kInsertText, function_.data(),
           static_cast<int32_t>(function_.size()));
    return false;
  };
  // Standard input, a descriptor or the previous task's records have no name to read again.
  if (file == nullptr || file->name == nullptr || file->nameLength <= 0) {
    return refuse(kMsgPipeOrInput);
  }
  unsigned char bytes[4];
  // Not forced: a named pipe is left unread, and its description tells what it is.
  const int n = vhinputfilespec_peek(file, 0, bytes, 4);
  const auto* definition = static_cast<const FileDefinition*>(file->engineFile);
  if (definition != nullptr && definition->descriptorRecord != nullptr &&
      definition->descriptorRecord->fileType == kFileFifo) {
    return refuse(kMsgPipeOrInput);
  }
  // A mark decides alone, whatever encoding the file was declared with. Without one, a file
  // declared as 8 or 9 passes and gives 9, while any other declared encoding is refused with 3077,
  // because nothing in the file's first bytes confirms it.
  const int detected = vhfileencodingspec_detect_bom(bytes, n);
  if (detected == kNoEncoding && file->encoding != kAsciiEncoding &&
      file->encoding != kNoEncoding) {
    return refuse(kMsgUnreadableEncoding);
  }
  *encoding = detected;
  return true;
}

// Creates the internal invocation, hands it the copy task and starts the run. The calls may leave
// the thread attached to the other invocation, so each is followed by attachBack before its result
// is examined; even a failure returns with the caller attached.
bool AdvancedComparisonAuxiliaryFileReader::startInvocation() {
  if (copyTask_ == nullptr) {
    reportInternalError("AdvancedComparisonAuxiliaryFileReader::startInvocation", 1);
  }
  int handle = 0;
  const int made = tlv_new_invocation_internal(&handle, 0, 0, "");
  attachBack(caller_);
  if (made == -1) return false;
  if (handle == 0) reportInternalError("AdvancedComparisonAuxiliaryFileReader::startInvocation", 2);
  // Kept before the setup and the run, so if either fails the destructor or endInvocation still
  // ends the invocation.
  handle_ = handle;
  const int setUp = tlv_preparsed_setup_internal(copyTask_, handle_, 0);
  attachBack(caller_);
  if (setUp == -1) return false;
  const int ran = varn_run_internal(handle_, nullptr);
  attachBack(caller_);
  if (ran == -1) return false;
  // Read after the run has started, from the copy's only input. A longest record of 80 gives a
  // buffer of 80 bytes; a length of 0 or less gives 65535.
  const int32_t longest = copyTask_->inputList.head->maxRecordLength;
  buffer_.assign(static_cast<size_t>(longest > 0 ? longest : 65535), '\0');
  return true;
}

bool AdvancedComparisonAuxiliaryFileReader::readRecord(bool* end, const char** data,
                                                       int32_t* length) {
  if (handle_ == 0) reportInternalError("AdvancedComparisonAuxiliaryFileReader::readRecord", 1);
  // Goes in as the room in the buffer and is used afterwards as the length of the record.
  int got = static_cast<int>(buffer_.size());
  const int status = varn_get_record(buffer_.data(), &got, handle_);
  // Asked for directly after the fetch and before the caller is attached again, so that no other
  // call comes between them. The messages below are issued after attachBack, and so in the calling
  // invocation.
  const int errorNumber = varn_get_error_number();
  attachBack(caller_);
  const auto functionLength = static_cast<int32_t>(function_.size());
  // Status 0 is a record and 2 is the end of the records; everything else is a failed read.
  if (status != 0 && status != 2) {
    vhperr(kMsgPrecedingError, 32, nullptr, 1, kInsertText, function_.data(), functionLength);
    return false;
  }
  // A warning does not stop the reading: the record, or the end, is still handed back.
  if (errorNumber != 0) {
    vhperr(kMsgPrecedingWarning, 2, nullptr, 1, kInsertText, function_.data(), functionLength);
  }
  *end = status == 2;
  *data = buffer_.data();
  *length = status == 2 ? 0 : got;
  return true;
}

bool AdvancedComparisonAuxiliaryFileReader::endInvocation() {
  if (handle_ == 0) reportInternalError("AdvancedComparisonAuxiliaryFileReader::endInvocation", 1);
  int handle = handle_;
  const int ended = varn_end_internal(&handle);
  attachBack(caller_);
  // Cleared even when the end call failed, so the destructor does not end the same invocation a
  // second time.
  handle_ = 0;
  return ended != -1;
}
