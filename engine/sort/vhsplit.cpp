// Partial records between input buffers; see vhsplit.h.
#include "engine/sort/vhsplit.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/records/vhblksz.h"

int64_t vh_split_buffer(InputReadState* s) {
  const int ended = s->lastResult != 42 ? 1 : 0;
  unsigned char* end = s->dataStart + s->dataLength;
  int64_t left = s->procedure(s->procedureContext, s->dataStart, end, ended);
  if (left > 0 && ended != 0) {
    // A record cut short by the end of its input: the input is at fault, not the run.
    vhperr_raise(kMsgRecordLength, 1024, 0);
  }
  // The procedure was handed every byte of the data, the carried ones again.
  vh_input_position_forward(&s->position, s->dataLength);
  s->partialStart = end - left;
  s->partialLength = left;
  s->pendingCount = 0;
  return left;
}

int vh_split_buffer_select(void* list, InputReadState* s, InputReadRoutine read) {
  const bool ended = s->lastResult != 42;
  vh_split_buffer(s);
  if (ended) return 0;
  vh_start_buffer_read(list, s, read);
  return 1;
}

namespace {

// Moves the pending partial record to end at the buffer's carry offset c, where the read's data
// begins, and makes it the start of the state's data.
void moveCarry(InputReadState* s, int64_t c) {
  const int64_t n = s->partialLength;
  if (n > c || c > s->capacity) vhinterr("SMSPART", 1);
  unsigned char* at = s->bufferStart + c - n;
  if (n > 0) {
    std::memmove(at, s->partialStart, static_cast<size_t>(n));
    vh_input_position_back(&s->position, n);
  }
  s->dataStart = at;
  s->dataLength = n;
  s->pendingCount = n;
  s->partialStart = nullptr;
  s->partialLength = 0;
}

}  // namespace

void vh_start_carry_read(void* list, InputReadState* s, int64_t carryLength, InputReadRoutine read) {
  const int64_t c = vh_carry_offset(carryLength, vh_buffer_alignment());
  moveCarry(s, c);
  int64_t bytes = 0;
  s->lastResult = read(list, s->bufferStart + c, s->capacity - c, &bytes);
  s->dataLength += bytes;
}

void vh_place_carry(InputReadState* s, unsigned char* buffer, int64_t capacity, int64_t carryLength,
                    int64_t bytes, int result) {
  s->bufferStart = buffer;
  s->capacity = capacity;
  moveCarry(s, vh_carry_offset(carryLength, vh_buffer_alignment()));
  s->lastResult = result;
  s->dataLength += bytes;
}

void vh_start_buffer_read(void* list, InputReadState* s, InputReadRoutine read) {
  vh_start_carry_read(list, s, s->partialLength, read);
}

void vh_input_position_forward(InputPosition* position, int64_t n) {
  const int64_t at = (position->sector - 1) * 512 + (position->offset - 1) + n;
  position->sector = at / 512 + 1;
  position->offset = static_cast<int32_t>(at % 512 + 1);
}
