// The unloading of one bind buffer as an activity.
#include "common/StageController/BindBufferUnloading.h"

#include "common/DatabaseIo/ReadSqlStatement.h"
#include "common/HalvornEngine/HalvornEngineExecutionController.h"
#include "common/HalvornEngine/HalvornEngineExecutionEnvironment.h"

namespace {

// A statement without an environment yields null, which the base class then receives as its
// controller.
AbortRequestHandler* controllerOf(ReadSqlStatement* statement) {
  HalvornEngineExecutionEnvironment* environment = statement->getExecutionEnvironment();
  return environment != nullptr ? environment->getExecutionController() : nullptr;
}

}  // namespace

// The base is built before the members, so controllerOf takes the parameter, not statement_. The
// statement must therefore be valid already.
BindBufferUnloading::BindBufferUnloading(BindBuffer* buffer, ReadSqlStatement* statement,
                                         MessageWriterInterface* writer)
    : HalvornActivity(controllerOf(statement)),
      buffer_(buffer),
      statement_(statement),
      writer_(writer) {}

// All three pointers must outlive the activity's run.
void BindBufferUnloading::execute() { statement_->unloadBindBuffer(buffer_, *writer_); }
