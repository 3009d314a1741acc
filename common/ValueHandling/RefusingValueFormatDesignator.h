// A designator that takes only some kinds of data: every designation it does not override is
// refused, through the one operation its implementation gives.
#pragma once

#include "common/ValueHandling/ValueFormatDesignator.h"

// Gives a subclass a complete set of designations that all end in refuse(), so that it overrides
// just the kinds of data it can take. A format reaches one of these methods when it is designated,
// and the call goes on to the subclass's refuse(). That method receives no arguments, so it cannot
// tell which designation was refused or with what length. Unless it throws, control returns to the
// caller as after an accepted designation.
class RefusingValueFormatDesignator : public ValueFormatDesignator {
 public:
  // Fixed and variable lengths are separate designations, so a subclass that takes both must
  // override both.
  void designateFixedChar(std::uint32_t, EncodingEnum) override { refuse(); }
  void designateVariableChar(std::uint32_t, EncodingEnum) override { refuse(); }
  void designateNumericString(std::uint32_t, EncodingEnum) override { refuse(); }
  void designateBinaryFloat(std::uint32_t) override { refuse(); }
  void designateBinaryInteger(std::uint32_t, bool, std::int32_t, std::int32_t) override {
    refuse();
  }
  void designateBigEndianBinaryInteger(std::uint32_t, bool) override { refuse(); }
  // The three plain decimal designations are refused independently: overriding the unsigned one
  // leaves separate and overpunched signs refused.
  void designatePlainDecimalUnsigned(std::uint32_t, EncodingEnum) override { refuse(); }
  void designatePlainDecimalSeparateSign(std::uint32_t, bool, EncodingEnum) override {
    refuse();
  }
  void designatePlainDecimalOverpunchedSign(std::uint32_t, std::int32_t, bool,
                                            EncodingEnum) override {
    refuse();
  }
  // Being marked override, these methods stop compiling when a signature in the base changes, so a
  // refusal cannot silently become an unrelated overload.
  void designateEditedNumericWithDigits(const EditedNumericFormattingOptions&, std::uint32_t,
                                        std::int32_t, std::int32_t, std::int32_t,
                                        EncodingEnum) override {
    refuse();
  }
  void designateFixedEditedNumeric(const EditedNumericFormattingOptions&, std::uint32_t,
                                   std::int32_t, EncodingEnum) override {
    refuse();
  }
  void designateVariableEditedNumeric(const EditedNumericFormattingOptions&, std::uint32_t,
                                      EncodingEnum) override {
    refuse();
  }
  void designateVariableScientificNotation(std::uint32_t, EncodingEnum) override { refuse(); }
  void designateFixedScientificNotation(std::uint32_t, EncodingEnum) override { refuse(); }
  void designatePackedDecimal(std::uint32_t, std::int32_t) override { refuse(); }
  void designateInternalEN(std::uint32_t) override { refuse(); }
  void designateOracleNumber() override { refuse(); }
  void designateSybaseNumeric() override { refuse(); }
  void designateSybaseMoney(bool) override { refuse(); }
  void designateCharDate(const DateTimePattern&, std::uint32_t, const LocaleConventions*,
                         const char*, EncodingEnum) override {
    refuse();
  }
  void designateODBCTimestamp(std::int32_t) override { refuse(); }
  void designateODBCDate() override { refuse(); }
  void designateODBCTime() override { refuse(); }
  void designateOracleDate(std::int32_t) override { refuse(); }
  void designateTeradataDate() override { refuse(); }
  void designateBit(std::uint32_t) override { refuse(); }
  void designateByteSimulatedBit() override { refuse(); }
  void designateDisplayableBit() override { refuse(); }
  // Raw bytes have four designations, two plain and two as displayable text; taking one does not
  // take the others.
  void designateFixedRaw(std::uint32_t) override { refuse(); }
  void designateVariableRaw(std::uint32_t) override { refuse(); }
  void designateDisplayableHexRaw(std::uint32_t) override { refuse(); }
  void designateDisplayableBase64Raw(std::uint32_t) override { refuse(); }
  // The LOBObject pointer is neither used nor released here.
  void designateLob(std::uint32_t, std::uint32_t, LOBObject*) override { refuse(); }

 protected:
  // What a designation this designator does not take does.
  virtual void refuse() = 0;
};
