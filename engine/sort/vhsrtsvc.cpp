// Small services of the sort core; see vhsrtsvc.h.
#include "engine/sort/vhsrtsvc.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhthread.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhmpptype.h"
#include "engine/tasks/vhrpini.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"

namespace {

constexpr int kMsgBadDirection = 992;  // INVVARNKEYDIRECTION
constexpr int kMsgNoDate = 392;        // USDAT

// The status is returned whether or not it was also raised. Callers check the range first and
// return this result before they store, which leaves the target as it was.
int addFailed(ConversionStatus* status) {
  if (status != nullptr && status->raise != 0) vhperr_raise_resumable(kConversionIntegerOverflow, 0);
  return kConversionIntegerOverflow;
}

// Division rather than a bit mask lets the alignment be any positive number: 13 with alignment 8
// gives 20 / 8 * 8 = 16. Alignments of 1 or less return n and never reach the division.
int64_t roundUp(int64_t n, int32_t alignment) {
  if (alignment <= 1) return n;
  return (n + alignment - 1) / alignment * alignment;
}

}  // namespace

int vh_key_format_to_type(int code) {
  // Indexed by the code itself, so slot 0 is only filler; the range test sends 0 to the fallback.
  // Code 1 gives 4 and code 18 gives 12.
  static const int kTypes[19] = {21, 4, 6, 13, 14, 18, 19, 2, 3, 5, 8, 9, 7, 16, 20, 15, 17, 11, 12};
  return code >= 1 && code <= 18 ? kTypes[code] : 21;
}

int vh_key_direction(int code) {
  if (code != 1 && code != 2) vhperr_raise(kMsgBadDirection, 1024, 0);
  return code;
}

int vh_add_int8(int8_t* target, int32_t addend, ConversionStatus* status) {
  // The sum is formed in 32 bits and tested before narrowing, so 100 + 50 is seen as 150 and
  // refused instead of wrapping to a negative byte.
  const int32_t sum = *target + addend;
  if (sum < -128 || sum > 127) return addFailed(status);
  *target = static_cast<int8_t>(sum);
  return kConversionSuccess;
}

int vh_add_uint8(uint8_t* target, int32_t addend, ConversionStatus* status) {
  const int32_t sum = *target + addend;
  // The lower test matters because the addend is signed: 5 plus -6 is refused.
  if (sum < 0 || sum > 255) return addFailed(status);
  *target = static_cast<uint8_t>(sum);
  return kConversionSuccess;
}

CountedText* vh_counted_text_new(char* text, int32_t length) {
  auto* made = static_cast<CountedText*>(vhgtmef(sizeof(CountedText)));
  made->length = length;
  // Only the address is kept, so the text must live as long as the pair.
  made->data = text;
  return made;
}

void vh_time_of_day(int32_t* hour, int32_t* minute, int32_t* second, int32_t* hundredths) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own structure, so threads do not share a static result.
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) {
    vhperr(kMsgNoDate, 32, nullptr, 0);
    *hour = *minute = *second = *hundredths = 0;
    return;
  }
  *hour = local.tm_hour;
  *minute = local.tm_min;
  *second = local.tm_sec;
  *hundredths = 0;
}

int vh_file_kind_served_unbuffered(int32_t kind) {
  return kind == 2 || kind == 4 || kind == 5 ? 1 : 0;
}

void vh_tree_free(SortTreeNode* node) {
  if (node == nullptr) return;
  // Both children are read before the node's own block is released. The item is not freed here,
  // and recursion goes as deep as the tree is high.
  vh_tree_free(node->left);
  vh_tree_free(node->right);
  void* block = node;
  vhfrmef(&block);
}

int64_t vh_carry_length(const StoredRecordLayout* layout) {
  const int role = vh_get_mpp_type();
  // In the other roles the layout is not looked at, not even its kind.
  if (role != kMppNone && role != kMppPhase1Processor) {
    const RecordProcessingSettings* settings = vhrpini_get_settings();
    if (settings == nullptr) reportInternalError("SMRECLN", 2);
    return settings->maximumRecordLength;
  }
  switch (layout->kind) {
    case 1:
      // Only the record is rounded here; the prefix and extra byte come on top. Length 13,
      // alignment 8, prefix 4 and an extra byte give 16 + 4 + 1 = 21.
      return roundUp(layout->recordLength, layout->alignment) + layout->prefixLength +
             (layout->extraByte != 0 ? 1 : 0);
    case 2:
      // The length word is rounded together with the record, so 13 with alignment 8 gives 16.
      // Widening comes first so that adding 2 cannot overflow 32 bits.
      return roundUp(static_cast<int64_t>(layout->recordLength) + 2, layout->alignment);
    case 4: {
      const int64_t word = layout->wordLength == 4 ? 4 : layout->wordLength == 8 ? 8 : 2;
      // Here the prefix is rounded and the record length is not.
      return layout->recordLength + roundUp(layout->prefixLength, layout->alignment) +
             (layout->extraByte != 0 ? 1 : 0) + word;
    }
    default:
      reportInternalError("SMRECLN", 1);
  }
}

int32_t vh_copy_records_into_load(const StoredRecordLayout* layout, char* const* sources,
                                  int32_t count, char** destinations, int32_t entries,
                                  char** cursor, int64_t* room) {
  int32_t copied = 0;
  for (; copied < count && copied < entries; ++copied) {
    const char* start = sources[copied] - layout->pointerDistance;
    const auto* word = reinterpret_cast<const unsigned char*>(start);
    // The length is put together byte by byte, so the start need not be aligned. Bytes 1 and 4
    // mean 260; with alignment 8 and prefix 4 the record takes 264 + 4 + 2 = 270 bytes, and the
    // source must be readable that far, padding included.
    int64_t data = roundUp((word[0] << 8) | word[1], layout->alignment);
    if (data < layout->minimumLength) data = layout->minimumLength;
    const int64_t size = data + layout->prefixLength + 2;
    // Stopping instead of skipping keeps the order, and the returned count is the index of the
    // first source still to copy.
    if (size > *room) break;
    std::memcpy(*cursor, start, static_cast<size_t>(size));
    destinations[copied] = *cursor + layout->pointerDistance;
    *cursor += size;
    *room -= size;
  }
  return copied;
}

int64_t vh_merge_order_for_memory(int64_t memory, int withExtra, int32_t c, int32_t b, double d,
                                  double e, double f, int64_t* pointerBytes) {
  const int64_t a = vh_buffer_alignment();
  // Rounding starts from c - 1. With c = 1000, alignment 512 and a 32 KiB block, r is 1024 + 32768
  // = 33792; records of b = 100 then give q = 337 and 1348 pointer bytes.
  const int64_t r = (static_cast<int64_t>(c) - 1 + a - 1) / a * a +
                    std::max<int64_t>(vh_block_size(), 32768);
  const int64_t q = b > 0 ? r / b : 0;
  const double cost = 8.0 * static_cast<double>(q) + d + f * d +
                      (d + 4.0 * static_cast<double>(q)) * (withExtra != 0 ? e : 0.0);
  *pointerBytes = 4 * q;
  if (cost <= 0) return 0;
  // The cast drops the fraction, so only inputs that fit whole are counted.
  return static_cast<int64_t>(static_cast<double>(memory) / cost);
}

int vh_uint8_to_uint32(const uint8_t* source, uint32_t* target) {
  *target = *source;
  return kConversionSuccess;
}

int vh_uint32_to_uint8(const uint32_t* source, uint8_t* target, ConversionStatus* status) {
  if (*source > 255) return addFailed(status);
  *target = static_cast<uint8_t>(*source);
  return kConversionSuccess;
}

CountedText* vh_real_path(const char* text, int32_t length) {
  const std::string path(text, static_cast<size_t>(length > 0 ? length : 0));
  // Given a null buffer, realpath allocates its result with malloc. That is why it is released
  // with free, and only after the copy, since from may point into it.
  char* resolved = realpath(path.c_str(), nullptr);
  const char* from = resolved != nullptr ? resolved : path.c_str();
  const auto n = static_cast<int32_t>(std::strlen(from));
  auto* copy = static_cast<char*>(vhgtmef(n + 1));
  std::memcpy(copy, from, static_cast<size_t>(n) + 1);
  std::free(resolved);
  return vh_counted_text_new(copy, n);
}

DateRecord* vh_make_date_record(std::int64_t time, DateRecord* record) {
  if (record == nullptr) record = static_cast<DateRecord*>(vhgtmef(sizeof(DateRecord)));
  // Clearing first means that each early return below hands back a zeroed record.
  std::memset(record, 0, sizeof(DateRecord));
  std::tm local{};
  const auto t = static_cast<std::time_t>(time);
  if (time == -1 || localtime_r(&t, &local) == nullptr) {
    vhperr(kMsgNoDate, 2, nullptr, 0);
    return record;
  }
  // The five names in one call, split at the separators.
  char text[sizeof record->names];
  // Each name is followed by a separator, the last one too. strftime returns 0 when the result
  // does not fit.
  const size_t n = std::strftime(text, sizeof text, "%A5%a5%B5%b5%p5", &local);
  if (n == 0) {
    vhperr(kMsgNoDate, 2, nullptr, 0);
    return record;
  }
  record->dayOfMonth = local.tm_mday;
  record->weekday = local.tm_wday;
  record->month = local.tm_mon;
  record->year = local.tm_year + 1900;
  record->second = local.tm_sec;
  record->minute = local.tm_min;
  record->hour = local.tm_hour;
  std::memcpy(record->names, text, n);
  // These texts point into this record's own names array, so a bytewise copy of the record would
  // still refer to the original.
  CountedText* texts[5] = {&record->weekdayName, &record->weekdayShort, &record->monthName,
                            &record->monthShort, &record->amPm};
  size_t start = 0;
  for (CountedText* text : texts) {
    // For "Monday5Mon5..." the first text is 0 to 6 and the next starts at 7. An empty name, as %p
    // gives in some locales, becomes a text of length 0.
    size_t end = start;
    while (end < n && record->names[end] != '5') ++end;
    text->data = record->names + start;
    text->length = static_cast<int32_t>(end - start);
    start = end + 1;
  }
  return record;
}


void vh_output_buffer_handover(OutputWriteSet* set, int32_t output, void* context,
                               OutputWriteComplete complete) {
  const int32_t from = set->current[output];
  OutputWriteBuffer& old = set->buffers[from];
  const int64_t unwritten = old.length - old.offset;
  if (old.offset == 0 || unwritten <= 0) return;
  int32_t to = -1;
  for (int32_t i = 0; i < set->count; ++i) {
    const OutputWriteBuffer& b = set->buffers[i];
    // The output's own buffer is excluded, so source and destination of the copy below are
    // different buffers.
    if (i != from && b.pending == nullptr && b.length == 0) {
      to = i;
      break;
    }
  }
  if (to < 0) {
    // Every other buffer is busy: the first one's write is waited for.
    to = from == 0 ? 1 : 0;
    if (to >= set->count) reportInternalError("VHOBFHND", 1);  // a set of one buffer
    complete(context, &set->buffers[to]);
  }
  OutputWriteBuffer& fresh = set->buffers[to];
  if (unwritten > fresh.capacity) reportInternalError("VHOBFHND", 2);
  std::memcpy(fresh.start, old.start + old.offset, static_cast<size_t>(unwritten));
  fresh.offset = 0;
  fresh.length = unwritten;
  // Cutting the old buffer at its offset keeps the moved bytes from being written twice. With
  // offset 4096 and length 5000, 904 bytes move and the old length becomes 4096.
  old.length = old.offset;
  set->current[output] = to;
}

void vh_sortwork_spread(const SortString* strings, int64_t total, int64_t* spread, int64_t* rest) {
  int64_t onSortwork = 0;
  int64_t inMemory = 0;
  for (const SortString* s = strings; s != nullptr; s = s->next) {
    for (const StringPiece* p = s->firstPiece; p != nullptr; p = p->next) {
      // A piece counts on one side only; one marked in memory but without an area is counted by
      // its extents, if it has them.
      if (p->state == kPieceInMemory && p->area != nullptr) {
        inMemory += p->area->recordCursor - p->area->areaStart;
      } else if (p->extents != nullptr) {
        for (const SortworkExtent* e = p->extents->first; e != nullptr; e = e->next) {
          onSortwork += static_cast<int64_t>(e->blocks) * e->file->blockSize - e->padding;
        }
      }
    }
  }
  const int64_t left = total - inMemory;
  // The division is whole-number: 2,500,000 bytes on sortwork against 1,000,000 left give a spread
  // of 2, and less sortwork than left gives 0 while the rest is still reported.
  if (onSortwork > 0 && left > 0) {
    *spread = onSortwork / left;
    *rest = left;
  } else {
    *spread = 0;
    *rest = 0;
  }
}

void vh_worker_exit(int32_t workerKind) {
  // _exit skips atexit handlers and the flushing of stdio buffers.
  if (workerKind == 8) _exit(0);
  vh_thread_exit();
}

void vhsetbl(const RecordTableSource* source, RecordTableBlock* block, int noEntries,
             int64_t reserved) {
  bool counters = false;
  bool values = false;
  switch (source->kind) {
    case 1:
      counters = true;
      break;
    case 2:
      values = true;
      break;
    case 4:
      counters = true;
      values = source->valueSwitch == 1;
      break;
    default:
      vhinterr("VHSETBL", 1);
  }
  const bool entries = noEntries == 0;
  const bool sources = source->hasSourceBlock != 0;
  // The 12 is an 8-byte pointer plus a 4-byte source entry, which is taken off again without a
  // source block. The counter area is not part of it, so reserved has to cover counterBytes.
  const int64_t perRecord = 12 + (entries ? 16 : 0) + (values ? 4 : 0) - (sources ? 0 : 4);
  const int64_t room = (block->end - block->start) - reserved;
  // With 10,000 bytes, 1,000 reserved, entries and sources but no values, 9,000 / 28 gives 321
  // records. No room gives capacity 0.
  const int64_t capacity = room > 0 ? room / perRecord : 0;
  block->capacity = static_cast<int32_t>(capacity < INT32_MAX ? capacity : INT32_MAX);
  const auto n = static_cast<size_t>(block->capacity);
  // From here the cursor passes each table in turn; an absent table gets a null pointer and takes
  // no space.
  char* at = block->start;
  block->pointers = reinterpret_cast<char**>(at);
  at += 8 * n;
  block->values = values ? reinterpret_cast<int32_t*>(at) : nullptr;
  at += values ? 4 * n : 0;
  block->entries = entries ? at : nullptr;
  at += entries ? 16 * n : 0;
  block->sources = sources ? reinterpret_cast<int32_t*>(at) : nullptr;
  at += sources ? 4 * n : 0;
  block->counters = counters ? at : nullptr;
  at += counters ? source->counterBytes : 0;
  block->firstUnconsumed = 0;
  block->unconsumed = 0;
  block->tablesEnd = at;
}
