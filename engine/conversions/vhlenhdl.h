// Length handling of a derived field's text (COMPRESSED and TRUNCATE): text routines of a
// kind-13 step that give part of the converted value in place, without copying it.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;
struct ValueResultFormat;

// COMPRESSED: the value without its leading and trailing blanks (none left for a value of
// blanks only).
int vh_compressed_text(const unsigned char* value, int32_t length, void* data,
                       ValueResultFormat* format, unsigned char* buffer, int32_t bufferLength,
                       const unsigned char** out, int32_t* outLength);

// TRUNCATE: the value, at most the field's length already, without the blanks that pad it
// to that length; its leading blanks are part of it.
int vh_truncated_text(const unsigned char* value, int32_t length, void* data,
                      ValueResultFormat* format, unsigned char* buffer, int32_t bufferLength,
                      const unsigned char** out, int32_t* outLength);

// 1 when a value is a text step of a length handling (its length the field's).
bool vh_is_length_handled_text(const ProcessingDescriptor* value);
