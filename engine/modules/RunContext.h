// The per-invocation run context: the services a run needs (message formatter, allocators,
// object collectors, trace, activity scheduler, temporary files), set up on the invocation's
// first call and torn down when it ends.
#pragma once

class DefaultGarbageCollectedMemoryAllocator;
class MessageFormatter;
class ObjectCollector;
struct RuntimeVariableTable;

struct RunContext {
  MessageFormatter* formatter;
  ObjectCollector* collector;  // the invocation's main object collector
  DefaultGarbageCollectedMemoryAllocator* allocator;  // texts handed out by the formatter
  int torndown;
  RuntimeVariableTable* runtimeVariables;  // names a task text may refer to (vhruntimevariables)
};

// Sets up the current invocation's run context and sets the message mode to 1.
void vhpiini();
// Tears the run context down once, releasing the invocation's memory areas at the end.
void vhpiini_term();
// The message formatter of the calling thread's invocation, or null before the set-up.
MessageFormatter* runcontext_get_message_formatter();
// The invocation's main object collector, or null before the set-up.
ObjectCollector* runcontext_get_object_collector();
// The invocation's allocator for formatted message texts, or null before the set-up.
DefaultGarbageCollectedMemoryAllocator* runcontext_get_memory_allocator();
// Stops the invocation's activity scheduler (failed-call clean-up).
void runcontext_stop_activities();
// 1 when TLVJobLogFormat is exactly "1".
int vhjoblog_is_xml();
