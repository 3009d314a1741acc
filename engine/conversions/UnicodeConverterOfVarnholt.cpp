// The engine's Unicode converter.
#include "engine/conversions/UnicodeConverterOfVarnholt.h"

#include <cstring>
#include <memory>
#include <string>

#include "common/Generic/System/EncodingConvSystemObject.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/RecordMessageReport.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "common/ValueHandling/ValueFormatConverter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/execution/RunContext.h"
#include "engine/conversions/ValueFormatCreatorOfVarnholt.h"

// The engine's length rule between data types (engine/conversions/vhdtypes.h, whose status
// record shares its name with the value model's status type).
int32_t vhscllen(int32_t sourceCode, int32_t sourceLength, int32_t scale, int32_t targetCode);

namespace {

// Goes with a small number to reportInternalError, which tells the failing check apart.
const char kUnicodeConverterModule[] = "UnicodeConverterOfVarnholt";
const char kFunction[] = "Unicode Converter";
// Input length in bytes assumed when the caller gives none; growFor raises it when a longer input
// arrives.
constexpr int32_t kDefaultLimit = 1024;

int textLength(const char* text) { return static_cast<int>(std::strlen(text)); }

}  // namespace

// The source may be set once: a second call after an encoding or descriptor was stored is an
// internal error. A null descriptor stores only the type and leaves the encoding at the default.
void UnicodeConverterOfVarnholt::setSource(int32_t dataType,
                                           const FieldEncodingDescriptor* descriptor) {
  if (sourceId_ != kEncodingDefaultAscii || sourceDescriptor_)
    reportInternalError(kUnicodeConverterModule, 1);
  sourceType_ = dataType;
  if (descriptor) {
    sourceDescriptor_ = descriptor;
    sourceId_ = getFieldEncoding(dataType, descriptor);
  }
}

// Stricter than setSource, since a non-zero type already stored is refused too. The descriptor can
// stay null although an encoding is set, as for ASCII, which has none.
void UnicodeConverterOfVarnholt::setSourceByEncoding(EncodingEnum id, int32_t dataType) {
  if (sourceId_ != kEncodingDefaultAscii || sourceType_ != 0 || sourceDescriptor_) {
    reportInternalError(kUnicodeConverterModule, 2);
  }
  sourceType_ = dataType;
  if (id != kEncodingDefaultAscii) {
    sourceId_ = id;
    FieldEncodingDescriptor* descriptor = nullptr;
    makeEncodingDescriptor(id, dataType, &descriptor);
    sourceDescriptor_ = descriptor;
  }
}

// Mirrors setSource for the other side, with its own error number.
void UnicodeConverterOfVarnholt::setTarget(int32_t dataType,
                                           const FieldEncodingDescriptor* descriptor) {
  if (targetId_ != kEncodingDefaultAscii || targetDescriptor_)
    reportInternalError(kUnicodeConverterModule, 3);
  targetType_ = dataType;
  if (descriptor) {
    targetDescriptor_ = descriptor;
    targetId_ = getFieldEncoding(dataType, descriptor);
  }
}

void UnicodeConverterOfVarnholt::setTargetByEncoding(EncodingEnum id, int32_t dataType) {
  if (targetId_ != kEncodingDefaultAscii || targetType_ != 0 || targetDescriptor_) {
    reportInternalError(kUnicodeConverterModule, 4);
  }
  targetType_ = dataType;
  // ASCII is treated differently from the source side: setSourceByEncoding stores it as the
  // encoding, while here targetId_ keeps the default.
  if (id != kEncodingDefaultAscii && id != kEncodingAscii) {
    targetId_ = id;
    FieldEncodingDescriptor* descriptor = nullptr;
    makeEncodingDescriptor(id, dataType, &descriptor);
    targetDescriptor_ = descriptor;
  }
}

// Computes bufferSize_ from limit_, so it has to run again whenever limit_ changes. An exact size
// set by the caller is left alone.
void UnicodeConverterOfVarnholt::sizeBuffer() {
  if (exactSize_) return;
  if (!typesDiffer_) {
    // With equal types only the encoding can change the length. For example, a factor of 3 and the
    // default limit of 1024 give 3072 bytes.
    bufferSize_ = CharacterEncodingHelper::getMaximumExpansionFactor(sourceId_, targetId_) * limit_;
    return;
  }
  // With different types the size is worked out in three steps: the input's length in the locale's
  // encoding (7), the length the target type needs for that, and that length in the target
  // encoding. vhscllen is thus applied to locale lengths, not to lengths in either field encoding.
  auto inLocale = static_cast<int32_t>(CharacterEncodingHelper::getSizeRatio(sourceId_, 7) * limit_);
  int32_t asTarget = vhscllen(sourceType_, inLocale, 0, targetType_);
  bufferSize_ = static_cast<int32_t>(CharacterEncodingHelper::getSizeRatio(7, targetId_) * asTarget);
}

// Passes the current limit and buffer size to the new field converter, so limit_, bufferSize_ and
// both sides must be final before the call. A change of size needs a new converter, which is why
// growFor ends here.
void UnicodeConverterOfVarnholt::makeConverter() {
  environment_ = createConversionEnvironment();
  createFieldConverter(environment_, sourceType_, sourceDescriptor_,
                       static_cast<uint32_t>(limit_), lengthGiven_, targetType_, targetDescriptor_,
                       static_cast<uint32_t>(bufferSize_), exactSize_, &converter_, &handler_);
  if (!converter_) {
    vhperr_raise(2307, 1024, 1, kInsertText, kFunction, textLength(kFunction));
  }
}

// Descriptors are shared by pointer, so they must outlive both converters. The environment,
// handler and field converter are not taken over but start as null.
UnicodeConverterOfVarnholt::UnicodeConverterOfVarnholt(const UnicodeConverterOfVarnholt& other)
    : lastOutputLength_(other.lastOutputLength_), limit_(other.limit_),
      bufferSize_(other.bufferSize_), sourceId_(other.sourceId_), targetId_(other.targetId_),
      lengthGiven_(other.lengthGiven_), exactSize_(other.exactSize_), growable_(other.growable_),
      typesDiffer_(other.typesDiffer_), sourceType_(other.sourceType_),
      targetType_(other.targetType_), sourceDescriptor_(other.sourceDescriptor_),
      targetDescriptor_(other.targetDescriptor_) {
  // Only the capacity is reproduced; output bytes held by the other buffer are not copied.
  if (other.buffer_) buffer_ = new char[bufferSize_ > 0 ? bufferSize_ : 1];
  // A converter that was never prepared gives a copy that is not prepared either.
  if (other.converter_) makeConverter();
}

// Works on the stored encodings and source type, so both sides must be set before it is called.
// The target type is not examined.
bool UnicodeConverterOfVarnholt::checkConversionForTypes(const TokenLocation* context) const {
  if (vhdtclas(sourceType_) == kTypeClassLargeObject) {
    if (sourceId_ != kEncodingLocal && targetId_ != kEncodingLocal)
      reportInternalError(kUnicodeConverterModule, 6);
  } else if (vhdtclas(sourceType_) != kTypeClassCharacter) {
    reportInternalError(kUnicodeConverterModule, 7);
  }
  return checkConversion(sourceId_, targetId_, context);
}

// Only for converters registered in the collector, as unicode_converter_new and
// unicode_converter_copy do; one on the stack must not be released this way.
void UnicodeConverterOfVarnholt::release() {
  ObjectCollector* collector = runcontext_get_object_collector();
  // A converter whose set-up stopped part way (the conversion library did not load) has not
  // made the objects that would have followed.
  if (handler_ != nullptr) collector->destroy(handler_);
  if (converter_ != nullptr) collector->destroy(converter_);
  if (environment_ != nullptr) collector->destroy(environment_);
  // Ends the life of this object, so it has to stay the last statement: no member may be touched
  // after it.
  collector->destroy(this);
}

// The last step of each set-up, to be run after source and target are set, because the sizes
// depend on their types and encodings. Conversion is possible only once it has made the field
// converter.
void UnicodeConverterOfVarnholt::prepareConversion(int32_t limit, bool given, int32_t exactSize,
                                                   bool exact) {
  lengthGiven_ = given;
  limit_ = given ? limit : kDefaultLimit;
  // An exact size fixes the buffer for good: growth is switched off, and sizeBuffer would return
  // without changing it. Otherwise the buffer may still grow, even when the caller gave a length.
  if (exact) {
    exactSize_ = true;
    growable_ = false;
    typesDiffer_ = false;
    bufferSize_ = exactSize;
  } else {
    typesDiffer_ = sourceType_ != targetType_;
    sizeBuffer();
  }
  delete[] buffer_;
  // At least one byte is allocated, so the buffer pointer is valid even for a size of 0; the
  // conversion is still told the true capacity, bufferSize_.
  buffer_ = new char[bufferSize_ > 0 ? bufferSize_ : 1];
  makeConverter();
}

// Called before each conversion. The new limit is twice the input length, so that slightly longer
// inputs do not force another rebuild: with limit 1024, an input of 1500 sets 3000, and a
// following one of 2800 fits.
void UnicodeConverterOfVarnholt::growFor(int32_t length) {
  if (!growable_ || length <= limit_) return;
  limit_ = 2 * length;
  sizeBuffer();
  // Output pointers handed out by earlier conversions point into this buffer and are invalid from
  // here on.
  delete[] buffer_;
  buffer_ = new char[bufferSize_ > 0 ? bufferSize_ : 1];
  makeConverter();
}

void UnicodeConverterOfVarnholt::setUp(int32_t sourceType,
                                       const FieldEncodingDescriptor* sourceDescriptor,
                                       int32_t targetType,
                                       const FieldEncodingDescriptor* targetDescriptor,
                                       int32_t limit, bool given, int32_t exactSize, bool exact) {
  setSource(sourceType, sourceDescriptor);
  setTarget(targetType, targetDescriptor);
  prepareConversion(limit, given, exactSize, exact);
}

void UnicodeConverterOfVarnholt::setUpByEncodings(EncodingEnum sourceId, int32_t sourceType,
                                                  EncodingEnum targetId, int32_t targetType,
                                                  int32_t limit, bool given, int32_t exactSize,
                                                  bool exact) {
  setSourceByEncoding(sourceId, sourceType);
  setTargetByEncoding(targetId, targetType);
  prepareConversion(limit, given, exactSize, exact);
}

// Runs the system check between storing the two sides and preparing. After false there is no
// buffer or field converter, so the object must not be used to convert.
bool UnicodeConverterOfVarnholt::setUpWithCheck(EncodingEnum sourceId, int32_t sourceType,
                                                EncodingEnum targetId, int32_t targetType,
                                                int32_t limit, bool given, int32_t exactSize,
                                                bool exact, const TokenLocation* context) {
  setSourceByEncoding(sourceId, sourceType);
  setTargetByEncoding(targetId, targetType);
  // Tests the encodings as passed in, not the stored ones, which differ when the target is ASCII.
  if (!checkConversion(sourceId, targetId, context)) return false;
  prepareConversion(limit, given, exactSize, exact);
  return true;
}

// The common path of convert, tryConvert and convertField. It uses converter_ without a test, so
// the converter must have been prepared; status 0 means success.
int UnicodeConverterOfVarnholt::run(const char* input, int32_t length) {
  growFor(length);
  std::uint32_t sourceLength = static_cast<std::uint32_t>(length);
  // Goes in as the buffer's capacity and is read back below as the number of bytes written.
  std::uint32_t targetLength = static_cast<std::uint32_t>(bufferSize_);
  ConversionStatus status = converter_->convert(input, sourceLength, buffer_, targetLength);
  lastOutputLength_ = static_cast<int32_t>(targetLength);
  return status;
}

// The output is not a copy but the converter's own buffer, valid until the next conversion or the
// end of the converter. It is not null-terminated here, so callers must use the length.
bool UnicodeConverterOfVarnholt::convert(const char* input, int32_t length, const char** output,
                                         int32_t* outputLength) {
  int status = run(input, length);
  *output = buffer_;
  if (status != 0) {
    const char* name = CharacterEncodingHelper::getEncodingName(sourceId_);
    record_message_report(nullptr, 0, 0, 0, 2425, 32, 2, kInsertText, input, length, kInsertText,
                          name, textLength(name));
    // After a failure the output pointer is still set, but the length says there is nothing to
    // read.
    lastOutputLength_ = 0;
  }
  *outputLength = lastOutputLength_;
  return status == 0;
}

// On failure the length the field converter reported is passed on, whereas convert sets it to 0.
bool UnicodeConverterOfVarnholt::tryConvert(const char* input, int32_t length,
                                            const char** output, int32_t* outputLength) {
  int status = run(input, length);
  *output = buffer_;
  *outputLength = lastOutputLength_;
  return status == 0;
}

// On success resultCode is left untouched, so callers should read it only when the result is
// false.
bool UnicodeConverterOfVarnholt::convertField(const void* record, int32_t recordLength,
                                              int32_t position, const char* input, int32_t length,
                                              const char** output, int32_t* outputLength,
                                              int* resultCode) {
  int status = run(input, length);
  *output = buffer_;
  // The shift binds tighter than the comparison, so this matches statuses 256 to 511: 259 >> 8 is
  // 1, for example. No message is issued and the output length is kept, but the function still
  // returns false.
  if (status >> 8 == 1) {
    *resultCode = 3;
  } else if (status != 0) {
    const char* name = CharacterEncodingHelper::getEncodingName(sourceId_);
    // The integer insert is passed by address with its size of 4, hence a local variable.
    int32_t at = position;
    record_message_report(record, recordLength, 1, 0, 83, 32, 3, kInsertText, input, length,
                          kInsertText, name, textLength(name), kInsertInteger, &at, 4);
    *resultCode = 2;
    lastOutputLength_ = 0;
  }
  *outputLength = lastOutputLength_;
  return status == 0;
}

// Finds out by actually opening a system conversion, and only when exactly one side is the
// locale's encoding.
bool checkConversion(EncodingEnum source, EncodingEnum target, const TokenLocation* context) {
  if (source != kEncodingLocal && target != kEncodingLocal) return true;
  if (source == target) return true;
  // The other side is passed as 0 whatever encoding it has, so the answer depends only on the
  // direction and the locale.
  std::unique_ptr<EncodingConvSystemObject> system(
      source == kEncodingLocal ? EncodingConvSystemObject::create(7, 0)
                               : EncodingConvSystemObject::create(0, 7));
  int status = system->init();
  std::string text;
  int number = 0;
  switch (status) {
    case EncodingConvSystemObject::kInitReady:
      // The conversion was opened just for the test and is closed again at once. A failing close
      // is reported, yet the answer stays true because the open had succeeded.
      if (!system->close()) {
        system->getLastError(text, number);
        vhperr(2302, 32, context, 3, kInsertText, "iconv_close", 11, kInsertText, kFunction,
               textLength(kFunction), kInsertText, text.data(), static_cast<int>(text.size()));
      }
      return true;
    case EncodingConvSystemObject::kInitLocaleIsUtf8:
      return true;
    case EncodingConvSystemObject::kInitNoCharset:
      vhperr(2301, 32, context, 2, kInsertText, "nl_langinfo", 11, kInsertText, kFunction,
             textLength(kFunction));
      return false;
    case EncodingConvSystemObject::kInitOpenFailed:
      system->getLastError(text, number);
      vhperr(2302, 32, context, 3, kInsertText, "iconv_open", 10, kInsertText, kFunction,
             textLength(kFunction), kInsertText, text.data(), static_cast<int>(text.size()));
      return false;
    default:
      vhperr(2307, 32, context, 1, kInsertText, kFunction, textLength(kFunction));
      // No value is returned on this path, so it relies on reportInternalError not coming back.
      reportInternalError(kUnicodeConverterModule, 5);
  }
}

// The collector owns the new object, so callers end it with unicode_converter_release and never
// with delete. It still needs a set-up call before it can convert.
UnicodeConverterOfVarnholt* unicode_converter_new() {
  auto* converter = new UnicodeConverterOfVarnholt();
  runcontext_get_object_collector()->add(converter);
  return converter;
}

// The copy constructor builds the field converter before the copy is registered here, so a
// prepared source gives a copy that is ready to use.
UnicodeConverterOfVarnholt* unicode_converter_copy(const UnicodeConverterOfVarnholt* converter) {
  auto* copy = new UnicodeConverterOfVarnholt(*converter);
  runcontext_get_object_collector()->add(copy);
  return copy;
}

// The pointer is dead after this call, since release destroys the object itself.
void unicode_converter_release(UnicodeConverterOfVarnholt* converter) { converter->release(); }

// Any non-zero value of given or exact counts as true.
void unicode_converter_set_up(UnicodeConverterOfVarnholt* converter, int32_t sourceType,
                              const FieldEncodingDescriptor* sourceDescriptor, int32_t targetType,
                              const FieldEncodingDescriptor* targetDescriptor, int32_t limit,
                              int given, int32_t exactSize, int exact) {
  converter->setUp(sourceType, sourceDescriptor, targetType, targetDescriptor, limit, given != 0,
                   exactSize, exact != 0);
}

void unicode_converter_set_up_by_encodings(UnicodeConverterOfVarnholt* converter, int sourceId,
                                           int32_t sourceType, int targetId, int32_t targetType,
                                           int32_t limit, int given, int32_t exactSize,
                                           int exact) {
  converter->setUpByEncodings(sourceId, sourceType, targetId, targetType, limit, given != 0,
                              exactSize, exact != 0);
}

// Returns 1 or 0 like the member's bool, so 0 covers both result codes, 2 and 3.
int unicode_converter_convert_field(UnicodeConverterOfVarnholt* converter, const void* record,
                                    int32_t recordLength, int32_t position, const char* input,
                                    int32_t length, const char** output, int32_t* outputLength,
                                    int* resultCode) {
  return converter->convertField(record, recordLength, position, input, length, output,
                                 outputLength, resultCode)
             ? 1
             : 0;
}

int unicode_check_conversion(int source, int target, const TokenLocation* context) {
  return checkConversion(source, target, context) ? 1 : 0;
}

int unicode_converter_convert(UnicodeConverterOfVarnholt* converter, const char* input,
                              int32_t length, const char** output, int32_t* outputLength) {
  return converter->convert(input, length, output, outputLength) ? 1 : 0;
}

int unicode_converter_try_convert(UnicodeConverterOfVarnholt* converter, const char* input,
                                  int32_t length, const char** output, int32_t* outputLength) {
  return converter->tryConvert(input, length, output, outputLength) ? 1 : 0;
}

// Null when the target was left at the default or set to ASCII by encoding. The descriptor is not
// copied.
const FieldEncodingDescriptor* unicode_converter_target_charset(
    const UnicodeConverterOfVarnholt* converter) {
  return converter->getTargetDescriptor();
}

// Accepts character data only (type 0 on both sides). On each false return, result stays null and
// its length 0.
bool roundTripConvert(int32_t sourceType, EncodingEnum sourceId, int32_t targetType,
                      EncodingEnum targetId, const char* text, int32_t length, char** result,
                      int32_t* resultLength) {
  if (sourceType != 0 || targetType != 0) reportInternalError(kUnicodeConverterModule, 6);
  *result = nullptr;
  *resultLength = 0;
  // Both live on the stack and free their buffers on return; they are not registered, so release
  // must not be called on them.
  UnicodeConverterOfVarnholt there, back;
  // Both directions get the input's length as their limit. If 10 bytes become 20 on the way there,
  // growFor raises the limit of the way back to 40 before converting.
  if (!there.setUpWithCheck(sourceId, 0, targetId, 0, length, true, 0, false, nullptr) ||
      !back.setUpWithCheck(targetId, 0, sourceId, 0, length, true, 0, false, nullptr)) {
    return false;
  }
  const char* forward;
  int32_t forwardLength;
  if (!there.tryConvert(text, length, &forward, &forwardLength)) return false;
  std::string kept(forward, forwardLength);
  const char* returned;
  int32_t returnedLength;
  // The lengths are compared first, so memcmp runs only when the returned text has all the bytes
  // it reads.
  if (!back.tryConvert(kept.data(), forwardLength, &returned, &returnedLength) ||
      returnedLength != length || std::memcmp(returned, text, length) != 0) {
    return false;
  }
  *result = static_cast<char*>(vhgtmef(forwardLength > 0 ? forwardLength : 1));
  // Copies forwardLength bytes without a terminator. For an empty result one byte is allocated and
  // nothing is copied.
  std::memcpy(*result, kept.data(), forwardLength);
  *resultLength = forwardLength;
  return true;
}
