// A file object whose writes turn text of the process locale into a Unicode encoding (0 UTF-8,
// 1 UTF-16, 4 UTF-32); with encoding 7 (the locale itself) it is a plain file object.
#pragma once

#include <cstdint>
#include <vector>

#include "common/Generic/System/EncodingConvSystemObject.h"
#include "common/Generic/System/UnixFileSystemObject.h"
#include "common/Generic/Utilities/UtfConversions.h"

template <typename FileObject>
class UnicodeConvertingOuputSystemObjectWrap : public FileObject {
 public:
  static constexpr int kLocaleEncoding = 7;

  // A new object writing UTF-8 (encoding 0); the caller owns it.
  static FileSystemObject* create() { return new UnicodeConvertingOuputSystemObjectWrap(0); }

  explicit UnicodeConvertingOuputSystemObjectWrap(int outputEncoding)
      : converter_(nullptr), outputEncoding_(outputEncoding) {
    if (outputEncoding_ == kLocaleEncoding) return;
    converter_ = EncodingConvSystemObject::create(kLocaleEncoding, 0);
    if (converter_ == nullptr) return;
    int status = converter_->init();
    // A UTF-8 locale has nothing to convert to UTF-8.
    if (status != EncodingConvSystemObject::kInitReady) {
      delete converter_;
      converter_ = nullptr;
      localeIsUtf8_ = status == EncodingConvSystemObject::kInitLocaleIsUtf8;
    }
  }
  ~UnicodeConvertingOuputSystemObjectWrap() override {
    if (converter_ != nullptr) converter_->close();
    delete converter_;
  }

  // The input length when every converted byte was written, else -1.
  int64_t write(const void* buffer, int64_t length) override {
    if (outputEncoding_ == kLocaleEncoding) return FileObject::write(buffer, length);
    if (length < 0 || length > INT32_MAX / 4) return -1;
    const char* text = static_cast<const char*>(buffer);
    std::vector<char> utf8;
    uint32_t utf8Length = static_cast<uint32_t>(length);
    if (converter_ != nullptr) {
      utf8.resize(static_cast<size_t>(length) * 4 + 4);
      uint32_t inputLength = static_cast<uint32_t>(length);
      utf8Length = static_cast<uint32_t>(utf8.size());
      if (converter_->convert(text, inputLength, utf8.data(), utf8Length) !=
          EncodingConvSystemObject::kConvertDone) {
        return -1;
      }
      text = utf8.data();
    } else if (!localeIsUtf8_) {
      return -1;
    }
    std::vector<char> wide;
    if (outputEncoding_ == 1 || outputEncoding_ == 4) {
      wide.resize(static_cast<size_t>(utf8Length) * 4 + 4);
      uint32_t wideLength = static_cast<uint32_t>(wide.size());
      int status = outputEncoding_ == 1
                       ? convert_utf8_to_utf16(text, utf8Length, wide.data(), &wideLength)
                       : convert_utf8_to_utf32(text, utf8Length, wide.data(), &wideLength);
      if (status != 0) return -1;
      text = wide.data();
      utf8Length = wideLength;
    }
    // The converted bytes go out through the file object's own write.
    for (uint32_t written = 0; written < utf8Length;) {
      int64_t n = FileObject::write(text + written, utf8Length - written);
      if (n < 0) return -1;
      written += static_cast<uint32_t>(n);
    }
    return length;
  }

 private:
  EncodingConvSystemObject* converter_;  // owned; null for the locale encoding or a UTF-8 locale
  int outputEncoding_;
  bool localeIsUtf8_ = false;
};
