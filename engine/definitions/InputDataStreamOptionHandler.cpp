// Data-size options of sources and join sides; see InputDataStreamOptionHandler.h.
#include "engine/definitions/InputDataStreamOptionHandler.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhscan.h"

namespace {

// Routes a data size to the source list it belongs to. Selecting makes the task's holder current;
// closing a join side moves the holder's size into that side and makes the side current.
// Completion at the end settles what is left between the holder and the task's own list. A
// dataSize of 0 means none was given throughout.
constexpr int32_t kJoinTask = 4;
constexpr int kMsgDataSizeBeforeLeftSide = 2103;  // DSBFSO
constexpr int kMsgDuplicateOption = 226;          // PDPIG

JoinSide* newSide() {
  auto* side = static_cast<JoinSide*>(vhgtmps(sizeof(JoinSide)));
  std::memset(static_cast<void*>(side), 0, sizeof(JoinSide));
  return side;
}

void warnAt(int number, const TextPosition& at) {
  TokenLocation location{const_cast<TaskTextLine*>(at.line), at.column,
                         const_cast<TaskTextLine*>(at.line), at.column};
  vhperr(number, 2, at.line != nullptr ? &location : nullptr, 0);
}

}  // namespace

void vh_select_data_stream_options(TaskDefinition* task) {
  // The holder is made once and reused, so a source statement after a closed side turns the
  // current options from that side back to it.
  if (task->dataStreamOptions == nullptr) task->dataStreamOptions = newSide();
  task->currentDataStreamOptions = task->dataStreamOptions;
}

JoinSide* vh_data_stream_options_of(const TaskDefinition* task) {
  return task->currentDataStreamOptions;
}

void vh_move_data_size(InputList* target, InputList* source) {
  target->dataSize = source->dataSize;
  target->dataSizeUnit = source->dataSizeUnit;
  target->dataSizeLocation = source->dataSizeLocation;
  // Clearing the source keeps one size from being applied again to the next side.
  source->dataSize = 0;
  source->dataSizeLocation = TextPosition{};
}

JoinSide* vh_close_join_side(TaskDefinition* task, double* dataSize) {
  JoinSide* side = newSide();
  if (task->joinSidesTail != nullptr) {
    JoinSide* previous = task->joinSidesTail;
    previous->next = side;
    const InputEntry* last = previous->inputs.tail;
    // The sides share the task's one chain of entries: with sources A, B, C and a first side
    // closed after A, the second gets head B and tail C. A walk over a side must therefore stop at
    // its tail, not at a null next.
    side->inputs.head = last != nullptr ? last->next : task->inputList.head;
    side->inputs.tail = task->inputList.tail;
  } else {
    task->joinSides = side;
    task->currentJoinSide = side;
    side->inputs.head = task->inputList.head;
    side->inputs.tail = task->inputList.tail;
  }
  task->joinSidesTail = side;
  side->inputs.hideFromSetSource = task->inputList.hideFromSetSource;
  // A source statement must have selected the holder before this point, as the next line reads
  // through it.
  if (task->dataStreamOptions == nullptr) vhinterr("InputDataStreamOptionHandler", 1);
  vh_move_data_size(&side->inputs, &task->dataStreamOptions->inputs);
  task->currentDataStreamOptions = side;
  *dataSize = side->inputs.dataSize;
  return side;
}

void vh_complete_data_stream_options(TaskDefinition* task) {
  InputList& own = task->inputList;
  if (task->taskType == kJoinTask) {
    if (own.dataSize != 0) {
      // Only the size is cleared; the warning still needs the location.
      own.dataSize = 0;
      warnAt(kMsgDataSizeBeforeLeftSide, own.dataSizeLocation);
    }
    return;
  }
  JoinSide* holder = task->dataStreamOptions;
  if (holder == nullptr || holder->inputs.dataSize == 0) return;
  if (own.dataSize == 0) {
    vh_move_data_size(&own, &holder->inputs);
  } else {
    warnAt(kMsgDuplicateOption, holder->inputs.dataSizeLocation);
  }
}

int64_t vh_cap_1024(int64_t n) { return n < 1024 ? n : 1024; }

int vh_concat_two(const void* first, int32_t firstLength, const void* second,
                  int32_t secondLength, char** buffer, int64_t* size, int32_t* outLength) {
  const int64_t combined = int64_t{firstLength} + secondLength;
  char* target = *buffer;
  // With lengths 3 and 4 and a *size of 5, 7 bytes do not fit, so 56 are allocated and *size
  // becomes 56, leaving room for later appends.
  const bool grow = *size < combined;
  // A new buffer is filled before the old one is freed: either text may lie in the old one.
  if (grow) target = static_cast<char*>(vhgtmef(combined * 8));
  // memmove allows first to be the start of *buffer already, as when appending to it.
  if (firstLength > 0) std::memmove(target, first, static_cast<size_t>(firstLength));
  if (secondLength > 0) {
    std::memmove(target + firstLength, second, static_cast<size_t>(secondLength));
  }
  if (grow) {
    if (*buffer != nullptr) vhfrmef(reinterpret_cast<void**>(buffer));
    *buffer = target;
    *size = combined * 8;
  }
  *outLength = static_cast<int32_t>(combined);
  return 42;
}
