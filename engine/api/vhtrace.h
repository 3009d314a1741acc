// The trace of an invocation: its trace settings and trace file writer, made when the run
// context is set up and ended when it is torn down; nested invocations share their creator's.
// Other engine code reaches the writer through vhtrace_get_logger.
#pragma once

#include <string>

class TraceLogger;
class TraceSettingsImp;

struct InvocationContext;

struct VHTraceContext {
  TraceSettingsImp* settings;  // owned by the logger
  TraceLogger* logger;         // owned
  bool named;                  // the trace file carries the task's name
  InvocationContext* owner;    // the invocation that made it; only it ends the trace
};

void vhtrace_start();
void vhtrace_end();
// The writer, or null when the invocation has no trace context.
TraceLogger* vhtrace_get_logger();
VHTraceContext* vhtrace_get_context();
// Makes a creator's context the current invocation's (a nested invocation's first call); a
// context the invocation made itself is ended first.
void vhtrace_set_context(VHTraceContext* context);
// Names the trace file after the task, once per trace.
void vhtrace_name_log();
// The base name of the task file without its last extension, "tlvcmd" without a task file.
void vhtrace_task_name(std::string& name);
// Shows the trace settings as informational lines at the start of a run.
void vhtrace_show_settings();
void vhtrace_settings_text(std::string& text);
