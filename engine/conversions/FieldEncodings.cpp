// Field encoding descriptors and the engine's conversion environment.
#include "engine/conversions/FieldEncodings.h"

#include <cstring>
#include <memory>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "common/ValueHandling/TimeStamp.h"
#include "common/ValueHandling/UnicodeFieldTests.h"
#include "common/ValueHandling/ValueFormatConversionEnvironment.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/execution/RunContext.h"
#include "engine/tasks/vhrundate.h"

namespace {

const char kModule[] = "UnicodeConverterOfVarnholt";

// Each maker below sets the code and just one of the two byte-order fields, so the zero fill
// determines what the other one holds.
FieldEncodingDescriptor* newDescriptor() {
  auto* descriptor = static_cast<FieldEncodingDescriptor*>(vhgtmps(sizeof(FieldEncodingDescriptor)));
  std::memset(descriptor, 0, sizeof *descriptor);
  return descriptor;
}

}  // namespace

// A null descriptor stands for the two ASCII encodings. For other encodings a descriptor already
// in the slot is reused and overwritten, so the slot must hold null or a valid descriptor on
// entry.
void makeCharEncodingDescriptor(EncodingEnum id, FieldEncodingDescriptor** descriptor) {
  if (id == kEncodingAscii || id == kEncodingDefaultAscii) {
    *descriptor = nullptr;
    return;
  }
  if (!*descriptor) *descriptor = newDescriptor();
  (*descriptor)->code = CharacterEncodingHelper::getCharsetCode(id);
  (*descriptor)->characterByteOrder = CharacterEncodingHelper::isNativeByteOrder(id);
}

// Unlike the character variant, the local encoding also yields null here, and a slot that is
// already filled is reported as an internal error instead of being reused.
void makeUnicodeEncodingDescriptor(EncodingEnum id, FieldEncodingDescriptor** descriptor) {
  if (id == kEncodingLocal || id == kEncodingAscii || id == kEncodingDefaultAscii) {
    *descriptor = nullptr;
    return;
  }
  if (*descriptor) reportInternalError(kModule, 20);
  *descriptor = newDescriptor();
  (*descriptor)->code = CharacterEncodingHelper::getCharsetCode(id);
  (*descriptor)->unicodeByteOrder = CharacterEncodingHelper::isNativeByteOrder(id);
}

// Data type 0 takes the character rules and Unicode types the stricter ones; other types are an
// internal error, so callers must sort those out beforehand.
void makeEncodingDescriptor(EncodingEnum id, int32_t dataType,
                            FieldEncodingDescriptor** descriptor) {
  if (dataType == 0) {
    makeCharEncodingDescriptor(id, descriptor);
  } else if (isUnicodeDataType(dataType)) {
    makeUnicodeEncodingDescriptor(id, descriptor);
  } else {
    reportInternalError(kModule, 21);
  }
}

void unicode_make_unicode_charset(int id, FieldEncodingDescriptor** descriptor) {
  makeUnicodeEncodingDescriptor(id, descriptor);
}

void unicode_make_char_charset(int id, FieldEncodingDescriptor** descriptor) {
  makeCharEncodingDescriptor(id, descriptor);
}

ValueFormatConversionEnvironment* createConversionEnvironment() {
  ValueFormatConversionEnvironment* environment = newValueFormatConversionEnvironment();
  // The environment is handed to the run context's collector before it is filled in, so it is
  // already registered there while the later steps run.
  runcontext_get_object_collector()->add(environment);
  const RunDate* date = vh_get_run_date();
  // The run date's month is one lower than the time stamp's, so 0 becomes 1. The stamp is
  // destroyed when this function returns, so the environment must not hold on to a reference to
  // it.
  std::unique_ptr<TimeStamp> stamp(newTimeStamp(date->year, date->month + 1, date->day,
                                                date->hour, date->minute, date->second));
  environment->setTimeStamp(*stamp);
  environment->setICUUtility(static_cast<ICUUtility*>(vh_get_icu_utility()));
  return environment;
}
