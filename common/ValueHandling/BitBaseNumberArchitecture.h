// Numbers and bits held as machine words: a byte order (1 big-endian) over the number base.
// A big-endian side wraps the converter being built in a byte-order converter.
#pragma once

#include "common/ValueHandling/NumberValueArchitecture.h"

class BitBaseNumberArchitecture : public NumberValueArchitecture {
 public:
  std::int32_t getByteOrder() const { return byteOrder_; }
  void setByteOrder(std::int32_t byteOrder) { byteOrder_ = byteOrder; }
  bool isInterpretedData() const override { return false; }
  // Same class and byte order.
  bool isSameArchitecture(const ValueArchitecture& other) const override;
  void configureDecoding(ValueFormatConverter*& converter, bool fixedLength,
                         std::uint32_t length) const override;
  void configureEncoding(ValueFormatConverter*& converter, bool fixedLength,
                         std::uint32_t length) const override;

 protected:
  BitBaseNumberArchitecture() = default;
  BitBaseNumberArchitecture(const BitBaseNumberArchitecture&) = default;

 private:
  std::int32_t byteOrder_ = 0;
};
