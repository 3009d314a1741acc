// Error frames, raising, the failed-call clean-up and the internal-error stop.
//
// A routine that meets a terminating error queues a MessageRecord and unwinds: the innermost
// ErrorFrame's handler answers resume (the raiser continues), decline (ask the next outer frame)
// or jump (control continues at the frame's owner). A jump is a C++ exception of the frame's own
// type, ErrorFrameJump, which only the owner of the named frame catches, so the destructors of
// everything between the raiser and the frame run. Frame lists are per thread.
#pragma once

#include <cstdint>

struct CallResult;

constexpr int kFrameResume = 0;
constexpr int kFrameDecline = 1;
constexpr int kFrameJump = 2;

struct ErrorFrame;

// A handler answers 0, 1 or 2; *result is handed back to a resumed raiser.
using ErrorFrameHandler = int (*)(ErrorFrame* frame, int* result);

struct ErrorFrame {
  ErrorFrameHandler handler;
  void* owner;    // the handler's own data
  int32_t armed;  // set once the owner is ready to take a jump
  ErrorFrame* next;
};

// The answer pair of a handler that resumed the raiser.
struct FrameAnswer {
  int answer;
  int result;
};

// Thrown to the frame whose handler answered "jump"; caught only by that frame's owner.
class ErrorFrameJump {
 public:
  explicit ErrorFrameJump(ErrorFrame* frame) : frame_(frame) {}
  ErrorFrame* frame() const { return frame_; }

 private:
  ErrorFrame* frame_;
};

// Links the frame in front of the calling thread's list.
void vherrframe_push(ErrorFrameHandler handler, ErrorFrame* frame);
// Marks the innermost frame ready to take a jump.
void vherrframe_arm();
// Unlinks the innermost frame.
void vherrframe_pop();
// Empties the calling thread's list.
void vherrframe_clear();
// The calling thread's innermost frame, or null.
ErrorFrame* vherrframe_head();
// Offers the pending error to the frames, innermost first; returns only when one resumes.
FrameAnswer vherrframe_unwind();

// Runs body under frame; when a raise jumps to this frame, runs onJump with the frame still at
// the head of the list. The frame is popped on both paths (after onJump on the unwound one).
template <class Body, class OnJump>
void vherrframe_guard(ErrorFrame& frame, ErrorFrameHandler handler, void* owner, Body&& body,
                      OnJump&& onJump) {
  frame.owner = owner;
  vherrframe_push(handler, &frame);
  vherrframe_arm();
  try {
    body();
  } catch (const ErrorFrameJump& jump) {
    if (jump.frame() != &frame) throw;
    onJump();
  }
  vherrframe_pop();
}

// Builds a severity-1024 record (the severity argument is ignored) with count (type, pointer,
// length) inserts, queues it and raises. Never returns.
[[noreturn]] void vhperr_raise(int number, int severity, int count, ...);
// Ends the run where it needs a step whose code is not built yet: message 1402
// (CALLNOTAPPLICABLE) at severity 1024. Never returns.
[[noreturn]] void vh_raise_not_built();
// The same for a statement or feature of its own: message 1402 followed by a line that names it
// (`what`, a text of static storage such as "not built: joins"). Never returns.
[[noreturn]] void vh_raise_not_built(const char* what);
// Unwinds with the pending error. Never returns.
[[noreturn]] void vhperr_raise_pending();
// As vhperr_raise, but returns the resuming handler's answer pair.
FrameAnswer vhperr_raise_resumable(int number, int count, ...);

// The failed-call clean-up of the call wrapper (see vherrframe.cpp).
void vhcall_error_cleanup(int engineInitialised, int* cleanupDone, int* severity,
                          int* messageNumber, CallResult* result);

// True while the current invocation runs its failed-call clean-up.
int vhctx_in_error_cleanup();

// The internal-error stop: ends every live invocation with message 20, then aborts.
[[noreturn]] void vhinterr(const char* traceId, int caseNumber);
// The abnormal-end stop; the code is not used. Never returns.
[[noreturn]] void vhabsgnl(int code);

// Record-level value errors offered to the current record before the wrapper takes them.
bool vhperr_is_overflow_error(int number);
bool vhperr_is_record_value_error(int number);
// 1 when the current record's value-error handling took the first pending error.
int vhperr_handle_record_error();
