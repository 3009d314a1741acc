// Separator replacement in multi-field values; see VHReplaceDelimiter.h.
#include "engine/functions/VHReplaceDelimiter.h"

#include <cstring>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/FieldHandling/EnclosedFieldScanner.h"
#include "engine/fields/vhrvecfl.h"

namespace {

// How the value's fields are separated, as its extraction told.
struct SeparatorLayout {
  bool blankRuns;                    // runs of blanks separate (kind 0)
  const unsigned char* separator;    // kind 1: the separator bytes
  std::int32_t separatorLength;
  const EnclosedFieldScanner* enclosed;  // the record's enclosing characters, or none
};

// Turns the extraction information into one layout for both operations, so that measuring and
// rewriting split a value alike. The pointers are borrowed from the information; nothing is copied
// or freed here.
SeparatorLayout layoutOf(const ExtractedValueInfo* information) {
  SeparatorLayout layout{};
  layout.blankRuns = information->mergeWhitespace == 0;
  layout.separator = information->separator;
  layout.separatorLength = information->separatorLength;
  // The enclosing characters count only when they are defined and the scanner has pairs; otherwise
  // enclosed stays null from the {} above, and nextSeparator searches the whole field. The cast
  // relies on the scanner being a DelimitedFieldScanner.
  if (information->enclosingDefined != 0 && information->scanner != nullptr) {
    const auto* scanner = static_cast<const DelimitedFieldScanner*>(information->scanner);
    const EnclosedFieldScanner* enclosed = scanner->enclosedScanner();
    if (enclosed != nullptr && enclosed->hasPairs()) layout.enclosed = enclosed;
  }
  return layout;
}

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// The next separator at or after `from`, skipping an enclosed part at the field's start: its
// offset and length, or false at the value's end.
bool nextSeparator(const SeparatorLayout& layout, const unsigned char* value, std::int32_t length,
                   std::int32_t from, std::int32_t* at, std::int32_t* size) {
  std::int32_t p = from;
  // Enclosure is looked at only where a field starts, so callers must pass as from the start of
  // the value or the byte after a separator.
  if (layout.enclosed != nullptr && p < length) {
    EnclosureAnalysis analysis{};
    const char* start = reinterpret_cast<const char*>(value + p);
    layout.enclosed->analyseField(start, reinterpret_cast<const char*>(value + length), &analysis);
    if (analysis.enclosed != 0) {
      const std::int32_t width = analysis.width > 0 ? analysis.width : 1;
      // An enclosed part left open reaches to the value's end, so no separator follows. Otherwise
      // the search goes on behind the closing character: for "a;b";c with closing offset 4 and
      // width 1 it resumes at offset 5, the second semicolon.
      p += analysis.open != 0 ? length - p : analysis.closingOffset + width;
    }
  }
  if (layout.blankRuns) {
    while (p < length && !isBlank(value[p])) ++p;
    // A run of blanks counts as one separator whatever its length: in "a", three blanks, "b" it is
    // found at 1 with size 3.
    if (p >= length) return false;
    std::int32_t end = p;
    while (end < length && isBlank(value[end])) ++end;
    *at = p;
    *size = end - p;
    return true;
  }
  const std::int32_t n = layout.separatorLength;
  if (n <= 0 || layout.separator == nullptr) return false;
  // The bound p + n <= length keeps memcmp inside the value; a separator cut off by the value's
  // end is not found.
  for (; p + n <= length; ++p) {
    if (value[p] == layout.separator[0] &&
        std::memcmp(value + p, layout.separator, static_cast<size_t>(n)) == 0) {
      *at = p;
      *size = n;
      return true;
    }
  }
  return false;
}

}  // namespace

void replaceDelimitersLength(const unsigned char* value, std::int32_t length,
                             const ExtractedValueInfo* information,
                             std::int32_t newSeparatorLength, std::int32_t* outLength) {
  const SeparatorLayout layout = layoutOf(information);
  std::int32_t total = length;
  std::int32_t from = 0;
  std::int32_t at = 0;
  std::int32_t size = 0;
  // Each separator changes the length by the difference of the two sizes, which may be negative.
  // "a;b;c" with a two-byte replacement gives 5 + 1 + 1 = 7.
  while (nextSeparator(layout, value, length, from, &at, &size)) {
    total += newSeparatorLength - size;
    from = at + size;
  }
  *outLength = total;
}

void replaceDelimiters(unsigned char* buffer, std::int32_t length,
                       const ExtractedValueInfo* information, const unsigned char* newSeparator,
                       std::int32_t newSeparatorLength, std::int32_t* room) {
  const SeparatorLayout layout = layoutOf(information);
  const std::int32_t capacity = *room;
  // Only the bytes that lie in the buffer are searched, while total starts from the full length;
  // current follows the bytes present as they shift.
  std::int32_t current = length < capacity ? length : capacity;
  std::int32_t total = length;
  std::int32_t from = 0;
  std::int32_t at = 0;
  std::int32_t size = 0;
  while (from < current && nextSeparator(layout, buffer, current, from, &at, &size)) {
    total += newSeparatorLength - size;
    if (newSeparatorLength <= size) {
      std::memcpy(buffer + at, newSeparator, static_cast<size_t>(newSeparatorLength));
      const std::int32_t rest = current - (at + size);
      if (newSeparatorLength < size && rest > 0) {
        std::memmove(buffer + at + newSeparatorLength, buffer + at + size, static_cast<size_t>(rest));
      }
      current -= size - newSeparatorLength;
    } else {
      // The rest moves right as far as the room allows; what is pushed beyond it is lost.
      std::int32_t keep = current - (at + size);
      const std::int32_t space = capacity - (at + newSeparatorLength);
      if (keep > space) keep = space;
      if (keep > 0) {
        std::memmove(buffer + at + newSeparatorLength, buffer + at + size, static_cast<size_t>(keep));
      }
      const std::int32_t written =
          newSeparatorLength < capacity - at ? newSeparatorLength : capacity - at;
      if (written > 0) std::memcpy(buffer + at, newSeparator, static_cast<size_t>(written));
      current = at + written + (keep > 0 ? keep : 0);
    }
    // The search resumes behind the new separator, so its own bytes are never taken for a
    // separator, even when it contains the old one.
    from = at + newSeparatorLength;
  }
  *room = total < capacity ? total : capacity;
}
