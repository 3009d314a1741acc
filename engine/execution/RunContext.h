// The per-invocation run context: the services a run needs (message formatter, allocators,
// object collectors, trace, activity scheduler, temporary files), set up on the invocation's
// first call and torn down when it ends.
#pragma once

class DefaultGarbageCollectedMemoryAllocator;
class GarbageCollectedMemoryAllocator;
class MessageFormatter;
class ObjectCollector;
class TemporaryFileManager;
class CompressedSortworkReadBufferPool;
class FileNameToFileAttributeMap;
class FileNameToMetadataGeneratorMap;
class TLVExecutionEnvironment;
struct DatabaseEnvironment;
struct TDataTypeManager;
struct RuntimeVariableTable;

struct RunContext {
  MessageFormatter* formatter;
  ObjectCollector* collector;  // the invocation's main object collector
  DefaultGarbageCollectedMemoryAllocator* allocator;  // the general allocator
  int torndown;
  RuntimeVariableTable* runtimeVariables;  // names a task text may refer to (vhruntimevariables)
  ObjectCollector* definitionCollector;    // objects of the task definition; destroyed first
  ObjectCollector* metadataCollector;      // objects of external metadata access
  DefaultGarbageCollectedMemoryAllocator* definitionAllocator;  // task-text reader and parser
  GarbageCollectedMemoryAllocator* pageAllocator;  // page-aligned blocks for direct I/O
  int ownsScheduler;                       // 1: the activity scheduler was made here
  TemporaryFileManager* temporaryFiles;    // temporary directories; none in a nested invocation
  TLVExecutionEnvironment* executionEnvironment;  // made on first use
  DatabaseEnvironment* databaseEnvironment;       // database connections (vhdbenvironment)
  // The Unicode comparison contexts of keys and conditions (collator, code-point field compare,
  // containment), made on first use by vh_unicode_compare_context.
  void* unicodeCompareContexts[3];
  TDataTypeManager* dataTypeManager;              // report data types (vhdatatypemanager)
  // The read buffer pool of compressed sortwork, made on first use; the main collector owns it.
  CompressedSortworkReadBufferPool* sortworkReadBufferPool;
  // The layout description files written, made on first use; the main collector owns it.
  FileNameToMetadataGeneratorMap* metadataGenerators;
  // The files layouts export their descriptions to, by name, made on first use; the definition
  // collector owns it.
  FileNameToFileAttributeMap* fileAttributes;
};

// Sets up the current invocation's run context and sets the message mode to 1.
void vhpiini();
// Tears the run context down once, releasing the invocation's memory areas at the end.
void vhpiini_term();
// The message formatter of the calling thread's invocation, or null before the set-up.
MessageFormatter* runcontext_get_message_formatter();
// The invocation's main object collector, or null before the set-up.
ObjectCollector* runcontext_get_object_collector();
// The invocation's general allocator (formatted message texts, most objects), or null.
DefaultGarbageCollectedMemoryAllocator* runcontext_get_memory_allocator();
// The collector of the task definition's objects, or null before the set-up.
ObjectCollector* runcontext_get_first_object_collector();
// The collector of external metadata access, or null before the set-up.
ObjectCollector* runcontext_get_metadata_object_collector();
// The allocator of the task-text reader and the parser, or null before the set-up.
DefaultGarbageCollectedMemoryAllocator* runcontext_get_definition_memory_allocator();
// The page-aligned allocator, or null before the set-up.
GarbageCollectedMemoryAllocator* runcontext_get_page_aligned_allocator();
// Drops the activities of the invocation's scheduler that have not started and waits for the
// running ones (failed-call clean-up); nothing when no scheduler was made.
void runcontext_stop_activities();

// The set-up and tear-down steps of the members (used by vhpiini and vhpiini_term only). The
// general allocator and the message formatter are kept when they exist already; destroying a
// missing message formatter is an internal error.
void runcontext_create_collectors();
void runcontext_create_allocators();
void runcontext_create_message_formatter();
void runcontext_destroy_collectors();
void runcontext_destroy_allocators();
void runcontext_destroy_message_formatter();
// 1 when TLVJobLogFormat is exactly "1".
int vhjoblog_is_xml();
