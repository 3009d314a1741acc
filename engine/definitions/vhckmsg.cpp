// Message issue of the checks before a run; see vhckmsg.h.
#include "engine/definitions/vhckmsg.h"

#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/language/vhscan.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"

namespace {

// The token location of a kept position; null when the position names no line.
const TokenLocation* locationOf(const TextPosition* at, TokenLocation* scratch) {
  if (at == nullptr || at->line == nullptr) return nullptr;
  // The cast drops const only because TokenLocation holds a non-const line pointer. The same line
  // and column serve as start and end, so the location marks a single point and not a range.
  auto* line = const_cast<TaskTextLine*>(at->line);
  *scratch = TokenLocation{line, at->column, line, at->column};
  // The answer points into the caller's scratch, which therefore has to live until the call that
  // uses it is over.
  return scratch;
}

// True when the report is only counted.
bool counted(int severity) { return vhperr_count_fault(severity) != 0; }

}  // namespace

void vhck_report(int number, int severity, const TextPosition* at) {
  // This test both asks and counts, so each report makes it exactly once, and before vhperr. A
  // second call for the same fault would count it twice.
  if (counted(severity)) return;
  TokenLocation scratch{};
  vhperr(number, severity, locationOf(at, &scratch), 0);
}

void vhck_report_text(int number, int severity, const TextPosition* at, const char* text,
                      int32_t length) {
  if (counted(severity)) return;
  TokenLocation scratch{};
  // The number after the location tells vhperr how many inserts follow. Each insert is a kind, an
  // address and a length, and the two must be changed together.
  vhperr(number, severity, locationOf(at, &scratch), 1, kInsertText, text, length);
}

void vhck_report_texts(int number, int severity, const TextPosition* at, const char* first,
                       int32_t firstLength, const char* second, int32_t secondLength) {
  if (counted(severity)) return;
  TokenLocation scratch{};
  vhperr(number, severity, locationOf(at, &scratch), 2, kInsertText, first, firstLength,
         kInsertText, second, secondLength);
}

void vhck_report_numbers_text(int number, int severity, const TextPosition* at, int32_t first,
                              int32_t second, int32_t third, const char* text, int32_t length) {
  if (counted(severity)) return;
  TokenLocation scratch{};
  // Number inserts travel by address with their size of 4 bytes, so they point at this function's
  // own parameters. The count of 4 is three numbers and one text.
  vhperr(number, severity, locationOf(at, &scratch), 4, kInsertInteger, &first, 4,
         kInsertInteger, &second, 4, kInsertInteger, &third, 4, kInsertText, text, length);
}

void vhck_report_text_numbers_text(int number, int severity, const TextPosition* at,
                                   const char* first, int32_t firstLength, int32_t second,
                                   int32_t third, const char* last, int32_t lastLength) {
  if (counted(severity)) return;
  TokenLocation scratch{};
  vhperr(number, severity, locationOf(at, &scratch), 4, kInsertText, first, firstLength,
         kInsertInteger, &second, 4, kInsertInteger, &third, 4, kInsertText, last, lastLength);
}

int vhck_conversion_available(int sourceEncoding, int targetEncoding, const TextPosition* at) {
  TokenLocation scratch{};
  // There is no counting test here: the conversion check gets the location and issues its own
  // message.
  return unicode_check_conversion(sourceEncoding, targetEncoding, locationOf(at, &scratch));
}
