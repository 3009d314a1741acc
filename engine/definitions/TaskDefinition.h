// The definition record of a task: the fields the call interface frame reads and sets. The
// definitions subsystem completes it.
#pragma once

#include <cstdint>

#include "engine/definitions/AggregationDefinitions.h"
#include "engine/definitions/DefinitionRecords.h"

class DefinitionErrorProcessor;
struct MessageLocation;
struct FieldDefinition;
struct KeyDefinition;
struct NamedCondition;
struct OutputSelection;
struct JoinSide;
struct JoinSpec;
struct DocumentationRecord;
struct MessageRecord;
struct AlternateSequence;
struct HeaderDefinition;
struct ServerConnectionDefinition;
struct SapConnectionSpec;
struct ConnectionSpec;
struct PartitionScheme;
struct ColumnExtractionTable;

// The COBOL settings of a task that reads a copybook: a word that is 0, the dialect (1 COBOL,
// 2 VS COBOL, 3 ACUCOBOL), the dialect option given by the caller, the option bits (bit 0: the
// standard binary sizes and alignment in dialect 1) and a reserved word.
struct CobolSettingsBlock {
  int32_t cobolSettingsWord;
  int32_t cobolDialect;
  int32_t cobolDialectOption;
  int32_t cobolOptionBits;
  int32_t reserved;
};

struct TaskDefinition {
  int32_t recordState;       // 1 after initialisation
  int32_t taskType;          // 0 none, 1 sort, 2 merge, 3 copy, 4 join, 5 aggregate
  int32_t debugFlag;         // /DEBUG, or VARNHOLT_DEBUG on
  int32_t interruptOption;   // 0 and 2: the engine's signal handlers are used
  int32_t messageDisposition;
  int32_t warningLimit;      // -1: none given
  int32_t noInterrupt;
  int32_t displayRecord;     // 1 by default
  int32_t statisticsSetting;
  int32_t numericSettings[3];  // -1 by default
  double memoryFraction;       // -1.0 by default
  int32_t optionFields[5];     // 1 by default
  double outputRecordCount;    // -1 by default
  int32_t sortworkDirectoryCount;  // -1 by default
  double recordCountSetting;       // -1 by default
  DefinitionErrorProcessor* definitionErrorProcessor;

  // The definition lists (zero when made; the statements and the call interface fill them).
  InputList inputList;                    // every source of the task, in order
  InputEntry* fileDefinitions;            // /FILE declarations (not numbered)
  InputEntry* fileDefinitionsTail;
  InputEntry* currentInput;               // the source being built by a statement
  OutputList outputList;
  KeyDefinition* keys;
  TextPosition keysLocation;
  FieldDefinition* layoutFields;          // kind-2 fields, linked by nextLayoutField
  FieldDefinition* layoutFieldsTail;
  ColumnExtractionTable* columnExtractions;  // /EXTRACTAS and /DBCOLUMNSEXTRACT, one per name
  ColumnExtractionTable* columnExtractionsTail;
  CobolSettingsBlock cobolSettings;          // {0, 1, 0, 0, 0} when made
  CobolSettingsBlock* cobolSettingsOverride;  // used instead of cobolSettings when set
  int32_t linkedTaskBomSetting;  // a linked task: the calling task's byte-order-mark setting
  int32_t isLinkedTask;          // 1 in a task that reads a data dictionary for another
  FieldDefinition* valueFields;           // kind-3 fields, linked by nextValueField
  FieldDefinition* valueFieldsTail;
  FieldDefinition* aggregates;            // kind-0 fields, linked by nextAggregate
  FieldDefinition* aggregatesTail;
  struct ReportLineTarget* reportLineTarget;  // while a report line statement is parsed
  NamedCondition* namedConditions;
  NamedCondition* namedConditionsTail;
  OutputSelection* taskSelections;        // /INCLUDE and /OMIT before any target
  OutputSelection* taskSelectionsTail;
  JoinSide* joinSides;
  JoinSide* joinSidesTail;
  JoinSide* currentJoinSide;              // set while the task is a join
  JoinSpec* joinSpec;
  WorkspaceDirectory* workspaceDirectories;
  WorkspaceDirectory* workspaceDirectoriesTail;
  SpecialKey* specialKeys;                // collating sequences defined by the caller
  SpecialKey* specialKeysTail;
  CollatingSequenceDescriptor* wholeRecordCollation;
  void* collationDescriptors;             // the (field, sequence) collations made (vhcolseq)
  int32_t callerInputCount;
  void* derivedLayouts;
  void* derivedLayoutsTail;
  void* keysCompareRoutine;  // the caller's key comparison (varn_setup)
  void* equalKeyRoutine;     // the caller's equal-key resolution (varn_setup)

  // Settings of the statements, checked by the statement dispatcher before a statement's own
  // grammar runs (0 or an empty location: not given).
  TextPosition endOfText;            // where the text (or /END) ended the parse
  int32_t statisticsWanted;          // the message control's setting when the parse began
  int32_t copyOrder;                 // 2 /COPY, 1 /COPY ALLOWREORDERING
  TextPosition copyLocation;
  int32_t compressWorkFiles;         // 1 ON, 2 OFF, 3 DYNAMIC
  int32_t centuryWindowGiven;
  int32_t centuryWindowStart;
  int32_t checkSequence;          // /CHECKSEQUENCE: 1 input, 2 OUTPUT
  TextPosition checkSequenceLocation;
  double collectCount;
  TextPosition collectLocation;
  double ignoreRecordCount;
  TextPosition ignoreLocation;
  double skipRecordCount;
  TextPosition skipRecordLocation;
  double stopAfterCount;
  TextPosition stopAfterLocation;
  DocumentationRecord* documentation;
  int32_t stableSetting;             // 1 stable, 2 not stable
  TextPosition stableLocation;
  double memoryLimit;                // bytes
  char padByte;                      // the /PADBYTE character
  int32_t padByteGiven;
  char padKeyByte;                   // the /PADKEY character
  int32_t padKeyGiven;               // 1 after /PADKEY: short key fields are padded
  int32_t recordPadGiven;
  int32_t runtimeVariables;
  int32_t noExecute;
  int32_t noPrompt;
  int32_t noNullCharacters;
  int32_t notSortedOutput;
  int32_t skipBlank;
  int32_t statusSetting;             // 1 silent, 2 on
  void* summarizedFields;            // the /SUMMARIZE field list
  TextPosition summarizedFieldsLocation;
  TextPosition joinKeysLocation;
  void* reformat;                    // the task-level /REFORMAT
  void* conversionDescriptors;       // the run's conversion descriptors, shared when equal

  // Words the sort and merge set-up read (0 until the statements that give them are built).
  double expectedDataSize;           // bytes, 0 when not known
  int32_t recordMode;                // 0 not chosen, 1 whole records, 2 tag sort
  int32_t summaryOption;             // 1 summarise; 2 or 0 not
  void** summaryFieldList;           // the summary fields, or none; the first entry may be empty
  void* callerRoutine;               // a routine supplied with the task, passed on unchanged
  int32_t mergeOption;               // non-zero: the merge switch of a merge task
  int32_t mergePlanWord;             // the plan kind of a merge task
  int32_t planWord;                  // copied into the sort's memory plan
  // Data-size options (InputDataStreamOptionHandler): the holder the source statements select,
  // and the holder /DATASIZE writes to (none before the first source statement).
  JoinSide* dataStreamOptions;
  JoinSide* currentDataStreamOptions;
  // Stored by the join checks when both join sides are valid.
  int32_t joinSideCount;
  int32_t joinSideLengths[2];        // the sides' longest record lengths
  // Words the key set-up reads; the first two are 1 from the task's set-up, the others stay 0
  // until the statements or run modes that set them are built.
  int32_t keyPadAllowed;             // /PADBYTE also pads short key fields
  int32_t characterKeyPad;           // character key fields of short records compare padded
  int32_t joinSideTask;              // the task sorts one side of a join
  int32_t joinSideSources;           // the join reads the input number of each record of the side
  int32_t joinXmlVarying;            // a join's XML records are of varying length, its sides' too
  int32_t delimitedKeyMerge;         // adjacent delimited key fields may become one part

  // Settings of the small option statements and of /LOGOPTIONS (0 or null: not given).
  int32_t mergeStreamCount;          // /MERGE n: merge input streams the caller supplies
  int32_t nullIfEmpty;               // /NULLIF bits: 1 numbers, 2 dates, 4 characters, 8 LOBs
  char recordPad;                    // the /PADRECORD character
  int32_t runtimeVariablesAll;       // 1 after /RUNTIMEVARIABLES ALL
  int32_t statisticsDetail;          // 1 SOURCEANDTARGET, 2 not
  int32_t statisticsFullPath;
  int32_t statisticsVersion;
  void* statisticsVersionMask;       // DateMaskRecord
  int32_t statusOn;                  // 1 with status setting 2
  int32_t timeStampSetting;          // 1 TIMESTAMP, 2 not
  void* timeStampMask;               // DateMaskRecord
  int32_t taskIdSetting;             // 1 on, 2 off
  int32_t taskIdMetadataId;
  int32_t taskIdShowOptions;
  int32_t taskIdFullPath;
  int32_t taskIdVersion;
  void* taskIdVersionMask;           // DateMaskRecord
  void* timeMask;                    // DateMaskRecord of TIMEMASK
  AlternateSequence* alternateSequences;  // /COLLATINGSEQUENCE definitions, in order
  AlternateSequence* alternateSequencesTail;
  AlternateSequence* defaultSequence;     // the one named DEFAULT
  // While a layout statement is parsed: the nesting level of its fields and the layout field
  // that preceded its first.
  int32_t layoutNestingLevel;
  FieldDefinition* layoutFieldBefore;
  HeaderDefinition* headerDefinitions;   // /HEADER, in order
  HeaderDefinition* headerDefinitionsTail;
  ServerConnectionDefinition* serverConnections;  // /SERVERCONNECTION, in order
  ServerConnectionDefinition* serverConnectionsTail;
  SapConnectionSpec* sapConnections;               // /SAPCONNECTION, in order
  SapConnectionSpec* sapConnectionsTail;
  ConnectionSpec* connections;       // /DBCONNECTION and those a dictionary brings, in order
  ConnectionSpec* connectionsTail;
  PartitionScheme* partitionSchemes;               // /PARTITION, in order
  PartitionScheme* partitionSchemesTail;
  void* xmlExtractions;                            // /XMLEXTRACT specifications, in order
  void* xmlExtractionsTail;
  void* xmlMetadataLayouts;  // the layouts of the task's external XML metadata (vhXmlInput)
  int32_t memoryLimitByCaller;       // 1: the memory limit came from the call interface
  const char* taskFileName;          // the task file a loaded task was read from, else none
  int32_t taskFileNameLength;
  void* fieldResolution;             // the task's FieldResolutionImp, made on first use
  void* externalInputLayout;         // the task's ExternalInputRecordLayout, made on first use

  // The multi-level aggregation part: /DIMENSIONSET and /HIERARCHY in statement order, and the
  // /GROUPBY reference; /DEVELOPEDON's text as the lexer delivered it (not copied).
  DimensionSet* dimensionSets;
  DimensionSet* dimensionSetsTail;
  HierarchyDefinition* hierarchies;
  HierarchyDefinition* hierarchiesTail;
  GroupBySpec groupBy;
  const char* developedOn;
  int32_t developedOnLength;
};

// Releases the task's field lists before the structure is reused or after a failed call.
void vhtask_release_field_lists(TaskDefinition* task);
// Closes the task's file sources and file targets.
void vhtask_close_files(TaskDefinition* task);
// Clears the task's working memory.
void vhtask_clear_working_memory(TaskDefinition* task);
// Applies the debug mode's interactive disposition to the message channels.
void vh_set_interactive_run_mode();
// Fills the location record of a place in the task text; 1 when it carries text.
int vhlist_first_text_span(MessageLocation* record, const void* place);
// The engine's conversion-error routine; 1 when it took the error.
int vhcnverr_handle(MessageRecord* message);
// The engine's default record-error handler: discards the record; 1 when it took the error.
int vhrecerr_default(MessageRecord* message);
