// XML text writer.
#include "common/XML/XMLWriter.h"

#include <langinfo.h>

#include <cerrno>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/ResourceInterlude/MessageCatalogue.h"

namespace {
constexpr int kStatusTooShort = 258;
constexpr int kStatusInvalid = 65282;
constexpr int kScratchStart = 5120;
constexpr int kInvalidCharacterMessage = 2821;  // INVDLOCH
}  // namespace

XMLWriter::XMLWriter(WriteCallback callback, void* context)
    : callback_(callback), context_(context) {}

XMLWriter::~XMLWriter() {
  if (textConverter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(textConverter_);
}

bool XMLWriter::open(int outputEncoding, void*, void*, int sourceEncoding) {
  if (sourceEncoding != 0 && outputEncoding != 0) reportInternalError("XMLWriter", 95);
  if (sourceEncoding != 0) {
    if (sourceEncoding != 7) notbuilt_stop("not built: XML text from this source encoding");
    if (textConverter_ != reinterpret_cast<iconv_t>(-1)) iconv_close(textConverter_);
    textConverter_ = iconv_open("UTF-8", nl_langinfo(CODESET));
    if (textConverter_ == reinterpret_cast<iconv_t>(-1)) reportInternalError("XMLWriter", 101);
    if (scratch_.size() < kScratchStart) scratch_.resize(kScratchStart);
  }
  switch (outputEncoding) {
    case 0:
      break;
    case 2:
    case 3:
    case 7:
    case 8:
      notbuilt_stop("not built: XML output in this encoding");
    default:
      reportInternalError("XMLWriter", 130);
  }
  outputEncoding_ = outputEncoding;
  return true;
}

void XMLWriter::setBuffer(char* buffer, int size) {
  if (buffer == nullptr) reportInternalError("XMLWriter", 168);
  if (size <= 0) reportInternalError("XMLWriter", 169);
  buffer_ = buffer;
  capacity_ = size;
}

int XMLWriter::write(const char* text) { return write(text, static_cast<int>(std::strlen(text))); }

int XMLWriter::handOver(const char* bytes, int length) {
  if (!writable_) return 0;
  const int taken = callback_(context_, bytes, length);
  if (taken == -1) {
    writable_ = false;
    throw XMLException();
  }
  return taken;
}

int XMLWriter::overflow(const char* bytes, int length) {
  int room = capacity_ - used_;
  if (room > length) room = length;
  std::memcpy(buffer_ + used_, bytes, static_cast<size_t>(room));
  used_ += room;
  bytes += room;
  length -= room;
  // The callback may re-point the window: the full window is handed over from its start.
  int result = handOver(buffer_, used_);
  used_ = 0;
  while (length > 0) {
    if (length < capacity_) {
      std::memcpy(buffer_, bytes, static_cast<size_t>(length));
      used_ = length;
      break;
    }
    std::memcpy(buffer_, bytes, static_cast<size_t>(capacity_));
    bytes += capacity_;
    length -= capacity_;
    used_ = capacity_;
    result = handOver(buffer_, used_);
    used_ = 0;
  }
  return result;
}

int XMLWriter::flush() {
  const int used = used_;
  used_ = 0;
  return handOver(buffer_, used);
}

void XMLWriter::writeDeclaration() {
  if (outputEncoding_ != 0) reportInternalError("XMLWriter", 260);
  write("<?xml version=\"1.0\"?>\n", 22);
}

int XMLWriter::convert(const char* text, int length, int* converted) {
  for (;;) {
    iconv(textConverter_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(text);
    size_t inLeft = static_cast<size_t>(length);
    char* out = scratch_.data();
    size_t outLeft = scratch_.size();
    const size_t done = iconv(textConverter_, &in, &inLeft, &out, &outLeft);
    if (done != static_cast<size_t>(-1)) {
      *converted = static_cast<int>(scratch_.size() - outLeft);
      return 0;
    }
    if (errno != E2BIG) return kStatusInvalid;
    if (scratch_.size() >= (1u << 30)) return kStatusTooShort;
    scratch_.resize(scratch_.size() * 2);
  }
}

void XMLWriter::writeEscapedBytes(const char* bytes, int length) {
  int start = 0;
  for (int i = 0; i < length; ++i) {
    const char* escape = nullptr;
    switch (bytes[i]) {
      case '"': escape = "&quot;"; break;
      case '&': escape = "&amp;"; break;
      case '\'': escape = "&apos;"; break;
      case '<': escape = "&lt;"; break;
      case '>': escape = "&gt;"; break;
      default: continue;
    }
    write(bytes + start, i - start);
    write(escape);
    start = i + 1;
  }
  write(bytes + start, length - start);
}

void XMLWriter::writeEscaped(const char* text, int length) {
  if (length <= 0) return;
  if (textConverter_ == reinterpret_cast<iconv_t>(-1)) {
    writeEscapedBytes(text, length);
    return;
  }
  int converted = 0;
  const int status = convert(text, length, &converted);
  if (status == 0) {
    writeEscapedBytes(scratch_.data(), converted);
  } else if (status == kStatusInvalid) {
    if (messageText_.empty()) {
      char buffer[kMessageTextCapacity];
      int textLength = 0;
      message_text_get(kInvalidCharacterMessage, buffer, &textLength);
      messageText_.assign(buffer, static_cast<size_t>(textLength));
    }
    writeEscapedBytes(messageText_.data(), static_cast<int>(messageText_.size()));
    static constexpr char kDigits[] = "0123456789ABCDEF";
    hexDump_.assign("X'");
    for (int i = 0; i < length; ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      hexDump_ += kDigits[byte >> 4];
      hexDump_ += kDigits[byte & 15];
    }
    hexDump_ += '\'';
    writeEscapedBytes(hexDump_.data(), static_cast<int>(hexDump_.size()));
  }
}
