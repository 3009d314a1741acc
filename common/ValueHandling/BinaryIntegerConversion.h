// Binary integer targets: edited numeric text into a built-in integer type or into a binary
// integer of any other length (through an 8-byte accumulator), binary integers resized between
// lengths and signedness, and edited numeric text into a binary integer that carries a
// precision and a scale. Native byte order, least significant byte first.
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "common/ValueHandling/BuiltInCTypeConversion.h"
#include "common/ValueHandling/EditedNumericText.h"
#include "common/ValueHandling/ValueFormatConverterWithImp.h"

// The 8-byte accumulators of the text reader for other lengths.
struct BinaryIntegerOf8BytesSigned {
  using Value = int64_t;
};
struct BinaryIntegerOf8BytesUnsigned {
  using Value = uint64_t;
};

// Decoding options of an edited-numeric source into a binary integer; T names the target.
template <class T>
class EditedNumericToBinaryIntegerWithEncoderConversionInfo : public ValueFormatConversionInfo,
                                                              public EditedNumericDecodingOptions {
 public:
  ValueDecodingOptions* getDecodingOptions() override { return this; }
};

// Reads number text as the binary integer families do: blanks, one sign, digits with grouping
// characters skipped (also after the decimal character), the first fraction digit deciding the
// rounding, the scan ending at the first non-zero fraction digit. Answers the value modulo 2^64
// (two's complement, with the sign for a signed kind; the magnitude otherwise) and the status
// against the range [-minimumMagnitude, maximum]: 0, 257, 258, 259 (unsigned, negative) or
// 65282 with the value 0.
ConversionStatus readBinaryIntegerText(const char* text, uint32_t length,
                                       const EditedNumericDecodingOptions& options,
                                       bool signedKind, uint64_t maximum,
                                       uint64_t minimumMagnitude, uint64_t& value);

// Resizes a binary integer of sourceLength bytes into targetLength bytes (the areas may
// overlap): sign fill when both are signed, zero fill otherwise; ConversionOverflow when a
// dropped byte is not the fill of the kept ones.
ConversionStatus resizeBinaryInteger(const unsigned char* source, uint32_t sourceLength,
                                     bool sourceSigned, unsigned char* target,
                                     uint32_t targetLength, bool targetSigned);

// Edited numeric text into the built-in integer type T.
template <class T>
struct EditedNumericToBuiltInCIntegerTypeConversionImp {
  using ConversionInfo = EditedNumericToBinaryIntegerWithEncoderConversionInfo<T>;
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info) {
    targetLength = sizeof(T);
    using U = std::make_unsigned_t<T>;
    uint64_t value = 0;
    const ConversionStatus status = readBinaryIntegerText(
        static_cast<const char*>(source), sourceLength, *static_cast<ConversionInfo*>(info),
        std::is_signed_v<T>, static_cast<uint64_t>(std::numeric_limits<T>::max()),
        std::is_signed_v<T> ? static_cast<uint64_t>(std::numeric_limits<T>::max()) + 1 : 0,
        value);
    const U stored = static_cast<U>(value);
    std::memcpy(target, &stored, sizeof stored);
    return status;
  }
};

template <class T>
class EditedNumericToBuiltInCIntegerTypeConverter
    : public ValueFormatConverterWithImp<EditedNumericToBuiltInCIntegerTypeConversionImp<T>> {};

// Edited numeric text into a binary integer of another length (targetLength bytes).
template <class A>
struct EditedNumericToBinaryIntegerConversionImp {
  using Accumulator = std::conditional_t<A::kSigned, BinaryIntegerOf8BytesSigned,
                                         BinaryIntegerOf8BytesUnsigned>;
  using ConversionInfo = EditedNumericToBinaryIntegerWithEncoderConversionInfo<Accumulator>;
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo* info) {
    uint64_t value = 0;
    const ConversionStatus read = readBinaryIntegerText(
        static_cast<const char*>(source), sourceLength, *static_cast<ConversionInfo*>(info),
        A::kSigned, A::kSigned ? 0x7FFFFFFFFFFFFFFFu : 0xFFFFFFFFFFFFFFFFu,
        A::kSigned ? 0x8000000000000000u : 0, value);
    unsigned char bytes[8];
    std::memcpy(bytes, &value, sizeof bytes);
    const ConversionStatus resized = resizeBinaryInteger(
        bytes, 8, A::kSigned, static_cast<unsigned char*>(target), targetLength, A::kSigned);
    return read > resized ? read : resized;
  }
};

template <class A>
class EditedNumericToBinaryIntegerConverter
    : public ValueFormatConverterWithImp<EditedNumericToBinaryIntegerConversionImp<A>> {};

// A binary integer of class S resized into one of class T.
template <class S, class T>
struct BinaryIntegerConvImp {
  static ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                                  uint32_t& targetLength, ValueFormatConversionInfo*) {
    const auto* in = static_cast<const unsigned char*>(source);
    auto* out = static_cast<unsigned char*>(target);
    // Read before the resize: source and target may overlap.
    const bool negativeSource = S::kSigned && sourceLength > 0 && (in[sourceLength - 1] & 0x80);
    ConversionStatus status = resizeBinaryInteger(in, sourceLength, S::kSigned, out, targetLength,
                                                  S::kSigned && T::kSigned);
    if constexpr (!S::kSigned && T::kSigned) {
      if (status == ConversionOk && targetLength > 0 && (out[targetLength - 1] & 0x80)) {
        status = ConversionOverflow;
      }
    }
    if constexpr (S::kSigned && !T::kSigned) {
      if (negativeSource) status = ConversionSignLost;
    }
    return status;
  }
};

template <class S, class T>
class BinaryIntegerConverter : public ValueFormatConverterWithImp<BinaryIntegerConvImp<S, T>> {};

// Decoding options of the edited-numeric source and the target's scale and precision.
class EditedNumericToBinaryIntegerWithPSConversionInfo : public ValueFormatConversionInfo,
                                                         public EditedNumericDecodingOptions {
 public:
  ValueDecodingOptions* getDecodingOptions() override { return this; }
  int32_t scale = 0;
  int32_t precision = 0;
};

struct EditedNumericToBinaryIntegerWithPSConversionImp {
  using ConversionInfo = EditedNumericToBinaryIntegerWithPSConversionInfo;
};

// Edited numeric text into a binary integer with precision P and scale S: the text becomes the
// scaled integer's digits (at most P - S integer digits, exactly S fraction digits, rounded half
// up), which the inner converter (text to the same integer without precision) stores.
class EditedNumericToBinaryIntegerWithPSConverter
    : public ValueFormatConverterWithImp<EditedNumericToBinaryIntegerWithPSConversionImp> {
 public:
  explicit EditedNumericToBinaryIntegerWithPSConverter(ValueFormatConverter* inner)
      : inner_(inner) {}
  ~EditedNumericToBinaryIntegerWithPSConverter() override { delete inner_; }
  ConversionStatus convert(const void* source, uint32_t& sourceLength, void* target,
                           uint32_t& targetLength) override;

 private:
  ValueFormatConverter* inner_;  // owned
};

// The scaled digit text of an edited numeric: sign, the kept integer digits and S fraction
// digits; answers the status and the text's start and length within area (130 bytes).
ConversionStatus buildScaledDigitText(const char* text, uint32_t length,
                                      const EditedNumericDecodingOptions& options, int32_t scale,
                                      int32_t precision, char* area, uint32_t& start,
                                      uint32_t& textLength);
