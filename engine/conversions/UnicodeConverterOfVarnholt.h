// The engine's converter of field text between character sets: set up once with a source and a
// target (engine data type and encoding), it owns a conversion buffer and converts through a
// value-model field converter. Messages name the function "Unicode Converter".
#pragma once

#include <cstdint>

#include "common/Generic/Utilities/EncodingEnum.h"

struct FieldEncodingDescriptor;
struct TokenLocation;
class ConversionExceptionHandler;
class ValueFormatConverter;
class ValueFormatConversionEnvironment;

class UnicodeConverterOfVarnholt {
 public:
  UnicodeConverterOfVarnholt() = default;
  ~UnicodeConverterOfVarnholt() { delete[] buffer_; }
  // A converter with the same settings and its own buffer and field converter (2307 when that
  // cannot be made); the caller registers it.
  UnicodeConverterOfVarnholt(const UnicodeConverterOfVarnholt& other);
  UnicodeConverterOfVarnholt& operator=(const UnicodeConverterOfVarnholt&) = delete;

  void setSource(int32_t dataType, const FieldEncodingDescriptor* descriptor);
  void setSourceByEncoding(EncodingEnum id, int32_t dataType);
  void setTarget(int32_t dataType, const FieldEncodingDescriptor* descriptor);
  // ASCII (8), like the default, leaves the target at the default.
  void setTargetByEncoding(EncodingEnum id, int32_t dataType);
  // Sizes the buffer and makes the field converter; 2307 when there is none.
  void prepareConversion(int32_t limit, bool given, int32_t exactSize, bool exact);
  void setUp(int32_t sourceType, const FieldEncodingDescriptor* sourceDescriptor,
             int32_t targetType, const FieldEncodingDescriptor* targetDescriptor, int32_t limit,
             bool given, int32_t exactSize, bool exact);
  void setUpByEncodings(EncodingEnum sourceId, int32_t sourceType, EncodingEnum targetId,
                        int32_t targetType, int32_t limit, bool given, int32_t exactSize,
                        bool exact);
  // False (messages issued) when the system cannot convert the pair.
  bool setUpWithCheck(EncodingEnum sourceId, int32_t sourceType, EncodingEnum targetId,
                      int32_t targetType, int32_t limit, bool given, int32_t exactSize,
                      bool exact, const TokenLocation* context);
  // Converts into the buffer; 2425 and false on failure.
  bool convert(const char* input, int32_t length, const char** output, int32_t* outputLength);
  // The same without a message; true for status 0.
  bool tryConvert(const char* input, int32_t length, const char** output, int32_t* outputLength);
  // Converts one field of a record (1-based position `position`); 83 with the record on failure.
  // resultCode: 2 not converted, 3 a suppressible condition (output kept).
  bool convertField(const void* record, int32_t recordLength, int32_t position, const char* input,
                    int32_t length, const char** output, int32_t* outputLength, int* resultCode);
  // The source must be character data, or a large object when one side is the locale's
  // encoding; then whether the system can convert the pair (messages as checkConversion).
  bool checkConversionForTypes(const TokenLocation* context) const;
  // Destroys the handler, field converter and environment it made, and the converter itself,
  // through the invocation's collector: a converter whose set-up stopped part way (a message
  // raised while the conversion library loaded) is released as well.
  void release();
  EncodingEnum getTargetEncoding() const { return targetId_; }
  const FieldEncodingDescriptor* getTargetDescriptor() const { return targetDescriptor_; }
  EncodingEnum getSourceEncoding() const { return sourceId_; }
  int32_t getLengthLimit() const { return limit_; }
  int32_t getBufferSize() const { return bufferSize_; }

 private:
  void sizeBuffer();
  void makeConverter();
  void growFor(int32_t length);
  int run(const char* input, int32_t length);

  int32_t lastOutputLength_ = 0;
  int32_t limit_ = 0;
  int32_t bufferSize_ = 0;
  EncodingEnum sourceId_ = kEncodingDefaultAscii;
  EncodingEnum targetId_ = kEncodingDefaultAscii;
  ValueFormatConverter* converter_ = nullptr;             // in the invocation's collector
  ConversionExceptionHandler* handler_ = nullptr;         // in the invocation's collector
  ValueFormatConversionEnvironment* environment_ = nullptr;  // in the invocation's collector
  bool lengthGiven_ = false;
  bool exactSize_ = false;
  bool growable_ = true;
  bool typesDiffer_ = false;
  char* buffer_ = nullptr;  // owned
  int32_t sourceType_ = 0;
  int32_t targetType_ = 0;
  const FieldEncodingDescriptor* sourceDescriptor_ = nullptr;
  const FieldEncodingDescriptor* targetDescriptor_ = nullptr;
};

// Whether the system can convert between the two encodings (only pairs with the locale ask it);
// messages 2301, 2302 at severity 32 when not.
bool checkConversion(EncodingEnum source, EncodingEnum target, const TokenLocation* context);

UnicodeConverterOfVarnholt* unicode_converter_new();
// A copy of a converter, registered in the invocation's collector.
UnicodeConverterOfVarnholt* unicode_converter_copy(const UnicodeConverterOfVarnholt* converter);
// Releases a prepared converter and what it made.
void unicode_converter_release(UnicodeConverterOfVarnholt* converter);
void unicode_converter_set_up(UnicodeConverterOfVarnholt* converter, int32_t sourceType,
                              const FieldEncodingDescriptor* sourceDescriptor, int32_t targetType,
                              const FieldEncodingDescriptor* targetDescriptor, int32_t limit,
                              int given, int32_t exactSize, int exact);
void unicode_converter_set_up_by_encodings(UnicodeConverterOfVarnholt* converter, int sourceId,
                                           int32_t sourceType, int targetId, int32_t targetType,
                                           int32_t limit, int given, int32_t exactSize, int exact);
int unicode_converter_convert_field(UnicodeConverterOfVarnholt* converter, const void* record,
                                    int32_t recordLength, int32_t position, const char* input,
                                    int32_t length, const char** output, int32_t* outputLength,
                                    int* resultCode);
int unicode_check_conversion(int source, int target, const TokenLocation* context);
int unicode_converter_convert(UnicodeConverterOfVarnholt* converter, const char* input,
                              int32_t length, const char** output, int32_t* outputLength);
int unicode_converter_try_convert(UnicodeConverterOfVarnholt* converter, const char* input,
                                  int32_t length, const char** output, int32_t* outputLength);
const FieldEncodingDescriptor* unicode_converter_target_charset(
    const UnicodeConverterOfVarnholt* converter);

// Converts a character text there and back; true with the forward result (in the invocation's
// general memory) only when the way back gives the text again.
bool roundTripConvert(int32_t sourceType, EncodingEnum sourceId, int32_t targetType,
                      EncodingEnum targetId, const char* text, int32_t length, char** result,
                      int32_t* resultLength);
