// Small task-control services kept for the rest of the engine: the character comparisons of the
// containment and pattern operators, a case-blind name comparison, and a few accessors.
#pragma once

#include <cstdint>

class RegularExpression;
struct TaskDefinition;

// 1 when the pattern's bytes occur in the text at a start that leaves room for them, else 0 (an
// empty pattern occurs in every text).
int vh_contains_bytes(const void* text, int32_t textLength, const void* pattern,
                      int32_t patternLength);

// 1 when the compiled pattern matches somewhere in the text, else 0 (also for a pattern that
// does not compile: the definition reported it).
int vh_match_pattern(const void* text, int32_t length, RegularExpression* pattern);

// Compares ignoring ASCII case, shorter text lower when one is the other's start: -1, 0 or 1.
int vh_compare_nocase(const char* text, int32_t textLength, const char* name, int32_t nameLength);

// The seconds after which a waiting monitor wakes to test for interrupts: 15 on the
// invocation's master thread, 200 on other threads.
int vh_monitor_wait_seconds();

// The system's product code.
constexpr int vh_get_product_code() { return 13; }

// 1 when the text holds a character other than "0" and "1", else 0.
int vh_is_binary_digits(const char* text, int32_t length);

// 0 for the locale names "C" and "POSIX", 1 for any other name.
int vhlocale_name_is_native(const char* name);

// The number of input lists of a join task; 0 for other tasks or none.
int vh_join_side_count(const TaskDefinition* task);
