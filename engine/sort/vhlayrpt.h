// The current report record context that report formatting and value extraction share, and
// small layout and value services beside the sort core.
#pragma once

#include <cstdint>

// The line word the report line formatting stored with the current line (0 before any).
int32_t vh_report_line_word();
// Stores the line word of the line being formatted (the numbered-line entry stores it).
void vh_report_store_line_word(int32_t word);
