// Message issue of the checks before a run: a numbered message at the place in the task text a
// definition record keeps (a TextPosition), with up to two text inserts.
#pragma once

#include <cstdint>

struct TextPosition;

// While a fault count is open on the thread (vhperr_count_faults), the reports below issue
// nothing and each of severity 32 or more adds 1 to it.

// Issues the message at the position (none when the position holds no line) with no inserts.
void vhck_report(int number, int severity, const TextPosition* at);

// The same with one text insert.
void vhck_report_text(int number, int severity, const TextPosition* at, const char* text,
                      int32_t length);

// The same with two text inserts.
void vhck_report_texts(int number, int severity, const TextPosition* at, const char* first,
                       int32_t firstLength, const char* second, int32_t secondLength);

// The same with three number inserts followed by a text insert.
void vhck_report_numbers_text(int number, int severity, const TextPosition* at, int32_t first,
                              int32_t second, int32_t third, const char* text, int32_t length);

// The same with a text insert, two number inserts and a text insert.
void vhck_report_text_numbers_text(int number, int severity, const TextPosition* at,
                                   const char* first, int32_t firstLength, int32_t second,
                                   int32_t third, const char* last, int32_t lastLength);

// 1 when values can be converted from the source encoding to the target encoding (ids of the
// ENCODING option); otherwise the conversion check reports why (2301, 2302 or 2307) at the
// position and answers 0.
int vhck_conversion_available(int sourceEncoding, int targetEncoding, const TextPosition* at);
