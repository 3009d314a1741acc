// The reader of the parameter files of SAP function modules; see vhParameterFileReader.h.
#include "engine/definitions/vhParameterFileReader.h"

#include <cstring>

#include "common/FieldHandling/RecordDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/varninternal.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhtaskcur.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhdeflist.h"
#include "talvane/tlv.h"
#include "talvane/varn.h"
#include "talvane/varn_records.h"

namespace {

// Runs a copy task in an internal invocation and passes its output records to a caller one at a
// time. The task is built once by prepare, which must come before startInvocation; each start then
// refreshes the task's definitions, creates the invocation, sets it up and runs it. Reading and
// ending work on the handle kept from that start. Calls into the internal invocation can change
// which invocation the thread belongs to, so the creating one is attached again after each of
// them.
const char kSource[] = "vhParameterFileReader";
constexpr int32_t kCopyTask = 3;
constexpr int32_t kLongestRecord = 65535;

// Makes the invocation the calling thread's again (after a call into another one).
void attach(int handle) {
  // A handle that is no longer valid is skipped silently, so a caller that depends on the switch
  // has to check the current invocation itself.
  if (vhinvocation_is_valid(handle)) vhinvocation_attach(&handle);
}

}  // namespace

ParameterFileReader::ParameterFileReader() : creator_(vhinvocation_current()) {}

ParameterFileReader::~ParameterFileReader() {
  // A read that failed before its statement closed leaves the internal invocation open.
  if (handle_ != 0) ParameterFileReader::endInvocation();
}

void ParameterFileReader::prepare(InputEntry* first, InputEntry* last, int32_t recordLength,
                                  LayoutItem* reformat, int32_t reformatCount,
                                  const RecordDescriptor* importRecord) {
  if (first == nullptr) reportInternalError(kSource, 1);
  auto* task = static_cast<TaskDefinition*>(vhgtmef(sizeof(TaskDefinition)));
  vhipstrc(task);
  // The entries are copied because linking them into the copy task would otherwise change the
  // caller's chain. The walk stops at last even when that entry has successors, and a null last
  // takes the whole chain.
  for (InputEntry* entry = first; entry != nullptr; entry = entry->next) {
    InputEntry* copy = nullptr;
    vh_new_file_input(&copy, entry);
    copy->next = nullptr;
    vhaddinf_link_input(copy, task);
    if (entry == last) break;
  }
  OutputEntry* output = nullptr;
  vh_new_caller_output(&output);
  if (reformat != nullptr) {
    output->reformat = reformat;
    output->reformatItemCount = reformatCount;
    if (importRecord != nullptr) {
      // The output entry gets only a plain pointer, while builder_ owns the clone. The reader must
      // therefore outlive every run of the copy task. An import record given without a reformat is
      // ignored.
      builder_.reset(dynamic_cast<RecordDescriptor*>(importRecord->clone()));
      output->recordBuilder = builder_.get();
    }
  }
  vhaddinf_link_output(output, task);
  task->taskType = kCopyTask;
  copyTask_ = task;
  recordLength_ = recordLength;
}

void ParameterFileReader::takeOverDefinitions() {
  const TaskDefinition* current = vhtask_current();
  if (current == nullptr) return;
  // These lists are shared with the current task, not copied: only their head and tail pointers
  // are taken over.
  copyTask_->layoutFields = current->layoutFields;
  copyTask_->layoutFieldsTail = current->layoutFieldsTail;
  copyTask_->columnExtractions = current->columnExtractions;
  copyTask_->columnExtractionsTail = current->columnExtractionsTail;
  copyTask_->headerDefinitions = current->headerDefinitions;
  copyTask_->headerDefinitionsTail = current->headerDefinitionsTail;
  copyTask_->fieldResolution = current->fieldResolution;
  // The copy task's checks append to its value fields: they get records of their own, so that
  // the current task's list stays as it is.
  copyTask_->valueFields = nullptr;
  copyTask_->valueFieldsTail = nullptr;
  for (const FieldDefinition* field = current->valueFields; field != nullptr;
       field = field->value.nextValueField) {
    // The copy is flat, so pointers inside the record still lead to the current task's data. Only
    // the link to the next value field is cut and rebuilt for the new list.
    auto* copy = static_cast<FieldDefinition*>(vhgtmef(sizeof(FieldDefinition)));
    std::memcpy(static_cast<void*>(copy), field, sizeof(FieldDefinition));
    copy->value.nextValueField = nullptr;
    if (copyTask_->valueFieldsTail == nullptr) copyTask_->valueFields = copy;
    else copyTask_->valueFieldsTail->value.nextValueField = copy;
    copyTask_->valueFieldsTail = copy;
    // Fields linked behind the recorded tail do not belong to the list and are left out.
    if (field == current->valueFieldsTail) break;
  }
}

bool ParameterFileReader::startInvocation() {
  if (copyTask_ == nullptr) reportInternalError(kSource, 3);
  // The read runs on a stage thread, which belongs to no invocation: it takes the creating one.
  if (vhinvocation_current() != creator_) attach(creator_);
  // Checked again because attach does nothing for an invalid handle, and going on would create the
  // internal invocation from the wrong one.
  if (vhinvocation_current() != creator_) reportInternalError(kSource, 4);
  // A read started again begins with the first record.
  if (handle_ != 0 && !endInvocation()) return false;
  // Done on every start, which also drops the value fields that an earlier run's checks appended.
  takeOverDefinitions();
  endReached_ = false;
  int handle = 0;
  const int made = tlv_new_invocation_internal(&handle, 0, 1, "");
  // Attached before the result is tested, so that the failure return also leaves the thread in the
  // creating invocation.
  attach(creator_);
  if (made == -1 || handle == 0) return false;
  // Stored before set-up and run, so that after a failure in either the open invocation can still
  // be ended by endInvocation or the destructor.
  handle_ = handle;
  const int setUp = tlv_preparsed_setup_internal(copyTask_, handle_, 0);
  attach(creator_);
  if (setUp == -1) return false;
  const int ran = varn_run_internal(handle_, nullptr);
  attach(creator_);
  if (ran == -1) return false;
  // The buffer never falls below 65535 bytes: a record length of 80 gives 65535, one of 100000
  // gives 100000.
  buffer_.assign(static_cast<size_t>(recordLength_ > kLongestRecord ? recordLength_
                                                                     : kLongestRecord),
                 '\0');
  return true;
}

bool ParameterFileReader::readRecord(bool* end, const char** data, int32_t* length) {
  // Once the end was seen this returns true with *end set; without an open invocation and without
  // an end it returns false, also with *end set.
  if (endReached_ || handle_ == 0) {
    *end = true;
    *data = buffer_.data();
    *length = 0;
    return endReached_;
  }
  // Carries the buffer's capacity into the call and the record's length out of it.
  int got = static_cast<int>(buffer_.size());
  int handle = handle_;
  const int status = varn_return_record(buffer_.data(), &got, &handle);
  attach(creator_);
  // On failure *data and *length are left untouched, so the caller must not use them.
  if (status == -1) {
    *end = endReached_;
    return false;
  }
  // Status 2 means no more records. The flag makes later reads return at once, and the length is
  // forced to 0 whatever the call left in got.
  if (status == 2) endReached_ = true;
  *end = endReached_;
  *data = buffer_.data();
  *length = endReached_ ? 0 : got;
  return true;
}

bool ParameterFileReader::endInvocation() {
  if (handle_ == 0) return true;
  if (vhinvocation_current() != creator_) attach(creator_);
  int handle = handle_;
  const int ended = varn_end_internal(&handle);
  attach(creator_);
  // Cleared even when ending failed, so the same handle is not ended a second time by the
  // destructor or a restart.
  handle_ = 0;
  return ended != -1;
}
