// Delimited fields of the current record; see DelimitedInputLayout.h.
//
// Every locating rule walks the record once from the layout's start offset and writes one entry
// per field in order; the entries of fields past the record's end are marked absent afterwards,
// walking back from the last entry. Nothing here allocates per record: the entry array is sized
// at set-up, and range extraction writes added bytes into its caller's buffer, which only grows.
#include "engine/fields/DelimitedInputLayout.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/records/vhrecproc.h"

void delimitedinputlayout_init(DelimitedInputLayout* layout, const DelimitedScanInfo* info) {
  LocatedField* fields = layout->fields;
  const int32_t capacity = layout->capacity;
  const int32_t count = layout->fieldCount;
  *layout = DelimitedInputLayout{};
  // A layout made again for another input keeps its entries and its count of fields to locate.
  layout->fields = fields;
  layout->capacity = capacity;
  layout->fieldCount = count;
  layout->blankCount = 2;
  layout->bytesPerCharacter = 1;
  layout->blanks[0] = ' ';
  layout->blanks[1] = '\t';
  layout->source = info;
  if (info == nullptr) return;
  layout->hasSeparator = info->separatorLength > 0 ? 1 : 0;
  layout->separator = info->separator;
  layout->separatorLength = info->separatorLength;
  layout->separatorByte = info->separatorLength > 0 ? info->separator[0] : 0;
  layout->blanks[0] = info->blank[0];
  layout->blanks[1] = info->tab[0];
  layout->bytesPerCharacter = info->width > 0 ? info->width : 1;
  layout->blankSeparated = info->blankSeparated;
  layout->enclosingDefined = info->enclosed;
  layout->opens = info->opens;
  layout->closingOf = info->closing;
  layout->scanner = info->scanner;
  layout->startOffset = info->recordStart;
  if (layout->bytesPerCharacter > 1) {
    layout->wideBlanks = info->leading;
    layout->pairs = info->pairs;
    layout->pairCount = info->pairCount;
  }
}

void delimitedinputlayout_reserve(DelimitedInputLayout* layout, int32_t count) {
  if (count > layout->capacity) {
    int32_t capacity = layout->capacity * 2 > count ? layout->capacity * 2 : count;
    if (capacity < 8) capacity = 8;
    auto* fields = static_cast<LocatedField*>(vhgtmef(sizeof(LocatedField) * capacity));
    std::memset(static_cast<void*>(fields), 0, sizeof(LocatedField) * capacity);
    if (layout->fields != nullptr) {
      void* old = layout->fields;
      vhfrmef(&old);
    }
    layout->fields = fields;
    layout->capacity = capacity;
  }
  if (count > layout->fieldCount) layout->fieldCount = count;
}

DelimitedLocatingRule delimitedinputlayout_rule(const DelimitedInputLayout* layout) {
  if (layout->bytesPerCharacter > 1) {
    return layout->hasSeparator == 0 && layout->enclosingDefined == 0 ? kLocateWholeRecord
                                                                       : kLocateWideCharacters;
  }
  if (layout->enclosingDefined != 0) return kLocateEnclosed;
  if (layout->hasSeparator != 0 && layout->separatorLength >= 2) return kLocateSeveralByteSeparator;
  if (layout->hasSeparator == 0) return kLocateWholeRecord;
  if (layout->blankSeparated != 0) return kLocateBlankRuns;
  return kLocateSingleSeparator;
}

namespace {

inline bool isBlank(const DelimitedInputLayout* layout, uint8_t c) {
  return c == layout->blanks[0] || c == layout->blanks[1];
}

inline void setField(LocatedField* f, int32_t offset, int32_t length) {
  f->offset = offset;
  f->length = length;
  f->enclosed = 0;
  f->opening = nullptr;
  f->closing = nullptr;
  f->openingOffset = 0;
  f->stillOpen = 0;
  f->closingOffset = 0;
  f->doubledClosings = 0;
}

// Walking back from the last entry, entries that lie past the record (at or beyond its end when
// atEnd, strictly beyond it otherwise) become absent; the walk stops at the first inside.
void markAbsent(LocatedField* fields, int32_t count, int32_t length, bool atEnd) {
  for (int32_t i = count - 1; i >= 0; --i) {
    LocatedField* f = &fields[i];
    const bool outside = atEnd ? f->offset >= length : f->offset > length;
    if (!outside) break;
    setField(f, -1, 0);
  }
}

void wholeRecord(DelimitedInputLayout* layout, const uint8_t*, int32_t length) {
  LocatedField* fields = layout->fields;
  const int32_t start = layout->startOffset;
  for (int32_t i = 0; i < layout->fieldCount; ++i) {
    if (i == 0) {
      setField(&fields[i], start, length > start ? length - start : 0);
    } else {
      setField(&fields[i], length, 0);
    }
  }
  markAbsent(fields, layout->fieldCount, length, true);
}

void blankRuns(DelimitedInputLayout* layout, const uint8_t* data, int32_t length) {
  LocatedField* fields = layout->fields;
  int32_t at = layout->startOffset;
  for (int32_t i = 0; i < layout->fieldCount; ++i) {
    const int32_t start = at;
    int32_t p = start;
    while (p < length && isBlank(layout, data[p])) ++p;
    while (p < length && !isBlank(layout, data[p])) ++p;
    setField(&fields[i], start, p > start ? p - start : 0);
    at = p > start ? p : start;
  }
  markAbsent(fields, layout->fieldCount, length, true);
}

void singleSeparator(DelimitedInputLayout* layout, const uint8_t* data, int32_t length) {
  LocatedField* fields = layout->fields;
  const uint8_t separator = layout->separatorByte;
  int32_t at = layout->startOffset;
  for (int32_t i = 0; i < layout->fieldCount; ++i) {
    if (at > length) {
      setField(&fields[i], at, 0);
      continue;
    }
    const void* found = std::memchr(data + at, separator, static_cast<size_t>(length - at));
    const int32_t end =
        found != nullptr ? static_cast<int32_t>(static_cast<const uint8_t*>(found) - data) : length;
    setField(&fields[i], at, end - at);
    at = end + 1;
  }
  markAbsent(fields, layout->fieldCount, length, false);
}

// The offset of the next separator at or after from, or -1.
int32_t findSeparator(const DelimitedInputLayout* layout, const uint8_t* data, int32_t from,
                      int32_t length) {
  const int32_t n = layout->separatorLength;
  if (n <= 0) {
    // Blank-separated records with enclosing characters: a blank or tab ends the field.
    for (int32_t p = from; p < length; ++p) {
      if (isBlank(layout, data[p])) return p;
    }
    return -1;
  }
  const uint8_t first = layout->separator[0];
  for (int32_t p = from; p + n <= length; ++p) {
    const void* hit = std::memchr(data + p, first, static_cast<size_t>(length - p));
    if (hit == nullptr) return -1;
    p = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - data);
    if (p + n > length) return -1;
    if (n == 1 || std::memcmp(data + p, layout->separator, static_cast<size_t>(n)) == 0) return p;
  }
  return -1;
}

void severalByteSeparator(DelimitedInputLayout* layout, const uint8_t* data, int32_t length) {
  LocatedField* fields = layout->fields;
  const int32_t n = layout->separatorLength;
  int32_t at = layout->startOffset;
  bool ended = at > length;
  for (int32_t i = 0; i < layout->fieldCount; ++i) {
    if (ended) {
      setField(&fields[i], -1, 0);
      continue;
    }
    const int32_t separator = findSeparator(layout, data, at, length);
    if (separator < 0) {
      setField(&fields[i], at, length - at);
      ended = true;
      continue;
    }
    setField(&fields[i], at, separator - at);
    at = separator + n;
  }
}

// Notes how an enclosed field that starts at `at` ends: still open at the record's end, or at
// its last closing character (of width bytes); counted closing characters were met, the pairs
// of them doubled. Answers where the separator search goes on.
inline int32_t endEnclosure(LocatedField* f, int32_t counted, bool inside, int32_t lastClosing,
                            int32_t at, int32_t length, int32_t width) {
  f->doubledClosings = counted / 2;
  if (inside) {
    f->stillOpen = 1;
    f->closingOffset = length - at;
    return length;
  }
  f->closingOffset = lastClosing - at;
  return lastClosing + width;
}

bool separatorOnlyBlanks(const DelimitedInputLayout* layout) {
  if (layout->separatorLength <= 0) return true;
  for (int32_t i = 0; i < layout->separatorLength; ++i) {
    if (!isBlank(layout, layout->separator[i])) return false;
  }
  return true;
}

void enclosedFields(DelimitedInputLayout* layout, const uint8_t* data, int32_t length) {
  LocatedField* fields = layout->fields;
  const bool passBlanks = !separatorOnlyBlanks(layout);
  const int32_t separatorLength = layout->separatorLength > 0 ? layout->separatorLength : 1;
  int32_t at = layout->startOffset;
  for (int32_t i = 0; i < layout->fieldCount; ++i) {
    LocatedField* f = &fields[i];
    if (at > length) {
      setField(f, at, 0);
      continue;
    }
    setField(f, at, 0);
    int32_t p = at;
    if (passBlanks) {
      while (p < length && isBlank(layout, data[p])) ++p;
    }
    int32_t from = at;
    if (p < length && layout->opens[data[p]] != 0) {
      const uint8_t close = layout->closingOf[data[p]];
      f->enclosed = 1;
      f->opening = data + p;
      f->openingOffset = p - at;
      f->closing = &layout->closingOf[data[p]];
      int32_t counted = 0;
      bool inside = true;
      int32_t q = p + 1;
      int32_t lastClosing = -1;
      while (inside) {
        const void* hit = q < length ? std::memchr(data + q, close, static_cast<size_t>(length - q))
                                     : nullptr;
        if (hit == nullptr) break;
        q = static_cast<int32_t>(static_cast<const uint8_t*>(hit) - data);
        int32_t run = 0;
        while (q < length && data[q] == close) {
          ++run;
          ++q;
        }
        counted += run;
        lastClosing = q - 1;
        if ((run & 1) != 0) inside = false;
      }
      from = endEnclosure(f, counted, inside, lastClosing, at, length, 1);
    }
    const int32_t separator = findSeparator(layout, data, from, length);
    const int32_t end = separator >= 0 ? separator : length;
    f->length = end - at;
    at = separator >= 0 ? separator + separatorLength : length + 1;
  }
  markAbsent(fields, layout->fieldCount, length, false);
}

// Characters of two or four bytes: a field ends only at a separator that starts on a whole
// character of it (a byte of a character may equal a byte of the separator).
inline bool sameCharacter(const uint8_t* a, const uint8_t* b, int32_t width) {
  return std::memcmp(a, b, static_cast<size_t>(width)) == 0;
}

inline bool blankCharacter(const DelimitedInputLayout* layout, const uint8_t* p) {
  const int32_t w = layout->bytesPerCharacter;
  return sameCharacter(p, layout->wideBlanks, w) || sameCharacter(p, layout->wideBlanks + w, w);
}

// The closing character of the opening character at p, or null when p holds none.
const uint8_t* wideClosingOf(const DelimitedInputLayout* layout, const uint8_t* p) {
  const int32_t w = layout->bytesPerCharacter;
  for (int32_t i = 0; i < layout->pairCount; ++i) {
    const uint8_t* pair = layout->pairs + static_cast<ptrdiff_t>(2 * w * i);
    if (sameCharacter(p, pair, w)) return pair + w;
  }
  return nullptr;
}

// The offset of the next separator at or after from, stepping by whole characters, or -1;
// without a separator string a blank or tab ends the field.
int32_t findWideSeparator(const DelimitedInputLayout* layout, const uint8_t* data, int32_t from,
                          int32_t length) {
  const int32_t w = layout->bytesPerCharacter;
  const int32_t n = layout->separatorLength;
  if (n <= 0) {
    for (int32_t p = from; p + w <= length; p += w) {
      if (blankCharacter(layout, data + p)) return p;
    }
    return -1;
  }
  const uint8_t first = layout->separator[0];
  for (int32_t p = from; p + n <= length; p += w) {
    if (data[p] == first && std::memcmp(data + p, layout->separator, static_cast<size_t>(n)) == 0)
      return p;
  }
  return -1;
}

bool wideSeparatorOnlyBlanks(const DelimitedInputLayout* layout) {
  const int32_t w = layout->bytesPerCharacter;
  for (int32_t i = 0; i + w <= layout->separatorLength; i += w) {
    if (!blankCharacter(layout, layout->separator + i)) return false;
  }
  return true;
}

// Fields separated by runs of blanks and tabs, as blankRuns: a field takes the blanks in front
// of it. Bytes of a last character cut short belong to the last field.
void wideBlankRuns(DelimitedInputLayout* layout, const uint8_t* data, int32_t length) {
  LocatedField* fields = layout->fields;
  const int32_t w = layout->bytesPerCharacter;
  int32_t at = layout->startOffset;
  for (int32_t i = 0; i < layout->fieldCount; ++i) {
    const int32_t start = at;
    int32_t p = start;
    while (p + w <= length && blankCharacter(layout, data + p)) p += w;
    while (p + w <= length && !blankCharacter(layout, data + p)) p += w;
    if (p < length && p + w > length) p = length;
    setField(&fields[i], start, p > start ? p - start : 0);
    at = p > start ? p : start;
  }
  markAbsent(fields, layout->fieldCount, length, true);
}

// Fields of two- or four-byte characters apart by a separator, enclosed or not (as
// enclosedFields and severalByteSeparator for one-byte characters).
void wideFields(DelimitedInputLayout* layout, const uint8_t* data, int32_t length) {
  if (layout->blankSeparated != 0 && layout->enclosingDefined == 0) {
    wideBlankRuns(layout, data, length);
    return;
  }
  LocatedField* fields = layout->fields;
  const int32_t w = layout->bytesPerCharacter;
  const bool passBlanks = !wideSeparatorOnlyBlanks(layout);
  const int32_t separatorLength = layout->separatorLength > 0 ? layout->separatorLength : w;
  int32_t at = layout->startOffset;
  for (int32_t i = 0; i < layout->fieldCount; ++i) {
    LocatedField* f = &fields[i];
    setField(f, at, 0);
    if (at > length) continue;
    int32_t from = at;
    if (layout->enclosingDefined != 0) {
      int32_t p = at;
      if (passBlanks) {
        while (p + w <= length && blankCharacter(layout, data + p)) p += w;
      }
      const uint8_t* close = p + w <= length ? wideClosingOf(layout, data + p) : nullptr;
      if (close != nullptr) {
        f->enclosed = 1;
        f->opening = data + p;
        f->openingOffset = p - at;
        f->closing = close;
        // The enclosure ends at the last closing character of an odd run: one of an even run
        // is doubled data.
        int32_t counted = 0;
        bool inside = true;
        int32_t lastClosing = -1;
        for (int32_t q = p + w; inside && q + w <= length;) {
          if (!sameCharacter(data + q, close, w)) {
            q += w;
            continue;
          }
          int32_t run = 0;
          while (q + w <= length && sameCharacter(data + q, close, w)) {
            ++run;
            q += w;
          }
          counted += run;
          lastClosing = q - w;
          if ((run & 1) != 0) inside = false;
        }
        from = endEnclosure(f, counted, inside, lastClosing, at, length, w);
      }
    }
    const int32_t separator = findWideSeparator(layout, data, from, length);
    const int32_t end = separator >= 0 ? separator : length;
    f->length = end - at;
    at = separator >= 0 ? separator + separatorLength : length + 1;
  }
  markAbsent(fields, layout->fieldCount, length, false);
}

}  // namespace

void delimitedinputlayout_locate(DelimitedInputLayout* layout, const uint8_t* data,
                                 int32_t length) {
  if (layout->fieldCount <= 0) return;
  if (layout->fields == nullptr || layout->capacity < layout->fieldCount) {
    reportInternalError(__FILE__, __LINE__);
  }
  switch (delimitedinputlayout_rule(layout)) {
    case kLocateWholeRecord:
      wholeRecord(layout, data, length);
      break;
    case kLocateBlankRuns:
      blankRuns(layout, data, length);
      break;
    case kLocateSingleSeparator:
      singleSeparator(layout, data, length);
      break;
    case kLocateSeveralByteSeparator:
      severalByteSeparator(layout, data, length);
      break;
    case kLocateEnclosed:
      enclosedFields(layout, data, length);
      break;
    case kLocateWideCharacters:
      wideFields(layout, data, length);
      break;
  }
}

namespace {

const LocatedField* fieldAt(const DelimitedInputLayout* layout, int32_t index) {
  if (index < 0 || index >= layout->fieldCount || layout->fields[index].offset < 0) return nullptr;
  return &layout->fields[index];
}

// Where a field's text starts (blanks passed over with skip) and its length from there; an
// absent field starts at the record's end with length 0.
void fieldText(const DelimitedInputLayout* layout, const LocatedField* f, const uint8_t* data,
               int32_t length, int32_t skip, int32_t* start, int32_t* size) {
  if (f == nullptr) {
    *start = length;
    *size = 0;
    return;
  }
  int32_t s = f->offset;
  int32_t n = f->length;
  if (skip != 0) {
    const int32_t w = layout->bytesPerCharacter;
    if (w == 1) {
      while (n > 0 && isBlank(layout, data[s])) {
        ++s;
        --n;
      }
    } else {
      while (n >= w && blankCharacter(layout, data + s)) {
        s += w;
        n -= w;
      }
    }
  }
  *start = s;
  *size = n;
}

uint8_t* room(DelimitedRangeBuffer* buffer, int32_t needed) {
  if (buffer->bytes == nullptr || buffer->capacity < needed) {
    if (buffer->bytes != nullptr) {
      void* old = buffer->bytes;
      vhfrmef(&old);
    }
    buffer->bytes = static_cast<uint8_t*>(vhgtmef(needed > 0 ? needed : 1));
    buffer->capacity = needed > 0 ? needed : 1;
  }
  return buffer->bytes;
}

// The notes' array with room for count separators, emptied.
int32_t* noteRoom(DelimitedRangeBuffer* buffer, int32_t count) {
  if (buffer->separatorOffsets == nullptr || buffer->separatorCapacity < count) {
    if (buffer->separatorOffsets != nullptr) {
      void* old = buffer->separatorOffsets;
      vhfrmef(&old);
    }
    const int32_t capacity = count > 4 ? count : 4;
    buffer->separatorOffsets = static_cast<int32_t*>(
        vhgtmef(static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(int32_t))));
    buffer->separatorCapacity = capacity;
  }
  buffer->separators = SpanSeparators{buffer->separatorOffsets, 0, 0};
  return buffer->separatorOffsets;
}

// delimitedrange_reduce for characters of width bytes (opening and closing one character each).
// Bytes of a last character cut short are kept.
int32_t reduceWide(const uint8_t* value, int32_t length, const uint8_t* opening,
                   const uint8_t* closing, int32_t w, uint8_t* out) {
  if (length < w || !sameCharacter(value, opening, w)) {
    if (length > 0) std::memmove(out, value, static_cast<size_t>(length));
    return length > 0 ? length : 0;
  }
  const int32_t units = length / w;
  int32_t run = 0;
  while (run < units - 1 && sameCharacter(value + (units - 1 - run) * w, closing, w)) ++run;
  const int32_t endUnit = (run & 1) != 0 ? units - 1 : units;
  int32_t n = 0;
  for (int32_t i = 1; i < endUnit; ++i) {
    const uint8_t* c = value + i * w;
    std::memcpy(out + n, c, static_cast<size_t>(w));
    n += w;
    if (sameCharacter(c, closing, w) && i + 1 < endUnit && sameCharacter(c + w, closing, w)) ++i;
  }
  const int32_t cut = length - units * w;
  if (cut > 0 && endUnit == units) {
    std::memcpy(out + n, value + units * w, static_cast<size_t>(cut));
    n += cut;
  }
  return n;
}

// Whether the layout's fields are separated by separator bytes that a span's notes can name.
bool notedSeparators(const DelimitedInputLayout* layout) {
  return layout->hasSeparator != 0 && layout->blankSeparated == 0 && layout->separatorLength > 0;
}

// A span of several fields with enclosed ones among them, each field of the span without its
// enclosing characters and its doubled closing characters made single, joined by the separators
// the record has between them. The span's bytes (*value, *valueLength) are replaced by the result
// in buffer; false, with nothing changed, when no field of the span is enclosed. The result is
// never longer than the span, so the buffer needs no more room than the span's length.
bool reduceElements(const DelimitedInputLayout* layout, const DelimitedRangeReference* range,
                    const uint8_t* data, DelimitedRangeBuffer* buffer, const uint8_t** value,
                    int32_t* valueLength) {
  bool anyEnclosed = false;
  for (int32_t i = range->firstField; i <= range->lastField; ++i) {
    const LocatedField* f = fieldAt(layout, i);
    if (f == nullptr) break;
    anyEnclosed = anyEnclosed || f->enclosed != 0;
  }
  if (!anyEnclosed || *valueLength <= 0) return false;
  const int32_t spanStart = static_cast<int32_t>(*value - data);
  const int32_t spanEnd = spanStart + *valueLength;
  uint8_t* out = room(buffer, *valueLength);
  int32_t* notes = noteRoom(buffer, range->lastField - range->firstField);
  const bool noting = notedSeparators(layout);
  int32_t noted = 0;
  int32_t n = 0;
  int32_t copiedTo = spanStart;  // the bytes before this offset are written (or passed over)
  for (int32_t i = range->firstField; i <= range->lastField; ++i) {
    const LocatedField* f = fieldAt(layout, i);
    if (f == nullptr || f->offset > spanEnd) break;
    int32_t from = f->offset > spanStart ? f->offset : spanStart;
    const int32_t to = f->offset + f->length < spanEnd ? f->offset + f->length : spanEnd;
    // The separator between the previous field and this one, as the record has it.
    if (from > copiedTo) {
      if (noting && from - copiedTo == layout->separatorLength &&
          noted < range->lastField - range->firstField) {
        notes[noted++] = n;
      }
      std::memcpy(out + n, data + copiedTo, static_cast<size_t>(from - copiedTo));
      n += from - copiedTo;
    }
    if (to > from) {
      const int32_t opening = f->offset + f->openingOffset;
      if (f->enclosed != 0 && from <= opening) {
        // The text between the enclosing characters, as the field's own value has it: blanks
        // around them belong to no text of the field.
        const int32_t w = layout->bytesPerCharacter;
        int32_t end = to;
        if (f->stillOpen == 0 && f->offset + f->closingOffset + w < end) {
          end = f->offset + f->closingOffset + w;
        }
        n += w == 1 ? delimitedrange_reduce(data + opening, end - opening, *f->opening,
                                            *f->closing, out + n)
                    : reduceWide(data + opening, end - opening, f->opening, f->closing, w,
                                 out + n);
      } else {
        std::memcpy(out + n, data + from, static_cast<size_t>(to - from));
        n += to - from;
      }
    }
    copiedTo = to > from ? to : from;
  }
  *value = out;
  *valueLength = n;
  if (noted > 0) buffer->separators = SpanSeparators{notes, noted, layout->separatorLength};
  return true;
}

}  // namespace

int32_t delimitedrange_locate(const DelimitedRangeReference* range,
                              const DelimitedInputLayout* layout, const uint8_t* data,
                              int32_t length, const uint8_t** value, int32_t* valueLength,
                              DelimitedRangeInfo* info) {
  const LocatedField* first = fieldAt(layout, range->firstField);
  int32_t firstStart = 0;
  int32_t firstLength = 0;
  fieldText(layout, first, data, length, range->skipFirst, &firstStart, &firstLength);
  if (first == nullptr) info->missing = 1;
  int32_t end = length;
  int32_t count = 1;
  if (range->lastField < 0) {
    info->spansSeparators = 1;
  } else {
    const LocatedField* last = fieldAt(layout, range->lastField);
    int32_t lastStart = 0;
    int32_t lastLength = 0;
    fieldText(layout, last, data, length, range->skipLast, &lastStart, &lastLength);
    end = lastStart + lastLength;
    const int32_t through = (range->endPosition + 1) * layout->bytesPerCharacter;
    if (last != nullptr && range->endPosition >= 0 && lastStart + through < end) {
      end = lastStart + through;
    }
    if (range->lastField > range->firstField) {
      for (int32_t i = range->lastField; i > range->firstField && fieldAt(layout, i) == nullptr;
           --i) {
        ++count;
      }
      info->spansSeparators = 1;
    }
  }
  const int32_t from = range->startPosition > 0 ? range->startPosition : 0;
  int32_t start = firstStart + from * layout->bytesPerCharacter;
  if (start > firstStart + firstLength) start = firstStart + firstLength;
  *value = data + start;
  *valueLength = end > start ? end - start : 0;
  return count;
}

const SpanSeparators* delimitedrange_note_separators(const DelimitedRangeReference* range,
                                                     const DelimitedInputLayout* layout,
                                                     int32_t valueOffset, int32_t valueLength,
                                                     DelimitedRangeBuffer* buffer) {
  buffer->separators = SpanSeparators{buffer->separatorOffsets, 0, 0};
  if (range->lastField <= range->firstField || !notedSeparators(layout)) return nullptr;
  int32_t* notes = noteRoom(buffer, range->lastField - range->firstField);
  const int32_t width = layout->separatorLength;
  const int32_t end = valueOffset + valueLength;
  int32_t noted = 0;
  for (int32_t i = range->firstField; i < range->lastField; ++i) {
    const LocatedField* f = fieldAt(layout, i);
    const LocatedField* next = fieldAt(layout, i + 1);
    if (f == nullptr || next == nullptr) break;
    // The separator runs from the field's end to the next field's start.
    const int32_t at = f->offset + f->length;
    if (next->offset != at + width || at < valueOffset) continue;
    if (at + width > end) break;
    notes[noted++] = at - valueOffset;
  }
  if (noted == 0) return nullptr;
  buffer->separators = SpanSeparators{notes, noted, width};
  return &buffer->separators;
}

int32_t delimitedrange_reduce(const uint8_t* value, int32_t length, uint8_t opening,
                              uint8_t closing, uint8_t* out) {
  if (length <= 0 || value[0] != opening) {
    if (length > 0) std::memmove(out, value, static_cast<size_t>(length));
    return length > 0 ? length : 0;
  }
  // The closing character that ends the value is the last of an odd run at its end.
  int32_t end = length;
  int32_t run = 0;
  while (run < length - 1 && value[length - 1 - run] == closing) ++run;
  if ((run & 1) != 0) end = length - 1;
  int32_t n = 0;
  for (int32_t i = 1; i < end; ++i) {
    out[n++] = value[i];
    if (value[i] == closing && i + 1 < end && value[i + 1] == closing) ++i;
  }
  return n;
}

namespace {

// delimitedrange_extract of one enclosed field of characters of two or four bytes: its whole
// value with its enclosing characters, or a piece of its text (positions in characters),
// enclosed again unless an end position is given and both skip flags are equal.
int32_t wideEnclosedField(const DelimitedRangeReference* range,
                          const DelimitedInputLayout* layout, const LocatedField* first,
                          const uint8_t* data, DelimitedRangeBuffer* buffer,
                          const uint8_t** value, int32_t* valueLength, DelimitedRangeInfo* info) {
  const int32_t w = layout->bytesPerCharacter;
  const uint8_t* opening = first->opening;
  const uint8_t* closing = first->closing;
  const uint8_t* open = data + first->offset + first->openingOffset;
  info->opening = opening[0];
  info->closing = closing[0];
  const int32_t raw = first->closingOffset - first->openingOffset + (first->stillOpen ? 0 : w);
  if (range->startPosition <= 0 && range->endPosition < 0 && range->skipFirst == 0 &&
      range->skipLast == 0) {
    if (first->stillOpen != 0) {
      uint8_t* out = room(buffer, raw + w);
      std::memcpy(out, open, static_cast<size_t>(raw));
      std::memcpy(out + raw, closing, static_cast<size_t>(w));
      *value = out;
      *valueLength = raw + w;
    } else {
      *value = open;
      *valueLength = raw;
    }
    info->enclosed = 1;
    info->doubledClosings = first->doubledClosings;
    info->lastIndex = *valueLength - 1;
    return 1;
  }
  // The result is built in front of the reduced text: at most the opening character, every
  // character doubled and the closing character.
  const int32_t front = 2 * raw + 2 * w;
  uint8_t* out = room(buffer, front + raw);
  uint8_t* text = out + front;
  const int32_t textLength = reduceWide(open, raw, opening, closing, w, text);
  int32_t s = 0;
  if (range->skipFirst != 0) {
    while (s + w <= textLength && blankCharacter(layout, text + s)) s += w;
  }
  s += range->startPosition > 0 ? range->startPosition * w : 0;
  if (s > textLength) s = textLength;
  int32_t e = textLength;
  if (range->endPosition >= 0) {
    int32_t b = 0;
    if (range->skipLast != 0) {
      while (b + w <= textLength && blankCharacter(layout, text + b)) b += w;
    }
    if (b + (range->endPosition + 1) * w < e) e = b + (range->endPosition + 1) * w;
  }
  const int32_t n = e > s ? e - s : 0;
  if (range->skipFirst == range->skipLast && range->endPosition >= 0) {
    std::memmove(out, text + s, static_cast<size_t>(n));
    *value = out;
    *valueLength = n;
    return 0;
  }
  int32_t m = 0;
  int32_t doubled = 0;
  std::memcpy(out + m, opening, static_cast<size_t>(w));
  m += w;
  for (int32_t i = s; i + w <= s + n; i += w) {
    std::memcpy(out + m, text + i, static_cast<size_t>(w));
    m += w;
    if (sameCharacter(text + i, closing, w)) {
      std::memcpy(out + m, closing, static_cast<size_t>(w));
      m += w;
      ++doubled;
    }
  }
  std::memcpy(out + m, closing, static_cast<size_t>(w));
  m += w;
  *value = out;
  *valueLength = m;
  info->enclosed = 1;
  info->doubledClosings = doubled;
  info->lastIndex = m - 1;
  return 1;
}

}  // namespace

int32_t delimitedrange_extract(const DelimitedRangeReference* range,
                               const DelimitedInputLayout* layout, const uint8_t* data,
                               int32_t length, DelimitedRangeBuffer* buffer,
                               const uint8_t** value, int32_t* valueLength,
                               DelimitedRangeInfo* info) {
  buffer->separators = SpanSeparators{buffer->separatorOffsets, 0, 0};
  const LocatedField* first = fieldAt(layout, range->firstField);
  info->fieldOffset = first != nullptr ? first->offset : -1;
  info->fieldLength = first != nullptr ? first->length : 0;
  const bool single = range->lastField == range->firstField;
  if (single && first != nullptr && first->enclosed != 0 && layout->bytesPerCharacter > 1) {
    return wideEnclosedField(range, layout, first, data, buffer, value, valueLength, info);
  }
  if (single && first != nullptr && first->enclosed != 0) {
    const uint8_t opening = *first->opening;
    const uint8_t closing = *first->closing;
    const uint8_t* open = data + first->offset + first->openingOffset;
    info->opening = opening;
    info->closing = closing;
    if (range->startPosition <= 0 && range->endPosition < 0 && range->skipFirst == 0 &&
        range->skipLast == 0) {
      // The whole field from its opening through its closing character.
      const int32_t n = first->closingOffset - first->openingOffset + (first->stillOpen ? 0 : 1);
      if (first->stillOpen != 0) {
        uint8_t* out = room(buffer, n + 1);
        std::memcpy(out, open, static_cast<size_t>(n));
        out[n] = closing;
        *value = out;
        *valueLength = n + 1;
      } else {
        *value = open;
        *valueLength = n;
      }
      info->enclosed = 1;
      info->doubledClosings = first->doubledClosings;
      info->lastIndex = *valueLength - 1;
      return 1;
    }
    // A piece of the field's text: the escapes undone, then the positions applied within it.
    const int32_t raw = first->closingOffset - first->openingOffset + (first->stillOpen ? 0 : 1);
    // The buffer holds the result (at most the opening character, every byte doubled and the
    // closing character) in front of the reduced text, so building never overtakes the text.
    const int32_t front = 2 * raw + 2;
    uint8_t* out = room(buffer, front + raw);
    uint8_t* text = out + front;
    const int32_t textLength = delimitedrange_reduce(open, raw, opening, closing, text);
    int32_t s = 0;
    if (range->skipFirst != 0) {
      while (s < textLength && isBlank(layout, text[s])) ++s;
    }
    s += range->startPosition > 0 ? range->startPosition : 0;
    if (s > textLength) s = textLength;
    int32_t e = textLength;
    if (range->endPosition >= 0) {
      int32_t b = 0;
      if (range->skipLast != 0) {
        while (b < textLength && isBlank(layout, text[b])) ++b;
      }
      if (b + range->endPosition + 1 < e) e = b + range->endPosition + 1;
    }
    const int32_t n = e > s ? e - s : 0;
    if (range->skipFirst == range->skipLast && range->endPosition >= 0) {
      std::memmove(out, text + s, static_cast<size_t>(n));
      *value = out;
      *valueLength = n;
      return 0;
    }
    // Enclosed again, each closing character inside doubled.
    int32_t m = 0;
    int32_t doubled = 0;
    uint8_t* again = out;
    again[m++] = opening;
    for (int32_t i = s; i < s + n; ++i) {
      again[m++] = text[i];
      if (text[i] == closing) {
        again[m++] = closing;
        ++doubled;
      }
    }
    again[m++] = closing;
    *value = again;
    *valueLength = m;
    info->enclosed = 1;
    info->doubledClosings = doubled;
    info->lastIndex = m - 1;
    return 1;
  }
  const int32_t count =
      delimitedrange_locate(range, layout, data, length, value, valueLength, info);
  if (range->lastField > range->firstField && first != nullptr) {
    if (reduceElements(layout, range, data, buffer, value, valueLength)) return count;
  }
  // The notes keep their offsets when the closing character is appended below.
  delimitedrange_note_separators(range, layout, static_cast<int32_t>(*value - data),
                                 *valueLength, buffer);
  const LocatedField* last = range->lastField >= 0 ? fieldAt(layout, range->lastField) : nullptr;
  if (last != nullptr && last->enclosed != 0 && last->stillOpen != 0 && *valueLength >= 0) {
    const int32_t n = *valueLength;
    const int32_t w = layout->bytesPerCharacter;
    uint8_t* out = room(buffer, n + w);
    std::memmove(out, *value, static_cast<size_t>(n));
    std::memcpy(out + n, last->closing, static_cast<size_t>(w));
    *value = out;
    *valueLength = n + w;
  }
  return count;
}
