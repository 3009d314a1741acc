// Test exports over the call wrapper: a callback body runs inside vhcall under a state pair, and
// the result passes through the export epilogue as a real export's would.
#pragma once

#include <functional>
#include <string>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhcall.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhinvstate.h"

using CallBody = std::function<void(StateRecord*)>;

inline void runBody(StateRecord* state, void* arguments) {
  (*static_cast<CallBody*>(arguments))(state);
}

struct CallOutcome {
  int returned;
  CallResult result;
};

// A mapped export: 0 for status 0 or 100, 1 or 2 unchanged, -1 otherwise.
inline CallOutcome callMapped(CallBody body, StatePair states, int* handle) {
  CallOutcome outcome{};
  vhcall(runBody, &body, states, &outcome.result, handle);
  outcome.returned = vhcall_epilogue_mapped(outcome.result);
  return outcome;
}

// A raw export: the status unchanged.
inline CallOutcome callRaw(CallBody body, StatePair states, int* handle) {
  CallOutcome outcome{};
  vhcall(runBody, &body, states, &outcome.result, handle);
  outcome.returned = vhcall_epilogue_raw(outcome.result);
  return outcome;
}

// Puts the invocation into a state (a call allowed in every state).
inline void setState(int state, int* handle) {
  callMapped([state](StateRecord* record) { record->state = state; }, StatePair{0, 7}, handle);
}

// Ends every live invocation, as varn_end would.
inline void endAllInvocations() {
  int handle = 0;
  while (vhinvocation_find_live(&handle)) {
    CallResult result{};
    vhcall_end(&result, &handle);
  }
}
