// Messages about one record: the numbered message with its inserts, followed by message 1888
// (RECORD) showing the record when one is given and the caller asks for it.
#pragma once

#include <cstdint>

// Builds the message (count triples of insert type, pointer, length) and reports it through the
// invocation's channels; with data and showRecord set, message 1888 with the record in
// hexadecimal follows it. Insert type 512 is a 64-bit floating count shown as text.
void record_message_report(const char* data, int32_t length, int32_t showRecord,
                           int32_t reserved, int number, int severity, int count, ...);
