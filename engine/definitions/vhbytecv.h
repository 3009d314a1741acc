// Conversions of one-byte signed integers and the small run-time routines that live beside the
// descriptor modules: a type-and-length test, the compare through a translation table, the
// narrowing of character codes to one plane, the device-entry match of engine files and the
// guarded sortwork operation.
//
// Conversions follow the engine's converter convention: (source, source length, target, target
// length, status record or none); they return 42 or a message number. The status record's raise
// word says whether conversion errors are raised, its position word carries a detail back.
#pragma once

#include <cstdint>

#include "engine/conversions/vhcvstat.h"


// Message 72 (CVIOF): a value does not fit the integer it is converted to.
constexpr int kMsgIntegerOverflow = 72;
// Message 184 (NTSUC): an I/O on a file was not successful (returned as a code).
constexpr int kMsgIoNotSuccessful = 184;

// The source byte as a signed value into the target double; detail 0; 42.
int vh_byte_to_double(const void* source, int32_t sourceLength, void* target,
                      int32_t targetLength, ConversionStatus* status);
// The source byte as a signed value into the target 32-bit integer; 42.
int vh_byte_to_int(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                   ConversionStatus* status);
// The low byte of the source 32-bit integer into the target byte: 42 when the value lies in
// -128..127, else 72 (raised first, resumably, when errors are raised).
int vh_int_to_byte(const void* source, int32_t sourceLength, void* target, int32_t targetLength,
                   ConversionStatus* status);
// The source byte to a 32-bit integer, then through intToTarget (the integer converter of the
// target type) into the target; the detail is the second step's. Returns the second step's code.
int vh_byte_to_type(ConversionRoutine intToTarget, const void* source, int32_t sourceLength,
                    void* target, int32_t targetLength, ConversionStatus* status);
// The source through sourceToInt (the converter of the source type to a 32-bit integer), then
// vh_int_to_byte; the detail is taken over. Returns the first failing step's code, else 42.
int vh_type_to_byte(ConversionRoutine sourceToInt, const void* source, int32_t sourceLength,
                    void* target, int32_t targetLength, ConversionStatus* status);

// Whether a failed conversion raises: the status record's first word; without one, the current
// record's raise-on-conversion-error setting (0 without a current record).
int vh_conversion_raises(const ConversionStatus* status);

// 1 when both the type (first word) and the length of the two pairs are equal.
struct TypeAndLength {
  int32_t type;
  int32_t length;
};
int vh_same_type_and_length(const TypeAndLength* a, const TypeAndLength* b);

// Compares the common length byte by byte through the 256-byte table; the first difference
// decides (-1 or 1); with an equal common part the longer value is greater; equal lengths 0.
int vh_compare_translated(const unsigned char* first, const unsigned char* second,
                          int32_t firstLength, int32_t secondLength,
                          const unsigned char* table);

// Narrows count 32-bit codes to one 64K plane: a code equal to the substitution code or outside
// the plane becomes the substitution code, any other its lower 16 bits. The substitution code is
// the first word of the invocation's default value; substitution is passed in by the caller that
// holds that value.
void vh_map_code_points(uint32_t plane, int32_t count, const uint32_t* source, uint32_t* target,
                        uint32_t substitution);

// The match test of the device-entry lookup: the device numbers are equal and, unless
// VARNHOLT_IGNORE_CONTENTION is 0 (1 when not set), the file records are the same too.
bool vh_device_entry_matches(int64_t deviceNumber, int64_t entryDeviceNumber,
                             const void* fileRecord, const void* entryFileRecord);

// Hands the in-memory key comparison its scratch block: stored as the scratch buffer of the
// invocation's key comparison context (the calling thread's invocation when several live);
// nothing when the invocation has no such context. The memory plan calls it with a block it has
// just allocated for that purpose.
void vh_set_compare_scratch(void* buffer);

// A sortwork file operation: (sortwork file, request); its own result is not kept.
using SortworkOperation = void (*)(void* sortworkFile, void* request);

// Runs the operation under an error frame: a stop request (message 77) unwinds to here and gives
// 184; an internal error (20) and every other message go on to the outer frames. 42 otherwise.
int vh_try_sortwork_operation(SortworkOperation operation, void* sortworkFile, void* request);
