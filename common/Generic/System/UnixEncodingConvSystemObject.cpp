// Locale <-> UTF-8 conversion objects over iconv.
#include "common/Generic/System/UnixEncodingConvSystemObject.h"

#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"

// Converts text between the process locale's character set and UTF-8, one direction per object.
// create picks the subclass for the direction and returns null for other pairs; init goes to open,
// which obtains the iconv descriptor that convert and close use. convert therefore needs an init
// that returned kInitReady. open_ tells the destructor whether a descriptor is still to be closed.
EncodingConvSystemObject* EncodingConvSystemObject::create(int sourceEncoding, int targetEncoding) {
  if (sourceEncoding == kEncodingLocal && targetEncoding == kEncodingUtf8)
    return new UnixLocaleUtf8EncodingConvSystemObject;
  if (sourceEncoding == kEncodingUtf8 && targetEncoding == kEncodingLocal)
    return new UnixUtf8LocaleEncodingConvSystemObject;
  return nullptr;
}

UnixEncodingConvSystemObject::~UnixEncodingConvSystemObject() {
  if (open_) iconv_close(descriptor_);
}

int UnixEncodingConvSystemObject::open(bool fromLocale) {
  if (open_) return kInitAlreadyOpen;
  const char* charset = nl_langinfo(CODESET);
  // No descriptor is opened here, so the caller has to pass its text on unconverted. The
  // comparison is exact: a character set spelled differently goes to iconv.
  if (charset != nullptr && strcmp(charset, "UTF-8") == 0) return kInitLocaleIsUtf8;
  if (charset == nullptr || *charset == '\0') return kInitNoCharset;
  descriptor_ = fromLocale ? iconv_open("UTF-8", charset) : iconv_open(charset, "UTF-8");
  if (descriptor_ == reinterpret_cast<iconv_t>(-1)) {
    setLastErrorFromErrno();
    return kInitOpenFailed;
  }
  open_ = true;
  return kInitReady;
}

bool UnixEncodingConvSystemObject::close() {
  if (iconv_close(descriptor_) != 0) {
    setLastErrorFromErrno();
    return false;
  }
  open_ = false;
  descriptor_ = reinterpret_cast<iconv_t>(-1);
  return true;
}

int UnixEncodingConvSystemObject::convert(const char* input, uint32_t& inputLength, char* output,
                                          uint32_t& outputLength) {
  if (inputLength == 0) {
    outputLength = 0;
    return kConvertDone;
  }
  // iconv takes a non-const input pointer although it does not change the text.
  char* in = const_cast<char*>(input);
  size_t inLeft = inputLength;
  char* out = output;
  size_t outLeft = outputLength;
  const size_t result = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
  // Set before the result is examined, so it also counts the bytes produced ahead of a failure.
  // inputLength stays as passed.
  outputLength = static_cast<uint32_t>(out - output);
  if (result != static_cast<size_t>(-1)) return kConvertDone;
  setLastErrorFromErrno();
  std::string text;
  int number = 0;
  switch (getLastError(text, number)) {
    case E2BIG:
      return kConvertOutputFull;
    // EINVAL means the input ends inside a character, EILSEQ that a sequence is invalid. Both are
    // reported alike, so a character split over two calls is refused.
    case EINVAL:
    case EILSEQ:
      return kConvertInvalidInput;
    default:
      reportInternalError("UnixEncodingConvSystemObject", 157);
  }
}
