// Database task checks; see vhvdb.h.
#include "engine/tasks/vhvdb.h"

#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"

namespace {
constexpr int kMsgCallerInputToDatabase = 1897;   // DBIPNSU
constexpr int kMsgCallerOutputOfDatabase = 1893;  // DBOPNSU
constexpr int kCallerRecords = 4;                 // input and output type bit
}  // namespace

void vhvdb_check_caller_exits(TaskDefinition* task) {
  if ((vhgtityp_all(&task->inputList) & kCallerRecords) != 0) {
    vhperr(kMsgCallerInputToDatabase, 1024, nullptr, 0);
  } else if ((vhgtotyp_all(&task->outputList) & kCallerRecords) != 0) {
    vhperr(kMsgCallerOutputOfDatabase, 1024, nullptr, 0);
  }
}
