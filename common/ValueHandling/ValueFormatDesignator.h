// The one vocabulary in which the system names a data type: one operation per kind of data.
//
// ValueFormatCreatorImp builds a ValueFormat from a call; other implementations translate the
// same calls into their own type descriptions (the engine's data types, database and XML types).
// Every architecture's designateInto calls the one operation that describes its format.
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/EncodingEnum.h"

class EditedNumericFormattingOptions;
class DateTimePattern;
struct LocaleConventions;
class LOBObject;

class ValueFormatDesignator {
 public:
  virtual ~ValueFormatDesignator() {}

  virtual void designateFixedChar(std::uint32_t length, EncodingEnum encoding) = 0;
  virtual void designateVariableChar(std::uint32_t maxLength, EncodingEnum encoding) = 0;
  virtual void designateNumericString(std::uint32_t length, EncodingEnum encoding) = 0;
  virtual void designateBinaryFloat(std::uint32_t length) = 0;
  virtual void designateBinaryInteger(std::uint32_t length, bool isSigned, std::int32_t scale,
                                      std::int32_t precision) = 0;
  virtual void designateBigEndianBinaryInteger(std::uint32_t length, bool isSigned) = 0;
  virtual void designatePlainDecimalUnsigned(std::uint32_t length, EncodingEnum encoding) = 0;
  virtual void designatePlainDecimalSeparateSign(std::uint32_t length, bool trailing,
                                                 EncodingEnum encoding) = 0;
  // signForm 1 builds the overpunch form 0 classes (LP, TP), 0 the form 1 classes (LZ, ZD).
  virtual void designatePlainDecimalOverpunchedSign(std::uint32_t length, std::int32_t signForm,
                                                    bool trailing, EncodingEnum encoding) = 0;
  virtual void designateEditedNumericWithDigits(const EditedNumericFormattingOptions& options,
                                                std::uint32_t length, std::int32_t integerDigits,
                                                std::int32_t fractionDigits, std::int32_t form,
                                                EncodingEnum encoding) = 0;
  virtual void designateFixedEditedNumeric(const EditedNumericFormattingOptions& options,
                                           std::uint32_t length, std::int32_t form,
                                           EncodingEnum encoding) = 0;
  virtual void designateVariableEditedNumeric(const EditedNumericFormattingOptions& options,
                                              std::uint32_t maxLength, EncodingEnum encoding) = 0;
  virtual void designateVariableScientificNotation(std::uint32_t maxLength,
                                                   EncodingEnum encoding) = 0;
  virtual void designateFixedScientificNotation(std::uint32_t length, EncodingEnum encoding) = 0;
  virtual void designatePackedDecimal(std::uint32_t length, std::int32_t scale) = 0;
  virtual void designateInternalEN(std::uint32_t maxLength) = 0;
  virtual void designateOracleNumber() = 0;
  virtual void designateSybaseNumeric() = 0;
  virtual void designateSybaseMoney(bool small) = 0;
  // conventions may be null (the process-wide block); both it and the century window text are
  // referred to, not copied.
  virtual void designateCharDate(const DateTimePattern& pattern, std::uint32_t length,
                                 const LocaleConventions* conventions, const char* centuryWindow,
                                 EncodingEnum encoding) = 0;
  virtual void designateODBCTimestamp(std::int32_t fractionDigits) = 0;
  virtual void designateODBCDate() = 0;
  virtual void designateODBCTime() = 0;
  virtual void designateOracleDate(std::int32_t fractionDigits) = 0;
  virtual void designateTeradataDate() = 0;
  virtual void designateBit(std::uint32_t lengthInBits) = 0;
  virtual void designateByteSimulatedBit() = 0;
  virtual void designateDisplayableBit() = 0;
  virtual void designateFixedRaw(std::uint32_t length) = 0;
  virtual void designateVariableRaw(std::uint32_t maxLength) = 0;
  virtual void designateDisplayableHexRaw(std::uint32_t maxLength) = 0;
  virtual void designateDisplayableBase64Raw(std::uint32_t maxLength) = 0;
  // The object (may be null) is handed over to the implementation.
  virtual void designateLob(std::uint32_t maxLength, std::uint32_t minLength,
                            LOBObject* largeObject) = 0;
};
