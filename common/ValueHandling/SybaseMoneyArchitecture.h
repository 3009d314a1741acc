// Sybase MONEY: 4 bytes in the small form, else 8; designates nothing and has no default.
#pragma once

#include "common/ValueHandling/NumberValueArchitecture.h"

class SybaseMoneyArchitecture : public NumberValueArchitecture {
 public:
  explicit SybaseMoneyArchitecture(bool small) : small_(small) {}
  SybaseMoneyArchitecture(const SybaseMoneyArchitecture&) = default;
  Cloneable* clone() const override { return new SybaseMoneyArchitecture(*this); }
  void designateInto(ValueFormatDesignator&, const ValueFormat&) const override {}
  void fillDefault(unsigned char*, std::uint32_t) const override {}
  bool isSmall() const { return small_; }
  std::uint32_t getLength() const { return small_ ? 4 : 8; }

 private:
  bool small_;
};
