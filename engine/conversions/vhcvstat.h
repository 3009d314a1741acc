// The calling convention of the engine's conversion routines.
//
// Every conversion routine takes (source, source length, target, target length, status) and
// returns 42 or the number of the message that describes its failure. A routine never allocates;
// it raises its failure itself (resumably, without inserts) only when its status asks, or, with
// no status, when the calling thread's current evaluation state asks. Composite routines run
// their inner steps under a private status {0, -1, -1} and raise the first failure once.
#pragma once

#include <cstdint>

// The status record handed to a conversion routine.
struct ConversionStatus {
  int32_t raise;       // non-zero: the routine raises its failure message before returning it
  int32_t position;    // position of the failure in the source; -1 when none is known
  int32_t digitLimit;  // -1, or the most fraction digits the floating-point text routines write
};

// A conversion routine: 42 for success, otherwise a message number.
using ConversionRoutine = int (*)(const void* source, int32_t sourceLength, void* target,
                                  int32_t targetLength, ConversionStatus* status);

// A numeric text routine: writes the value as plain numeric text inside the work buffer (at
// least source length + 1 bytes) and returns the conversion's code.
using NumericTextRoutine = int (*)(const void* source, int32_t sourceLength, char* work,
                                   int32_t* scale, char** text, int32_t* textLength,
                                   ConversionStatus* status);

constexpr int kConversionSuccess = 42;
constexpr int kConversionIntegerOverflow = 72;    // CVIOF
constexpr int kConversionDecimalOverflow = 73;    // CVDOF
constexpr int kConversionFloatOverflow = 74;      // CVFOF
constexpr int kConversionUnderflow = 82;          // CVFUF
constexpr int kConversionInvalid = 83;            // CVROP
constexpr int kConversionEditedOverflow = 561;    // CVEOF
constexpr int kConversionNegativeUnsigned = 1024; // CVNEGTOUNSIGN

// A private status for inner steps: never raises, no position, no digit limit.
inline ConversionStatus vh_private_conversion_status() { return ConversionStatus{0, -1, -1}; }

// 1 when a failure of a routine called with this status is to be raised: the status's raise
// word, or without a status the current evaluation state's conversion flag (1 when there is no
// current state).
int vhmessage_context_flag(const ConversionStatus* status);

// Returns code; a code other than 42 is first raised resumably when the status asks.
int vh_conversion_result(int code, const ConversionStatus* status);

// The result of a two-step composition: 42 when both steps succeeded, else the first step's
// failure when it failed, else the second's. The private position is copied into the caller's
// status, and the failure is raised once when the caller's status asks.
int vh_conversion_compose(int first, int second, const ConversionStatus& inner,
                          ConversionStatus* status);

// A conversion that serves several targets (or sources) and is told which by its first words.
using TargetedConversion = int (*)(int32_t targetCode, const void* source, int32_t sourceLength,
                                   void* target, int32_t targetLength, ConversionStatus* status);
using PairConversion = int (*)(int32_t sourceCode, int32_t targetCode, const void* source,
                               int32_t sourceLength, void* target, int32_t targetLength,
                               ConversionStatus* status);

// The conversion routine of one target of a targeted conversion.
template <TargetedConversion Core, int32_t Target>
int vh_conversion_for(const void* source, int32_t sourceLength, void* target,
                      int32_t targetLength, ConversionStatus* status) {
  return Core(Target, source, sourceLength, target, targetLength, status);
}

// The conversion routine of one (source, target) pair of a pair conversion.
template <PairConversion Core, int32_t Source, int32_t Target>
int vh_conversion_for_pair(const void* source, int32_t sourceLength, void* target,
                           int32_t targetLength, ConversionStatus* status) {
  return Core(Source, Target, source, sourceLength, target, targetLength, status);
}
