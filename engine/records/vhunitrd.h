// Readers of files read in units (sortwork files and merge inputs): open, count the units to
// read, start reads into the caller's buffers, check them and close; and the hand-over of a read
// range to a record set's routine.
#pragma once

#include <cstdint>

#include "engine/records/vhrecproc.h"

struct FileDefinition;
struct EngineFile;
struct FileRequest;

struct UnitReader {
  FileDefinition* definition;
  EngineFile* file;
  void* range;            // the caller's reading state
  int32_t unit;           // bytes per unit: the block unit, 1 for tapes
  int64_t unitsToRead;    // -1 until the end of the file
  int64_t unitsRead;
  int32_t open;
  int32_t closed;
};

// Opens the definition's file and counts its units: a tape reads bytes without limit; else the
// readable size in block units rounded up, without limit for an empty (unknown) size, a
// compressed file, a file of input type 2 or one read through a record set.
void vhunit_reader_open(UnitReader* reader);

// Starts a read of the whole units of wanted bytes still to read into data (*request); the
// position of its first byte goes to *position. 42 when more units are left than were asked
// for, 80 when this is the last read.
int vhunit_reader_read(char* data, int64_t wanted, UnitReader* reader, FileRequest** request,
                       FilePosition* position);

// Checks a finished read: the bytes it delivered in *bytes; at the end of the file the units to
// read become the units read. Any other outcome raises (the read check's message).
void vhunit_reader_check(FileRequest** request, UnitReader* reader, uint64_t* bytes);

void vhunit_reader_close(UnitReader* reader);

// A range of read bytes and the record set it is handed to.
using RecordSetRoutine = int (*)(void* user, int64_t dataLength, const char* data, char** cursor,
                                 int32_t* answer, int32_t* ended);
struct RecordSetRange {
  int32_t entryCount;
  const char* data;
  int64_t dataLength;
  int32_t answer;
  char* cursor;
  int32_t ended;
};
struct RecordSetConsumer {
  RecordSetRoutine routine;
  void* user;
};

// Hands the range's bytes to the record set: the answer word starts as the entry count, an
// ended routine marks the range ended, and the data length drops by the bytes consumed.
// Returns the routine's answer.
int vhrecordset_run(RecordSetRange* range, RecordSetConsumer* set);
