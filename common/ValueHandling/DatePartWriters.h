// The part writers of date-time edits (one per date or time part), the parse into the fixed
// numeric record, and upper-casing.
//
// Each writer sets status 0 (written), 1 (the source has no such part) or 2 (the source's part
// is not valid; a default is written); `length` is the room on entry and the bytes written on
// return.
#pragma once

#include <cstdint>

struct DateTimeEdit;
struct DateMatchEntry;

typedef void (*DatePartWriter)(const char* text, const DateTimeEdit* edit,
                               const std::int32_t* positions, char* target,
                               const DateMatchEntry& element, std::int32_t* length, int* status);

void writeYear(const char*, const DateTimeEdit*, const std::int32_t*, char*, const DateMatchEntry&,
               std::int32_t*, int*);
void writeMonth(const char*, const DateTimeEdit*, const std::int32_t*, char*,
                const DateMatchEntry&, std::int32_t*, int*);
void writeDay(const char*, const DateTimeEdit*, const std::int32_t*, char*, const DateMatchEntry&,
              std::int32_t*, int*);
void writeDayName(const char*, const DateTimeEdit*, const std::int32_t*, char*,
                  const DateMatchEntry&, std::int32_t*, int*);
void writeHour24(const char*, const DateTimeEdit*, const std::int32_t*, char*,
                 const DateMatchEntry&, std::int32_t*, int*);
void writeHour12(const char*, const DateTimeEdit*, const std::int32_t*, char*,
                 const DateMatchEntry&, std::int32_t*, int*);
void writeAmPm(const char*, const DateTimeEdit*, const std::int32_t*, char*, const DateMatchEntry&,
               std::int32_t*, int*);
void writeMinute(const char*, const DateTimeEdit*, const std::int32_t*, char*,
                 const DateMatchEntry&, std::int32_t*, int*);
void writeSeconds(const char*, const DateTimeEdit*, const std::int32_t*, char*,
                  const DateMatchEntry&, std::int32_t*, int*);

// The numeric record: YYYY MM DD HH MI SS.fffffffff (24 characters, zero bytes where a part is
// absent). status 2 marks an invalid text; matchStatus the match's answer (or 3/4 for an invalid
// day name or month).
int parseDateToNumericStrings(const char* text, std::int32_t length, const DateTimeEdit* edit,
                              char* record, std::int32_t recordLength, int* status,
                              int* matchStatus);

void uppercaseBuffer(char* buffer, std::int32_t length);
