// Stream input records: each record ends at its terminator (one of a set of characters, or one
// literal sequence); its length excludes the terminator. A record longer than the maximum is cut
// to it (message 39); one without a terminator within the maximum is delivered cut at once and
// the rest of it is passed over, across buffers, up to its terminator. Records shorter than the
// minimum are discarded (message 194).
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/records/vhlinecut.h"
#include "engine/records/vhrecmsg.h"
#include "engine/fields/RecordInstance.h"
#include "engine/records/vhrecproc.h"

namespace {

// How a record's end is looked for; fixed for one call.
struct EndScan {
  const StreamInputFormat* format;
  const TerminatorList* list;
  int32_t width;
  bool singleByte;     // kind 4, width 1, one terminator character
  uint8_t single;
  bool pairs;          // kind 4 with an entry 3 that may start a two-character terminator
  bool fieldAware;
  bool wide;           // field-aware, characters of two or four bytes (wideFieldAwareEnd)
  bool oneByteEnd;     // the plain scan looks for one terminator byte (width 1)
  const DelimitedScanInfo* delimited;
  // Field-aware scans of width 1: bytes that may end a stretch of unenclosed data (the
  // separator's first byte, a terminator's first byte), and the opening characters: their
  // count and, when there is one, the character itself.
  uint8_t stops[256];
  uint8_t leading[256];
  int32_t openCount;
  uint8_t onlyOpening;
  // One separator byte, one terminator byte and one opening character: the walk jumps from one
  // opening character to the next with memchr (quickWalk).
  bool quick;
};

// Kind 4, width 1: is there a terminator at p? Answers its length, 0 for none, -1 when the
// pair's second character is not available yet.
inline int terminatorAtByte(const EndScan& scan, const uint8_t* p, int64_t left) {
  if (scan.list->table[*p] == 0) return 0;
  if (scan.pairs && *p == scan.list->entries[3]) {
    if (left < 2) return -1;
    if (p[1] == scan.list->entries[0]) return 2;
  }
  return 1;
}

// Wider characters, kind 4: the terminator length in bytes at p, 0 none, -1 undecided.
int terminatorAtWide(const EndScan& scan, const uint8_t* p, int64_t left) {
  const int32_t w = scan.width;
  const TerminatorList* list = scan.list;
  for (int32_t i = 0; i < list->count; ++i) {
    if (std::memcmp(p, list->entries + static_cast<int64_t>(i) * w, static_cast<size_t>(w)) != 0) {
      continue;
    }
    if (i == 3) {
      if (left < 2 * w) return -1;
      if (std::memcmp(p + w, list->entries, static_cast<size_t>(w)) == 0) return 2 * w;
    }
    return w;
  }
  return 0;
}

bool isZeroUnit(const uint8_t* p, int32_t width) {
  for (int32_t i = 0; i < width; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}

// Kind 5: the literal's length when it starts at p, 0 when not, -1 when it may continue beyond
// the data.
inline int literalAt(const StreamInputFormat* format, const uint8_t* p, int64_t left) {
  const int32_t n = format->literalLength;
  if (p[0] != format->literal[0]) return 0;
  if (left < n) return std::memcmp(p, format->literal, static_cast<size_t>(left)) == 0 ? -1 : 0;
  return std::memcmp(p, format->literal, static_cast<size_t>(n)) == 0 ? n : 0;
}

inline int terminatorAt(const EndScan& scan, const uint8_t* p, int64_t left) {
  if (scan.format->terminatorKind == 5) return literalAt(scan.format, p, left);
  return scan.width == 1 ? terminatorAtByte(scan, p, left) : terminatorAtWide(scan, p, left);
}

// The plain scan: E (the offset just past the terminator) or 0; *terminator its length.
int64_t plainEnd(const EndScan& scan, const uint8_t* data, int64_t left, int* terminator) {
  if (scan.oneByteEnd) {
    const void* found = std::memchr(data, scan.single, static_cast<size_t>(left));
    if (found == nullptr) return 0;
    *terminator = 1;
    return static_cast<const uint8_t*>(found) - data + 1;
  }
  const StreamInputFormat* format = scan.format;
  if (format->terminatorKind == 5 && scan.width == 1) {
    const uint8_t first = format->literal[0];
    const uint8_t* p = data;
    int64_t rest = left;
    while (rest > 0) {
      const auto* found = static_cast<const uint8_t*>(std::memchr(p, first, static_cast<size_t>(rest)));
      if (found == nullptr) return 0;
      const int64_t at = found - data;
      const int match = literalAt(format, found, left - at);
      if (match < 0) return 0;
      if (match > 0) {
        *terminator = match;
        return at + match;
      }
      p = found + 1;
      rest = left - at - 1;
    }
    return 0;
  }
  const int32_t w = scan.width;
  for (int64_t at = 0; at + w <= left; at += w) {
    const int found = terminatorAt(scan, data + at, left - at);
    if (found < 0) return 0;
    if (found > 0) {
      *terminator = found;
      return at + found;
    }
  }
  return 0;
}

// Whether an enclosure may open in the n bytes at data: none can without an opening character.
inline bool mayOpen(const EndScan& scan, const uint8_t* data, int64_t n) {
  if (scan.openCount == 0 || n <= 0) return false;
  if (scan.openCount == 1) return std::memchr(data, scan.onlyOpening, static_cast<size_t>(n)) != nullptr;
  const uint8_t* opens = scan.delimited->opens;
  for (int64_t i = 0; i < n; ++i) {
    if (opens[data[i]] != 0) return true;
  }
  return false;
}

// The walk of a record that holds an opening character, when the separator, the terminator and
// the opening character are single bytes: from a field start, the next terminator and the next
// opening character are found with memchr; without an opening character before the terminator
// the record ends there; otherwise the field that holds it starts after the last separator in
// front of it (none of them can be enclosed), and it is enclosed only when the opening character
// comes first after the leading characters. Unenclosed fields are passed with memchr for the
// separator, enclosed data with memchr for the closing character.
int64_t quickWalk(const EndScan& scan, const uint8_t* data, int64_t left, int* terminator) {
  const DelimitedScanInfo* info = scan.delimited;
  const uint8_t separator = info->separator[0];
  const uint8_t end = scan.single;
  const uint8_t opening = scan.onlyOpening;
  const uint8_t close = info->closing[opening];
  auto find = [data](uint8_t c, int64_t from, int64_t to) -> int64_t {
    if (from >= to) return -1;
    const void* found = std::memchr(data + from, c, static_cast<size_t>(to - from));
    return found != nullptr ? static_cast<const uint8_t*>(found) - data : -1;
  };
  int64_t at = 0;          // a field start
  int64_t ending = -2;     // the next terminator at or after at; -1 none, -2 not looked for
  for (;;) {
    if (ending != -1 && ending < at) ending = find(end, at, left);
    const int64_t limit = ending >= 0 ? ending : left;
    const int64_t q = find(opening, at, limit);
    if (q < 0) {
      if (ending < 0) return 0;
      *terminator = 1;
      return ending + 1;
    }
    int64_t start = at;
    if (q > at) {
      const void* last = memrchr(data + at, separator, static_cast<size_t>(q - at));
      if (last != nullptr) start = static_cast<const uint8_t*>(last) - data + 1;
    }
    int64_t p = start;
    while (p < q && scan.leading[data[p]] != 0) ++p;
    if (p != q) {
      // An opening character inside an unenclosed field is data: on to the next field.
      const int64_t next = find(separator, q + 1, limit);
      if (next < 0) {
        if (ending < 0) return 0;
        *terminator = 1;
        return ending + 1;
      }
      at = next + 1;
      continue;
    }
    at = q + 1;
    for (;;) {
      const int64_t closing = find(close, at, left);
      if (closing < 0) return 0;             // still open
      if (closing + 1 >= left) return 0;     // a closing character that may be doubled
      if (data[closing + 1] == close) {
        at = closing + 2;
        continue;
      }
      at = closing + 1;
      break;
    }
    // What follows the enclosure up to the separator or the terminator.
    while (at < left && data[at] != separator && data[at] != end) ++at;
    if (at >= left) return 0;
    if (data[at] == end) {
      *terminator = 1;
      return at + 1;
    }
    ++at;
  }
}

// The field-aware scan of delimited records (width 1): separators and terminators inside
// enclosed fields are data. A record without an opening character ends where the plain scan
// says, so the plain scan (memchr) comes first and the enclosure walk runs only for records
// that hold an opening character; that walk skips unenclosed data by a table of the bytes that
// may stop it and enclosed data by memchr for the closing character.
int64_t fieldAwareEnd(const EndScan& scan, const uint8_t* data, int64_t left, int* terminator) {
  int plainTerminator = 0;
  const int64_t plain = plainEnd(scan, data, left, &plainTerminator);
  if (!mayOpen(scan, data, plain != 0 ? plain : left)) {
    *terminator = plainTerminator;
    return plain;
  }
  if (scan.quick) return quickWalk(scan, data, left, terminator);
  const DelimitedScanInfo* info = scan.delimited;
  const int32_t sep = info->separatorLength;
  int64_t at = 0;
  for (;;) {
    while (at < left && scan.leading[data[at]] != 0) ++at;
    if (at < left && info->opens[data[at]] != 0) {
      const uint8_t close = info->closing[data[at]];
      ++at;
      for (;;) {
        const auto* found = at < left ? static_cast<const uint8_t*>(std::memchr(
                                            data + at, close, static_cast<size_t>(left - at)))
                                      : nullptr;
        if (found == nullptr) return 0;  // still open
        at = found - data;
        if (at + 1 >= left) return 0;  // a closing character that may be doubled
        if (data[at + 1] == close) {
          at += 2;
          continue;
        }
        ++at;
        break;
      }
    }
    bool nextField = false;
    while (at < left) {
      while (at < left && scan.stops[data[at]] == 0) ++at;
      if (at >= left) break;
      if (sep > 0 && data[at] == info->separator[0] && at + sep <= left &&
          (sep == 1 || std::memcmp(data + at, info->separator, static_cast<size_t>(sep)) == 0)) {
        at += sep;
        nextField = true;
        break;
      }
      const int found = terminatorAt(scan, data + at, left - at);
      if (found < 0) return 0;
      if (found > 0) {
        *terminator = found;
        return at + found;
      }
      ++at;
    }
    if (!nextField) return 0;
  }
}

// The closing character of the opening character at p (characters of width bytes), or null.
const uint8_t* wideClosingAt(const DelimitedScanInfo* info, const uint8_t* p, int32_t w) {
  for (int32_t i = 0; i < info->pairCount; ++i) {
    const uint8_t* pair = info->pairs + static_cast<ptrdiff_t>(2 * w * i);
    if (std::memcmp(p, pair, static_cast<size_t>(w)) == 0) return pair + w;
  }
  return nullptr;
}

inline bool wideLeadingAt(const DelimitedScanInfo* info, const uint8_t* p, int32_t w) {
  const auto n = static_cast<size_t>(w);
  return std::memcmp(p, info->leading, n) == 0 || std::memcmp(p, info->leading + w, n) == 0;
}

// fieldAwareEnd of characters of two or four bytes, walked a whole character at a time (a byte
// of a character may equal one of a separator, a terminator or an enclosing character). A
// record without an opening character ends where the plain scan says.
int64_t wideFieldAwareEnd(const EndScan& scan, const uint8_t* data, int64_t left,
                          int* terminator) {
  const DelimitedScanInfo* info = scan.delimited;
  const int32_t w = scan.width;
  const auto n = static_cast<size_t>(w);
  int plainTerminator = 0;
  const int64_t plain = plainEnd(scan, data, left, &plainTerminator);
  const int64_t before = plain != 0 ? plain : left;
  bool opens = false;
  for (int64_t at = 0; at + w <= before && !opens; at += w) {
    opens = wideClosingAt(info, data + at, w) != nullptr;
  }
  if (!opens) {
    *terminator = plainTerminator;
    return plain;
  }
  const int32_t sep = info->separatorLength;
  int64_t at = 0;
  for (;;) {
    while (at + w <= left && wideLeadingAt(info, data + at, w)) at += w;
    const uint8_t* close = at + w <= left ? wideClosingAt(info, data + at, w) : nullptr;
    if (close != nullptr) {
      at += w;
      for (;;) {
        while (at + w <= left && std::memcmp(data + at, close, n) != 0) at += w;
        if (at + 2 * w > left) return 0;  // still open, or a closing character that may be doubled
        if (std::memcmp(data + at + w, close, n) == 0) {
          at += 2 * w;
          continue;
        }
        at += w;
        break;
      }
    }
    bool nextField = false;
    while (at + w <= left) {
      if (sep > 0 && at + sep <= left &&
          std::memcmp(data + at, info->separator, static_cast<size_t>(sep)) == 0) {
        at += sep;
        nextField = true;
        break;
      }
      const int found = terminatorAt(scan, data + at, left - at);
      if (found < 0) return 0;
      if (found > 0) {
        *terminator = found;
        return at + found;
      }
      at += w;
    }
    if (!nextField) return 0;
  }
}

void reportShort(const RecordInstance* record, double number, int32_t length, int32_t minimum) {
  char text[32];
  const int textLength = std::snprintf(text, sizeof text, "%.0f", number);
  if (record->joinSide != 0) {
    const int32_t side = record->joinSide;
    vhperr(1930, 32, nullptr, 5, kInsertText, text, textLength, kInsertText, record->sourceName,
           record->sourceNameLength, kInsertInteger, &side, 4, kInsertInteger, &length, 4,
           kInsertInteger, &minimum, 4);
  } else {
    vhperr(194, 32, nullptr, 4, kInsertText, text, textLength, kInsertText, record->sourceName,
           record->sourceNameLength, kInsertInteger, &length, 4, kInsertInteger, &minimum, 4);
  }
}

}  // namespace

int vhbrrfs(FilePosition* position, RecLevelProcInfo* info, RecordInstance* record,
            ValueEvaluationState* state, int64_t available, char** pointers, int32_t* lengths,
            RecordPositionEntry* positions, char** cursor, int32_t* count) {
  auto* format = static_cast<StreamInputFormat*>(info->format);
  auto* counters = static_cast<InputCounters*>(info->counters);
  if (record == nullptr || record->sourceName == nullptr) reportInternalError("modules/vhbrrfs", 481);
  if (format->terminatorKind != 4 && format->terminatorKind != 5) vhinterr("VHBRRFS", 1);
  FilePosition here = *position;
  if (format->recordsToSkip > 0) {
    vh_skip_records(vhbrrfs, &format->recordsToSkip, &format->maxLength, &format->minLength,
                    &here, info, record, state, &available, pointers, lengths, positions, cursor,
                    count);
  }

  EndScan scan{};
  scan.format = format;
  scan.list = format->terminators;
  scan.width = format->width > 0 ? format->width : 1;
  scan.delimited = format->delimited;
  scan.fieldAware = scan.delimited != nullptr && scan.delimited->noTerminatorsInFields == 0;
  scan.wide = scan.fieldAware && scan.width != 1;
  if (format->terminatorKind == 4) {
    scan.pairs = scan.list->count > 3;
    scan.singleByte = scan.width == 1 && scan.list->count == 1 && !scan.fieldAware;
    scan.single = scan.list->entries[0];
    scan.oneByteEnd = scan.width == 1 && scan.list->count == 1;
  } else {
    scan.singleByte = scan.width == 1 && format->literalLength == 1 && !scan.fieldAware;
    scan.single = format->literal[0];
    scan.oneByteEnd = scan.singleByte;
  }
  if (scan.fieldAware && !scan.wide) {
    // Set up once per call, for all the records of the buffer.
    const DelimitedScanInfo* info = scan.delimited;
    if (info->separatorLength > 0) scan.stops[info->separator[0]] = 1;
    for (int32_t i = 0; i < info->leadingCount; ++i) scan.leading[info->leading[i]] = 1;
    for (int b = 0; b < 256; ++b) {
      const bool starts = format->terminatorKind == 4 ? scan.list->table[b] != 0
                                                      : b == format->literal[0];
      if (starts) scan.stops[b] = 1;
      if (info->opens[b] != 0) {
        ++scan.openCount;
        scan.onlyOpening = static_cast<uint8_t>(b);
      }
    }
    const bool oneTerminatorByte = format->terminatorKind == 4 ? scan.list->count == 1
                                                                 : format->literalLength == 1;
    scan.quick = oneTerminatorByte && info->separatorLength == 1 && scan.openCount == 1 &&
                 scan.leading[info->separator[0]] == 0 && scan.leading[scan.onlyOpening] == 0 &&
                 info->separator[0] != scan.onlyOpening && scan.single != scan.onlyOpening;
  }
  const int64_t terminatorRoom =
      format->terminatorKind == 4 ? 2LL * scan.width : format->literalLength;
  const int64_t overlongAt =
      vh_round_to_alignment(static_cast<int64_t>(format->maxLength) + terminatorRoom,
                            format->alignment);
  OverlongRecordCarry* carry = format->carry;

  const int32_t room = *count;
  auto* next = reinterpret_cast<uint8_t*>(*cursor);
  int64_t left = available;
  int32_t delivered = 0;
  int32_t discarded = 0;
  double bytesRead = 0;
  double bytesDiscarded = 0;
  int32_t longestDelivered = counters->longestDelivered;
  int32_t longestRead = counters->longestRead;

  // Lines of one terminator byte, the common case: cut in a loop of their own as long as each
  // record is whole, within the lengths and does not start with a NUL to pass over. The first
  // other record and all after it in this call take the general road below.
  if (scan.singleByte && format->alignment <= 1 && carry->bytes == 0) {
    LineCut cut{};
    cut.terminator = scan.single;
    cut.nulsPassed = format->terminatorKind == 4 && format->keepNul == 0;
    cut.minLength = format->minLength;
    cut.maxLength = format->maxLength;
    const uint8_t* const start = next;
    const uint8_t* const limit = next + left;
    const uint8_t* const stop = vh_cut_lines(cut, start, limit, pointers, lengths, room);
    delivered = cut.count;
    if (positions != nullptr) {
      const uint8_t* from = start;
      for (int32_t i = 0; i < delivered; ++i) {
        const auto* line = reinterpret_cast<const uint8_t*>(pointers[i]);
        vh_advance_position(&here, line - from);
        positions[i].unit = here.unit & 0xffffffffu;
        positions[i].offset = static_cast<uint16_t>(here.byte - 1);
        from = line;
      }
      vh_advance_position(&here, stop - from);
    } else {
      vh_advance_position(&here, stop - start);
    }
    next += stop - start;
    left = limit - stop;
    if (cut.longest > longestDelivered) longestDelivered = static_cast<int32_t>(cut.longest);
    if (cut.longest > longestRead) longestRead = static_cast<int32_t>(cut.longest);
    bytesRead += static_cast<double>(cut.bytes);
  }

  while (delivered < room && left > 0) {
    if (format->terminatorKind == 4 && format->keepNul == 0) {
      // Whole NUL characters only: in wide data a zero byte may be half of a character.
      int64_t nuls = 0;
      if (scan.width == 1) {
        while (nuls < left && next[nuls] == 0) ++nuls;
      } else {
        while (nuls + scan.width <= left && isZeroUnit(next + nuls, scan.width)) {
          nuls += scan.width;
        }
      }
      if (nuls > 0) {
        next += nuls;
        left -= nuls;
        vh_advance_position(&here, nuls);
        if (left == 0) break;
      }
    }
    int terminator = 0;
    int64_t end = !scan.fieldAware ? plainEnd(scan, next, left, &terminator)
                  : scan.wide      ? wideFieldAwareEnd(scan, next, left, &terminator)
                                   : fieldAwareEnd(scan, next, left, &terminator);
    const int64_t consumed = vh_round_to_alignment(end, format->alignment);
    if (end != 0 && consumed > left) end = 0;

    if (end == 0) {
      if (carry->bytes > 0) {
        carry->bytes += static_cast<double>(left);
        bytesRead += static_cast<double>(left);
        next += left;
        vh_advance_position(&here, left);
        left = 0;
        break;
      }
      if (left < overlongAt) break;
      // No terminator within the maximum: deliver the record cut at once and pass over the rest.
      pointers[delivered] = reinterpret_cast<char*>(next);
      lengths[delivered] = format->maxLength;
      if (positions != nullptr) {
        positions[delivered].unit = here.unit & 0xffffffffu;
        positions[delivered].offset = static_cast<uint16_t>(here.byte - 1);
      }
      carry->bytes = static_cast<double>(left);
      carry->maxLength = format->maxLength;
      carry->recordNumber = vh_record_number(record, delivered + discarded);
      if (format->maxLength > longestDelivered) longestDelivered = format->maxLength;
      ++delivered;
      bytesRead += static_cast<double>(left);
      next += left;
      vh_advance_position(&here, left);
      left = 0;
      break;
    }

    int64_t length = end - terminator;
    bytesRead += static_cast<double>(length);
    if (carry->bytes > 0) {
      const double total = carry->bytes + static_cast<double>(length);
      if (total > longestRead) longestRead = static_cast<int32_t>(total > 2147483647.0 ? 2147483647.0 : total);
      vhIssueRecordTruncationMessage(record->joinSide, record->sourceName,
                                     record->sourceNameLength, carry->maxLength,
                                     carry->recordNumber, total);
      carry->bytes = 0;
    } else {
      if (length > longestRead) longestRead = static_cast<int32_t>(length);
      // The record's number is worked out only for its messages.
      if (length > format->maxLength) {
        vhIssueRecordTruncationMessage(record->joinSide, record->sourceName,
                                       record->sourceNameLength, format->maxLength,
                                       vh_record_number(record, delivered + discarded),
                                       static_cast<double>(length));
        length = format->maxLength;
      }
      if (length < format->minLength) {
        const double number = vh_record_number(record, delivered + discarded);
        ++discarded;
        bytesDiscarded += static_cast<double>(length);
        reportShort(record, number, static_cast<int32_t>(length), format->minLength);
      } else {
        pointers[delivered] = reinterpret_cast<char*>(next);
        lengths[delivered] = static_cast<int32_t>(length);
        if (positions != nullptr) {
          positions[delivered].unit = here.unit & 0xffffffffu;
          positions[delivered].offset = static_cast<uint16_t>(here.byte - 1);
        }
        if (length > longestDelivered) longestDelivered = static_cast<int32_t>(length);
        ++delivered;
      }
    }
    next += consumed;
    left -= consumed;
    vh_advance_position(&here, consumed);
  }

  counters->recordsRead += delivered + discarded;
  counters->recordsDiscarded += discarded;
  counters->bytesRead += bytesRead;
  counters->bytesDiscarded += bytesDiscarded;
  counters->longestDelivered = longestDelivered;
  counters->longestRead = longestRead;
  *count = delivered;
  *cursor = reinterpret_cast<char*>(next);
  return 42;
}
