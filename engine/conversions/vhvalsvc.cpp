// Value, text and descriptor services; see vhvalsvc.h.
#include "engine/conversions/vhvalsvc.h"

#include <cstdio>
#include <cstring>

#include "common/ValueHandling/DateMaskElement.h"
#include "engine/language/vhdte.h"
#include "engine/api/vhtime.h"

#include "engine/api/vhlocale.h"
#include "engine/conversions/vhcven.h"

// Formats scaled digits and clock ticks, builds and copies date mask lists, and offers small
// parsing and comparing helpers. Mask lists are singly linked: an element of kind 1 is a literal
// whose value is its text length, one of kind 2 a part whose value is its token. The default mask
// is made on first use and then shared, while vhdcdmel gives a caller a list of its own from
// general storage.
int vh_format_scaled_digits(char* text, int32_t length, char* target, int32_t targetLength,
                            int32_t integerDigits, int32_t fractionDigits) {
  int32_t pointLength = 0;
  const char* point = vhlocale_decimal_point(&pointLength);
  int32_t n = length;
  if (fractionDigits > 0 && fractionDigits <= length) {
    char* at = text + length - fractionDigits;
    // The fraction shifts within the same buffer, so the ranges can overlap and memmove is needed.
    // With "12345", 2 fraction digits and a one-byte point, "45" moves right by one, the text
    // becomes "123.45" and n is 6.
    std::memmove(at + pointLength, at, static_cast<size_t>(fractionDigits));
    std::memcpy(at, point, static_cast<size_t>(pointLength));
    n += pointLength;
  }
  return vhconsen(text, n, target, targetLength, integerDigits, fractionDigits, 1);
}

namespace {

DateMaskElement* element(int32_t kind, int32_t value, const char* text, DateMaskElement* next) {
  auto* e = new DateMaskElement{kind, value, 0, text, next};
  return e;
}

}  // namespace

const DateMaskRecord* vh_default_datetime_mask() {
  // The static initializer runs once even when several threads arrive together; later calls return
  // the same record, so its elements must not be changed.
  static const DateMaskRecord* record = [] {
    // Built back to front: token 2, " ", 7, "/", 1, "/", 12, " ", 14, ":", 18, ":", 20, " ", 16,
    // " ", 24.
    DateMaskElement* list = element(2, 24, nullptr, nullptr);
    const struct {
      int32_t kind;
      int32_t value;
      const char* text;
    } items[] = {{2, 16, nullptr}, {1, 1, " "}, {2, 20, nullptr}, {1, 1, ":"}, {2, 18, nullptr},
                 {1, 1, ":"},      {2, 14, nullptr}, {1, 1, " "}, {2, 12, nullptr}, {1, 1, "/"},
                 {2, 1, nullptr},  {1, 1, "/"},  {2, 7, nullptr},  {1, 1, " "},  {2, 2, nullptr}};
    list->kind = 2;
    list = element(1, 1, " ", list);
    // Each item goes in front of the list, so the table reads backwards and its last entry, token
    // 2, becomes the head.
    for (const auto& item : items) list = element(item.kind, item.value, item.text, list);
    return new DateMaskRecord{-1, list};
  }();
  return record;
}

void vh_format_ticks(int64_t ticks, char* target) {
  HoursRecord split{};
  vh_split_ticks(ticks, &split);
  const int32_t hours = split.hours;
  const int32_t minutes = split.minutes;
  const int32_t seconds = split.seconds;
  const int32_t hundredths = split.hundredths;
  char text[32];
  // A seventh hour digit would widen the text past 15 characters and push the hundredths out of
  // the copy below.
  if (hours > 999999) {
    std::snprintf(text, sizeof text, "******:%02d:%02d.%02d", minutes, seconds, hundredths);
  } else {
    std::snprintf(text, sizeof text, "%6d:%02d:%02d.%02d", hours, minutes, seconds, hundredths);
  }
  // Exactly 15 bytes are written, with no terminating null; the target needs no more room than
  // that.
  std::memcpy(target, text, 15);
}

#include "common/Generic/Utilities/StringUtilityFunctions.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"

DateMaskElement* vhdcdmel(const DateMaskElement* list) {
  DateMaskElement* head = nullptr;
  DateMaskElement** next = &head;
  for (const DateMaskElement* e = list; e != nullptr; e = e->next) {
    if (e->kind < 1 || e->kind > 3) vhinterr("VHDCDMEL", e->kind);
    auto* copy = static_cast<DateMaskElement*>(vhgtmef(sizeof(DateMaskElement)));
    *copy = *e;
    copy->next = nullptr;
    // Only a literal with a length gets its own text; other elements keep the pointer taken over
    // by the structure copy.
    if (e->kind == 1 && e->value > 0) {
      auto* text = static_cast<char*>(vhgtmef(e->value));
      std::memcpy(text, e->text, static_cast<size_t>(e->value));
      copy->text = text;
    }
    *next = copy;
    next = &copy->next;
  }
  return head;
}

DateMaskElement* vh_new_part_element(int32_t token) {
  auto* e = static_cast<DateMaskElement*>(vhgtmef(sizeof(DateMaskElement)));
  *e = DateMaskElement{2, token, 0, nullptr, nullptr};
  return e;
}

// The text must outlive the element; a copy made by vhdcdmel no longer depends on it.
DateMaskElement* vh_new_literal_element(const char* text, int32_t length) {
  auto* e = static_cast<DateMaskElement*>(vhgtmef(sizeof(DateMaskElement)));
  *e = DateMaskElement{1, length, 0, text, nullptr};
  return e;
}

int vh_parse_byte_bit(const char* text, int32_t length, int32_t* byte, int32_t* bit) {
  int32_t i = 0;
  int32_t value = 0;
  while (i < length && text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i++] - '0');
  *byte = i == 0 ? -1 : value;
  *bit = -1;
  if (i >= length || (text[i] != 'b' && text[i] != 'B')) return 0;
  ++i;
  // "12b" ends here with byte 12 and bit -1, while "12b5" goes on to bit 5 and "b5" has byte -1.
  if (i == length) return 1;
  int error = 0;
  const int parsed = parse_integer_in_base(text + i, length - i, 10, &error);
  // Every character is checked here, so a sign or blank, as in "3b-1", fails whatever the integer
  // parser makes of it.
  for (int32_t k = i; k < length; ++k) {
    if (text[k] < '0' || text[k] > '9') return 0;
  }
  if (error != 0) return 0;
  *bit = parsed;
  return 1;
}

int vh_bytes_equal(const void* a, int32_t aLength, const void* b, int32_t bLength) {
  // Two empty strings are equal without memcmp being called, so their pointers may be null.
  return aLength == bLength &&
                 (aLength == 0 || std::memcmp(a, b, static_cast<size_t>(aLength)) == 0)
             ? 1
             : 0;
}
