// The definition records of a task: sources, targets and the small records beside them.
//
// Every record is plain data allocated zeroed from the invocation's permanent area (vhdefalloc.h
// sets the defaults that are not 0) and lives until the invocation's memory areas are released.
// Lists are singly linked through `next`; the owner keeps a head and, where said, a tail. Texts
// are not copied: records point to the bytes the lexer or the caller delivered.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"

struct TaskTextLine;

// Line record and column of a piece of task text; a null line means no location.
struct TextPosition {
  const TaskTextLine* line;
  int32_t column;
};

// A field separator of delimited records.
struct SeparatorText {
  int32_t separatorKind;  // 0 the default separator, 1 given
  const char* bytes;
  int32_t length;
  int32_t encoding;       // 8 for the default " "
};

// A byte string such as a record terminator.
struct ByteText {
  int32_t length;
  const char* bytes;
  int32_t state;          // 1 when made
  const char* tailText;
  int32_t tailLength;
};

// A node of a text list (enclosing pairs, file name parts, literal lists).
struct TextListNode {
  const char* text;
  TextPosition textLocation;
  const char* secondText;
  TextPosition secondLocation;
  int32_t length;
  int32_t encoding;       // 8 when made
  TextListNode* next;
};

struct InputEntry;
struct OutputEntry;

// Header of a list of sources; a join side's header delimits a segment of the task's list.
struct InputList {
  int32_t longestRecordLength;
  double dataSize;
  int32_t dataSizeUnit;
  TextPosition dataSizeLocation;
  int32_t hideFromSetSource;
  InputEntry* head;
  InputEntry* tail;
};

// Source kind 1: records supplied by the caller.
struct CallerSourcePart {
  uint64_t callerHandle;
  int32_t callerFormat;  // 9 when made
  int32_t callerFlags;
};

// Spec kind 1 of a named source: a file.
struct FileSourcePart {
  void* engineFile;               // the open engine file record; not copied
  int32_t nameLength;             // -1 with PREVIOUSTASK; the descriptor with OPEN
  const char* name;
  int32_t previousTaskNameLength;
  const char* previousTaskName;
  int32_t mainframeFile;
  int32_t organisation;           // 0 SEQUENTIAL, 2 INDEXED or VSAM, 3 not given
  int32_t compression;            // 1 UNCOMPRESSED, 2 COMPRESSED, 0 not given
  int32_t blockSize;              // -1 not given
  TextPosition blockSizeLocation;
  void* serverConnection;         // a ServerConnectionReference
  int32_t mainframeRecordKind;
  void* xmlSource;
  void* sourceLayout;
  CountedText headerLayout;
  int32_t headerLayoutUsed;
  int32_t byteOrderMark;
  int32_t detectedEncoding;       // 9 none
  int32_t encoding;               // 9 not given
  int32_t encodingGiven;
  // Words of the labelled-tape and multi-volume code and of the record-layout export.
  void* tapeLabel;
  int32_t volumeNumber;
  int32_t tapeFlags[2];
  void* layoutExport;
  void* xmlState;                 // an XML source's reading state, made by its set-up
};

// The otherKind of a /DBINPUT source: its databaseSource is a DatabaseInputItem.
constexpr int32_t kOtherKindDatabaseInput = 4;
// The otherKind of a /SAPINPUT source: its databaseSource is a SapInputSpec.
constexpr int32_t kOtherKindSapInput = 5;

// Spec kind 2 of a named source: procedure, buffer or database source.
struct OtherSourcePart {
  int32_t otherKind;     // kOtherKindDatabaseInput for a /DBINPUT source, else 0
  void* databaseSource;  // set for a database, SAP or database-buffer source
  void* callerSpecification;  // the caller's buffer or reader (CallerSourceSpecification)
};

// Source kind 2: a file or other named source.
struct SourceSpecification {
  uint32_t recordFormat;          // record format code; 6 not given
  ByteText* recordTerminator;
  int32_t alignment;              // 1 UNALIGNED, 2 ALIGNED2, 4 ALIGNED4
  int32_t rdwSize;
  double skipRecords;
  TextPosition skipRecordsLocation;
  double stopAfter;
  TextPosition stopAfterLocation;
  int32_t skipBlank;              // 1 FSKIPBLANK, 2 not given
  int32_t specKind;               // 1 FileSourcePart, 2 OtherSourcePart
  void* specPart;
};

// Record format codes shared by sources and targets.
enum RecordFormatCode : uint32_t {
  kFormatFixed = 1,
  kFormatVariable = 2,
  kFormatStream = 4,
  kFormatStreamTerminated = 5,
  kFormatNotGiven = 6,
  kFormatMfFixed = 7,
  kFormatMfVariable = 8,
  kFormatMainframeVariable = 9,
  kFormatFortranUnformatted = 10,
  kFormatMainframeUnblockedVariable = 11,
  kFormatMfLineSequential = 12,
  kFormatMainframeFixed = 15,
  kFormatMainframeVsam = 16,
};

// One source of a task.
struct InputEntry {
  int32_t number;                 // 0-based number in the task's source list
  TextPosition location;
  int32_t hiddenFromSetSource;
  void* bufferIo;
  void* databaseLayout;
  double dataSize;
  int32_t dataSizeUnit;
  int32_t maxRecordLength;
  int32_t minRecordLength;
  TextPosition recordLengthLocation;
  int32_t separatorMode;          // 0 none given, 1 given, 2 NONE
  SeparatorText* fieldSeparator;
  TextListNode* enclosingCharacters;
  int32_t writtenNumber;
  int32_t expandWildcards;
  int32_t expandedFromWildcard;
  uintptr_t sourceData;
  InputEntry* expansionGroup;     // the entry itself unless made by wildcard expansion
  int32_t singleFile;             // 1 when made
  int32_t runOptions[9];
  int32_t sourceKind;             // 1 caller records, 2 file or other named source
  void* sourcePart;               // CallerSourcePart or SourceSpecification
  InputEntry* next;
  CountedText sourceName;         // "1", "2.1", ...: set once before the run (SourceFunctions)
  int32_t accessKind;             // 2 read through an attached source object, else 0
  // The source's code-base RecordDescriptor (registered with the invocation's collector), made
  // on first use; none until a field is bound to the source.
  void* recordDescriptor;
};

// The task's header of targets.
struct OutputList {
  OutputEntry* head;
  OutputEntry* tail;
  int32_t hideFromSetTarget;
};

// Spec kind 1 of a target: a file.
struct TargetFilePart {
  void* engineFile;               // the open engine file record; not copied
  int32_t nameLength;             // -1 with FOLLOWINGTASK; the descriptor with OPEN
  const char* name;
  int32_t followingTaskNameLength;
  const char* followingTaskName;
  int32_t organisation;           // 3 not given
  int32_t compression;
  int32_t dataSizeFlag;
  int32_t disposition;            // APPEND or OVERWRITE
  int32_t bucketSize;             // -1 not given
  int32_t blockSize;              // -1 not given
  TextPosition blockSizeLocation;
  void* serverConnection;
  void* partitionScheme;          // the scheme's name as the statement gave it (a NameReference)
  void* partitionDefinition;      // the PartitionScheme it names, once resolved (vhopf_scheme)
  int32_t partitionRole;          // 2 when made and on partition outputs, 1 on a split output
  CountedText partitionBaseName;
  CountedText partitionExtension;
  void* partitionItems;
  int32_t splitWord;
  OutputEntry* firstPartition;
  void* outputPartitioner;        // the run's OutputPartitioner, made at record-processing set-up
  CountedText headerLayout;
  int32_t byteOrderMark;
  int32_t encoding;               // 9 not given
  int32_t encodingFlags[2];
  int32_t xmlFlag;
  int32_t highCompression;        // 1 with COMPRESSED HIGHCOMPRESSION
  void* headerRecord;             // the header record attached by HEADER, none without
  uint8_t bomBytes[4];            // the byte-order mark written before the first record
  int32_t bomLength;              // 0: none
};

// The otherKind of a /DBOUTPUT target: its databaseTarget is a DatabaseTargetItem.
constexpr int32_t kOtherKindDatabaseOutput = 4;

// Spec kind 2 of a target: buffer, writer or database target.
struct TargetBufferPart {
  int32_t otherKind;     // kOtherKindDatabaseOutput for a /DBOUTPUT target, else 0
  void* databaseTarget;  // set for a database target
  void* callerSpecification;  // the caller's buffer or writer (CallerTargetSpecification)
};

// Target kind 2: a file or other target.
struct TargetSpecification {
  uint32_t recordFormat;  // 6 not given
  ByteText* recordTerminator;
  int32_t targetFlags;
  int32_t alignment;
  int32_t rdwSize;
  int32_t specKind;       // 1 TargetFilePart, 2 TargetBufferPart
  void* specPart;
};

struct SelectionItem;

// One target of a task.
struct OutputEntry {
  TextPosition location;
  int32_t hiddenFromSetTarget;
  double dataSize;
  int32_t dataSizeUnit;
  int32_t maxRecordLength;
  int32_t minRecordLength;
  TextPosition maxRecordLengthLocation;
  TextPosition minRecordLengthLocation;
  SelectionItem* selections;
  SelectionItem* lastSelection;
  int32_t separatorMode;
  SeparatorText* fieldSeparator;
  void* recordNumber;
  int32_t* addressOutput;
  void* reportDefinition;
  void* bufferIo;
  int32_t reformatItemCount;
  void* reformat;
  int32_t outputSetupWords[3];    // kept by the output set-up
  uintptr_t outputSetupData;
  int32_t runWords[8];            // 1, then seven 0, when made
  int32_t targetKind;             // 1 caller fetches, 2 file or other target
  TargetSpecification* targetSpecification;
  OutputEntry* next;
  // A target the caller fetches whose reformat's values make set-of-values records: the
  // descriptor (a RecordDescriptor) that builds them, one value per reformat item; else null.
  void* recordBuilder;
};

// One workspace (sortwork) directory added to a task.
struct WorkspaceDirectory {
  char* path;  // the task's own copy
  int32_t pathLength;
  WorkspaceDirectory* next;
};

// A collating sequence defined by the caller (special key of the call interface).
struct SpecialKey {
  int32_t specialState;   // 1 when made
  int32_t sequenceType;   // 0, 1 or 2
  char sequenceName[6];   // "K_" and four digits
  uint64_t callerValue;
  SpecialKey* next;
};

// A collating sequence descriptor; sequence kind 4 is the locale's collation.
struct CollatingSequenceDescriptor {
  int32_t descriptorKind;
  int32_t descriptorFlags;
  int32_t sequenceKind;   // 1 ASCII, 2 EBCDIC, 3 multinational, 4 the locale's
  void* pointers[2];
  int32_t words[2];
  void* extra;
};
