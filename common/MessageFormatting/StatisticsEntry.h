// The end-of-run statistics as the statistics module hands them to the message formatter: one
// item per line of the text block (a label message with one insert, and a value).
#pragma once

#include <cstdint>

struct CountedText;

struct StatisticsEntry {
  int32_t column;         // 0 left, 1 right; with one column every item goes to it
  int32_t labelMessage;   // message number of the label text
  int32_t insertIsValue;  // 1: insert.value is the label's int32 argument; 0: insert.pointer
  union {
    int32_t value;
    const char* pointer;  // NUL-terminated text or null
  } insert;
  union {
    double number;
    const CountedText* text;
  } value;
  int32_t valueIsText;  // 0 numeric value, 1 text value
  int32_t aligned;      // 1 laid out to the column width; 0 label, one blank, value
  StatisticsEntry* next;
};

struct StatisticsEntryList {
  StatisticsEntry* first;
  StatisticsEntry* last;
};
