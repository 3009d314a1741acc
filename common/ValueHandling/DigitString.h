// The digit string through which the nine decimal forms convert into each other (unsigned,
// edited numeric, packed, and six signed plain decimals): a decoder reads the source into a
// sign and integer and fraction digits, an encoder writes those into the target. Here: the
// digit string, the decoder and encoder options, and the decoder and encoder holders.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/WorkBuffer.h"
#include "common/ValueHandling/EditedNumericText.h"

// A sign and digits '0'-'9'; integer digits never start with '0' (zero has none). The digits
// point into the source or into digitBuffer (64 local bytes, grown only for long values).
struct DigitString {
  DigitString() : digitBuffer(local, sizeof local, 0xFFFFFFFFu) {}
  DigitString(const DigitString&) = delete;
  DigitString& operator=(const DigitString&) = delete;

  // Positive zero.
  void reset() {
    sign = '+';
    integerDigits = nullptr;
    integerDigitCount = 0;
    fractionDigits = nullptr;
    fractionDigitCount = 0;
  }
  // The buffer as characters, at least size bytes (contents not kept); null without memory.
  char* bufferOfAtLeast(uint32_t size) {
    if (digitBuffer.getSize() < size && !digitBuffer.resize(size, false)) return nullptr;
    return reinterpret_cast<char*>(digitBuffer.getData());
  }

  unsigned char local[64];
  WorkBuffer digitBuffer;
  char sign = '+';
  const char* integerDigits = nullptr;
  uint32_t integerDigitCount = 0;
  const char* fractionDigits = nullptr;
  uint32_t fractionDigitCount = 0;
};

// Options of every decoder; the scale is the source's implied decimal places (packed only).
class DigitsOutputDecodingOptions {
 public:
  virtual ~DigitsOutputDecodingOptions() = default;
  int32_t unused = -1;
  int32_t scale = 0;
};

class DigitsOutputENDecodingOptions : public DigitsOutputDecodingOptions,
                                      public EditedNumericDecodingOptions {};

class DigitsOutputPDDecodingOptions : public DigitsOutputDecodingOptions {};

// Options of every encoder; the scale is the target's implied decimal places (packed only).
class DigitsInputEncodingOptions {
 public:
  virtual ~DigitsInputEncodingOptions() = default;
  void setScale(int32_t value) { scale = value; }
  int32_t scale = 0;
};

class DigitsInputPDEncodingOptions : public DigitsInputEncodingOptions {};

class DigitsInputENEncodingOptions : public DigitsInputEncodingOptions,
                                     public EditedNumericEncodingOptions {};

// Holds and owns a decoder's options.
class DigitsOutputNumberDecoder {
 public:
  explicit DigitsOutputNumberDecoder(DigitsOutputDecodingOptions* options);
  virtual ~DigitsOutputNumberDecoder() { delete options_; }
  DigitsOutputNumberDecoder(const DigitsOutputNumberDecoder&) = delete;
  DigitsOutputNumberDecoder& operator=(const DigitsOutputNumberDecoder&) = delete;
  DigitsOutputDecodingOptions* getOptions() const;

 private:
  DigitsOutputDecodingOptions* options_;
};

// Holds and owns an encoder's options.
class DigitsInputNumberEncoder {
 public:
  explicit DigitsInputNumberEncoder(DigitsInputEncodingOptions* options);
  virtual ~DigitsInputNumberEncoder() { delete options_; }
  DigitsInputNumberEncoder(const DigitsInputNumberEncoder&) = delete;
  DigitsInputNumberEncoder& operator=(const DigitsInputNumberEncoder&) = delete;
  DigitsInputEncodingOptions* getOptions() const;

 private:
  DigitsInputEncodingOptions* options_;
};

// A decoder whose reading routine is F::decode over options of class F::Options.
template <class F>
class DigitsOutputNumberDecoderWithImp : public DigitsOutputNumberDecoder {
 public:
  using Functions = F;
  DigitsOutputNumberDecoderWithImp() : DigitsOutputNumberDecoder(new typename F::Options()) {}
  const typename F::Options& options() const {
    return static_cast<const typename F::Options&>(*getOptions());
  }
};

// An encoder whose writing routine is F::encode over options of class F::Options.
template <class F>
class DigitsInputNumberEncoderWithImp : public DigitsInputNumberEncoder {
 public:
  using Functions = F;
  DigitsInputNumberEncoderWithImp() : DigitsInputNumberEncoder(new typename F::Options()) {}
  const typename F::Options& options() const {
    return static_cast<const typename F::Options&>(*getOptions());
  }
};
