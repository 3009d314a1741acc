// Signed zoned decimals with the sign kind S (separate or overpunched); S::kOverpunched tells
// which.
// The default value is zero: "0" digits with "+" in the sign position.
#pragma once

#include <cstring>
#include <type_traits>

#include "common/ValueHandling/PlainDecimalArchitecture.h"
#include "common/ValueHandling/PlainDecimalSignByte.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

template <class S>
class PlainDecimalArchitectureSigned : public PlainDecimalArchitecture {
 public:
  virtual bool isTrailing() const = 0;

  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override {
    if constexpr (!S::kOverpunched) {
      designator.designatePlainDecimalSeparateSign(format.getByteLength(), isTrailing(),
                                                   encodingWithByteOrder());
    } else {
      designator.designatePlainDecimalOverpunchedSign(format.getByteLength(),
                                                      designatorSignForm(), isTrailing(),
                                                      encodingWithByteOrder());
    }
  }

  void fillDefault(unsigned char* buffer, std::uint32_t length) const override {
    if (length == 0) return;
    std::memset(buffer, '0', length);
    unsigned char& position = buffer[isTrailing() ? length - 1 : 0];
    if constexpr (S::kOverpunched) {
      S::encodeSignByte('+', &position);
    } else {
      position = S::encodeSignByte('+');
    }
  }

 protected:
  // The designator's sign form: 1 builds the overpunch form 0 classes, 0 the form 1 classes.
  static int designatorSignForm() {
    return std::is_same_v<S, PlainDecimalOverpunchedSignByte<OverpunchedForm::Form0>> ? 1 : 0;
  }

  PlainDecimalArchitectureSigned() = default;
  PlainDecimalArchitectureSigned(const PlainDecimalArchitectureSigned& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitecture(other) {}
};
