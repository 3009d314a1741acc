// The task runner; see vhgoapl.h.
//
// The run messages and statistics that the application runner writes around a command-path run
// are not built yet; the runner defines the task, prepares it and hands it to the run dispatcher.
#include "engine/sort/vhgoapl.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhclargi.h"
#include "engine/api/vhcmd.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhversion.h"
#include "engine/sort/vhncph0.h"

namespace {

void runTask(StateRecord* state, void* arguments) {
  auto* block = static_cast<TaskRunnerBlock*>(arguments);
  switch (block->mode) {
    case kTaskRunnerCommand:
    case kTaskRunnerCommandAlt: {
      vhctx_set_run_mode(kRunModeCommand, 2);
      vhmsgctl_set_initialiser(vhmsgctl_init);
      if (vhcmd_show_product_id() != 0) vhbanner();
      char* text = nullptr;
      int length = 0;
      vhgoapl_command_text(&text, &length);
      vhncph0_define_from_text(state->task, text, length);
      state->state = 2;
      vh_prepare_run(state);
      break;
    }
    case kTaskRunnerSetup:
      vhncph0_define_and_prepare(block->text, block->textLength, block->sourceBuffer,
                                 block->sourceLength, block->targetBuffer, block->targetLength,
                                 nullptr, state->task);
      state->state = 3;
      break;
    default:
      reportInternalError("VHNCPH0", 1);
  }
  vhinvocation_init_signals();
  state->state = vhcoopex(state);
}

}  // namespace

void vhgoapl_command_text(char** text, int* length) {
  int count = 0;
  char** vector = nullptr;
  vhclargi_arguments(&count, &vector);
  int64_t total = 0;
  for (int i = 1; i < count; ++i) total += static_cast<int64_t>(std::strlen(vector[i])) + 1;
  char* out = static_cast<char*>(vhgtmef(total + 1));
  int64_t at = 0;
  for (int i = 1; i < count; ++i) {
    size_t n = std::strlen(vector[i]);
    std::memcpy(out + at, vector[i], n);
    out[at + static_cast<int64_t>(n)] = ' ';
    at += static_cast<int64_t>(n) + 1;
  }
  out[at] = '\0';
  *text = out;
  *length = static_cast<int>(at);
}

void vhgoapl(TaskRunnerBlock* block, CallResult* result, int* handle) {
  vhcall(runTask, block, StatePair{0, 0}, result, handle);
}
