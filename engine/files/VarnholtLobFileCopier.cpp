// The large-object file copier; see VarnholtLobFileCopier.h.
#include "engine/files/VarnholtLobFileCopier.h"

#include <cstring>
#include <string>

#include "common/Generic/System/FileSystemPath.h"
#include "common/Generic/System/TemporaryFileManager.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/vhtemporaryfilemanager.h"
#include "engine/fields/RecordInstance.h"
#include "engine/files/FileLOBObject.h"

namespace {

// Turns a large-object locator into the file name or path a field is to hold and, where the
// settings call for it, copies the source file to the target. A copier starts empty, is prepared
// once with clones of a source and a target object, and then serves one value per copyValue call.
// Preparation settles whether files are copied, whether names are generated and whether full paths
// are output, and copyValue follows these flags. The result lies in a buffer the copier owns, so
// the next value overwrites it.
constexpr int kMsgFieldTooShort = 2747;  // DCTFLIV
constexpr int kMsgCopyFailed = 2807;     // UCLO
// Buffer size for a varying field, whatever field length the caller passes; a name of exactly 255
// bytes still fits, as no terminator is stored.
constexpr int32_t kVaryingLength = 255;

// A null object and a clone of another LOB type both end up as a null pointer here and raise the
// same internal error.
FileLOBObject* cloneOf(const LOBObject* object) {
  auto* file = dynamic_cast<FileLOBObject*>(object != nullptr ? object->clone() : nullptr);
  if (file == nullptr) reportInternalError(__FILE__, __LINE__);
  return file;
}

// Without a collector in the run context the copier is handed back unregistered.
void registerObject(VarnholtLobFileCopier* copier) {
  if (ObjectCollector* collector = runcontext_get_object_collector()) collector->add(copier);
}

}  // namespace

VarnholtLobFileCopier* VarnholtLobFileCopier::create() {
  auto* made = new VarnholtLobFileCopier();
  registerObject(made);
  return made;
}

VarnholtLobFileCopier::~VarnholtLobFileCopier() {
  delete source_;
  delete target_;
  delete[] buffer_;
}

// Copies the flags as preparation settled them instead of working them out again, and gives the
// new copier its own objects and buffer, so the two never write to the same memory. The source
// copier must have been prepared.
VarnholtLobFileCopier* VarnholtLobFileCopier::clone() const {
  if (source_ == nullptr || target_ == nullptr || bufferSize_ <= 0) {
    reportInternalError(__FILE__, __LINE__);
  }
  auto* made = new VarnholtLobFileCopier();
  made->source_ = cloneOf(source_);
  made->target_ = cloneOf(target_);
  made->bufferSize_ = bufferSize_;
  made->buffer_ = new char[static_cast<size_t>(bufferSize_)];
  made->fixedLength_ = fixedLength_;
  made->copyNeeded_ = copyNeeded_;
  made->fullPathOutput_ = fullPathOutput_;
  made->generateNames_ = generateNames_;
  registerObject(made);
  return made;
}

// Follows both pointers once, at this call; since the objects are then cloned, a later change to
// what they point at does not reach the copier.
void VarnholtLobFileCopier::prepare(LOBObject* const* source, LOBObject* const* target,
                                    int32_t fieldLength, bool fixed) {
  if (source == nullptr || target == nullptr) reportInternalError(__FILE__, __LINE__);
  prepare(*source, *target, fieldLength, fixed);
}

void VarnholtLobFileCopier::prepare(const LOBObject* source, const LOBObject* target,
                                    int32_t fieldLength, bool fixed) {
  // An existing buffer marks a copier already prepared; a second call would overwrite the owned
  // clones and buffer.
  if (source == nullptr || target == nullptr || buffer_ != nullptr) {
    reportInternalError(__FILE__, __LINE__);
  }
  source_ = cloneOf(source);
  target_ = cloneOf(target);
  fixedLength_ = fixed;
  bufferSize_ = fixed ? fieldLength : kVaryingLength;
  if (bufferSize_ <= 0) reportInternalError(__FILE__, __LINE__);
  buffer_ = new char[static_cast<size_t>(bufferSize_)];
  // A target that always copies or generates names needs no comparison with the source, so
  // prepareAsCopyTarget and the directory test are skipped and fullPathOutput_ is not set here.
  copyNeeded_ = target_->isCopyAlways() || target_->generatesNames();
  generateNames_ = target_->generatesNames();
  if (!copyNeeded_) {
    copyNeeded_ = target_->prepareAsCopyTarget(source_);
    fullPathOutput_ = target_->isInOtherDirectory(source_);
  }
  // The output names files inside the source's temporary directory: it must outlive the run.
  if (source_->isTemporary() && !copyNeeded_) {
    if (TemporaryFileManager* manager = vhtemporaryfilemanager_get()) {
      manager->setRemoveAtEnd(source_->getDirectory(), false);
    }
  }
}

void VarnholtLobFileCopier::reportFailure(bool tooLong) {
  if (tooLong) {
    vhperr(kMsgFieldTooShort, 32, nullptr, 0);
    return;
  }
  // The number is fetched because the call returns it with the text, but only the text goes into
  // the message. The two paths are held in locals so that their characters stay valid during the
  // vhperr call.
  std::string text;
  int number = 0;
  target_->getLastError(text, number);
  const std::string from = source_->getFullPath();
  const std::string to = target_->getFullPath();
  vhperr(kMsgCopyFailed, 32, nullptr, 3, kInsertText, from.c_str(), static_cast<int>(from.size()),
         kInsertText, to.c_str(), static_cast<int>(to.size()), kInsertText, text.c_str(),
         static_cast<int>(text.size()));
}

bool VarnholtLobFileCopier::copyValue(RecordInstance* record, ValueEvaluationState*,
                                      const char* locator, int32_t locatorLength,
                                      const char* explicitName, int32_t explicitLength,
                                      const char** output, int32_t* outputLength,
                                      int* conversionStatus) {
  // Comes first because the source's path and file name, read further down, depend on the locator.
  source_->setLocator(locator, static_cast<std::uint32_t>(locatorLength));
  std::string text;
  bool ok = true;
  bool tooLong = false;
  if (copyNeeded_) {
    if (generateNames_) {
      // The record's counters add up to its own number (the first record is 1), which numbers
      // its file; without a record the target counts on from its last name.
      double number = 0;
      if (record != nullptr) {
        number = record->counters[0] + record->counters[1] + record->counters[2];
      }
      if (!target_->generateLocator(text, static_cast<long>(number))) {
        // No name can be made for this value: it fails, and says so.
        target_->setLastError("no file name can be generated for the value", 0);
        ok = false;
      }
    } else if (explicitName != nullptr) {
      text.assign(explicitName, static_cast<size_t>(explicitLength));
    } else {
      // The file name of the locator as the source took it (trimmed).
      text = FileSystemPath(source_->getFullPath()).getFileName();
    }
    if (ok) {
      target_->setLocator(text.data(), static_cast<std::uint32_t>(text.size()));
      // The full path replaces the bare name before the length test, so it is the path that must
      // fit the field.
      if (fullPathOutput_) text = target_->getFullPath();
    }
  } else {
    text = fullPathOutput_ ? source_->getFullPath() : source_->getFileName();
  }
  // Tested before the memcpy, which has no bound of its own, and before copyFrom, so a name that
  // does not fit leaves no file copied.
  if (ok && static_cast<int32_t>(text.size()) > bufferSize_) {
    ok = false;
    tooLong = true;
  }
  if (ok) {
    std::memcpy(buffer_, text.data(), text.size());
    if (copyNeeded_) ok = target_->copyFrom(source_);
  }
  // A failed value has length 0 even if its name already reached the buffer: a varying field comes
  // out empty, a fixed one all blanks.
  int32_t length = ok ? static_cast<int32_t>(text.size()) : 0;
  if (!ok) {
    reportFailure(tooLong);
    *conversionStatus = 2;
  }
  // A fixed field is filled up with blanks: with a length of 10, the name "a.txt" takes bytes 0 to
  // 4, bytes 5 to 9 become blanks and the length given out is 10.
  if (fixedLength_) {
    std::memset(buffer_ + length, ' ', static_cast<size_t>(bufferSize_ - length));
    length = bufferSize_;
  }
  *output = buffer_;
  *outputLength = length;
  return ok;
}
