// Expansion of records with counted groups and the marking of their absent fields; see
// vhoccicp.h.
#include "engine/records/vhoccicp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/fields/CountedCounts.h"
#include "engine/fields/RecordInstance.h"

namespace {

// The work buffer holding the record being expanded (vhexpodo made it the record's data).
char* workBytes(RecordInstance* record) { return const_cast<char*>(record->data); }

// Makes n bytes of room at position: the bytes behind it move up and the record grows. The
// caller sizes the work buffer for the fully expanded record; a buffer that cannot take them is
// internal error (module, line).
char* makeRoom(RecordInstance* record, int32_t position, int32_t n, int32_t capacity,
               const char* module, int line) {
  if (n < 0 || record->length + static_cast<int64_t>(n) > capacity) {
    reportInternalError(module, line);
  }
  char* at = workBytes(record) + position;
  std::memmove(at + n, at, static_cast<size_t>(record->length - position));
  record->length += n;
  return at;
}

// The bytes a positional field takes by the mode flag: its gap and its own bytes.
void positionalWidth(const OccurrenceField* f, int32_t modeFlag, int32_t* gap, int32_t* own) {
  *gap = modeFlag == 1 ? f->gap : 0;
  *own = modeFlag == 1 ? f->length : f->fixedLength;
}

// The length of the delimited field at position of the record: up to the next separator, or to
// the record's end (*found 0).
int32_t delimitedLength(const RecordInstance* record, int32_t position,
                        const OccurrenceSeparator* separator, bool* found) {
  const char* data = record->data;
  const int32_t last = record->length - separator->length;
  for (int32_t i = position; i <= last; ++i) {
    if (std::memcmp(data + i, separator->bytes, static_cast<size_t>(separator->length)) == 0) {
      *found = true;
      return i - position;
    }
  }
  *found = false;
  return record->length > position ? record->length - position : 0;
}

// The occurrences the record gives the group: its count, read where the walk found the count
// field; a fixed group always has its largest number. -1 when the walk has not found the count.
int64_t occurrencesOf(const OccurrenceGroup* g, const RecordInstance* record,
                      const OccurrenceContext* context) {
  if (g->count < 0) return g->largest;
  const int32_t length = context->countLength[g->count];
  if (length < 0) return -1;
  const auto* standing =
      reinterpret_cast<const unsigned char*>(record->data) + context->countAt[g->count];
  const int64_t n =
      vh_counted_count_value(context->map->counts->counts[g->count], standing, length);
  if (n < g->smallest || n > g->largest) {
    vh_counted_out_of_range(g->smallest, g->largest, standing, length, context->recordNumber);
  }
  return n;
}

// The span of occurrence k of n present ones.
int32_t occurrenceSpan(const OccurrenceGroup* g, int64_t k, int64_t n) {
  int32_t span = g->occurrenceLength;
  if (k == 0) span -= g->adjustment;
  if (k == n - 1 && g->separatorFollows == 0) span += g->adjustment;
  return span;
}

void remember(OccurrenceContext* context, const OccurrenceField* f, int32_t at, int32_t length) {
  if (f->countOf < 0) return;
  context->countAt[f->countOf] = at;
  context->countLength[f->countOf] = length;
}

}  // namespace

void vh_occurrence_context_init(OccurrenceContext* context, const OccurrenceMap* map,
                                int64_t recordNumber) {
  context->map = map;
  context->recordNumber = recordNumber;
  context->ended = 0;
  const int32_t counts = map->counts != nullptr ? map->counts->countCount : 0;
  context->countAt = context->ownAt;
  context->countLength = context->ownLength;
  if (counts > kCountedNodesMost) {
    // Made the first time a thread walks a record of that many counts, kept for its later ones.
    thread_local std::vector<int32_t> at, length;
    if (at.size() < static_cast<size_t>(counts)) {
      at.resize(static_cast<size_t>(counts));
      length.resize(static_cast<size_t>(counts));
    }
    context->countAt = at.data();
    context->countLength = length.data();
  }
  std::fill(context->countLength, context->countLength + std::max(counts, kCountedNodesMost), -1);
}

int vhoccicp(int32_t modeFlag, const OccurrenceSeparator* separator, OccurrenceCursor* cursor,
             RecordInstance* record, OccurrenceContext* context, int32_t capacity,
             int32_t* start, int32_t* consumed, int32_t* position, int32_t limit) {
  *start = *position;
  const bool delimited = separator != nullptr;
  while (cursor->at < cursor->end && *position < limit) {
    OccurrenceField* f = cursor->at;
    const OccurrenceGroup* g = f->group;
    if (g == nullptr) {
      if (delimited) {
        if (context->ended != 0) {
          *position = record->length;
          return 0;
        }
        bool found = false;
        const int32_t own = delimitedLength(record, *position, separator, &found);
        remember(context, f, *position, own);
        *consumed += own + (found ? separator->length : 0);
        if (!found) {
          // The record's last field: a separator behind it lets filled occurrences follow.
          std::memcpy(makeRoom(record, record->length, separator->length, capacity,
                               "modules/vhoccicp", 1),
                      separator->bytes, static_cast<size_t>(separator->length));
          context->ended = 1;
        }
        *position += own + separator->length;
      } else {
        int32_t gap = 0;
        int32_t own = 0;
        positionalWidth(f, modeFlag, &gap, &own);
        if (*position + gap + own > limit) break;
        if (record->length - *position < gap + own) {
          *position = record->length;
          return 0;
        }
        remember(context, f, *position + gap, own);
        *position += gap + own;
        *consumed += gap + own;
      }
      ++cursor->at;
      continue;
    }

    if (!delimited &&
        *position + static_cast<int64_t>(g->largest) * g->occurrenceLength > limit) {
      break;
    }
    const int64_t n = occurrencesOf(g, record, context);
    // A count the walk passed stands before its group (the map's set-up).
    if (n < 0) reportInternalError("modules/vhoccicp", 2);
    OccurrenceField* first = f + 1;
    const int32_t per = g->occurrenceFields;
    for (int64_t k = 0; k < n; ++k) {
      const int32_t span = occurrenceSpan(g, k, n);
      if (!delimited && *position + span > limit) reportInternalError("modules/vhoccicp", 3);
      const int32_t end = delimited ? limit : *position + span;
      OccurrenceCursor inner{first + k * per, first + (k + 1) * per};
      int32_t levelStart = 0;
      if (vhoccicp(modeFlag, separator, &inner, record, context, capacity, &levelStart, consumed,
                   position, end) == 0) {
        return 0;
      }
      if (!delimited && *position < end) {
        // The bytes behind an occurrence's last field (its padding).
        if (record->length < end) {
          *position = record->length;
          return 0;
        }
        *consumed += end - *position;
        *position = end;
      }
    }
    for (int64_t k = n; k < g->largest; ++k) {
      int32_t written = 0;
      vhoccifl(*position, g->occurrenceLength, capacity, modeFlag, separator,
               {first + k * per, first + (k + 1) * per}, record, &written);
      *position += written;
    }
    cursor->at = first + static_cast<int64_t>(g->largest) * per;
  }
  return 1;
}

void vhoccifl(int32_t position, int32_t span, int32_t capacity, int32_t modeFlag,
              const OccurrenceSeparator* separator, OccurrenceCursor cursor,
              RecordInstance* record, int32_t* written) {
  const int32_t before = *written;
  const bool delimited = separator != nullptr;
  for (OccurrenceField* f = cursor.at; f < cursor.end; ++f) {
    const int32_t at = position + *written;
    if (f->group != nullptr) {
      const OccurrenceGroup* g = f->group;
      OccurrenceField* first = f + 1;
      for (int32_t k = 0; k < g->largest; ++k) {
        vhoccifl(position, g->occurrenceLength, capacity, modeFlag, separator,
                 {first + k * g->occurrenceFields, first + (k + 1) * g->occurrenceFields},
                 record, written);
      }
      f = first + static_cast<int64_t>(g->largest) * g->occurrenceFields - 1;
      continue;
    }
    int32_t gap = 0;
    int32_t own = 0;
    if (delimited) {
      own = f->fillLength;
    } else {
      positionalWidth(f, modeFlag, &gap, &own);
      if (*written - before + gap + own > span) own = 0;
    }
    const int32_t tail = delimited ? separator->length : 0;
    char* out = makeRoom(record, at, gap + own + tail, capacity, "modules/vhoccifl", 1);
    std::memset(out, 0, static_cast<size_t>(gap + own));
    if (f->fill != nullptr && own > 0) {
      const int32_t n = f->fillLength < own ? f->fillLength : own;
      std::memcpy(out + gap, f->fill, static_cast<size_t>(n));
    }
    if (delimited) std::memcpy(out + own, separator->bytes, static_cast<size_t>(tail));
    *written += gap + own + tail;
  }
  if (!delimited && *written - before < span) {
    const int32_t pad = span - (*written - before);
    std::memset(makeRoom(record, position + *written, pad, capacity, "modules/vhoccifl", 1), 0,
                static_cast<size_t>(pad));
    *written += pad;
  }
}

namespace {

// Marks every field of the descriptors as the record lacking them.
void markAbsent(OccurrenceField* from, OccurrenceField* to) {
  for (OccurrenceField* f = from; f < to; ++f) f->present = 0;
}

// The marking walk over one level; the position counts bytes of the record as read.
OccurrenceMarking markLevel(RecordInstance* record, OccurrenceContext* context,
                            int32_t* position, int32_t end, int32_t modeFlag,
                            OccurrenceCursor cursor) {
  const OccurrenceSeparator* separator = context->map->separator;
  OccurrenceMarking marking{1, nullptr};
  for (OccurrenceField* f = cursor.at; f < cursor.end; ++f) {
    const OccurrenceGroup* g = f->group;
    if (g == nullptr) {
      if (separator != nullptr) {
        if (context->ended != 0) {
          f->present = 0;
          continue;
        }
        bool found = false;
        const int32_t own = delimitedLength(record, *position, separator, &found);
        f->present = 1;
        remember(context, f, *position, own);
        *position += own + (found ? separator->length : 0);
        if (!found) context->ended = 1;
        continue;
      }
      int32_t gap = 0;
      int32_t own = 0;
      positionalWidth(f, modeFlag, &gap, &own);
      const bool held = *position + gap + own <= end && *position + gap + own <= record->length;
      f->present = held ? 1 : 0;
      if (held) remember(context, f, *position + gap, own);
      *position += gap + own;
      continue;
    }
    marking.lastGroup = g;
    f->present = 1;
    OccurrenceField* first = f + 1;
    const int32_t per = g->occurrenceFields;
    OccurrenceField* after = first + static_cast<int64_t>(g->largest) * per;
    int64_t n = occurrencesOf(g, record, context);
    if (n < 0) {
      markAbsent(f, after);
      marking.result = -1;
      f = after - 1;
      continue;
    }
    // In the record as read an occurrence holds its inner groups' present occurrences only;
    // the bytes behind its last field (its padding) are there whatever its counts.
    int32_t padding = 0;
    if (separator == nullptr) {
      padding = g->occurrenceLength;
      for (const OccurrenceField* m = first; m < first + per; ++m) {
        int32_t gap = 0;
        int32_t own = 0;
        if (m->group == nullptr) positionalWidth(m, modeFlag, &gap, &own);
        padding -= gap + own;
      }
    }
    for (int64_t k = 0; k < n; ++k) {
      const int64_t most = static_cast<int64_t>(*position) + occurrenceSpan(g, k, n);
      int32_t at = *position;
      OccurrenceMarking inner =
          markLevel(record, context, &at, most < end ? static_cast<int32_t>(most) : end,
                    modeFlag, {first + k * per, first + (k + 1) * per});
      if (inner.result != 1) marking.result = inner.result;
      if (inner.lastGroup != nullptr) marking.lastGroup = inner.lastGroup;
      *position = at + padding;
    }
    markAbsent(first + n * per, after);
    f = after - 1;
  }
  return marking;
}

}  // namespace

OccurrenceMarking vhodo_mark_absent(RecordInstance* record, OccurrenceContext* context,
                                    int32_t position, int32_t span, int32_t modeFlag,
                                    OccurrenceCursor cursor) {
  const int64_t end = static_cast<int64_t>(position) + span;
  return markLevel(record, context, &position,
                   end > INT32_MAX ? INT32_MAX : static_cast<int32_t>(end), modeFlag, cursor);
}
