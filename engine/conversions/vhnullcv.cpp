// Conversions of the null value; see vhnullcv.h.
#include "engine/conversions/vhnullcv.h"

#include <cstring>

#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhdtypes.h"

namespace {

// Supplies the conversions used when the source is null. The row is indexed by target code, and
// the routines defined here ignore the source: they either clear the target or convert a constant
// "0" through the ordinary edited-numeric routine.
int zeroBytes(const void*, int32_t, void* target, int32_t targetLength, ConversionStatus*) {
  if (targetLength > 0) std::memset(target, 0, static_cast<size_t>(targetLength));
  return kConversionSuccess;
}

// The edited numeric "0" converted to the target code.
template <int32_t Target>
int zeroNumber(const void*, int32_t, void* target, int32_t targetLength,
               ConversionStatus* status) {
  static const char kZero[1] = {'0'};
  // vhcvfix takes the target length, which is known only at the call, so its routine cannot be
  // fixed in the row.
  ConversionRoutine routine = vhcvfix(kTypeEditedNumeric, 1, Target, targetLength);
  return routine(kZero, 1, target, targetLength, status);
}

// Position is the target code, so an entry added or removed shifts those after it; the null
// entries must be tested for before a call.
constexpr ConversionRoutine kNullRow[kEngineTypeCount] = {
    zeroBytes,           zeroNumber<1>,  zeroNumber<2>,  zeroNumber<3>,  zeroNumber<4>,
    zeroNumber<5>,       zeroNumber<6>,  zeroNumber<7>,  zeroNumber<8>,  zeroNumber<9>,
    zeroNumber<10>,      zeroNumber<11>, nullptr,        nullptr,        nullptr,
    zeroBytes,           zeroNumber<16>, nullptr,        zeroNumber<18>, vh_null_bit_entry,
    zeroBytes,           nullptr,        zeroNumber<22>,
};

}  // namespace

const ConversionRoutine* vh_null_conversion_routines() { return kNullRow; }

int vh_null_numeric_text(const void*, int32_t, char*, int32_t* scale, char** text,
                         int32_t* textLength, ConversionStatus*) {
  *scale = 0;
  *text = nullptr;
  *textLength = 0;
  return kConversionSuccess;
}
