// Readers of files read in units; see vhunitrd.h.
#include "engine/records/vhunitrd.h"

#include <cmath>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/records/EngineFile.h"
#include "engine/records/vhblksz.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfrchk.h"

namespace {

// Reads a file in whole units: opening sets how many there are, each read takes its share of that
// count, and the check of a finished read settles the count when the end was not known beforehand.
// The units are counted when a read is started, not when it is checked. vhrecordset_run stands
// apart and passes a range of bytes to a routine.
constexpr int kMoreToRead = 42;
constexpr int kLastRead = 80;
constexpr int32_t kReadKind = 1;

}  // namespace

void vhunit_reader_open(UnitReader* reader) {
  FileDefinition* d = reader->definition;
  vh_open_input_file(d, &reader->file);
  reader->open = 1;
  reader->closed = 0;
  reader->unitsRead = 0;
  if (d->tape != nullptr) {
    reader->unit = 1;
    reader->unitsToRead = -1;
    return;
  }
  reader->unit = vh_block_size();
  const double size = d->readableSize;
  const auto units = static_cast<int64_t>(std::ceil(size / reader->unit));
  if (units == 0 || d->compression != 0 || d->inputType == 2 || d->recordSetLink != nullptr) {
    reader->unitsToRead = -1;
  } else {
    reader->unitsToRead = units;
  }
}

int vhunit_reader_read(char* data, int64_t wanted, UnitReader* reader, FileRequest** request,
                       FilePosition* position) {
  const int64_t unitsWanted = wanted / reader->unit;
  const int64_t left = reader->unitsToRead < 0 ? -1 : reader->unitsToRead - reader->unitsRead;
  // With 10 units to read, 8 read and 4 wanted, left is 2, so 2 are read and the answer is 80;
  // without a limit all 4 are asked for and the answer is 42.
  const int64_t n = left < 0 || unitsWanted < left ? unitsWanted : left;
  reader->unitsRead += n;
  const double start = reader->file->nextPosition;
  vhfrchk_new_reader(reader->file, 0, static_cast<uint64_t>(n * reader->unit), data, kReadKind,
                     request);
  // Units count from 1 and hold 512 bytes here: start 1 gives unit 1, start 513 gives unit 2.
  position->unit = static_cast<uint64_t>((start - 1) / 512) + 1;
  position->byte = 1;
  return left < 0 || left > unitsWanted ? kMoreToRead : kLastRead;
}

void vhunit_reader_check(FileRequest** request, UnitReader* reader, uint64_t* bytes) {
  double units = 0;
  const int status = vhfrchk(request, bytes, &units);
  if (status == kRequestEndOfFile || (status == kRequestDone && reader->unitsToRead < 0 &&
                                      *bytes == 0)) {
    // From here on left is 0, so a further read asks for no units and answers 80.
    reader->unitsToRead = reader->unitsRead;
    return;
  }
  if (status != kRequestDone) reportInternalError("SMFRDCK", 1);
}

void vhunit_reader_close(UnitReader* reader) {
  if (reader->file != nullptr) vhfile_close(reader->file);
  // Cleared so that a second close does not close the file again.
  reader->file = nullptr;
  reader->open = 0;
  reader->closed = 1;
}

int vhrecordset_run(RecordSetRange* range, RecordSetConsumer* set) {
  range->answer = range->entryCount;
  char* before = range->cursor;
  int32_t ended = 0;
  const int answer =
      set->routine(set->user, range->dataLength, range->data, &range->cursor, &range->answer, &ended);
  if (ended != 0) range->ended = 1;
  // The routine moves the cursor itself: a cursor 30 bytes past before takes 30 off the length.
  range->dataLength -= range->cursor - before;
  return answer;
}
