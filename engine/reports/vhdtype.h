// Report data types: what lengths an encoding allows and how two values of it are added, zeroed,
// set to one, compared and divided in place. One object per engine data-type code serves every
// report value of that code in an invocation (see vhdatatypemanager.h); objects are immutable
// after construction.
//
// The operations work on a value's storage; the first operand's length governs. An operation a
// member does not support is a broken invariant of the formatter (callers check the kind first):
// it stops the process through report_internal_error_at with the source "vhdtype".
#pragma once

#include <cstdint>

#include "engine/reports/TValue.h"

using TValueBytes = TStorage<char>;

// The root of the length check: by itself accepts no length.
class TLengthValidator {
 public:
  virtual ~TLengthValidator() = default;
  virtual bool isValidLength(int32_t length) const;
};

// A length is legal when minimum <= length <= maximum.
class TLengthRange : public virtual TLengthValidator {
 public:
  TLengthRange(int32_t minimum, int32_t maximum) : maximum(maximum), minimum(minimum) {}
  bool isValidLength(int32_t length) const override;

  const int32_t maximum;
  const int32_t minimum;
};

// A length is legal when it is one of a short constant list (not owned).
class TLengthSet : public virtual TLengthValidator {
 public:
  TLengthSet(const int32_t* lengths, int32_t count) : lengths(lengths), count(count) {}
  bool isValidLength(int32_t length) const override;

  const int32_t* const lengths;
  const int32_t count;
};

// The data type proper. Kind is the engine's data-type code.
class TDataType : public virtual TLengthValidator {
 public:
  TDataType(uint32_t kind, uint32_t lengthHint) : kind(kind), lengthHint(lengthHint) {}
  TDataType(const TDataType&) = delete;
  TDataType& operator=(const TDataType&) = delete;

  // accumulator += addend (read with the accumulator's length); 0 when the sum was stored,
  // non-zero when the engine's add did not succeed (overflow, invalid digits) or the length has
  // no arithmetic.
  virtual int add(TValueBytes& accumulator, const TValueBytes& addend) const;
  // Writes the encoding's positive zero over the whole length; returns the value.
  virtual TValueBytes& setZero(TValueBytes& value) const;
  // Writes the encoding's one; returns the value.
  virtual TValueBytes& setOne(TValueBytes& value) const;
  // -1, 0 or 1 for a < b, a = b, a > b.
  virtual int compare(const TValueBytes& a, const TValueBytes& b) const;
  // dividend /= divisor (a value of kind 9, rounded); true when the quotient was stored.
  virtual bool divide(TValueBytes& dividend, const TValue& divisor) const;

  // Whether the member computes these; a formatter refuses aggregates that would need the others.
  virtual bool canAdd() const { return false; }
  virtual bool canCompare() const { return false; }
  virtual bool canDivide() const { return false; }

  const uint32_t kind;
  const uint32_t lengthHint;  // 8 date-time and double, 4 single float, else 0; not read here
};

// Base of the zoned and display decimals.
class TDecimal : public TDataType {
 public:
  using TDataType::TDataType;
};

// Decimals whose sign is embedded in a digit byte: lengths 1 to the type-3 maximum.
class TEmbeddedSignDecimal : public TDecimal, public TLengthRange {
 public:
  TEmbeddedSignDecimal(uint32_t kind, uint32_t lengthHint);
};

// Decimals with a separate sign byte: lengths 2 to the type-2 maximum.
class TSeparateSignDecimal : public TDecimal, public TLengthRange {
 public:
  TSeparateSignDecimal(uint32_t kind, uint32_t lengthHint);
};

// Binary integers in the machine's byte order: lengths 1 to 32767, zero is all zero bytes.
class TInteger : public TDataType, public TLengthRange {
 public:
  TInteger(uint32_t kind, uint32_t lengthHint);
  TValueBytes& setZero(TValueBytes& value) const override;
};

// Floating-point numbers: zero is all zero bytes.
class TFloat : public TDataType {
 public:
  using TDataType::TDataType;
  TValueBytes& setZero(TValueBytes& value) const override;
};

// Maps an engine compare result to -1, 0, 1: anything but -1 and 1 counts as equal.
int vhdtype_normalise_compare(int result);
// The source-named stop of the class-based report modules. Never returns.
[[noreturn]] void vhdtype_stop(const char* sourceName, int caseNumber);
