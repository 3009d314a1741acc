// The call wrapper: every export runs its work as a callback inside vhcall.
//
// The wrapper attaches the calling thread to the invocation, sets the engine up on the
// invocation's first call, checks the invocation's state against the export's allowed range,
// catches every failure raised while the callback runs and hands the caller a CallResult. The
// export epilogue then stores the last error, sets errno and maps the status.
#pragma once

#include <cstdint>

struct StateRecord;

struct CallResult {
  int32_t status;
  int32_t errorNumber;  // message number + 1000, 0 when nothing was recorded
  char text[1024];
};

// Allowed states of an export: minimum <= state <= maximum, compared unsigned.
struct StatePair {
  int32_t minimum;
  int32_t maximum;
};

using CallCallback = void (*)(StateRecord* state, void* arguments);

// The standard wrapper: interrupt handlers switched around the callback when the invocation asks.
void vhcall(CallCallback callback, void* arguments, const StatePair& states, CallResult* result,
            int* handle);
// As vhcall, but the handlers stay as the run left them (record calls).
void vhcall_record(CallCallback callback, void* arguments, const StatePair& states,
                   CallResult* result, int* handle);
// The body of every wrapped call on the attached invocation.
void vhcall_run(CallCallback callback, void* arguments, const StatePair& states,
                CallResult* result, int* handle, int switchSignals);
// Runs the call on a nested invocation and folds its result into the calling invocation's
// records; *completed is 1 when the nested call did not end terminating.
void vhcall_stream(CallCallback callback, void* arguments, const StatePair& states,
                   CallResult* result, int* handle, int* completed);
// Attaches a new invocation (0 allocates), optionally sharing the creator's return records, and
// runs the call on it.
void vhcall_new_invocation(CallCallback callback, void* arguments, const StatePair& states,
                           CallResult* result, int* handle, int shareReturnRecords);
// After varn_end: clears the result, then tears down and frees the invocation when it lives.
void vhcall_end(CallResult* result, int* handle);

// Fills a result for a code that ended the call before the wrapper ran (severity 1024).
void vhcall_fail_result(int code, CallResult* result);

// Epilogue of every export: last error, errno, and the return value.
int vhcall_epilogue_mapped(const CallResult& result);
int vhcall_epilogue_raw(const CallResult& result);
// The mapping of a raw status: 0 for 0 and 100, 1 and 2 unchanged, -1 otherwise.
int vhcall_map_status(int status);
