// Literal conversion and the small services of the input field conversion; see vhicvdt.h.
#include "engine/conversions/vhicvdt.h"

#include <cstring>
#include <vector>

#include "common/ValueHandling/UnicodeFieldTests.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhgvconv.h"
#include "engine/fields/RecordInstance.h"

namespace {

// The largest finite 4-byte float. Doubles beyond it are turned down before the converter runs.
constexpr double kFloatMax = 3.4028234663852886e38;

// Underflow and a negative value for an unsigned target count as overflow here: all five numbers
// mean that the target type cannot hold the literal.
bool isOverflow(int number) {
  return number == kConversionIntegerOverflow || number == kConversionDecimalOverflow ||
         number == kConversionFloatOverflow || number == kConversionUnderflow ||
         number == kConversionNegativeUnsigned;
}

// Takes the overflow messages that only mean "the literal does not fit".
int overflowHandler(ErrorFrame*, int*) {
  // Only the first pending message decides. Jumping leads to the recovery step in convertOnce,
  // which discards the message; declining leaves the error to the outer frames.
  MessageRecord* pending = vhmsg_first_pending();
  return pending != nullptr && isOverflow(pending->number) ? kFrameJump : kFrameDecline;
}

bool negativeSigned(const void* source, int32_t length) {
  unsigned char top = 0;
  std::memcpy(&top, static_cast<const unsigned char*>(source) + length - 1, 1);  // little end
  return (top & 0x80) != 0;
}

int64_t signedValue(const void* source, int32_t length) {
  int64_t v = 0;
  std::memcpy(&v, source, static_cast<size_t>(length));
  // The shift pair extends the sign: the single byte 0xFF is read as 255, moved up by 56 bits and
  // back, and becomes -1. The length must be 1 to 8.
  const int shift = 64 - 8 * length;
  return shift > 0 ? (v << shift) >> shift : v;
}

uint64_t unsignedValue(const void* source, int32_t length) {
  uint64_t v = 0;
  std::memcpy(&v, source, static_cast<size_t>(length));
  return v;
}

bool convertOnce(int32_t sourceCode, const FieldEncodingDescriptor* sourceAttributes,
                 const void* source, int32_t sourceLength, int32_t targetCode,
                 const FieldEncodingDescriptor* targetAttributes, void* target,
                 int32_t targetLength) {
  if (sourceCode == 11 && targetCode == 10 && targetLength == 4 && sourceLength == 8) {
    double d = 0;
    std::memcpy(&d, source, 8);
    if (d > kFloatMax || d < -kFloatMax) return false;
  }
  ValueConverter converter = vh_value_converter(sourceCode, sourceAttributes, sourceLength,
                                                targetCode, targetAttributes, targetLength);
  if (converter == nullptr) return false;
  if (unicode_field_needs_conversion(targetCode, targetAttributes) != 0) {
    vh_raise_not_built("not built: literals in a character set that needs conversion");
  }
  // The extra byte keeps both vectors non-empty at length 0, so that data() still points to
  // storage.
  std::vector<unsigned char> nativeSource(static_cast<size_t>(sourceLength) + 1);
  std::vector<unsigned char> nativeResult(static_cast<size_t>(targetLength) + 1);
  // The routine raises by the current evaluation state: raising is on, and an overflow raised
  // is taken by the frame below.
  RecordInstance* record = nullptr;
  ValueEvaluationState* outer = nullptr;
  recordinstance_get_current(&record, &outer);
  ValueEvaluationState raising{};
  raising.conversionFlag = 1;
  // The record stays current and only its evaluation state is exchanged. The new state lives on
  // this function's stack, so the outer one has to be put back before returning.
  recordinstance_set_current(record, &raising);
  ErrorFrame frame{};
  bool completed = false;
  vherrframe_guard(
      frame, overflowHandler, nullptr,
      [&] {
        converter(source, sourceLength, sourceCode, sourceAttributes, nativeSource.data(), target,
                  targetLength, targetCode, targetAttributes, nativeResult.data());
        // Reached only when the converter returns normally. If the frame takes an overflow, the
        // flag stays false and the literal counts as not convertible.
        completed = true;
      },
      [&] { vhmsg_discard_pending(); });
  recordinstance_set_current(record, outer);
  return completed;
}

}  // namespace

int vhicvdt(int32_t sourceCode, const FieldEncodingDescriptor* sourceAttributes, const void* source,
            int32_t sourceLength, int32_t targetCode,
            const FieldEncodingDescriptor* targetAttributes, void* target, int32_t targetLength,
            int stop) {
  // A signed literal that is not negative is treated as unsigned from here on. The later tests
  // rely on this: with a length of 1 to 8, code 8 now means a negative value.
  if (sourceCode == 8 && sourceLength >= 1 && sourceLength <= 8 &&
      !negativeSigned(source, sourceLength)) {
    sourceCode = 9;
  }
  // Nothing is written to the target in this case, so a result of 1 does not by itself mean that
  // the target holds the value. A 4-byte code 8 literal 5 for a 4-byte code 9 field ends here.
  if (sourceCode == targetCode && sourceLength == targetLength) return 1;
  bool ok = convertOnce(sourceCode, sourceAttributes, source, sourceLength, targetCode,
                        targetAttributes, target, targetLength);
  // A 4-byte float must hold the literal exactly.
  if (ok && targetCode == 10 && targetLength == 4 && targetAttributes == nullptr) {
    float f = 0;
    std::memcpy(&f, target, 4);
    if ((sourceCode == 8 || sourceCode == 9) && sourceLength <= 8) {
      if (sourceCode == 8) {
        // Comparing as double is not enough for long integers. -9007199254740993 rounds to
        // -9007199254740992 both as float and as double, so the first test passes and only the
        // integer comparison finds the difference.
        const int64_t v = signedValue(source, sourceLength);
        ok = static_cast<double>(f) == static_cast<double>(v) &&
             static_cast<int64_t>(f) == v;
      } else {
        const uint64_t v = unsignedValue(source, sourceLength);
        // The bound is 2 to the 64th, which the largest unsigned 64-bit value rounds up to as a
        // float. It must be excluded before the cast, since casting a float outside the integer's
        // range is undefined.
        ok = f >= 0 && static_cast<double>(f) == static_cast<double>(v) &&
             (f >= 18446744073709551616.0f ? false : static_cast<uint64_t>(f) == v);
      }
    } else if (sourceCode == 11 && sourceLength == 8) {
      double d = 0;
      std::memcpy(&d, source, 8);
      ok = static_cast<double>(f) == d;
    }
  }
  if (!ok && stop != 0) vhinterr("VHICVDT", 1);
  return ok ? 1 : 0;
}

int32_t vh_key_type(int32_t code, int32_t length) {
  switch (code) {
    case 0: case 1: case 20: return 0;
    case 6: return 1;
    case 8: case 9: {
      // Signed lengths 1, 2, 4, 8 and 16 take the numbers 2 to 6 and unsigned ones 7 to 11; code 9
      // with length 8 gives 7 + 3 = 10.
      const int32_t base = code == 8 ? 2 : 7;
      switch (length) {
        case 1: return base;
        case 2: return base + 1;
        case 4: return base + 2;
        case 8: return base + 3;
        case 16: return base + 4;
        default: vhinterr("VHIKTYP", 1);
      }
    }
    case 10:
      if (length <= 4) return 12;
      if (length == 8) return 14;
      if (length == 16) return 15;
      vhinterr("VHIKTYP", 2);
    case 11:
      return 13;
    case 19:
      return 25;
    case 21:
      vhinterr("VHIKTYP", 5);
    default:
      vhinterr("VHIKTYP", 4);
  }
}

int vh_int_key_narrowable(int32_t code, int32_t length) {
  return (code == 8 || code == 9) && length > 1 ? 1 : 0;
}

void vh_descriptor_stack_push(void* pointer) {
  InvocationContext* context = vhctx();
  // A full stack moves to a block of twice the size, starting with 16 entries. The entries are
  // copied before the old block is released; what they point to is not touched.
  if (context->descriptorStackDepth == context->descriptorStackSize) {
    const int32_t size = context->descriptorStackSize > 0 ? context->descriptorStackSize * 2 : 16;
    auto** grown = static_cast<void**>(vhgtmef(static_cast<int64_t>(sizeof(void*)) * size));
    if (context->descriptorStack != nullptr) {
      std::memcpy(grown, context->descriptorStack,
                  sizeof(void*) * static_cast<size_t>(context->descriptorStackDepth));
      void* old = context->descriptorStack;
      vhfrmef(&old);
    }
    context->descriptorStack = grown;
    context->descriptorStackSize = size;
  }
  context->descriptorStack[context->descriptorStackDepth++] = pointer;
}

void* vh_descriptor_stack_pop() {
  InvocationContext* context = vhctx();
  if (context->descriptorStackDepth == 0) return nullptr;
  // Popping only lowers the depth. The block keeps its size for later pushes, and the entry is
  // handed back without being released.
  return context->descriptorStack[--context->descriptorStackDepth];
}

void* vh_descriptor_stack_top() {
  InvocationContext* context = vhctx();
  if (context->descriptorStackDepth == 0) return nullptr;
  return context->descriptorStack[context->descriptorStackDepth - 1];
}
