// Blocked, possibly spanned variable records with block and record descriptor words.
//
// A block begins with a 4-byte block descriptor word (big-endian length including the word,
// 8 to 32760); records are segments with a 4-byte record descriptor word (big-endian segment
// length including the word, then the segment code: 0 complete, 1 first, 2 last, 3 middle). A
// spanned record is assembled in place: the part assembled so far is moved forward so that it
// ends where the next segment's data begins, so the whole record is contiguous when its last
// segment arrives. A part still being assembled when the data runs out is left unconsumed, as a
// first segment of its combined length, so that it reaches the next buffer.
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/records/vhrecmsg.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhrecproc.h"

namespace {

constexpr int kMsgUnblocked = 2168;

inline int32_t bigEndian16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

inline void putWord(uint8_t* rdw, int64_t length, uint8_t code) {
  rdw[0] = static_cast<uint8_t>(length >> 8);
  rdw[1] = static_cast<uint8_t>(length);
  rdw[2] = code;
  rdw[3] = 0;
}

}  // namespace

int vhbrmvsv(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
             ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
             RecordPositionEntry* positions, char** cursor, int32_t* count) {
  auto* format = static_cast<VariableInputFormat*>(info->format);
  auto* counters = static_cast<InputCounters*>(info->counters);
  if (record == nullptr || record->sourceName == nullptr) reportInternalError("modules/vhbrmvsv", 286);
  FilePosition here = *position;
  if (format->recordsToSkip > 0) {
    vh_skip_records(vhbrmvsv, &format->recordsToSkip, &format->maxLength, &format->minLength,
                    &here, info, record, state, &available, pointers, lengths, positions, cursor,
                    count);
  }
  MvsState* mvs = format->mvs;
  if (mvs->leftInBlock < mvs->toCarry) vhinterr("VHBRMVSV", 1);

  auto* start = reinterpret_cast<uint8_t*>(*cursor);
  uint8_t* p = start;
  int64_t left = available;
  int64_t leftInBlock = mvs->leftInBlock;
  uint8_t* assembled = nullptr;  // the record descriptor word of the part assembled so far
  int64_t assembledLength = 0;   // its data bytes
  bool passing = false;          // passing over the segments of a truncated record
  uint8_t* leaveFrom = nullptr;  // set when the call ends with bytes left unconsumed from here

  auto passCarry = [&] {
    const int64_t pass = mvs->toCarry < left ? mvs->toCarry : left;
    p += pass;
    left -= pass;
    leftInBlock -= pass;
    mvs->toCarry -= static_cast<int32_t>(pass);
  };

  switch (mvs->state) {
    case 1: {
      const int64_t size = bigEndian16(p);
      if (size >= left) {
        // Nothing follows the part being assembled (a file that ends inside a spanned record):
        // it stays unconsumed, and the end of the input reports it.
        *count = 0;
        return 42;
      }
      assembled = p;
      assembledLength = size - 4;
      p += size;
      left -= size;
      passCarry();
      break;
    }
    case 2:
      passing = true;
      passCarry();
      break;
    case 0:
      passCarry();
      break;
    default:
      vhinterr("VHBRMVSV", 3);
  }
  mvs->state = 0;

  const int32_t room = *count;
  int32_t delivered = 0;
  int32_t discarded = 0;
  double bytesRead = 0;
  double bytesDiscarded = 0;
  int32_t longestDelivered = counters->longestDelivered;
  int32_t longestRead = counters->longestRead;

  auto raiseUnblocked = [&] {
    vhperr_raise(kMsgUnblocked, 1024, 1, kInsertText, record->sourceName,
                 record->sourceNameLength);
  };

  // A whole record whose descriptor word is at rdw with length data bytes behind it.
  auto complete = [&](uint8_t* rdw, int64_t length) {
    const double number = vh_record_number(record, delivered + discarded);
    bytesRead += static_cast<double>(length);
    if (length > format->maxLength) {
      vhIssueRecordTruncationMessage(record->joinSide, record->sourceName,
                                     record->sourceNameLength, format->maxLength, number,
                                     static_cast<double>(length));
      length = format->maxLength;
    }
    if (length < format->minLength) {
      ++discarded;
      bytesDiscarded += static_cast<double>(length);
      return;
    }
    rdw[2] = static_cast<uint8_t>(length >> 8);
    rdw[3] = static_cast<uint8_t>(length);
    pointers[delivered] = reinterpret_cast<char*>(rdw + 2);
    if (positions != nullptr) {
      positions[delivered].unit = here.unit & 0xffffffffu;
      positions[delivered].offset = static_cast<uint16_t>(here.byte - 1);
    }
    const auto kept = static_cast<int32_t>(length);
    if (kept > longestDelivered) longestDelivered = kept;
    if (kept > longestRead) longestRead = kept;
    ++delivered;
  };

  while (delivered < room && left > 3 && leaveFrom == nullptr) {
    if (leftInBlock < 4) {
      if (leftInBlock != 0) raiseUnblocked();
      const int32_t blockLength = bigEndian16(p);
      if (blockLength < 8 || blockLength > 32760) raiseUnblocked();
      p += 4;
      left -= 4;
      leftInBlock = blockLength - 4;
      continue;
    }
    if (p[0] == 0x80) {
      // The rest of the block is unused.
      if (assembled != nullptr) {
        const int64_t part = 4 + assembledLength;
        if (leftInBlock <= left) {
          std::memmove(p + leftInBlock - part, assembled, static_cast<size_t>(part));
          assembled = p + leftInBlock - part;
        } else {
          std::memmove(p + left - part, assembled, static_cast<size_t>(part));
          assembled = p + left - part;
          putWord(assembled, part, 1);
          mvs->toCarry = static_cast<int32_t>(leftInBlock - left);
          leftInBlock -= left;
          mvs->state = 1;
          leaveFrom = assembled;
          p += left;
          left = 0;
          break;
        }
      }
      const int64_t pass = leftInBlock < left ? leftInBlock : left;
      p += pass;
      left -= pass;
      leftInBlock -= pass;
      if (leftInBlock > 0) mvs->toCarry = static_cast<int32_t>(leftInBlock);
      continue;
    }
    const int64_t size = bigEndian16(p);
    const uint8_t code = p[2];
    const bool starts = code == 0 || code == 1;
    if (size < 4 || code > 3 || (starts && assembled != nullptr) ||
        (!starts && assembled == nullptr && !passing)) {
      raiseUnblocked();
    }
    if (starts) {
      if (size > left) break;
      passing = false;
      if (code == 0) {
        complete(p, size - 4);
      } else {
        assembled = p;
        assembledLength = size - 4;
      }
      p += size;
      left -= size;
      leftInBlock -= size;
    } else if (passing) {
      const int64_t pass = size < left ? size : left;
      p += pass;
      left -= pass;
      leftInBlock -= pass;
      if (pass < size) {
        mvs->toCarry = static_cast<int32_t>(size - pass);
        mvs->state = 2;
        break;
      }
      if (code == 2) passing = false;
    } else {
      // A middle or last segment joins the part assembled so far.
      const int64_t part = 4 + assembledLength;
      uint8_t* moved = p + 4 - part;
      std::memmove(moved, assembled, static_cast<size_t>(part));
      assembled = moved;
      assembledLength += size - 4;
      if (size > left) {
        putWord(assembled, 4 + assembledLength, code == 3 ? 1 : 0);
        leftInBlock += part - 4;
        leaveFrom = assembled;
        break;
      }
      p += size;
      left -= size;
      leftInBlock -= size;
      if (code == 2) {
        complete(assembled, assembledLength);
        assembled = nullptr;
      } else if (assembledLength >= format->maxLength && left >= format->maxLength) {
        complete(assembled, assembledLength);
        assembled = nullptr;
        passing = true;
      } else if (left <= 3) {
        putWord(assembled, 4 + assembledLength, 1);
        leftInBlock += 4 + assembledLength;
        leaveFrom = assembled;
      }
    }
  }
  if (leaveFrom == nullptr && assembled != nullptr) {
    // The data ended while a record was being assembled: it is moved to end where the data
    // consumed ends and waits there, at the front of what is left.
    const int64_t part = 4 + assembledLength;
    std::memmove(p - part, assembled, static_cast<size_t>(part));
    assembled = p - part;
    putWord(assembled, part, 1);
    leftInBlock += 4 + assembledLength;
    leaveFrom = assembled;
  }
  if (passing && mvs->state == 0) mvs->state = 2;
  uint8_t* end = leaveFrom != nullptr ? leaveFrom : p;
  vh_advance_position(&here, end - start);

  mvs->leftInBlock = static_cast<int32_t>(leftInBlock);
  counters->recordsRead += delivered + discarded;
  counters->recordsDiscarded += discarded;
  counters->bytesRead += bytesRead;
  counters->bytesDiscarded += bytesDiscarded;
  counters->longestDelivered = longestDelivered;
  counters->longestRead = longestRead;
  *count = delivered;
  *cursor = reinterpret_cast<char*>(end);
  return 42;
}
