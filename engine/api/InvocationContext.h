// The per-invocation record that every engine routine reaches through the current invocation.
//
// It is allocated zeroed (the default invocation's is a static block); every member stays 0 or
// null until the module that owns it creates it on first use. The first five words have the
// layout of a worker thread's private block (ThreadBlock), so error frames and pending messages
// are per thread. Keep it a plain record: release zero-fills or frees it without destructors.
#pragma once

#include <cstdint>

#include "engine/api/vhinvoc.h"
#include "engine/api/vhrtctx.h"

struct BusyCounters;
struct WorkerPool;
struct InvocationState;
struct ReturnRecord;
struct MessageLogRecord;
struct MessageControl;
struct TaskTextReader;
struct TaskDefinition;
struct ParallelProcessingControl;
struct EngineList;
struct EngineMonitor;
struct RunContext;
struct LexerState;
struct SymbolTable;
class DuplicateSuppressingMessageProcessor;
class ValidationSettings;
struct ApplicationStatistics;
struct KeyCompareContext;
struct DistributionSortState;
struct RecordProcessingControl;
struct FileServices;
struct ReplyTable;
struct TerminalFiles;
struct StepContext;

using MessageControlInitialiser = void (*)(MessageControl*);

// Where the end of a key list was last found (vhkeyspec): the task, the head slot of the list
// and the head it held then, and the last key.
struct KeyListEnd {
  const void* task;
  const void* headSlot;
  const void* head;
  void* last;
};

// The types gathered from a source or target list (vhsrctyp): the list and the head it held then,
// the entry looked at last, and the OR of the types up to it.
struct ListTypesKept {
  const void* list;
  const void* head;
  const void* last;
  int32_t types;
};

// Where the statements of the task being parsed last found the ends of the lists they append to
// (keys, sources, targets), so a text of many statements or references is read in linear time.
// Cleared at the start of every parse; plain pointers into the task, never freed through here.
struct StatementListEnds {
  KeyListEnd keys;         // the key list last appended to
  ListTypesKept sources;   // the source list looked at last
  ListTypesKept targets;   // the target list looked at last
};

// A performance warning held until the run has lasted two minutes.
struct HeldWarning {
  struct MessageRecord* chain;
  HeldWarning* next;
};

struct InvocationContext {
  ThreadBlock block;                         // error frames, pending messages, cloned memory
  BusyCounters* busyCounters;                // I/O operations in progress
  int32_t sharedReturnRecords;               // 1: the two records belong to the creator
  InvocationState* state;                    // created by the first wrapped call
  ReturnRecord* callRecord;                  // outcome of the current call
  int32_t* secondMode;                       // created on first use (2)
  int32_t* runMode;                          // created on first use (0)
  MessageLogRecord* messageLog;
  MessageControl* messageControl;
  MessageControlInitialiser messageControlInit;
  void* mergeFetchCursor;
  ReturnRecord* invocationRecord;            // most severe outcome over the invocation's life
  TaskTextReader* taskTextReader;
  int32_t* activeWorkerCount;
  int32_t messageMode;                       // 0 drop, 1 normal, 2 only errors, terminating
  TaskDefinition* firstTask;
  ParallelProcessingControl* parallelControl;
  void* aggregationControl;
  void* plannedRun;
  EngineList* workerRegistry;
  void* copyControl;
  void* mergeControl;
  void* sortControl;
  void* sortPhase1;
  int32_t* interruptHandlersInstalled;
  int32_t stopWorkersAtOnce;
  int32_t inErrorCleanup;
  void* endingMarker;
  void* conversionSettings;
  void* icuUtility;                          // the invocation's Unicode utility object, or none
  void* currentWorker;
  int32_t semaphoreFailure;
  int32_t internalError;
  DuplicateSuppressingMessageProcessor* duplicateSuppressor;  // shared with nested invocations
  void* traceContext;

  // Services made on first use by their own modules.
  RunContext* runContext;
  LexerState* lexerState;
  SymbolTable* symbolTable;
  ApplicationStatistics* applicationStatistics;  // the applications' statistics objects
  RuntimeServices runtime;                   // memory areas, monitors, queues, switches, times
  void* timeTraceTable;
  // The finished phase-1 and merge steps of the run, oldest first (vhstep): the invocation's own,
  // so that a run that fails before it took them leaves nothing to another invocation.
  StepContext* firstDoneStep;
  StepContext* lastDoneStep;
  void* sharedPool;                          // the shared-memory pool (vhshm), made on request
  void* userDateFormats;                     // date formats registered by the caller (vhfldtyp)
  int32_t* interactiveSetting;               // operator queries allowed (vhtty); absent until set
  int32_t dateMaskNumberMode;                // 1: the date-mask lexer reads digits and brackets
  int32_t* editMaskLexerMode;                // created on first use; 1 inside an edit mask's brackets
  void* inputEnclosingCharacters;            // enclosing pairs of the inputs (vhvlencs), or none
  KeyCompareContext* keyCompareContext;      // the run's key comparison context (vhigen)
  DistributionSortState* dsortState;         // the inline sort's distribution tables (vhinmsrt)
  RecordProcessingControl* recordProcessing; // made by the record-processing set-up (vhrpini)
  int32_t ioBlockSize;                       // I/O block size, 0 until vh_init_block_sizes
  int32_t bufferAlignment;                   // buffer alignment, 0 until vh_init_block_sizes
  FileServices* fileServices;                // open-file registry, devices, requests (vhfile)
  void* defaultSelection;                    // the default value descriptor (vhrfsvc)
  EngineMonitor* workerTableLock;            // guards workerRegistry; made with the registry
  StatementListEnds statementListEnds;       // list ends of the parse in progress (vhsakw)
  void* numericCharTable;                    // the numeric character table (vhnumchr), first use
  int32_t reportLineWord;                    // the word the report line formatting stores per line
  int32_t* ratIterationFlag;                 // the report access iterators' flag, first use
  const void* reportLayout;                  // layout of the report's record source, or none
  void* reportPrefixedBlock;                 // the report source's kind-64 block, or none
  char centuryWindow[7];                     // two-digit year window (vhedate.h), "" until made
  void** descriptorStack;                    // the input conversion's pointer stack (vhicvdt.h)
  int32_t descriptorStackDepth;
  int32_t descriptorStackSize;
  ValidationSettings* validationSettings;    // made on first use, owned by the main collector
  HeldWarning* heldWarnings;                 // performance warnings held (vhpf_route)
  HeldWarning* heldWarningsTail;
  char* currentTaskFile;                     // absolute path of the task file read last
  ReplyTable* replyTable;                    // replies of the next operator query (vhquery)
  EngineList* workerEntries;                 // the worker registry (vhworker_register)
  WorkerPool* sortWorkers;                   // the sort core's workers and queues (vhworker)
  void* recordCompareKeys;                   // the key list of whole-record comparison (vhrcmp)
  void* joinHolder;                          // the running join's holder (vhcja)
  void* runDate;                             // the run's date and time (vh_get_run_date), first use
  void* altZonedSettings;                    // the alternate-zoned settings, none while off
  void (*contextCallback)(void*, void*, void*, InvocationContext*);  // vh_set_context_callback
  void* currentDate;                         // the date of the latest use (vh_get_current_date)
  void* validatedTask;                       // the task under validation (vhvcopt), or none
  int32_t stopRequested;                     // set by another thread (atomically): stop the run
  int32_t ending;                            // 1 once varn_end ends the invocation (vh_set_ending)
  char* savedTaskDirectory;                  // directory of relative task file names (vhsavedtask)
  TerminalFiles* terminalFiles;              // phase 0's terminal input and prompt file (vhtcopn)
  void* userDefinedValues;                   // the user-defined values' registry, first use
  int32_t subcubeGroup;                      // the aggregation group of the record being written
                                             // by an aggregation's level output; 0 none
};
