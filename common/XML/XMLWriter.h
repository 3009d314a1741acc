// A buffered byte writer that hands XML text to its owner's write callback, with the XML
// escapes for character data and, on request, the conversion of the texts it is given from the
// locale's encoding to UTF-8. Writers build their tags themselves with raw writes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <iconv.h>

// Thrown when the write callback reports a failure.
class XMLException {};

class XMLWriter {
 public:
  // The callback receives (context, bytes, length) and answers the length it took, or -1.
  using WriteCallback = int (*)(void* context, const char* bytes, int length);

  XMLWriter(WriteCallback callback, void* context);
  ~XMLWriter();
  XMLWriter(const XMLWriter&) = delete;
  XMLWriter& operator=(const XMLWriter&) = delete;

  // Output encoding 0 (UTF-8, the bytes as written). A source encoding of 7 converts every text
  // given to writeEscaped from the locale's encoding to UTF-8; 0 takes texts as they are.
  // Transcoded outputs (UTF-16, the locale's encoding, ISO-8859-1) end the call with message
  // 1402; other encodings are internal errors.
  bool open(int outputEncoding, void* environment, void* wrapper, int sourceEncoding);
  // Where the writer collects output next; the used count is kept.
  void setBuffer(char* buffer, int size);
  // Raw output of bytes: copied into the window, each full window handed to the callback.
  int write(const char* bytes, int length) {
    if (capacity_ - used_ > length) {
      std::memcpy(buffer_ + used_, bytes, static_cast<size_t>(length));
      used_ += length;
      return length;
    }
    return overflow(bytes, length);
  }
  int write(const char* text);
  // The declaration of an UTF-8 document.
  void writeDeclaration();
  // Character data: the text (converted when a source encoding was given) with the five XML
  // escapes; a text not valid in the source encoding becomes the text of message 2821 and a
  // hexadecimal dump X'..' of its bytes.
  void writeEscaped(const char* text, int length);
  // Hands the collected bytes to the callback; its answer.
  int flush();

  // The window as the owner sees it.
  char* buffer() const { return buffer_; }
  int capacity() const { return capacity_; }
  int used() const { return used_; }
  // The dump of the last text the converter refused.
  const std::string& hexDump() const { return hexDump_; }

 private:
  int overflow(const char* bytes, int length);
  int handOver(const char* bytes, int length);
  void writeEscapedBytes(const char* bytes, int length);
  // Converts into the scratch buffer: 0, 258 (no room even after growing) or 65282 (invalid).
  int convert(const char* text, int length, int* converted);

  char* buffer_ = nullptr;  // not owned
  int capacity_ = 0;
  int used_ = 0;
  WriteCallback callback_;
  void* context_;
  int outputEncoding_ = 0;
  iconv_t textConverter_ = reinterpret_cast<iconv_t>(-1);
  std::string scratch_;  // the converted text of one escaped write
  bool writable_ = true;
  std::string messageText_;  // the text of message 2821, made on first use
  std::string hexDump_;
};
