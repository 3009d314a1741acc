// Field descriptors: the value descriptors (kind 0) that read a field at a fixed place of the
// record, by bytes or by bits. The field set-up, the key set-up and the reformat set-up make one
// per field and record side.
//
// A field descriptor owns its value buffer (bit fields) and its null indication; a worker's
// copy owns copies of both.
#pragma once

#include <cstdint>

struct ProcessingDescriptor;

// Slots of a field descriptor (0-based).
constexpr int kFieldSlotOffset = 0;        // 0-based byte offset in the record
constexpr int kFieldSlotLength = 1;        // length in bytes, or in bits for a bit field
constexpr int kFieldSlotBitOffset = 2;     // 1-based bit in the first byte, 0 for byte fields
constexpr int kFieldSlotFixed = 3;         // 1 when every value has exactly the length
constexpr int kFieldSlotBuffer = 4;        // value buffer, or none
constexpr int kFieldSlotBufferLength = 5;

// A kind-0 descriptor over offset and length with the fill byte, data type and format settings,
// an empty null indication, the space of the type's encoding as pad text and a value buffer
// of bufferLength bytes when that is above 0.
ProcessingDescriptor* vh_new_field_descriptor(int32_t offset, int32_t bitOffset, int32_t length,
                                              int32_t fixedFlag, uint8_t fillByte,
                                              int32_t dataType, void* formatSettings,
                                              int32_t bufferLength);

// A bit field (data type 19): bitCount bits from the 1-based bitLocation of the byte at offset,
// with a value buffer for the bits when bitCount is above 0.
ProcessingDescriptor* vh_new_bit_descriptor(int32_t offset, int32_t bitLocation, int32_t bitCount,
                                            uint8_t fillByte);
