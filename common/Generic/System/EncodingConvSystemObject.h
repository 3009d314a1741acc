// Converts text between the process locale's character set and UTF-8.
#pragma once

#include <cstdint>

#include "common/Generic/System/SystemObject.h"

class EncodingConvSystemObject : public virtual SystemObject {
 public:
  // Statuses of init.
  enum InitStatus : int {
    kInitReady = 0,          // the conversion is open
    kInitNoCharset = 1,      // the locale reports no character-set name
    kInitOpenFailed = 2,     // iconv_open failed; the last error holds errno
    kInitAlreadyOpen = 3,    // nothing changed
    kInitLocaleIsUtf8 = 6,   // the locale is "UTF-8": nothing to convert, nothing opened
  };
  // Statuses of convert.
  enum ConvertStatus : int {
    kConvertDone = 0,          // the whole input was converted
    kConvertOutputFull = 2,    // E2BIG
    kConvertInvalidInput = 3,  // an invalid sequence, or the input ends inside a character
  };

  // The converter for (7 locale, 0 UTF-8) or (0 UTF-8, 7 locale), not yet open; null for any
  // other pair. The caller owns it.
  static EncodingConvSystemObject* create(int sourceEncoding, int targetEncoding);

  // Opens the conversion under the process locale's character set; a status above.
  virtual int init() = 0;

  // Closes the conversion; false, with the last error set, when iconv_close fails.
  virtual bool close() = 0;

  // Converts the input in one step into the output; outputLength holds the capacity on entry
  // and the bytes written on return. The input length is left as it was. Needs an open object;
  // the shift state carries over to the next call.
  virtual int convert(const char* input, uint32_t& inputLength, char* output, uint32_t& outputLength) = 0;

 protected:
  EncodingConvSystemObject() = default;
};
