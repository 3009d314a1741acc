// Record sources and the phase-1 file input: how records reach the sort core, how each record
// passes its source's selection (skip and stop-after counters), how file inputs are read unit by
// unit into the phase-1 buffers, and how a partial record at the end of a buffer is carried in
// front of the next read.
#pragma once

#include <cstdint>

#include "engine/records/EngineFile.h"
#include "engine/records/vhrecproc.h"

// Result codes of the input side.
constexpr int kInputSwitched = 80;  // an input ended and the next one was opened
constexpr int kAllInputEnded = 171;  // every input has ended
constexpr int kMsgOpenFailed = 12;  // unable to open "%.*s"
constexpr int kMsgReadFailed = 81;  // unable to read from file "%.*s"
constexpr int kMsgRecordLength = 270;  // record length value is out of range

// Counters and condition of a record source. Counts are doubles; 0 is off.
struct SelectionBlock {
  double preSkip;
  double preStopAfter;
  double postSkip;
  double postStopAfter;
  int32_t dropBlank;
  void* condition;  // the source's record selection (a RecordSelection, vhrecsel.h), or none
  // The records the selection dropped (blank, skipped, past a stop-after count or not chosen by
  // the groups) and their data bytes: read, and deleted on input.
  double recordsDropped;
  double bytesDropped;
  // The records the selection has looked at: the number of the one it looks at, for messages
  // about it (a count its conditions find out of its limits).
  double recordsSeen;
};

// Source kinds of the sort core.
constexpr int32_t kSourceFixed = 1;         // fixed length after a fixed prefix
constexpr int32_t kSourceLengthArray = 2;   // lengths in a parallel array
constexpr int32_t kSourceBuffers = 4;       // program-supplied buffers with a record descriptor
constexpr int32_t kSourcePrefixed = 64;     // 2-byte big-endian length (format 1) or fixed

class RecordDescriptor;

// The kind block of kinds 1, 2, 4 and 64.
struct RecordSourceBlock {
  SelectionBlock selection;
  int32_t prefix;       // bytes before the record (kinds 1 and 64; kind 4: the first prefix)
  int32_t fixedLength;  // kinds 1 and 64 when not format 1
  int32_t format;       // kind 64: 1 each record carries its length
  // Kind 4: the second prefix before the 2-byte length, and the source's record descriptor,
  // which tells a record's length from its data when its kind can (none: it cannot).
  int32_t secondPrefix;
  const RecordDescriptor* descriptor;
  // The record layout of the source's records, or none. Kind 64 without one: each record names
  // its layout by the 16-bit index stored just before its prefix, an index into layoutTable.
  const void* layout;
  const void* const* layoutTable;
};

struct RecordSource {
  int32_t kind;
  void* block;
};

// The source's selection block, or none (kind 64).
SelectionBlock* vhselct_source_block(RecordSource* source);

// 1 when the selection keeps every record and counts none: vhslctr then hands every record of a
// source of lengths in an array on as it came, taken by group 0.
int vh_selection_keeps_all(const SelectionBlock* selection);

// For count records fills results[i] with -1 (dropped) or the number of the task's group that
// kept it (0 without groups); *data and *length receive
// each record's data address and length when given. Kind 4: the length the record descriptor
// reads from the record (data at the record), else the 2-byte big-endian length after both
// prefixes (data after it); lengths[i] when the caller gives them. The records come from the
// source numbered sourceNumber (as the task numbers its sources): the conditions that test a
// record's source test that number.
void vhslctr(RecordSource* source, const unsigned char* const* records, int32_t count,
             const int32_t* lengths, SelectionBlock* selection, int32_t* results,
             const unsigned char** data, int32_t* dataLengths, uint16_t sourceNumber);

// One file input.
class InputByteStreamInterface;
class VarnholtObjectIO;

struct FileSourcePart;
struct InputReformat;
struct PeekDataBuffer;

struct FileInputEntry {
  char* name;
  int fd;
  int32_t keepOpen;
  int64_t readUnit;     // 1 for pipes and other unsized files, else the block size
  int64_t totalUnits;   // -1 unknown
  int64_t unitsRead;
  int32_t open;
  int32_t finished;
  double position;      // 1-based position of the next byte to read
  // Inputs cut by their input record procedure (else by the run's record source): the input's
  // record-level information, the record of its messages and the place of its next record.
  RecLevelProcInfo* recordLevel;
  RecordInstance* record;
  FilePosition recordPosition;
  int32_t compression;        // 0 none, 1 gzip, 2 bzip2: read through a decompressing stream
  InputByteStreamInterface* decompressor;  // owned while the input is open
  // The input's own limits as its records are cut: blank records dropped; a stop-after count
  // (0 none) that counts down and is -1 once it has run out.
  int32_t dropBlank;
  double stopAfter;
  // A source the calling program feeds (its buffer or reader), read through its object I/O
  // instead of a descriptor; none for files.
  VarnholtObjectIO* objectIo;
  // 1: the object I/O reads a caller's single buffer, objectBytes bytes at objectData, known
  // before the run reads it; 0: a source whose size is not known until it has been read.
  int32_t objectSized;
  int64_t objectBytes;
  const unsigned char* objectData;
  // 1: the object I/O is an XML document's, whose records its extraction makes one by one.
  int32_t extracted;
  // The task's input reformat as it applies to this input (none without one): each cut record
  // is reshaped before it is selected and stored.
  InputReformat* inputReformat;
  // Bytes of a byte-order mark at the start of the file, skipped when it is opened (0 none).
  int32_t bomSkip;
  // The largest single read of a file read by position (VARNHOLT_MAX_IO_SIZE), set at open.
  int64_t largestTransfer;
  // A compressed pipe whose first bytes were looked at to find its format: the descriptor the
  // look opened (read instead of opening the name again) and the bytes it took, read first.
  int32_t peekedOpen;
  int peekedDescriptor;
  PeekDataBuffer* peeked;
  // The number of the task's source this input reads (0 first): its records' source number.
  uint16_t sourceNumber;
};

struct WorkerRecord;
struct FileInputList {
  int32_t inputKind;    // must be 1
  int32_t count;
  int32_t current;
  int32_t finishedCount;
  FileInputEntry* entries;
  WorkerRecord* ioWorker;  // the I/O worker of the inputs' reads, once asked for; none inline
  int32_t ioWorkerAsked;
};

// 1 when a record holds only blanks (an empty record too).
bool vh_is_blank(const unsigned char* data, int32_t length);

// A list over the named files (null-terminated names copied into the invocation's memory).
FileInputList* vh_new_file_input_list(const char* const* names, int32_t count);
// The entry reads the pipe that a look at the source's first bytes opened, those bytes first.
void vh_file_input_take_peeked_pipe(FileInputEntry* entry, FileSourcePart* source);

// Opens the first input.
void vhsinit(FileInputList* list);

// Reads the next units of the current input into buffer (at most room bytes); *bytes receives
// what was read. Answers 42 while the input has more, 80 when it ended and the next input was
// opened, 171 when every input has ended.
int vhsingt(FileInputList* list, unsigned char* buffer, int64_t room, int64_t* bytes);

// A read of the current input that may run on an I/O worker while the previous buffer is cut:
// its file request (position, data, length asked, bytes done, status and errno), the
// worker's request while it is in flight, the input it reads and the units it asks for.
struct IoRequest;
struct InputRead {
  FileRequest request;
  IoRequest* io;
  int32_t entry;
  int descriptor;           // the input's, for the thread that reads
  int64_t units;
  int32_t started;          // 0: the read is made by vh_input_read_finish, as vhsingt makes it
  unsigned char* buffer;
  int64_t room;
  int64_t largestTransfer;  // the input's largest single read
};

// Starts reading the current input's next units into buffer (at most room bytes). A sized file
// read through its descriptor is read on the inputs' I/O worker when the run has one (else at
// once); any other input (a pipe, a compressed file, the caller's bytes) is read only when the
// read is finished, so nothing is read ahead of what the run asks for. At most one read of a
// list may be started and not finished.
void vh_input_read_start(FileInputList* list, InputRead* read, unsigned char* buffer, int64_t room);

// Waits for the read and books it as vhsingt does: *bytes receives what was read; answers 42, 80
// or 171. A failed read raises message 81 on the calling thread. A read of an input whose own
// stop-after count ran out meanwhile keeps nothing and ends the input.
int vh_input_read_finish(FileInputList* list, InputRead* read, int64_t* bytes);

// Waits for a started read without booking it (the run stops reading early).
void vh_input_read_abandon(InputRead* read);

// The transfer of an input read on the thread that runs it: reads the request's length at its
// position through fd, no single read longer than largest (0: no limit), stopping early at the
// end of the file; status 42, or 81 with the errno.
void vh_input_transfer(FileRequest* request, int fd, int64_t largest);

// Closes the inputs unless the first is kept open.
void vh_close_input_files(FileInputList* list);

// 1 when some input's size cannot be known before it is read (a pipe, a terminal, a device).
int vh_inputs_unsized(const FileInputList* list);

// The bytes the inputs of the list hold when every one is a plain uncompressed file, else -1 (a
// pipe, a source read through object I/O, a compressed file: their records' bytes are known only
// once read). Files may still grow before they are read.
int64_t vh_input_file_bytes(const FileInputList* list);

// Input position of the record procedures: a 512-byte sector (from 1) and an offset in it
// (1-512) of the next byte. Moving back by n bytes.
struct InputPosition {
  int64_t sector;
  int32_t offset;
};
void vh_input_position_back(InputPosition* position, int64_t n);

// The carry area in front of a buffer for a partial record of n bytes: up(n, alignment).
inline int64_t vh_carry_offset(int64_t n, int64_t alignment) {
  return (n + alignment - 1) / alignment * alignment;
}
