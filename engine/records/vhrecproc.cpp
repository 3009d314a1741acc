// The choice of an input's record procedure, the skipping of leading records that every
// procedure shares, and the headers of variable output records.
#include "engine/records/vhrecproc.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/fields/RecordInstance.h"

int vh_skip_records(InputRecordProcedure procedure, int32_t* recordsToSkip, int32_t* maxLength,
                    int32_t* minLength, FilePosition* position, RecLevelProcInfo* info,
                    RecordInstance* record, ValueEvaluationState* state, int64_t* available,
                    char** pointers, int32_t* lengths, RecordPositionEntry* positions,
                    char** cursor, int32_t* count) {
  if (*recordsToSkip <= 0) return 0;
  // The count moves to a local and the caller's field is zeroed before the loop. A procedure that
  // tests this field to start skipping then finds nothing to skip when it is run from here, and
  // does not begin a second skip.
  int32_t remaining = *recordsToSkip;
  *recordsToSkip = 0;
  const int32_t savedMax = maxLength != nullptr ? *maxLength : 0;
  const int32_t savedMin = minLength != nullptr ? *minLength : 0;
  // With the limits wide open, short and long records are passed over like others instead of being
  // discarded or cut on the way.
  if (maxLength != nullptr) *maxLength = 65535;
  if (minLength != nullptr) *minLength = 0;
  auto* counters = static_cast<InputCounters*>(info->counters);
  // The procedure adds to the input's counters on each call, so they are saved here and put back
  // after the loop; skipped records leave no trace in the totals.
  const InputCounters savedCounters = *counters;
  const int32_t room = *count;
  int32_t delivered = 0;
  do {
    // Each pass asks for no more than the pointer arrays hold. With 250 records to skip and room
    // for 100, the passes ask for 100, 100 and 50.
    delivered = remaining < room ? remaining : room;
    char* before = *cursor;
    procedure(position, info, record, state, *available, pointers, lengths, positions, cursor,
              &delivered);
    remaining -= delivered;
    // The cursor's movement is the measure of what was consumed. Available bytes and file position
    // move by the same amount, so all three agree before the next pass. A pass that delivers
    // nothing ends the loop, and the rest of the skip goes back to the caller's field for a later
    // buffer.
    const int64_t consumed = *cursor - before;
    *available -= consumed;
    vh_advance_position(position, consumed);
  } while (remaining > 0 && delivered > 0 && *available > 0);
  *counters = savedCounters;
  *count = room;
  if (maxLength != nullptr) *maxLength = savedMax;
  if (minLength != nullptr) *minLength = savedMin;
  *recordsToSkip = remaining;
  return 1;
}

double vh_record_number(const RecordInstance* record, double doneInCall) {
  // With 1000 records read before the buffer and 5 done in this call, the next record is number
  // 1006.
  return record->recordsReadBefore + 1.0 + doneInCall;
}

// Has the common signature so that vhrtbfn can return it; the error arises when the procedure is
// run, not when it is chosen.
int vhbrrfi(FilePosition*, RecLevelProcInfo*, RecordInstance*, ValueEvaluationState*, int64_t,
            char**, int32_t*, RecordPositionEntry*, char**, int32_t*) {
  vhinterr("VHBRRFI", 1);
}

int vhbrrfr(FilePosition*, RecLevelProcInfo*, RecordInstance*, ValueEvaluationState*, int64_t,
            char**, int32_t*, RecordPositionEntry*, char**, int32_t*) {
  vhinterr("VHBRRFR", 1);
}

InputRecordProcedure vhrtbfn(const RecLevelProcInfo* info) {
  switch (info->code) {
    case kLevelInputFixed: {
      const auto* format = static_cast<const FixedInputFormat*>(info->format);
      if (format->indexedExtension != nullptr) return vhbrrfi;
      if (format->relativeExtension != nullptr) return vhbrrfr;
      return vhbrrff;
    }
    case kLevelInputStream:
      return vhbrrfs;
    case kLevelInputVariable: {
      const auto* format = static_cast<const VariableInputFormat*>(info->format);
      // The order of the tests matters: measuring by the layout wins over descriptor words, and
      // both win over the indexed and relative extensions.
      if (format->mode == 1) return vhbrtodo;
      if (format->mvs != nullptr) return vhbrmvsv;
      if (format->indexedExtension != nullptr) return vhbrrfi;
      if (format->relativeExtension != nullptr) return vhbrrfr;
      return vhbrrfv;
    }
    default:
      vhinterr("VHRTBFN", 1);
  }
}

// Works out the sizes only and writes no record bytes. padCount is the data fill that brings a
// short record up to minLength, while padding is what follows the record to reach the alignment.
void vh_compute_output_record_layout(int32_t dataLength, int32_t maxLength, int32_t minLength,
                                     int32_t headerSize, int32_t trailingWord, int32_t alignment,
                                     int32_t microFocus, int32_t* tooLong, int32_t* tooShort,
                                     uint16_t* headerFlags, int32_t* padCount, int32_t* padding,
                                     int32_t* clampedLength, int32_t* totalSize) {
  *tooLong = 0;
  *tooShort = 0;
  *padCount = 0;
  int32_t length = dataLength;
  if (length > maxLength) {
    length = maxLength;
    *tooLong = 1;
  } else if (length < minLength) {
    *tooShort = 1;
    *padCount = minLength - length;
    length = minLength;
  }
  *clampedLength = length;
  // A trailing word takes as many bytes as the header. With a header of 4, a trailing word and 10
  // data bytes the total is 18, and alignment 4 adds 2 to make 20.
  int32_t total = headerSize + (trailingWord != 0 ? headerSize : 0) + length;
  *headerFlags = 0;
  // A Micro Focus record of 1 to 3 bytes still fills 4 data bytes, as its reader passes over.
  int32_t shortFill = 0;
  if (microFocus != 0) {
    *headerFlags = 0x4000;
    if (length < 4) shortFill = 4 - length;
  }
  // The short fill is added before rounding, so it counts towards the alignment: header 4 and 2
  // data bytes fill to 8, which alignment 4 leaves alone.
  int32_t pad =
      shortFill + static_cast<int32_t>(vh_round_to_alignment(total + shortFill, alignment) -
                                       (total + shortFill));
  *padding = pad;
  *totalSize = total + pad;
}

char* vh_put_length_prefix(char* destination, int32_t dataLength, int32_t native,
                           uint16_t headerFlags, int32_t headerSize) {
  auto* out = reinterpret_cast<unsigned char*>(destination);
  if (native != 0) {
    // The native form is a 4-byte length in the machine's byte order; the flags and headerSize
    // play no part in it.
    std::memcpy(out, &dataLength, 4);
    return destination + 4;
  }
  if (headerSize == 4) {
    // Flags and length each take two bytes, high byte first: flags 0x4000 and length 300 give 40
    // 00 01 2C.
    out[0] = static_cast<unsigned char>(headerFlags >> 8);
    out[1] = static_cast<unsigned char>(headerFlags);
    out[2] = static_cast<unsigned char>(dataLength >> 8);
    out[3] = static_cast<unsigned char>(dataLength);
    return destination + 4;
  }
  // In the 2-byte form the flags share the word with the length: 0x4000 and 10 give 40 0A.
  const auto word = static_cast<uint16_t>(static_cast<uint16_t>(dataLength) | headerFlags);
  out[0] = static_cast<unsigned char>(word >> 8);
  out[1] = static_cast<unsigned char>(word);
  return destination + 2;
}

// Writes count1 fill bytes, the value in machine byte order if flagged, then count2 fill bytes. A
// count of 0 or less writes nothing. The returned address is just past the last byte written,
// where the caller can go on.
char* vh_fill_record_header(char* destination, int32_t value, int32_t valueFlag, int32_t count1,
                            char fill1, int32_t count2, char fill2) {
  char* out = destination;
  if (count1 > 0) std::memset(out, fill1, static_cast<size_t>(count1));
  out += count1 > 0 ? count1 : 0;
  if (valueFlag != 0) {
    std::memcpy(out, &value, 4);
    out += 4;
  }
  if (count2 > 0) std::memset(out, fill2, static_cast<size_t>(count2));
  out += count2 > 0 ? count2 : 0;
  return out;
}
