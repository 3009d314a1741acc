// The command-style run; see vhrunapp.h.
#include "engine/sort/vhrunapp.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhrc.h"
#include "engine/api/vhtime.h"
#include "engine/api/vhtrace.h"
#include "engine/api/vhtt.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/sort/vhstats.h"

namespace {

constexpr int kMsgStarted = 1960;        // PROCSTART
constexpr int kMsgOptionsValid = 63;     // VALOP
constexpr int kMsgMinorExceptions = 174; // PH0EX
constexpr int kMsgCompleted = 59;        // COMPL

}  // namespace

void vhrunapp(RunApplicationRequest* request) {
  if (request == nullptr || request->task == nullptr) vhinterr("VHRUNAPP", 1);
  TaskDefinition* task = request->task;
  const bool quiet = task->statusSetting == 1;
  const bool checkOnly = task->noExecute != 0;
  vhtime_start();
  if (vhtrace_get_context() != nullptr) vhtrace_show_settings();
  request->run(request->runArgument);
  if (checkOnly) {
    request->end(request->endArgument);
    request->task = nullptr;
  } else {
    if (!quiet) vhmsg_if_logging(kMsgStarted, 0);
    if (!quiet) {
      vhmsg_if_logging(vhrc_highest_severity() <= 1 ? kMsgOptionsValid : kMsgMinorExceptions, 0);
    }
    // What the report needs of the task is read now: the run frees it.
    StatisticsOptions options{vhmsgctl_statistics_wanted(), 0, 0, 0};
    const int type = task->taskType;
    RunStatistics* statistics = request->end(request->endArgument);
    request->task = nullptr;
    TimeRecord times{};
    vhtime_since_start(&times);
    vhstats(statistics, &times, &options, type);
    vhtt_report();  // the time trace of the run, when one was asked for
  }
  if (!quiet) vhmsg_run_end(kMsgCompleted, 0);
}
