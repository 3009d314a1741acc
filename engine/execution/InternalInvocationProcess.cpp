// The engine's task run in an internal invocation as a stage-graph process; see
// InternalInvocationProcess.h.
#include "engine/execution/InternalInvocationProcess.h"

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/api/varninternal.h"
#include "engine/api/varnstat.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/tasks/vhcmsta.h"
#include "talvane/tlv.h"
#include "talvane/varn.h"

namespace {

constexpr int kInvocationQuit = 77;       // QUIT: ends without showing the messages again
constexpr int kReaderAndBuffer = 1018;
constexpr int kInvalidWriter = 1016;
constexpr int kWriterAndBuffer = 1020;

// Attaches the calling thread to the handle again when it still names a live invocation (a
// stage thread may have had none before).
void attachBack(int handle) {
  if (vhinvocation_is_valid(handle)) vhinvocation_attach(&handle);
}

// The severity of a live invocation's (shared) call record, read attached to it.
int severityOf(int handle) {
  const int before = vhinvocation_current();
  vhinvocation_attach(&handle);
  const int severity = vhrc_severity();
  attachBack(before);
  return severity;
}

}  // namespace

int StageControllerDataReader::nextChunk(const void** chunk, int32_t* length) {
  if (!port_->getNextBuffer()) {
    status_ = kInvocationQuit;
    *chunk = nullptr;
    *length = 0;
    return 0;
  }
  *chunk = port_->getBuffer();
  *length = static_cast<int32_t>(port_->getFilledSize());
  return port_->isLastBuffer() ? 4 : 1;
}

StageTargetWriter::StageTargetWriter(HalvornEngineOutputBufferManager* port) : port_(port) {
  writer_.buffer = port->getBuffer();
  writer_.capacity = static_cast<int>(port->getBufferSize());
  writer_.buffer_full = &StageTargetWriter::bufferFull;
}

int StageTargetWriter::bufferFull(varn_target_writer* writer, int used, int last) {
  // The structure is the object's first member.
  auto* self = reinterpret_cast<StageTargetWriter*>(writer);
  const bool handed = self->port_->releaseData(static_cast<uint32_t>(used < 0 ? 0 : used),
                                               last != 0);
  writer->buffer = self->port_->getBuffer();
  writer->capacity = static_cast<int>(self->port_->getBufferSize());
  return handed || last != 0 ? 1 : 0;
}

InternalInvocationProcess::InternalInvocationProcess(TaskDefinition* task) : task_(task) {}

InputEntry* InternalInvocationProcess::source(int32_t index) const {
  return static_cast<InputEntry*>(sources_.at(index));
}

OutputEntry* InternalInvocationProcess::target(int32_t index) const {
  return static_cast<OutputEntry*>(targets_.at(index));
}

void InternalInvocationProcess::prepare() {
  sources_.clear();
  targets_.clear();
  for (InputEntry* entry = task_->inputList.head; entry != nullptr; entry = entry->next) {
    if (vhgtityp(entry) == 2 && vhsrc_caller_spec(entry)->kind == 0) sources_.append(entry);
    if (entry == task_->inputList.tail) break;
  }
  for (OutputEntry* entry = task_->outputList.head; entry != nullptr; entry = entry->next) {
    if (vhgtotyp(entry) == 2 && vhtgt_caller_spec(entry)->kind == 0) targets_.append(entry);
  }
  owner_ = vhinvocation_current();
  int handle = 0;
  if (tlv_new_invocation_internal(&handle, 0, 1, "") != -1 && vhinvocation_is_valid(handle)) {
    const int status = tlv_preparsed_setup_internal(task_, handle, 1);
    attachBack(owner_);
    if (status != -1 && vhinvocation_is_valid(handle)) {
      handle_ = handle;
      return;
    }
  }
  attachBack(owner_);
  handle_ = 0;
  vhperr_raise(kInvocationQuit, 1024, 0);
}

void InternalInvocationProcess::start() {
  const int before = vhinvocation_current();
  const int status = varn_prepare_internal(handle_);
  attachBack(before);
  if (status == -1 || !vhinvocation_is_valid(handle_)) {
    handle_ = 0;
    vhperr_raise(kInvocationQuit, 1024, 0);
  }
}

bool InternalInvocationProcess::run() {
  const int before = vhinvocation_current();
  varn_run_internal(handle_, nullptr);
  attachBack(before);
  if (!vhinvocation_is_valid(handle_)) {
    // A terminating failure ended the internal invocation; its messages went to the shared log.
    handle_ = 0;
    return false;
  }
  const int severity = severityOf(handle_);
  if (severity != 1 && severity != 2 && severity != 16 && severity != 32) {
    reportInternalError("InternalInvocationProcess::run", 1);
  }
  // An error (32) does not fail the run: the engine reported it and went on to the end, as a
  // run into files does, and the calling invocation ends with it. Nor could it: the return
  // record is shared with the calling invocation, where the other stages' errors (a value cut
  // to fit its column) land while this run is still going.
  RunStatistics* figures = nullptr;
  const int status = varn_statistic_internal(&figures, handle_);
  attachBack(owner_);
  if (status == -1) {
    // The run happens on a stage thread, which has no call to end: the run fails instead,
    // and the planner ends its call with 77.
    handle_ = 0;
    return false;
  }
  statistics_ = figures != nullptr ? vhcmsta_copy(figures) : nullptr;
  int handle = handle_.exchange(0);
  varn_end(&handle);
  attachBack(before);
  return true;
}

void InternalInvocationProcess::stop() {
  // The run may end the invocation meanwhile: the request checks the number under the mutex.
  const int handle = handle_;
  if (handle != 0) vhinvocation_request_stop(handle);
}

bool InternalInvocationProcess::endInvocation() {
  int handle = handle_.exchange(0);
  if (handle == 0) return true;
  const int before = vhinvocation_current();
  const int status = varn_end(&handle);
  attachBack(before);
  return status != -1 && status != 111;
}

void InternalInvocationProcess::end() {
  if (!endInvocation()) vhperr_raise(kInvocationQuit, 1024, 0);
}

InternalInvocationDataProducingProcess::~InternalInvocationDataProducingProcess() {
  for (int32_t i = 0; i < writers_.count(); ++i) {
    delete static_cast<StageTargetWriter*>(writers_.at(i));
  }
}

varn_target_writer* InternalInvocationDataProducingProcess::attachOutputPort(
    HalvornEngineOutputBufferManager* port, int32_t index) {
  OutputEntry* entry = target(index);
  if (entry == nullptr) reportInternalError("attachOutputPort", 1);
  auto* made = new StageTargetWriter(port);
  writers_.append(made);
  CallerTargetSpecification* spec = vhtgt_caller_spec(entry);
  if (spec->kind == 1) vhperr_raise(kWriterAndBuffer, 1024, 0);
  if (made->writer()->buffer_full == nullptr) vhperr_raise(kInvalidWriter, 1024, 0);
  spec->kind = 2;
  spec->writer = made->writer();
  return made->writer();
}

InternalInvocationDataConsumingProcess::~InternalInvocationDataConsumingProcess() {
  for (int32_t i = 0; i < readers_.count(); ++i) {
    delete static_cast<StageControllerDataReader*>(readers_.at(i));
  }
}

CallerSourceSpecification* InternalInvocationDataConsumingProcess::attachInputPort(
    HalvornEngineInputBufferManager* port, int32_t index) {
  InputEntry* entry = source(index);
  if (entry == nullptr) reportInternalError("attachInputPort", 1);
  auto* made = new StageControllerDataReader(port);
  readers_.append(made);
  CallerSourceSpecification* spec = vhsrc_caller_spec(entry);
  if (spec->kind == 1) vhperr_raise(kReaderAndBuffer, 1024, 0);
  spec->kind = 2;
  spec->reader = made;
  return spec;
}
