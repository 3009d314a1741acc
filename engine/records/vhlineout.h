// Line output of the engine's text streams: one line written and flushed at a time, as the
// task-text writer and the file layer's text output need.
#pragma once

#include <cstdint>

struct StandardStreamFile;

// Writes the text and a newline to the stream's file and flushes it. The stream's line buffer
// grows, when the line does not fit, to the smallest multiple of 1024 bytes that holds the text,
// the newline and a NUL. A failed write or flush raises 75 with the stream's name.
void vhlog_write_line(StandardStreamFile* stream, const char* text, int32_t length);
