// The one-shot runners: varn_sort (a task text with the caller's buffers) and vhsyn_exec (the
// command program's run of the task on its command line). Each runs the task runner in a private
// invocation that is freed afterwards and reports through the last error like any export.
#include <sched.h>
#include <signal.h>

#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/ProcessorProbe.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhclargi.h"
#include "engine/api/vhcmd.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhsthdlr.h"
#include "engine/api/vhsyn.h"
#include "engine/definitions/vhenghlp.h"
#include "engine/tasks/vhgoapl.h"
#include "talvane/xsort.h"

namespace {

int runTerminalTask(long* packed_result);

bool gInjected = false;
ProcessorTopology gInjectedTopology{};

// Frees the private invocation after the runner, when it still lives.
void endPrivate(int handle) {
  CallResult ended{};
  vhcall_end(&ended, &handle);
}

}  // namespace

void vhsyn_exec_bind_to_cores(const ProcessorTopology* topology, CoreBinding* binding) {
  binding->bound = 0;
  ProcessorTopology probed{};
  if (topology == nullptr) {
    int code = 0;
    int number = 0;
    vh_processor_cores(&probed, &code, &number);
    topology = &probed;
  }
  if (topology->threadsPerCore < 2 || topology->cores < 1) return;
  CPU_ZERO(&binding->previous);
  if (sched_getaffinity(0, sizeof binding->previous, &binding->previous) != 0) return;
  // 1024 processors at most: a larger machine keeps its first 1024 cores' threads. Only
  // processors the thread may run on now are taken (a caller or `taskset` may have narrowed its
  // mask); when none of them is among the first cores, or all of them are, nothing changes.
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < topology->cores && i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &binding->previous)) CPU_SET(i, &set);
  }
  if (CPU_COUNT(&set) == 0 || CPU_EQUAL(&set, &binding->previous)) return;
  if (sched_setaffinity(0, sizeof set, &set) == 0) binding->bound = 1;
}

void vhsyn_exec_restore_binding(const CoreBinding* binding) {
  if (binding->bound != 0) sched_setaffinity(0, sizeof binding->previous, &binding->previous);
}

void vhsyn_exec_use_topology(const ProcessorTopology* topology) {
  gInjected = topology != nullptr;
  if (topology != nullptr) gInjectedTopology = *topology;
}

int varn_sort(const char* text, int* text_length, void* source_buffer, int* source_length,
              void* target_buffer, int* target_length) {
  TaskTextRequest block{};
  block.kind = kTaskTextInMemory;
  block.text = text;
  block.textLength = text_length != nullptr ? *text_length : 0;
  block.sourceBuffer = source_buffer;
  block.sourceLength = source_length != nullptr ? *source_length : 0;
  block.targetBuffer = target_buffer;
  block.targetLength = target_length;
  int handle = 0;
  CallResult result{};
  vhgoapl(&block, &result, &handle);
  if (handle != 0) endPrivate(handle);
  return vhcall_epilogue_raw(result);
}

int vhsyn_exec(long* packed_result) {
  // A closed pipe and the file-size limit come back as EPIPE and EFBIG from the write, so the
  // run ends with its message and its clean-up instead of being killed by the signal.
  vhsthdlr(SIGPIPE, SIG_IGN);
  vhsthdlr(SIGXFSZ, SIG_IGN);
  CoreBinding binding{};
  vhsyn_exec_bind_to_cores(gInjected ? &gInjectedTopology : nullptr, &binding);
  const int status = runTerminalTask(packed_result);
  // The caller's thread runs where it ran before; the engine's threads are gone by now.
  vhsyn_exec_restore_binding(&binding);
  return status;
}

namespace {

int runTerminalTask(long* packed_result) {
  int handle = 0;
  CallResult result{};
  int code = vhinvocation_attach(&handle);
  if (code != kVhSuccess) {
    // No invocation: the message line goes straight to standard error. The failure status is
    // returned (not 0), so the command program cannot take it for a success.
    vhcall_fail_result(code, &result);
    if (packed_result != nullptr) {
      *packed_result = (static_cast<long>(result.status) << 16) | (result.errorNumber & 0xFFFF);
    }
    std::fprintf(stderr, "%s\n", result.text);
    int status = vhcall_epilogue_raw(result);
    vhcmd_status_record(status);
    return status;
  }
  TaskTextRequest block{};
  block.kind = kTaskTextTerminal;
  vhgoapl(&block, &result, &handle);
  if (handle != 0) endPrivate(handle);
  // A caller that passes no result variable still gets the status.
  if (packed_result != nullptr) {
    *packed_result = (static_cast<long>(result.status) << 16) | (result.errorNumber & 0xFFFF);
  }
  int status = vhcall_epilogue_raw(result);
  vhcmd_status_record(status);
  return status;
}

}  // namespace
