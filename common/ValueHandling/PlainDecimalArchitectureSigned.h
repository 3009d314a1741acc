// Signed zoned decimals with the sign kind S (separate or overpunched); S::kSeparate tells which.
// The default value is zero: "0" digits with "+" in the sign position.
#pragma once

#include <cstring>

#include "common/ValueHandling/PlainDecimalArchitecture.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

template <class S>
class PlainDecimalArchitectureSigned : public PlainDecimalArchitecture {
 public:
  virtual bool isTrailing() const = 0;

  void designateInto(ValueFormatDesignator& designator, const ValueFormat& format) const override {
    if constexpr (S::kSeparate) {
      designator.designatePlainDecimalSeparateSign(format.getByteLength(), isTrailing(),
                                                   encodingWithByteOrder());
    } else {
      designator.designatePlainDecimalOverpunchedSign(format.getByteLength(),
                                                      S::designatorSignForm(), isTrailing(),
                                                      encodingWithByteOrder());
    }
  }

  void fillDefault(unsigned char* buffer, std::uint32_t length) const override {
    if (length == 0) return;
    std::memset(buffer, '0', length);
    S::writePositiveZero(buffer[isTrailing() ? length - 1 : 0]);
  }

 protected:
  PlainDecimalArchitectureSigned() = default;
  PlainDecimalArchitectureSigned(const PlainDecimalArchitectureSigned& other)
      : ValueArchitecture(other), CharBasedValueArchitecture(other),
        PlainDecimalArchitecture(other) {}
};
