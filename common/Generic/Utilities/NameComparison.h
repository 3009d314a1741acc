// Case-insensitive comparison of names as the engine's keyword tables need it.
#pragma once

// Compares text and name over the shorter length with ASCII a-z folded to upper case and every
// other byte kept. At the first difference returns -1 or 1 by the folded bytes as signed 8-bit
// values and stores that index + 1 in position; when the common part is equal, returns -1, 0 or
// 1 by the lengths (shorter first) and stores the common length.
int compare_names_ignoring_case(const char* text, int textLength, const char* name, int nameLength,
                                int* position);
