// Partial records between input buffers: an input is read in buffers whose ends fall anywhere
// inside records. After a buffer has been cut into records, the bytes of an unfinished record at
// its end are kept; the next read places them just in front of the new data, so that the record
// continues without copying the buffer, and the new data starts on an aligned address.
#pragma once

#include <cstdint>

#include "engine/sort/vhsrcin.h"

// Cuts [begin, end) into records; ended tells that the input has no more data after end.
// Answers the bytes of an unfinished record left at the end.
using RecordSplitRoutine = int64_t (*)(void* context, unsigned char* begin, unsigned char* end,
                                       int ended);

// Reads the input's next data into [at, at + room); *bytes receives how much. Answers 42 while
// the input has more, anything else once it has ended.
using InputReadRoutine = int (*)(void* list, unsigned char* at, int64_t room, int64_t* bytes);

struct InputReadState {
  RecordSplitRoutine procedure;
  void* procedureContext;
  unsigned char* bufferStart;
  int64_t capacity;
  unsigned char* dataStart;     // the carried bytes, then what the last read delivered
  int64_t dataLength;
  int64_t pendingCount;         // carried bytes in front of the last read's data
  unsigned char* partialStart;  // an unfinished record left by the last cut
  int64_t partialLength;
  InputPosition position;       // of the next byte the record procedure has not been handed
  int32_t lastResult;           // of the last read: 42 more data, else the input has ended
};

// Cuts the buffer's data through the state's procedure (told whether the input has ended) and
// keeps an unfinished record at its end as the pending partial record; answers its length; the
// input position moves past the data. A
// record cut short by the end of its input is message 270 (record length out of range).
int64_t vh_split_buffer(InputReadState* state);

// One step of an input whose record procedure selects its records through the record source:
// cuts the buffer's data (as vh_split_buffer) and, while the input goes on, places the unfinished
// record in front of the read of the rest of the buffer (as vh_start_buffer_read). Answers 1 when
// that read delivered data still to be cut, 0 once the input's last data has been cut. The first
// read is vh_start_buffer_read's.
int vh_split_buffer_select(void* list, InputReadState* state, InputReadRoutine read);

// Places the pending partial record (n bytes) at buffer start + up(n, A) - n (A the buffer
// alignment) and reads the rest of the buffer after it; the input position moves back by n.
void vh_start_buffer_read(void* list, InputReadState* state, InputReadRoutine read);

// The same with a carry area sized for carryLength bytes (the longest record): the carried
// bytes end at buffer start + up(carryLength, A), where the read starts.
void vh_start_carry_read(void* list, InputReadState* state, int64_t carryLength,
                         InputReadRoutine read);

// The read of a buffer other than the one the partial record lies in has completed (bytes of
// data at buffer + up(carryLength, A), with its result): the buffer becomes the state's, the
// pending partial record is placed just in front of the data, and the input position moves
// back by its length. Lets the next buffer be read while the one before is cut.
void vh_place_carry(InputReadState* state, unsigned char* buffer, int64_t capacity,
                    int64_t carryLength, int64_t bytes, int result);

// Moves the input position forward by n bytes.
void vh_input_position_forward(InputPosition* position, int64_t n);
