// Engine processes as stages.
#include "common/HalvornEngine/HalvornEngineStageAdapters.h"

#include "common/Generic/Utilities/InternalError.h"
#include "common/HalvornEngine/HalvornEngineBufferAdapters.h"
#include "common/HalvornEngine/HalvornEngineProcess.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Lets a stage graph run engine processes by forwarding execute and abort to the process. When the
// graph is linked, each set call finds the producing or consuming side of the process, wraps the
// link's buffer manager in an adapter and gives that to the process for its port. Links therefore
// have to be set before execute, since the process reads and fills buffers through these adapters.
const char kSource[] = "HalvornEngine/HalvornEngineStageAdapters.cpp";
}  // namespace

HalvornEngineStageAdapter::HalvornEngineStageAdapter(HalvornEngineProcess* halvornEngineProcessPtr,
                                                     StageController* controller)
    : Stage(controller), halvornEngineProcessPtr_(halvornEngineProcessPtr) {
  // Checked once here because execute and abort use the pointer without a test.
  if (halvornEngineProcessPtr == nullptr) {
    throwRuntimeExceptionWithStatus("halvornEngineProcessPtr", kSource,
                                    "HalvornEngineStageAdapter::HalvornEngineStageAdapter");
  }
}

bool HalvornEngineStageAdapter::execute() { return halvornEngineProcessPtr_->run(); }

void HalvornEngineStageAdapter::abort() { halvornEngineProcessPtr_->abort(); }

HalvornEngineDataProducingStageAdapter::HalvornEngineDataProducingStageAdapter(
    HalvornEngineProcess* process, StageController* controller)
    : Stage(controller), HalvornEngineStageAdapter(process, controller) {}

HalvornEngineDataProducingStageAdapter::~HalvornEngineDataProducingStageAdapter() {
  // The process was handed these same pointers, so it must not touch its output buffers once the
  // stage is destroyed.
  for (HalvornEngineOutputBufferAdapter* adapter : outputAdapters_) delete adapter;
}

void HalvornEngineDataProducingStageAdapter::setOutputBufferManager(BufferManager* bufferManager,
                                                                    int32_t port) {
  // The producing interface derives virtually from HalvornEngineProcess, so only a dynamic_cast
  // can get down to it; it gives null for a process that does not produce.
  auto* process = dynamic_cast<HalvornEngineDataProducingProcess*>(getProcess());
  if (process == nullptr) reportInternalError(kSource, 41);
  auto* adapter = new HalvornEngineOutputBufferAdapter(bufferManager);
  // Recorded before the hand-over, so the destructor still deletes the adapter if the process
  // throws on the next line. One adapter is added per call, and the port goes to the process
  // unchecked.
  outputAdapters_.push_back(adapter);
  process->setOutputBufferManager(adapter, port);
}

HalvornEngineDataConsumingStageAdapter::HalvornEngineDataConsumingStageAdapter(
    HalvornEngineProcess* process, StageController* controller)
    : Stage(controller), HalvornEngineStageAdapter(process, controller) {}

HalvornEngineDataConsumingStageAdapter::~HalvornEngineDataConsumingStageAdapter() {
  for (HalvornEngineInputBufferAdapter* adapter : inputAdapters_) delete adapter;
}

void HalvornEngineDataConsumingStageAdapter::setInputBufferManager(BufferManager* bufferManager,
                                                                   int32_t port) {
  // The same lookup for the consuming side; a manipulating process passes both this one and the
  // producing one.
  auto* process = dynamic_cast<HalvornEngineDataConsumingProcess*>(getProcess());
  if (process == nullptr) reportInternalError(kSource, 61);
  auto* adapter = new HalvornEngineInputBufferAdapter(bufferManager);
  inputAdapters_.push_back(adapter);
  process->setInputBufferManager(adapter, port);
}

// Stage and HalvornEngineStageAdapter are virtual bases, so this constructor initialises them
// itself and the initialisers for them in the two middle classes are skipped. The stage thus has
// one process pointer, which both the input and the output side use.
HalvornEngineDataManipulatingStageAdapter::HalvornEngineDataManipulatingStageAdapter(
    HalvornEngineProcess* process, StageController* controller)
    : Stage(controller),
      HalvornEngineStageAdapter(process, controller),
      HalvornEngineDataConsumingStageAdapter(process, controller),
      HalvornEngineDataProducingStageAdapter(process, controller) {}
