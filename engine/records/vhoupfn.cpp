// The choice of output record procedures and the direct writers (see vhoupfn.h).
//
// The writers read each record's data and length through the source's geometry, so one body
// serves fixed sources and variable (2-byte length) sources alike. Blocked outputs keep the bytes
// left in the current block in the target's descriptor; a block's tail (zero bytes for fixed
// blocks, a 0xFF 0xFF filler for variable blocks) is written exactly once: when the buffer ends
// inside it, the next batch writes only the bytes of the tail still missing.
#include "engine/records/vhoupfn.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VH_BATCH_COPY_AVX2 1
#endif

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ProcessorProbe.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/fields/RecordInstance.h"
#include "engine/fields/vhfldsep.h"
#include "engine/records/vhrfmr.h"

namespace {

// Records the whole-record writers ask for ahead of the one they copy: a sort hands them its
// records in key order, which lie anywhere in its loads.
constexpr int32_t kRecordsAhead = 8;

// Asks for the first two lines of the record kRecordsAhead after record i of the batch.
// (The compiler's prefetch builtin is dropped from these loops by the usual x86-64 tuning, so
// the instruction is written out where the processor has it.)
inline void prefetchLine(const char* line) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  asm volatile("prefetcht0 %0" : : "m"(*line));
#else
  __builtin_prefetch(line);
#endif
}

inline void prefetchAhead(char* const* records, int32_t i, int32_t count) {
  if (i + kRecordsAhead < count) {
    prefetchLine(records[i + kRecordsAhead]);
    prefetchLine(records[i + kRecordsAhead] + 64);
  }
}

// Copies a record of n bytes whose length is the same for a whole batch: from 33 to 128 bytes as
// two moves of a fixed size, the first from the start and the second up to the end (overlapping
// in the middle), which the compiler makes a few vector moves without a call or a loop; other
// lengths through memcpy.
inline void copyBatchRecord(char* to, const char* from, int32_t n) {
  if (n > 64 && n <= 128) {
    __builtin_memcpy(to, from, 64);
    __builtin_memcpy(to + n - 64, from + n - 64, 64);
  } else if (n > 32 && n <= 64) {
    __builtin_memcpy(to, from, 32);
    __builtin_memcpy(to + n - 32, from + n - 32, 32);
  } else {
    std::memcpy(to, from, static_cast<size_t>(n));
  }
}

// Copies count records of n bytes each, found offset bytes after each address, one after the
// other from out; answers the end of the copies.
inline char* copyBatchRecords(char* out, char* const* records, int32_t count, int32_t offset,
                              int32_t n) {
  for (int32_t i = 0; i < count; ++i) {
    prefetchAhead(records, i, count);
    copyBatchRecord(out, records[i] + offset, n);
    out += n;
  }
  return out;
}

#if defined(VH_BATCH_COPY_AVX2)
// The same with 32-byte moves, tuned as for the processors that brought them so that the
// compiler does not split each unaligned move in two (and so written out here: a body built for
// the usual tuning is not taken into this one).
[[gnu::target("avx2,tune=haswell")]] char* copyBatchRecordsAvx2(char* out, char* const* records,
                                                               int32_t count, int32_t offset,
                                                               int32_t n) {
  for (int32_t i = 0; i < count; ++i) {
    if (i + kRecordsAhead < count) {
      asm volatile("prefetcht0 %0" : : "m"(*records[i + kRecordsAhead]));
      asm volatile("prefetcht0 %0" : : "m"(*(records[i + kRecordsAhead] + 64)));
    }
    const char* from = records[i] + offset;
    if (n > 64 && n <= 128) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
      const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n - 64));
      const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n - 32));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), a);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), b);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 64), c);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 32), d);
    } else if (n > 32 && n <= 64) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n - 32));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), a);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - 32), b);
    } else {
      std::memcpy(out, from, static_cast<size_t>(n));
    }
    out += n;
  }
  return out;
}

#endif

char* copyBatchRecordsPlain(char* out, char* const* records, int32_t count, int32_t offset,
                            int32_t n) {
  return copyBatchRecords(out, records, count, offset, n);
}

using BatchCopy = char* (*)(char*, char* const*, int32_t, int32_t, int32_t);

BatchCopy batchCopy() {
#if defined(VH_BATCH_COPY_AVX2)
  static const BatchCopy chosen = vh_record_copy_road_available(RecordCopyRoad::Avx2)
                                      ? copyBatchRecordsAvx2
                                      : copyBatchRecordsPlain;
  return chosen;
#else
  return copyBatchRecordsPlain;
#endif
}

// Separator handling of one batch, decided once.
struct Separation {
  int32_t apply;                 // the records are re-separated
  int32_t differentLengths;      // the separators differ in length: measure per record
  const char* target;
  int32_t targetLength;
  // Inputs whose delimiters differ: each record is re-separated from its own input's
  // description, found by the number it comes with.
  int32_t perSource;
  const FieldSeparatorDescription* targetDescription;
  CallSources sources;
};

Separation decideSeparation(const SourceGeometry& g, const FieldSeparatorDescription* target,
                            const RecLevelProcInfo* level, char** records) {
  Separation s{};
  s.apply = vh_geometry_reseparates(g, target);
  if (s.apply == 0) return s;
  s.target = target->bytes;
  s.targetLength = target->length;
  s.differentLengths = vh_reseparation_changes_length(g.single, target->length);
  if (g.sources != nullptr) {
    s.perSource = 1;
    s.targetDescription = target;
    vh_call_sources(&s.sources, level, records);
    // Without the numbers every record would be taken for the first input's.
    if (s.sources.selection == nullptr) reportInternalError(__FILE__, __LINE__);
  }
  return s;
}

// How one record is re-separated: from the description (none: copied as it is), measured when
// its separator and the target's differ in length.
struct Cut {
  const FieldSeparatorDescription* from;
  int32_t differentLengths;
};

Cut sourceCut(const Separation& sep, const char* stored, int32_t i, const SourceGeometry& g) {
  const FieldSeparatorDescription* own =
      vh_source_separator(g, vh_call_source(sep.sources, stored, i));
  if (vh_reseparation_needed(own, sep.targetDescription) == 0) return Cut{nullptr, 0};
  return Cut{own, vh_reseparation_changes_length(own, sep.targetLength)};
}

// The cut of record i of the batch (stored as handed, its data at data).
inline Cut cutOf(const Separation& sep, const SourceGeometry& g, const char* stored,
                 const char* data, int32_t i) {
  if (sep.apply == 0) return Cut{nullptr, 0};
  if (sep.perSource != 0) return sourceCut(sep, stored, i, g);
  return Cut{vh_record_separator(g, data), sep.differentLengths};
}

// Batch totals stored once at the end.
struct BatchTotals {
  int32_t written = 0;
  int32_t largest = 0;
  double bytes = 0;
  double truncated = 0;
  double padded = 0;
};

void storeTotals(OutputStatistics* stats, const BatchTotals& t) {
  if (stats == nullptr) return;
  stats->recordsWritten += t.written;
  stats->largestLength = std::max(stats->largestLength, t.largest);
  stats->bytesWritten += t.bytes;
  stats->recordsTruncated += t.truncated;
  stats->recordsPadded += t.padded;
}

// The record's bytes at the cursor, re-separated by its cut, at most room bytes; answers the
// length of the whole (re-separated) record.
int64_t copyRecord(const Separation& sep, const Cut& cut, const char* data, int32_t length,
                   char* out, int64_t room) {
  if (cut.from != nullptr && cut.differentLengths != 0) {
    return vh_reseparate_copy(data, length, cut.from, sep.target, sep.targetLength, out, room);
  }
  const int64_t take = std::min<int64_t>(length, room);
  std::memcpy(out, data, static_cast<size_t>(take));
  if (cut.from != nullptr) vh_reseparate_in_place(out, take, cut.from, sep.target);
  return length;
}

// Whether the record's bytes end in the terminator; a one-byte terminator (the usual line
// feed) is compared in place, without a library call per record.
inline bool endsWithTerminator(const char* data, int32_t length, const char* terminator,
                               int32_t terminatorLength) {
  if (terminatorLength <= 0 || length < terminatorLength) return false;
  if (terminatorLength == 1) return data[length - 1] == terminator[0];
  return std::memcmp(data + length - terminatorLength, terminator,
                     static_cast<size_t>(terminatorLength)) == 0;
}

int32_t measured(const Separation& sep, const Cut& cut, const char* data, int32_t length) {
  if (cut.from == nullptr || cut.differentLengths == 0) return length;
  return static_cast<int32_t>(
      vh_reseparated_length(data, length, cut.from, sep.target, sep.targetLength));
}

// Fixed output from any source.
int fixedWriter(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
                char** records, int64_t bytesFree, int32_t* count, char** cursor,
                RecordAddressTable* addresses) {
  auto* fmt = static_cast<FixedOutputFormat*>(target->format);
  SourceGeometry g{};
  vh_source_geometry(source, &g);
  const Separation sep = decideSeparation(g, fmt->fieldSeparator, target, records);
  const int32_t n = fmt->recordLength;
  const int64_t alignPad = vh_alignment_pad(n, fmt->alignment);
  const int64_t slot = n + alignPad;
  const bool blocked = fmt->unblocked == 0 && fmt->blockSize >= slot && slot > 0;
  int32_t blockLeft = fmt->blockBytesLeft;
  if (addresses != nullptr) vh_address_slot_mode(addresses, slot);

  const double before = vh_output_written_before(record);
  const int32_t offered = *count;
  char* out = *cursor;
  int64_t room = bytesFree;
  BatchTotals t;
  int32_t taken = 0;
  if (sep.apply == 0 && g.variable == 0 && g.recordLength == n && alignPad == 0 && !blocked &&
      n > 0) {
    // Records of the target's length, unblocked and unaligned: each is copied as it is, none
    // padded or cut, as many as the room holds.
    const int32_t fit = static_cast<int32_t>(std::min<int64_t>(offered, room / n));
    out = batchCopy()(out, records, fit, g.dataOffset, n);
    taken = fit;
    room -= static_cast<int64_t>(fit) * n;
  }
  for (; taken < offered; ++taken) {
    if (blocked) {
      if (blockLeft <= 0) blockLeft = fmt->blockSize;
      if (blockLeft < slot) {
        // The tail of the block: zero bytes up to its end, each written once.
        const int64_t tail = std::min<int64_t>(blockLeft, room);
        std::memset(out, 0, static_cast<size_t>(tail));
        out += tail;
        room -= tail;
        blockLeft -= static_cast<int32_t>(tail);
        if (blockLeft > 0) break;
        blockLeft = fmt->blockSize;
      }
    }
    if (room < slot) break;
    prefetchAhead(records, taken, offered);
    int32_t length = 0;
    const char* data = vh_record_data(g, records[taken], &length);
    const int64_t full = copyRecord(sep, cutOf(sep, g, records[taken], data, taken), data,
                                    length, out, n);
    if (full < n) {
      padding_fill(out + full, n - full, fmt->padPattern, fmt->padPatternLength, fmt->fillByte);
      ++t.padded;
      vh_output_length_warning(kOutputPadded, record, before + taken + 1, data, length,
                               static_cast<int32_t>(n));
      (void)0;
    } else if (full > n) {
      ++t.truncated;
      vh_output_length_warning(kOutputTruncated, record, before + taken + 1, data,
                               static_cast<int32_t>(full), n);
    }
    out += n;
    if (alignPad > 0) {
      std::memset(out, fmt->alignmentFill, static_cast<size_t>(alignPad));
      out += alignPad;
    }
    room -= slot;
    if (blocked) blockLeft -= static_cast<int32_t>(slot);
  }
  if (blocked) fmt->blockBytesLeft = blockLeft;
  t.written = taken;
  t.largest = n;
  t.bytes = static_cast<double>(taken) * n;
  storeTotals(static_cast<OutputStatistics*>(target->counters), t);
  *count = taken;
  *cursor = out;
  return 42;
}

// Variable output from any source.
int variableWriter(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
                   char** records, int64_t bytesFree, int32_t* count, char** cursor,
                   RecordAddressTable* addresses) {
  auto* fmt = static_cast<VariableOutputFormat*>(target->format);
  SourceGeometry g{};
  vh_source_geometry(source, &g);
  const Separation sep = decideSeparation(g, fmt->fieldSeparator, target, records);
  const bool blocked = fmt->unblocked == 0 && fmt->blockSize > 0;
  int32_t blockLeft = fmt->blockBytesLeft;
  const uint16_t typeBits = fmt->recordType != 0 ? 0x4000 : 0;
  const int32_t front = fmt->trailer != 0 ? 4 : fmt->headerLength;
  const int32_t back = fmt->trailer != 0 ? 4 : 0;
  if (addresses != nullptr) vh_address_list_mode(addresses);

  const double before = vh_output_written_before(record);
  const int32_t offered = *count;
  char* out = *cursor;
  int64_t room = bytesFree;
  BatchTotals t;
  int32_t taken = 0;
  bool tableFull = false;
  for (; taken < offered && !tableFull; ++taken) {
    prefetchAhead(records, taken, offered);
    int32_t length = 0;
    const char* data = vh_record_data(g, records[taken], &length);
    const Cut cut = cutOf(sep, g, records[taken], data, taken);
    const int32_t l = measured(sep, cut, data, length);
    int32_t d = l;
    int kind = -1;
    if (l > fmt->maximumLength) {
      d = fmt->maximumLength;
      kind = kOutputTruncated;
    } else if (l < fmt->minimumLength) {
      d = fmt->minimumLength;
      kind = kOutputPadded;
    }
    int64_t slot = front + static_cast<int64_t>(d) + back;
    // A Micro Focus record of 1 to 3 bytes still fills 4 data bytes, as its reader passes over.
    const int64_t shortFill = typeBits != 0 && d < 4 ? 4 - d : 0;
    const int64_t pad = shortFill + vh_alignment_pad(slot + shortFill, fmt->alignment);
    slot += pad;
    if (blocked) {
      if (blockLeft <= 0) blockLeft = fmt->blockSize;
      if (blockLeft < slot) {
        // The rest of the block becomes a filler, written whole or left for the next batch.
        if (room < blockLeft) break;
        std::memset(out, 0, static_cast<size_t>(blockLeft));
        out[0] = static_cast<char>(0xFF);
        if (blockLeft > 1) out[1] = static_cast<char>(0xFF);
        out += blockLeft;
        room -= blockLeft;
        blockLeft = fmt->blockSize;
        if (blockLeft < slot) break;  // a record larger than a block cannot be blocked
      }
    }
    if (room < slot) break;
    if (addresses != nullptr) tableFull = vh_address_append(addresses, out) != 0;
    if (fmt->trailer != 0) {
      const uint32_t word = static_cast<uint32_t>(d);
      std::memcpy(out, &word, 4);
    } else if (front == 4) {
      out[0] = static_cast<char>(typeBits >> 8);
      out[1] = 0;
      out[2] = static_cast<char>((d >> 8) & 0xFF);
      out[3] = static_cast<char>(d & 0xFF);
    } else {
      const uint16_t word = static_cast<uint16_t>(d | typeBits);
      out[0] = static_cast<char>(word >> 8);
      out[1] = static_cast<char>(word & 0xFF);
    }
    char* body = out + front;
    const int64_t copied = std::min<int64_t>(copyRecord(sep, cut, data, length, body, d), d);
    if (copied < d) {
      padding_fill(body + copied, d - copied, fmt->padPattern, fmt->padPatternLength,
                   fmt->fillByte);
    }
    if (back != 0) std::memcpy(body + d, out, 4);
    if (pad > 0) std::memset(body + d + back, fmt->alignmentFill, static_cast<size_t>(pad));
    if (kind == kOutputTruncated) {
      ++t.truncated;
      vh_output_length_warning(kind, record, before + taken + 1, data, l, fmt->maximumLength);
    } else if (kind == kOutputPadded) {
      ++t.padded;
      vh_output_length_warning(kind, record, before + taken + 1, data, l, fmt->minimumLength);
    }
    out += slot;
    room -= slot;
    if (blocked) blockLeft -= static_cast<int32_t>(slot);
    t.bytes += d;
    t.largest = std::max(t.largest, d);
  }
  if (blocked) fmt->blockBytesLeft = blockLeft;
  t.written = taken;
  storeTotals(static_cast<OutputStatistics*>(target->counters), t);
  *count = taken;
  *cursor = out;
  return 42;
}

// Lines of one terminator byte written as they are: the terminator and the target's lengths.
struct PlainLines {
  char terminator;
  int32_t minimumLength;
  int32_t maximumLength;
};

// Copies records from the first of the batch on, each followed by the terminator, while they lie
// within the target's lengths, do not end in the terminator and the room takes them; answers how
// many it copied, out and room moved past them and their bytes booked in t. Variable: the
// records carry their lengths (the geometry's variable form), decided once for the batch.
template <bool Variable>
int32_t copyPlainLines(const SourceGeometry& g, const PlainLines& lines, char* const* records,
                       int32_t offered, char*& out, int64_t& room, BatchTotals& t) {
  const char terminator = lines.terminator;
  const int32_t minimum = lines.minimumLength;
  const int32_t maximum = lines.maximumLength;
  const int32_t dataOffset = g.dataOffset;
  char* at = out;
  int64_t left = room;
  int64_t bytes = 0;
  int32_t largest = t.largest;
  int32_t taken = 0;
  for (; taken < offered; ++taken) {
    prefetchAhead(records, taken, offered);
    const char* stored = records[taken];
    int32_t length = g.recordLength;
    if constexpr (Variable) {
      const auto* p = reinterpret_cast<const uint8_t*>(stored);
      length = (p[0] << 8) | p[1];
      stored += 2;
    }
    const char* data = stored + dataOffset;
    if (length > maximum || length < minimum || length + 1 > left ||
        (length > 0 && data[length - 1] == terminator)) {
      break;
    }
    std::memcpy(at, data, static_cast<size_t>(length));
    at[length] = terminator;
    at += length + 1;
    left -= length + 1;
    bytes += length;
    largest = std::max(largest, length);
  }
  out = at;
  room = left;
  t.bytes += static_cast<double>(bytes);
  t.largest = largest;
  return taken;
}

#if defined(VH_BATCH_COPY_AVX2)
// Copies exactly n bytes (from and to apart) with moves of 32, 16, 8 and 4 bytes, the last move
// of each size ending at the last byte (overlapping the one before it): no byte outside either
// run is read or written, and no call is made for the lengths lines usually have.
[[gnu::target("avx2,tune=haswell"), gnu::always_inline]] inline void copyBytesAvx2(
    char* to, const char* from, int32_t n) {
  if (n > 64 && n <= 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n - 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n - 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + n - 64), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + n - 32), d);
    return;
  }
  if (n > 128) {
    // 64 bytes a move pair up to the last 64, which end the copy (overlapping the pair before).
    const char* const last = from + n - 64;
    char* const lastTo = to + n - 64;
    while (from < last) {
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), b);
      from += 64;
      to += 64;
    }
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last + 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lastTo), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lastTo + 32), b);
    return;
  }
  if (n >= 32) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n - 32));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + n - 32), b);
    return;
  }
  if (n >= 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), b);
    return;
  }
  if (n >= 8) {
    uint64_t a;
    uint64_t b;
    __builtin_memcpy(&a, from, 8);
    __builtin_memcpy(&b, from + n - 8, 8);
    __builtin_memcpy(to, &a, 8);
    __builtin_memcpy(to + n - 8, &b, 8);
    return;
  }
  if (n >= 4) {
    uint32_t a;
    uint32_t b;
    __builtin_memcpy(&a, from, 4);
    __builtin_memcpy(&b, from + n - 4, 4);
    __builtin_memcpy(to, &a, 4);
    __builtin_memcpy(to + n - 4, &b, 4);
    return;
  }
  for (int32_t i = 0; i < n; ++i) to[i] = from[i];
}

// copyPlainLines with the copies above, built for the processors with 32-byte moves. The
// target's lengths are one unsigned comparison and the room a comparison with the buffer's end.
template <bool Variable>
[[gnu::target("avx2,tune=haswell")]] int32_t copyPlainLinesAvx2(
    const SourceGeometry& g, const PlainLines& lines, char* const* records, int32_t offered,
    char*& out, int64_t& room, BatchTotals& t) {
  const char terminator = lines.terminator;
  const auto minimum = static_cast<uint32_t>(std::max(lines.minimumLength, 0));
  // Lengths from the minimum to the maximum, as their distance above the minimum.
  const uint32_t spread = lines.maximumLength >= lines.minimumLength
                              ? static_cast<uint32_t>(lines.maximumLength) - minimum
                              : 0;
  const bool none = lines.maximumLength < lines.minimumLength;
  const int32_t dataOffset = g.dataOffset + (Variable ? 2 : 0);
  char* at = out;
  char* const start = out;
  const char* const end = out + room;
  uint32_t largest = static_cast<uint32_t>(std::max(t.largest, 0));
  int32_t taken = 0;
  for (; taken < offered && !none; ++taken) {
    if (taken + kRecordsAhead < offered) {
      asm volatile("prefetcht0 %0" : : "m"(*records[taken + kRecordsAhead]));
      asm volatile("prefetcht0 %0" : : "m"(*(records[taken + kRecordsAhead] + 64)));
    }
    const char* stored = records[taken];
    uint32_t length = static_cast<uint32_t>(g.recordLength);
    if constexpr (Variable) {
      const auto* p = reinterpret_cast<const uint8_t*>(stored);
      length = static_cast<uint32_t>(p[0]) << 8 | p[1];
    }
    const char* data = stored + dataOffset;
    if (length - minimum > spread || static_cast<int64_t>(length) >= end - at ||
        (length > 0 && data[length - 1] == terminator)) {
      break;
    }
    copyBytesAvx2(at, data, static_cast<int32_t>(length));
    at[length] = terminator;
    at += length + 1;
    // (No library call in this loop: one built for another tuning is not inlined here.)
    largest = length > largest ? length : largest;
  }
  out = at;
  room = end - at;
  // Each record copied is its data and one terminator byte.
  t.bytes += static_cast<double>((at - start) - taken);
  t.largest = static_cast<int32_t>(largest);
  return taken;
}
#endif

// The copy of plain lines on the widest road the processor has.
template <bool Variable>
int32_t copyPlainLinesBest(const SourceGeometry& g, const PlainLines& lines, char* const* records,
                           int32_t offered, char*& out, int64_t& room, BatchTotals& t) {
#if defined(VH_BATCH_COPY_AVX2)
  static const bool wide = vh_record_copy_road_available(RecordCopyRoad::Avx2);
  if (wide) return copyPlainLinesAvx2<Variable>(g, lines, records, offered, out, room, t);
#endif
  return copyPlainLines<Variable>(g, lines, records, offered, out, room, t);
}

}  // namespace

StreamEnding vh_stream_ending(const StreamOutputFormat* format, const char* data,
                              int32_t length) {
  // The ASCII codes the entries were converted from, in entry order.
  static const uint8_t kEntryCodes[5] = {10, 11, 12, 13, 27};
  StreamEnding e{length, 0};
  const int32_t w = format->width;
  const TerminatorList* list = format->terminators;
  if (list == nullptr || length < w) return e;
  int32_t code = -1;
  if (w == 1) {
    const auto last = static_cast<uint8_t>(data[length - 1]);
    if (list->table[last] != 0) code = last;
  } else {
    for (int32_t i = 0; i < list->count && i < 5; ++i) {
      if (std::memcmp(data + length - w, list->entries + i * w, static_cast<size_t>(w)) == 0) {
        code = kEntryCodes[i];
        break;
      }
    }
  }
  if (code < 0) return e;
  if (code == 10 && length >= 2 * w &&
      std::memcmp(data + length - 2 * w, list->entries + 3 * w, static_cast<size_t>(w)) == 0) {
    e.dataLength = length - 2 * w;
    return e;
  }
  e.keepsOwn = 1;
  return e;
}

int vhftofr(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState*, char** records, const int32_t*, int64_t bytesFree,
            int32_t* count, char** cursor, RecordAddressTable* addresses) {
  return fixedWriter(source, target, record, records, bytesFree, count, cursor, addresses);
}

int vhmixed_to_fixed_writer(RecLevelProcInfo* source, RecLevelProcInfo* target,
                            RecordInstance* record, ValueEvaluationState*, char** records,
                            const int32_t*, int64_t bytesFree, int32_t* count, char** cursor,
                            RecordAddressTable* addresses) {
  return fixedWriter(source, target, record, records, bytesFree, count, cursor, addresses);
}

int vhftovr(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState*, char** records, const int32_t*, int64_t bytesFree,
            int32_t* count, char** cursor, RecordAddressTable* addresses) {
  return variableWriter(source, target, record, records, bytesFree, count, cursor, addresses);
}

int vhmixed_to_variable_writer(RecLevelProcInfo* source, RecLevelProcInfo* target,
                               RecordInstance* record, ValueEvaluationState*, char** records,
                               const int32_t*, int64_t bytesFree, int32_t* count, char** cursor,
                               RecordAddressTable* addresses) {
  return variableWriter(source, target, record, records, bytesFree, count, cursor, addresses);
}

int vhctosr(RecLevelProcInfo* source, RecLevelProcInfo* target, RecordInstance* record,
            ValueEvaluationState*, char** records, const int32_t*, int64_t bytesFree,
            int32_t* count, char** cursor, RecordAddressTable* addresses) {
  auto* fmt = static_cast<StreamOutputFormat*>(target->format);
  if (fmt->terminatorKind != 4 && fmt->terminatorKind != 5) vhinterr("VHCTOSR", 1);
  if (fmt->terminatorKind == 4 && (fmt->terminators == nullptr || fmt->tablePresent == 0)) {
    vhinterr("VHCTOSR", 2);
  }
  SourceGeometry g{};
  vh_source_geometry(source, &g);
  const Separation sep = decideSeparation(g, fmt->fieldSeparator, target, records);
  const int32_t w = fmt->width > 0 ? fmt->width : 1;
  const bool kind4 = fmt->terminatorKind == 4;
  const auto* pair0 = kind4 ? fmt->terminators->entries + 3 * w : nullptr;
  const auto* pair1 = kind4 ? fmt->terminators->entries : nullptr;
  if (addresses != nullptr) vh_address_list_mode(addresses);

  const double before = vh_output_written_before(record);
  const int32_t offered = *count;
  char* out = *cursor;
  int64_t room = bytesFree;
  BatchTotals t;
  int32_t taken = 0;
  bool tableFull = false;
  if (sep.apply == 0 && !kind4 && w == 1 && fmt->terminatorLength == 1 && fmt->alignment <= 1 &&
      addresses == nullptr) {
    // One terminator byte, no separator change, no alignment: a record within the target's
    // lengths that does not end in the terminator is copied and the terminator put behind it.
    // The first other record (cut, padded, its own terminator kept) or one the room cannot take
    // goes the long way below.
    const PlainLines lines{fmt->terminatorString[0], fmt->minimumLength, fmt->maximumLength};
    taken = g.variable != 0 ? copyPlainLinesBest<true>(g, lines, records, offered, out, room, t)
                            : copyPlainLinesBest<false>(g, lines, records, offered, out, room, t);
  }
  for (; taken < offered && !tableFull; ++taken) {
    int32_t length = 0;
    const char* data = vh_record_data(g, records[taken], &length);
    const Cut cut = cutOf(sep, g, records[taken], data, taken);
    const int32_t full = measured(sep, cut, data, length);
    // Where the data ends and which terminator follows it are judged on the source's bytes
    // (re-separation never touches a record's end).
    int32_t w_ = full;
    int32_t keepsOwn = 0;
    if (kind4) {
      const StreamEnding e = vh_stream_ending(fmt, data, length);
      w_ = full - (length - e.dataLength);
      keepsOwn = e.keepsOwn;
    } else if (endsWithTerminator(data, length, fmt->terminatorString, fmt->terminatorLength)) {
      w_ = full - fmt->terminatorLength;
    }
    const int32_t measuredLength = w_;
    int kind = -1;
    int32_t dataLength = w_;
    if (w_ > fmt->maximumLength) {
      kind = kOutputTruncated;
      dataLength = fmt->maximumLength;
    } else if (w_ < fmt->minimumLength) {
      kind = kOutputPadded;
    }
    const int32_t termLength = kind4 ? 2 * w : fmt->terminatorLength;
    const int32_t body = std::max(dataLength, fmt->minimumLength);
    int64_t size = body + (kind4 && keepsOwn != 0 && kind != kOutputTruncated ? 0 : termLength);
    int64_t pad = vh_alignment_pad(size, fmt->alignment);
    if (size + pad > room) {
      // The worst case of a cut record that then ends in a terminator is covered by the
      // room for its pair.
      break;
    }
    if (addresses != nullptr) tableFull = vh_address_append(addresses, out) != 0;
    int64_t copied = copyRecord(sep, cut, data, length, out, dataLength);
    if (copied > dataLength) copied = dataLength;
    int32_t written = static_cast<int32_t>(copied);
    if (kind == kOutputTruncated) {
      // The cut data may now end in a terminator of its own.
      keepsOwn = 0;
      if (kind4) {
        const StreamEnding e = vh_stream_ending(fmt, out, written);
        written = e.dataLength;
        keepsOwn = e.keepsOwn;
      } else if (fmt->terminatorLength > 0 && written >= fmt->terminatorLength &&
                 std::memcmp(out + written - fmt->terminatorLength, fmt->terminatorString,
                             static_cast<size_t>(fmt->terminatorLength)) == 0) {
        written -= fmt->terminatorLength;
      }
      ++t.truncated;
      vh_output_length_warning(kind, record, before + taken + 1, data, measuredLength,
                               fmt->maximumLength);
    } else if (kind == kOutputPadded) {
      const int32_t fill = fmt->minimumLength - written;
      if (kind4 && keepsOwn != 0) {
        // The record's own terminator stays last.
        char own[4];
        std::memcpy(own, out + written - w, static_cast<size_t>(w));
        padding_fill(out + written - w, fill, fmt->padPattern, fmt->padPatternLength,
                     fmt->fillByte);
        std::memcpy(out + written - w + fill, own, static_cast<size_t>(w));
      } else {
        padding_fill(out + written, fill, fmt->padPattern, fmt->padPatternLength, fmt->fillByte);
      }
      written += fill;
      ++t.padded;
      vh_output_length_warning(kind, record, before + taken + 1, data, measuredLength,
                               fmt->minimumLength);
    }
    char* end = out + written;
    if (kind4) {
      if (keepsOwn == 0) {
        std::memcpy(end, pair0, static_cast<size_t>(w));
        std::memcpy(end + w, pair1, static_cast<size_t>(w));
        end += 2 * w;
      }
    } else if (fmt->terminatorLength == 1) {
      *end++ = fmt->terminatorString[0];
    } else if (fmt->terminatorLength > 0) {
      std::memcpy(end, fmt->terminatorString, static_cast<size_t>(fmt->terminatorLength));
      end += fmt->terminatorLength;
    }
    size = end - out;
    pad = vh_alignment_pad(size, fmt->alignment);
    if (pad > 0) std::memset(end, fmt->alignmentFill, static_cast<size_t>(pad));
    out = end + pad;
    room -= size + pad;
    t.bytes += written;
    t.largest = std::max(t.largest, written);
  }
  t.written = taken;
  storeTotals(static_cast<OutputStatistics*>(target->counters), t);
  *count = taken;
  *cursor = out;
  return 42;
}

OutputRecordProcedure vhoupfn(RecLevelProcInfo* input, RecLevelProcInfo* output, int32_t mode) {
  if (mode == kOutputChoiceCallerFetch) {
    // Handed out in the batch type; the caller calls it as a SingleRecordProcedure.
    return reinterpret_cast<OutputRecordProcedure>(reinterpret_cast<void (*)()>(&vhrfmr1));
  }
  const bool inputFixed =
      input->code == kLevelInputFixed || (input->code == kLevelProcessing && input->variableFlag == 0);
  switch (output->code) {
    case kLevelOutputFixed: {
      auto* fmt = static_cast<FixedOutputFormat*>(output->format);
      if (fmt->reformatPlan != nullptr || fmt->derivedChain != nullptr) return vhrfmrf;
      return inputFixed ? vhftofr : vhmixed_to_fixed_writer;
    }
    case kLevelOutputStream: {
      auto* fmt = static_cast<StreamOutputFormat*>(output->format);
      // A names record goes in front of the first record (a join's target, whose records come
      // laid out already, has one without a plan of its own).
      if (fmt->reformatPlan != nullptr || fmt->derivedChain != nullptr || fmt->header != nullptr) {
        return vhrfmrs;
      }
      return vhctosr;
    }
    case kLevelOutputVariable: {
      auto* fmt = static_cast<VariableOutputFormat*>(output->format);
      if (fmt->reformatPlan != nullptr || fmt->derivedChain != nullptr ||
          fmt->leadingLength != 0) {
        return vhrfmrv;
      }
      return inputFixed ? vhftovr : vhmixed_to_variable_writer;
    }
    default:
      vhinterr("VHOUPFN", 1);
  }
}

void vh_hang_reformat_plan(RecLevelProcInfo* output, OutputReformatPlan* plan) {
  switch (output->code) {
    case kLevelOutputFixed:
      static_cast<FixedOutputFormat*>(output->format)->reformatPlan = plan;
      break;
    case kLevelOutputStream:
      static_cast<StreamOutputFormat*>(output->format)->reformatPlan = plan;
      break;
    case kLevelOutputVariable:
      static_cast<VariableOutputFormat*>(output->format)->reformatPlan = plan;
      break;
    default:
      vhinterr("VHOUPFN", 1);
  }
}

OutputReformatPlan* vh_reformat_plan_of(const RecLevelProcInfo* output) {
  switch (output->code) {
    case kLevelOutputFixed:
      return static_cast<FixedOutputFormat*>(output->format)->reformatPlan;
    case kLevelOutputStream:
      return static_cast<StreamOutputFormat*>(output->format)->reformatPlan;
    case kLevelOutputVariable:
      return static_cast<VariableOutputFormat*>(output->format)->reformatPlan;
    default:
      return nullptr;
  }
}

OutputRecordProcedure vh_install_reformat_output(RecLevelProcInfo* input,
                                                 RecLevelProcInfo* output,
                                                 OutputReformatPlan* plan, int32_t mode) {
  vh_hang_reformat_plan(output, plan);
  return vhoupfn(input, output, mode);
}

bool vh_record_copy_road_available(RecordCopyRoad road) {
  if (road == RecordCopyRoad::Plain) return true;
#if defined(VH_BATCH_COPY_AVX2)
  return processor_runs_avx2() != 0;
#else
  return false;
#endif
}

char* vh_copy_whole_records(RecordCopyRoad road, char* out, char* const* records, int32_t count,
                            int32_t offset, int32_t n) {
#if defined(VH_BATCH_COPY_AVX2)
  if (road == RecordCopyRoad::Avx2) return copyBatchRecordsAvx2(out, records, count, offset, n);
#endif
  return copyBatchRecordsPlain(out, records, count, offset, n);
}

#undef VH_BATCH_COPY_AVX2
