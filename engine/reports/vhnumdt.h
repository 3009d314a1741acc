// The report data types of character, bit and numeric encodings: display decimals with and
// without signs, packed decimals, binary integers and floating point. Each fixes its legal
// lengths and does report arithmetic through the engine's routine for its code.
//
// Where the engine has no arithmetic for a length (single floats of 8 and 16 bytes, alternate
// floats, integers longer than 8 bytes), add reports a failure, compare finds the values equal
// and divide stores nothing: a report over such values shows no total, it is not stopped.
#pragma once

#include "engine/reports/vhdtype.h"

// Kind 0: lengths 1 to 65535 (32767 with extended limits); compares bytes.
class TCharacter : public TDataType, public TLengthRange {
 public:
  TCharacter();
  int compare(const TValueBytes& a, const TValueBytes& b) const override;
  bool canCompare() const override { return true; }
};

// Kind 19: lengths 1 to 65535; no arithmetic.
class TBit : public TDataType, public TLengthRange {
 public:
  TBit();
};

// Kind 1: digits without sign, lengths 1 to 31 (256).
class TUnsignedDecimal : public TDecimal, public TLengthRange {
 public:
  TUnsignedDecimal();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setZero(TValueBytes& value) const override;
  int compare(const TValueBytes& a, const TValueBytes& b) const override;
  bool divide(TValueBytes& dividend, const TValue& divisor) const override;
  bool canAdd() const override { return true; }
  bool canCompare() const override { return true; }
  bool canDivide() const override { return true; }
};

// Kind 2: a sign byte "+" or "-" then digits, lengths 2 to 32 (256).
class TLeadingSeparateSign : public TSeparateSignDecimal {
 public:
  TLeadingSeparateSign();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setZero(TValueBytes& value) const override;
  int compare(const TValueBytes& a, const TValueBytes& b) const override;
  bool divide(TValueBytes& dividend, const TValue& divisor) const override;
  bool canAdd() const override { return true; }
  bool canCompare() const override { return true; }
  bool canDivide() const override { return true; }
};

// Kind 4: digits then a sign byte; add only.
class TTrailingSeparateSign : public TSeparateSignDecimal {
 public:
  TTrailingSeparateSign();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setZero(TValueBytes& value) const override;
  bool canAdd() const override { return true; }
};

// Kinds 3, 5, 7 and 18: the sign embedded in the first or last digit byte; add only. The
// overpunch forms (3, 5) write their positive zero "{" in the sign byte, the zoned forms "0".
class TLeadingOverpunchSign : public TEmbeddedSignDecimal {
 public:
  TLeadingOverpunchSign();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setZero(TValueBytes& value) const override;
  bool canAdd() const override { return true; }
};

class TTrailingOverpunchSign : public TEmbeddedSignDecimal {
 public:
  TTrailingOverpunchSign();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setZero(TValueBytes& value) const override;
  bool canAdd() const override { return true; }
};

class TTrailingZonedSign : public TEmbeddedSignDecimal {
 public:
  TTrailingZonedSign();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setZero(TValueBytes& value) const override;
  bool canAdd() const override { return true; }
};

class TLeadingZonedSign : public TEmbeddedSignDecimal {
 public:
  TLeadingZonedSign();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setZero(TValueBytes& value) const override;
  bool canAdd() const override { return true; }
};

// Kind 6: lengths 1 to 16 (256); zero is zero bytes with the sign 0x0C; add only.
class TPackedDecimal : public TDataType, public TLengthRange {
 public:
  TPackedDecimal();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setZero(TValueBytes& value) const override;
  bool canAdd() const override { return true; }
};

// Kind 8: signed binary integer.
class TSignedInteger : public TInteger {
 public:
  TSignedInteger();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  int compare(const TValueBytes& a, const TValueBytes& b) const override;
  bool divide(TValueBytes& dividend, const TValue& divisor) const override;
  bool canAdd() const override { return true; }
  bool canCompare() const override { return true; }
  bool canDivide() const override { return true; }
};

// Kind 9: unsigned binary integer; the divisor kind of every divide, and the one type with a one.
class TUnsignedInteger : public TInteger {
 public:
  TUnsignedInteger();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  TValueBytes& setOne(TValueBytes& value) const override;
  int compare(const TValueBytes& a, const TValueBytes& b) const override;
  bool divide(TValueBytes& dividend, const TValue& divisor) const override;
  bool canAdd() const override { return true; }
  bool canCompare() const override { return true; }
  bool canDivide() const override { return true; }
};

// Kind 10: lengths 4, 8 and 16; only the four-byte form computes.
class TSingleFloat : public TFloat, public TLengthSet {
 public:
  TSingleFloat();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  int compare(const TValueBytes& a, const TValueBytes& b) const override;
  bool canAdd() const override { return true; }
  bool canCompare() const override { return true; }
};

// Kind 11: length 8.
class TDoubleFloat : public TFloat, public TLengthSet {
 public:
  TDoubleFloat();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  int compare(const TValueBytes& a, const TValueBytes& b) const override;
  bool divide(TValueBytes& dividend, const TValue& divisor) const override;
  bool canAdd() const override { return true; }
  bool canCompare() const override { return true; }
  bool canDivide() const override { return true; }
};

// Kind 17: lengths 4 and 8; the engine has no arithmetic for it.
class TAlternativeFloat : public TFloat, public TLengthSet {
 public:
  TAlternativeFloat();
  int add(TValueBytes& accumulator, const TValueBytes& addend) const override;
  int compare(const TValueBytes& a, const TValueBytes& b) const override;
};
