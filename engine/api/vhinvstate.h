// Invocation state, run modes and the task set-up.
//
// Each invocation carries one InvocationState (who created it, whether the engine is set up,
// whether the interrupt handlers are switched around each call, the invocation state 0-7 and the
// current task). The run mode tells how the engine was entered and changes how messages
// escalate: under the call interface (5) every error is terminating.
#pragma once

#include <cstdint>

struct TaskDefinition;
class RunnableUnifiedApplication;

// The part of the InvocationState that the call wrapper hands to every callback.
struct StateRecord {
  int32_t state;  // 0 new ... 7 finished or failed
  TaskDefinition* task;
  int32_t applicationType;  // 1 sort, 2 merge, 3 copy, 4 join, 5 aggregate
  int32_t inputKind;
  int32_t outputKind;
  RunnableUnifiedApplication* runnable;
  int32_t planned;
};

struct InvocationState {
  int32_t creatingInvocation;  // 0 for an invocation created by a program
  int32_t engineInitialised;
  int32_t perCallInterrupt;    // 1: handlers installed around each call
  StateRecord record;
};

constexpr int kRunModeCommand = 1;
constexpr int kRunModeDebug = 4;
constexpr int kRunModeProgram = 5;

// Creates the InvocationState of the current invocation, all other fields 0.
InvocationState* vhinvocation_new_state(int creatingHandle);
// The current invocation's state, or null.
InvocationState* vhinvocation_state();
// True when the state exists and names a creating invocation.
bool vhinvocation_is_child();
// The creating invocation when named, else the current handle.
int vhinvocation_parent_or_current();
// Decides the per-call interrupt flag from the task and installs or removes the handlers now.
void vhinvocation_init_signals();
// The run routine of a run: installs or removes the SIGINT and SIGTERM handlers as the task's
// interrupt option says (installed when the option is absent or 2). The argument is unused.
void vh_apply_interrupt_option(void* request);

// Creates both mode cells on first use; run mode 0 and second mode 2 leave their cell unchanged.
void vhctx_set_run_mode(int runMode, int secondMode);
// The run mode, 0 when the cell does not exist.
void vhctx_get_run_mode(int* runMode);

// Makes the task in the slot, or clears the one there, with its initial settings, and resets
// the symbol table and the lexer (first call and before a new task text).
void vh_task_reset(TaskDefinition** task);
// Initialises a task structure with its defaults.
void vhipstrc(TaskDefinition* task);
