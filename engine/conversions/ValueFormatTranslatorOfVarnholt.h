// The way back from the value model: a designator that translates a format into an engine data
// type, encoding descriptor and length.
#pragma once

#include <cstdint>

#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/ValueFormatDesignator.h"

// Holds the engine side of one format's translation: data type, encoding descriptor, length and
// fixed length. Each designate override takes the details of one kind of format as arguments, and
// the getters hand out what the private fields hold afterwards. The two free functions offer the
// translation without exposing the designator. The fields start at type 12 with no descriptor and
// zero lengths.
class ValueFormat;

class ValueFormatTranslatorOfVarnholt : public ValueFormatDesignator {
 public:
  ValueFormatTranslatorOfVarnholt() = default;
  // Descriptor and object are raw owned pointers with no other release in the class, so reset()
  // has to free both.
  ~ValueFormatTranslatorOfVarnholt() override { reset(); }
  // A memberwise copy would leave two translators owning the same descriptor and object, and both
  // destructors would release them.
  ValueFormatTranslatorOfVarnholt(const ValueFormatTranslatorOfVarnholt&) = delete;
  ValueFormatTranslatorOfVarnholt& operator=(const ValueFormatTranslatorOfVarnholt&) = delete;

  void reset();
  int32_t getDataType() const { return dataType_; }
  // The pointer stays the translator's and ends with it. Code that needs the descriptor longer
  // must have its own copy, as translateValueFormatToDataType gives its caller.
  const FieldEncodingDescriptor* getDescriptor() const { return descriptor_; }
  int32_t getLength() const { return length_; }
  // A length, not a yes/no flag: set() takes it as a number beside the ordinary length. ValueInfo
  // keeps a 0/1 flag of the same name, which it takes from the format instead.
  int32_t getFixedLength() const { return fixedLength_; }

  void designateFixedChar(std::uint32_t length, EncodingEnum encoding) override;
  void designateVariableChar(std::uint32_t maxLength, EncodingEnum encoding) override;
  void designateNumericString(std::uint32_t length, EncodingEnum encoding) override;
  void designateBinaryFloat(std::uint32_t length) override;
  void designateBinaryInteger(std::uint32_t length, bool isSigned, std::int32_t scale,
                              std::int32_t precision) override;
  void designateBigEndianBinaryInteger(std::uint32_t length, bool isSigned) override;
  void designatePlainDecimalUnsigned(std::uint32_t length, EncodingEnum encoding) override;
  void designatePlainDecimalSeparateSign(std::uint32_t length, bool trailing,
                                         EncodingEnum encoding) override;
  void designatePlainDecimalOverpunchedSign(std::uint32_t length, std::int32_t signForm,
                                            bool trailing, EncodingEnum encoding) override;
  // The empty body leaves all fields as they were, so on a new translator the type stays 12, the
  // length 0 and the descriptor null. The same holds for the other empty overrides below.
  void designateEditedNumericWithDigits(const EditedNumericFormattingOptions&, std::uint32_t,
                                        std::int32_t, std::int32_t, std::int32_t,
                                        EncodingEnum) override {}
  void designateFixedEditedNumeric(const EditedNumericFormattingOptions& options,
                                   std::uint32_t length, std::int32_t form,
                                   EncodingEnum encoding) override;
  void designateVariableEditedNumeric(const EditedNumericFormattingOptions& options,
                                      std::uint32_t maxLength, EncodingEnum encoding) override;
  void designateVariableScientificNotation(std::uint32_t maxLength,
                                           EncodingEnum encoding) override;
  void designateFixedScientificNotation(std::uint32_t length, EncodingEnum encoding) override;
  void designatePackedDecimal(std::uint32_t length, std::int32_t scale) override;
  void designateInternalEN(std::uint32_t maxLength) override;
  void designateOracleNumber() override;
  void designateSybaseNumeric() override;
  void designateSybaseMoney(bool small) override;
  void designateCharDate(const DateTimePattern& pattern, std::uint32_t length,
                         const LocaleConventions* conventions, const char* centuryWindow,
                         EncodingEnum encoding) override;
  void designateODBCTimestamp(std::int32_t) override {}
  void designateODBCDate() override {}
  void designateODBCTime() override {}
  void designateOracleDate(std::int32_t fractionDigits) override;
  void designateTeradataDate() override;
  // The length arrives in bits. ValueInfo counts on this for bit types when it works out how many
  // bytes a value touches.
  void designateBit(std::uint32_t lengthInBits) override;
  void designateByteSimulatedBit() override {}
  void designateDisplayableBit() override;
  void designateFixedRaw(std::uint32_t length) override;
  void designateVariableRaw(std::uint32_t maxLength) override;
  void designateDisplayableHexRaw(std::uint32_t maxLength) override;
  void designateDisplayableBase64Raw(std::uint32_t maxLength) override;
  void designateLob(std::uint32_t maxLength, std::uint32_t minLength,
                    LOBObject* largeObject) override;

 private:
  // Takes unsigned lengths although the fields are signed, so a length above 2147483647 would not
  // fit.
  void set(int32_t dataType, uint32_t length, uint32_t fixedLength);
  void unicodeDescriptor(EncodingEnum encoding);
  void stopWhenSet(int line) const;

  // The same type that ValueInfo gives a value without a format; keep the two in step.
  int32_t dataType_ = 12;
  FieldEncodingDescriptor* descriptor_ = nullptr;  // owned
  LOBObject* object_ = nullptr;                    // owned, for type 21
  int32_t length_ = 0;
  int32_t fixedLength_ = 0;
};

// The engine type, descriptor (a new copy owned by the caller, or null), length and fixed length
// of a format; false when it has no engine type.
bool translateValueFormatToDataType(const ValueFormat& format, int32_t* dataType,
                                    FieldEncodingDescriptor** descriptor, int32_t* length,
                                    int32_t* fixedLength);
// Gives only the yes or no, so the caller has no descriptor to free.
bool canTranslateValueFormat(const ValueFormat& format);
