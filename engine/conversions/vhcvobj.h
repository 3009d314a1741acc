// Conversions through converter objects: a converted value (value kind 1) whose descriptor holds
// a converter object instead of a conversion routine. The object is a value-format converter of
// the code base (a character value re-encoded, a large object of another storage kind) or the
// large-object file copier, which copies the file a locator names and gives the target's name.
#pragma once

#include <cstdint>

struct RecordInstance;
struct ValueEvaluationState;

// What the converter slot of a converted value holds.
constexpr int64_t kConverterValueFormat = 0;  // a ValueFormatConverter
constexpr int64_t kConverterLobCopier = 1;    // a VarnholtLobFileCopier

// Converts sourceLength bytes through the converter object of the given kind into target
// (capacity targetCapacity bytes). *output and *outputLength receive the converted value: the
// target and the bytes the converter wrote, or the copier's own text. Returns 42 on success; 2
// when the converter refused the value or lost part of it (the target then holds what it wrote).
int vh_convert_through_object(void* converter, int64_t kind, RecordInstance* record,
                              ValueEvaluationState* state, const unsigned char* source,
                              int32_t sourceLength, unsigned char* target, int32_t targetCapacity,
                              const unsigned char** output, int32_t* outputLength);
