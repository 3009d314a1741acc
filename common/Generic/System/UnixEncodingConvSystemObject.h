// The iconv-based conversion shared by both directions.
#pragma once

#include <iconv.h>

#include "common/Generic/System/EncodingConvSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

class UnixEncodingConvSystemObject : public UnixSystemObject, public EncodingConvSystemObject {
 public:
  ~UnixEncodingConvSystemObject() override;

  UnixEncodingConvSystemObject(const UnixEncodingConvSystemObject&) = delete;
  UnixEncodingConvSystemObject& operator=(const UnixEncodingConvSystemObject&) = delete;

  bool close() override;
  int convert(const char* input, uint32_t& inputLength, char* output, uint32_t& outputLength) override;

 protected:
  UnixEncodingConvSystemObject() = default;

  // Opens from -> to, where the process locale's character set stands for whichever side is
  // null; the init statuses.
  int open(bool fromLocale);

 private:
  bool open_ = false;                              // true while descriptor_ is held
  iconv_t descriptor_ = reinterpret_cast<iconv_t>(-1);
};

// Process locale to UTF-8.
class UnixLocaleUtf8EncodingConvSystemObject : public UnixEncodingConvSystemObject {
 public:
  int init() override { return open(true); }
};

// UTF-8 to process locale.
class UnixUtf8LocaleEncodingConvSystemObject : public UnixEncodingConvSystemObject {
 public:
  int init() override { return open(false); }
};
