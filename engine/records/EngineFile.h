// The engine core's files: the definition of a file before it is opened, the open file object
// through whose four operations every block transfer goes, the per-device entries, the block
// file requests and the invocation's records of open files and started requests.
//
// All records are plain data made zeroed from the invocation's general area (or its shared pool
// when the run uses worker processes); they live until the invocation's areas are released.
// Byte positions are 1-based and kept as doubles.
#pragma once

#include <cstdint>
#include <cstdio>

struct EngineList;
struct EngineListNode;
struct DeviceEntry;
struct EngineFile;
struct FileRequest;
struct PendingLists;

// File type codes, from the stat mode.
constexpr int32_t kFileRegular = 0;
constexpr int32_t kFileCharacterDevice = 1;
constexpr int32_t kFileBlockDevice = 2;
constexpr int32_t kFileFifo = 3;
constexpr int32_t kFileDirectory = 4;
constexpr int32_t kFileOther = 5;

// Access flags of definitions and files.
constexpr int32_t kAccessRead = 1;
constexpr int32_t kAccessWrite = 2;
constexpr int32_t kAccessSortwork = 8;

// Request status codes.
constexpr int32_t kRequestDone = 42;
constexpr int32_t kRequestEndOfFile = 80;
constexpr int32_t kRequestReadError = 81;
constexpr int32_t kRequestDiskFull = 11;
constexpr int32_t kRequestSizeLimit = 520;
constexpr int32_t kRequestIoError = 184;
constexpr int32_t kRequestEndOfOutput = 173;
constexpr int32_t kRequestWarnings = 2133;
constexpr int32_t kRequestCompression = 3104;

// Request kinds.
constexpr int32_t kRequestRead = 1;
constexpr int32_t kRequestWrite = 2;
constexpr int32_t kRequestExtend = 4;

// What the file system says about an opened or named file.
struct FileDescriptorRecord {
  uint64_t inode;
  int32_t descriptor;  // -1 none
  int32_t reopen;      // not 0: the descriptor is not to be used as given
  int32_t fileType;
  uint64_t device;
  int32_t engineOpened;  // 1: the engine opened the descriptor (to look at the file's start)
};

// The helper-program words of a definition and of its open file.
struct HelperProgramPart {
  void* dataPipe;
  int32_t statusDescriptor;  // -1 none
  int32_t stateFlags;
  int32_t helperDescriptor;  // -1 none
  char modeCharacter;        // 'u' by default
  int32_t helperKind;        // 0-3 one of the helper programs, 4 none
  int32_t words[2];          // 3 and 3
  int32_t recordLengths[2];
};

// A directory as the definitions describe it (kind 22).
struct DirectoryDefinition {
  int32_t kind;
  char* path;
  int32_t pathLength;
  int32_t access;       // 1 readable, 2 writable
  DeviceEntry* device;
};

// The definition record of one file, made zeroed and completed from the file system.
struct FileDefinition {
  int32_t kind;                  // 11 when made by the builders
  char* path;                    // null for a standard stream
  int32_t pathLength;            // the descriptor number for a standard stream
  const char* remoteName;        // the remote file connection, or null
  int32_t remoteNameLength;
  char* displayName;             // the name as the caller gave it
  int32_t displayLength;
  int32_t access;                // kAccess* bits; 100 not yet known
  double size;
  int32_t completed;
  int32_t exists[2];
  DirectoryDefinition* parentDirectory;
  DeviceEntry* device;
  int32_t compression;           // 0 none, 1 gzip, 2 bzip2
  int32_t compressionLevel;
  uint64_t compressionWord;
  int32_t terminal;
  int32_t workerServed;
  double readableSize;           // 0 when not a regular file
  int32_t inputType;             // first record-format word; 100 not yet known
  int32_t recordFormat;          // second record-format word; 8 for a Micro Focus variable file
  int32_t maxRecordLength;
  int32_t minRecordLength;
  int32_t recordLengthWord;
  double startPosition;          // first byte position to write; 0 = 1
  int32_t recordHeaderSize;      // 2 or 4 for Micro Focus variable files
  int32_t bufferingBlockSize;
  int32_t blockSize;             // tape or record block size; 512 when none was given
  FileDescriptorRecord* descriptorRecord;
  int32_t standardStream;        // 0 none; 1 read, 3 append, else write
  int32_t deleteAtEnd;
  int32_t createPrivate;
  int32_t appendMode;            // 0 replace, 2 append, 1 after completion
  int32_t positionPrefix;        // records of this input carry a 6-byte position prefix
  double expectedSize;
  void* partitionWriter;
  void* objectIo;
  void* recordSetLink;
  void* xmlWriter;
  int32_t xmlPresent;
  HelperProgramPart helper;
  int32_t directWanted;
  int32_t direct;                // 1 while the descriptor is open with O_DIRECT
  int32_t largestTransfer;       // bytes
  void* tape;
  int32_t ignoreBrokenPipe;
  void* peekBuffer;
};

// One device (or, without a device, one descriptor) of an invocation's files.
struct DeviceEntry {
  uint64_t key;
  FileDefinition* firstDefinition;
  int32_t busy[5];
  EngineList* pending[3];
  void* ioWorker;
  void* workerQueue;
};

// The operations of an open file.
using FileTransferOp = void (*)(FileRequest*);
using FileCloseOp = int (*)(EngineFile*);
using FileMarkClosingOp = void (*)(EngineFile*, int);

// A statistics block of the output block routines.
struct FileCountBlock {
  int64_t words[4];
};

// The open file of the engine core (kind 1111).
struct EngineFile {
  int32_t kind;
  char* path;
  int32_t pathLength;
  void* sortworkDirectory;
  int32_t descriptor;
  void* objectIo;
  void* compressedSortwork;
  void* recordSetLink;
  void* xmlWriter;
  int32_t fileType;
  int32_t registryIndex;
  EngineListNode* registryElement;
  int32_t ownsDescriptor;
  int32_t access;
  DeviceEntry* device;
  int32_t workerServed;
  FileCountBlock counts[2];
  double currentPosition;        // 1-based position of the file pointer
  double nextPosition;           // where the next request without a block starts
  double readEndPosition;        // -1 not known
  double writeLimitPosition;     // -1 none
  int32_t writeLimitStatus;      // 11 or 520
  double size;
  double largestSize;
  int32_t ignoreBrokenPipe;
  int32_t brokenPipeSeen;
  int32_t closeErrorsIgnored;
  int32_t state;                 // 1 open, 0 closed
  FileTransferOp read;
  FileTransferOp write;
  FileCloseOp close;
  FileMarkClosingOp markClosing;
  void* characterBuffer;
  int32_t compressed;
  void* partitionWriter;
  int32_t completionCounter;
  int32_t requestCounter;
  HelperProgramPart helper;
  int32_t direct;
  void* tape;
  int32_t largestTransfer;
  int32_t directPadding;
  void* peekBuffer;
  int32_t cutAtClose;            // 1: the file ends behind the last byte written when it closes
  // A target written aside: the bytes go to the temporary file beside it, which replaces the
  // target when the output completes and is removed when the run fails. Both null for a file
  // written where it stands; path still names the target for messages.
  char* temporaryPath;
  char* replacedPath;
};

// The second form of an engine file: a C stream (kind 2222).
struct StandardStreamFile {
  int32_t kind;
  char* name;
  int32_t nameLength;
  FILE* stream;
  int32_t openedByName;
  int32_t interactive;
  int32_t direction;             // 1 read, 2 write
  char* buffer;                  // 1024 bytes for writing
  int32_t bufferSize;
};

// One block transfer on an engine file.
struct FileRequest {
  double position;               // 1-based position of the first byte
  int32_t writeForm;             // 0 bytes
  uint64_t recordSetArgument;
  char* data;
  double extendAmount;
  EngineFile* file;
  uint64_t callerValue;
  EngineListNode* listElement;
  uint64_t length;
  uint64_t bytesDone;
  int32_t kind;                  // kRequestRead, kRequestWrite, kRequestExtend
  int32_t sequence;
  int32_t status;
  int32_t systemError;
  void* messageChain;
  int32_t complete;
  int64_t elapsedTicks;
};

// The registry of open files the engine opened itself: list 0 holds files clean-up closes, list
// 1 files the run created, which clean-up closes and deletes.
struct OpenFileRegistry {
  EngineList* lists[2];
};

// The invocation's records of files: the registry of open files, the device entries, and the
// started, held and second request lists.
struct FileServices {
  OpenFileRegistry registry;
  EngineList* devices;
  EngineList* started;
  EngineList* held;
  EngineList* second;
  EngineList* registered;  // invocations the second I/O package serves (vh_register_io_package)
};
