// The 128-byte header that begins output files of the variable-record organisation: record
// length limits and the creation time as digits.
#pragma once

#include <cstdint>

struct OutputEntry;
struct OutputBuffer;

// Writes the header for the output's maximum and minimum record lengths at the start of the
// buffer (which has room for 128 bytes) and sets the buffer's used length to 128.
void vh_write_variable_file_header(const OutputEntry* output, OutputBuffer* buffer);

// The same from the two lengths into 128 bytes.
void vh_variable_file_header(int32_t maximumLength, int32_t minimumLength, unsigned char* header);
