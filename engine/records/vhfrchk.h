// Input reads: read requests on engine files, their checks, buffer refills that keep an
// unfinished record aligned in front of the next read, and the end of an input that leaves bytes
// forming no whole record.
#pragma once

#include <cstdint>

#include "engine/records/EngineFile.h"

struct RecLevelProcInfo;
struct RecordInstance;
struct ValueEvaluationState;

// An input buffer: its bytes from start, fill bytes valid; cursor and unconsumed describe the
// bytes not yet cut into records.
struct InputBuffer {
  char* start;
  int64_t size;
  int64_t fill;
  char* cursor;
  int64_t unconsumed;
  int32_t consumed;  // 1 once its data was consumed
};

// Opens an input's file under an error frame: a failure (any message but 77, which passes on)
// becomes message 204, or 2257 through a remote file connection. Marks the definition open and
// its positions cleared.
void vh_open_input_file(FileDefinition* definition, EngineFile** file);
// An engine file whose operations come from the definition's object-I/O source. Object I/O is not
// built: raises message 1402.
EngineFile* vh_new_object_reader(FileDefinition* definition);

// Fills a read request: position (unit - 1) x block unit + 1, or the file's next position for
// unit 0, which then moves on by the length.
void vh_fill_read_request(EngineFile* file, uint64_t unit, uint64_t length, char* data,
                          int32_t kind, FileRequest* request);
// Makes a read request, fills it and starts it.
void vhfrchk_new_reader(EngineFile* file, uint64_t unit, uint64_t length, char* data,
                        int32_t kind, FileRequest** request);
// Checks a finished read and frees it: 42 or 80, the bytes done and the units up to its last
// byte. An interrupted read is started again; 184 and other failures raise.
int vhfrchk(FileRequest** request, uint64_t* bytesDone, double* units);
// Reads into the free end of the buffer and adds what was read to its fill; answers the status.
int vh_fill_buffer(EngineFile* file, InputBuffer* buffer);
// Moves an unfinished record so that it ends on the next multiple of the buffer alignment from
// the buffer's start and reads on behind it until the buffer is full or the file ends; answers
// the status of the last read (42, or 80 at the end of the file).
int vh_refill_buffer(EngineFile* file, InputBuffer* buffer, int32_t alignment);
// Removes and frees every started request of the file.
void vh_cancel_file_requests(EngineFile* file);

// The longest record an input can deliver, for the buffer that must hold one: the settings'
// longest record in the Sorter, Merger and Phase3Processor roles; else by organisation (fixed:
// prefix + length aligned, + 1 with a relative extension; stream: maximum + 2 aligned; variable:
// prefix + counted header bytes + maximum aligned, + 1 with a relative extension, + 4 with
// descriptor words, + 8 with native length words, else + 2).
int64_t vh_input_longest_record(const RecLevelProcInfo* info);

// The end of an input leaving bytes that form no whole record: message 985, 986 or 987 (1906
// for a join side); a stream's bytes are repaired into a last record (*data, *length), anything
// else is dropped (*data null, *length 0).
void vhlrinc(RecordInstance* record, ValueEvaluationState* state, const char* remaining,
             int64_t remainingLength, char** data, int64_t* length, RecLevelProcInfo* source);

// The end of a stream input whose last record has no terminator: restLength bytes after its last
// terminator were left uncut, or an over-long record is still open in the format's carry. Either
// gives 987 (1906 for a join side) at severity 32; the open over-long record then gets its
// truncation message with its number and full length, and the carry is cleared. Other inputs,
// and a stream input with neither, are left alone. A null source is an internal error.
void vhCompleteLastRecord(RecLevelProcInfo* info, RecordInstance* source, int64_t restLength);

// Repairs the incomplete last record of an input into a whole record of its format, in a block
// of the general area (*block null and *length 0 when nothing can be repaired).
void VHREPAIR(RecLevelProcInfo* info, const char* data, int64_t dataLength, char** block,
              int64_t* length);
