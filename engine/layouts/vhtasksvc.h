// Small task services of the layouts: the task's list of named header layouts (the /HEADER
// statements, in definition order) with their allocation and the lookup by name, and the
// chaining of a text of several lines as one message per line.
#pragma once

#include <cstdint>

struct CountedText;
struct HeaderDefinition;
struct MessageRecord;
struct NamesRecordSpec;
struct TaskDefinition;

// A zeroed header layout item / names-record description from the permanent area.
HeaderDefinition* vhheaderlayout_new_item();
NamesRecordSpec* vhheaderlayout_new_description();

// The first header layout of the task whose name has the same length and bytes, ASCII letters
// taken in either case; null when the list is empty or no item matches.
HeaderDefinition* vhheaderlayout_find(const TaskDefinition* task, const CountedText& name);

// Appends one message of the number and severity after *last for every line of the text that
// is not empty (lines end at "\n"), the line as its one text insert; *last becomes the last
// message of the chain. A null *last starts the chain.
void messagechain_add_text_lines(MessageRecord** last, int number, int severity,
                                 const char* text, int32_t length);
