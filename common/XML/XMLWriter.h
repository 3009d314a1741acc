// A buffered byte writer that hands XML text to its owner's write callback. It can re-encode its
// whole output from UTF-8 (UTF-16 in either byte order, the locale's encoding, ISO-8859-1),
// convert the texts it is given from the locale's encoding to UTF-8, write the XML declaration
// that matches the output encoding, and write character data with the five XML escapes.
// Writers build their tags themselves with raw writes.
//
// Without re-encoding, bytes go straight into the owner's output buffer; with it they are staged
// (up to 262140 bytes of UTF-8), converted in one call into a 1048560-byte area and appended to
// the output buffer. A character split between two stagings is carried over whole; a character
// the output encoding cannot hold becomes a character reference "&#N;".
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <iconv.h>

class XMLAPIWrapper;
class XMLExecutionEnvironment;

// Thrown when the write callback reports a failure.
class XMLException {};

class XMLWriter {
 public:
  // The callback receives (context, bytes, length) and answers the length it took, or -1.
  using WriteCallback = int (*)(void* context, const char* bytes, int length);

  static constexpr int kStagingSize = 262140;     // 4 x 65535
  static constexpr int kConvertedSize = 1048560;  // 16 x 65535

  XMLWriter(WriteCallback callback, void* context);
  ~XMLWriter();
  XMLWriter(const XMLWriter&) = delete;
  XMLWriter& operator=(const XMLWriter&) = delete;

  // Output encoding 0 UTF-8, 2 UTF-16BE, 3 UTF-16LE, 7 the locale's, 8 ISO-8859-1; 1 (UTF-16
  // with no byte order settled) is written as UTF-16BE with its byte-order mark. A source
  // encoding of 7 converts every text given to writeEscaped from the locale's encoding to UTF-8
  // (only with UTF-8 output); 0 takes texts as they are. Other ids are internal errors.
  bool open(int outputEncoding, XMLExecutionEnvironment* environment, XMLAPIWrapper* wrapper,
            int sourceEncoding);
  // Where the writer collects output next; the used count is kept.
  void setBuffer(char* buffer, int size);
  // Raw output of bytes.
  void write(const char* bytes, int length) {
    if (staging_ == nullptr) {
      if (capacity_ - used_ > length) {
        std::memcpy(buffer_ + used_, bytes, static_cast<size_t>(length));
        used_ += length;
        return;
      }
      overflow(bytes, length);
    } else {
      if (kStagingSize - staged_ > length) {
        std::memcpy(staging_.get() + staged_, bytes, static_cast<size_t>(length));
        staged_ += length;
        return;
      }
      stagingOverflow(bytes, length);
    }
  }
  void write(const char* text) { write(text, static_cast<int>(std::strlen(text))); }
  // The XML declaration of the output encoding (with the byte-order mark of UTF-16 outputs).
  void writeDeclaration();
  // Character data: the text (converted when a source encoding was given) with the five XML
  // escapes; a text not valid in the source encoding becomes the text of message 2821 and a
  // hexadecimal dump X'..' of its bytes.
  void writeEscaped(const char* text, int length) {
    if (textConverter_ == reinterpret_cast<iconv_t>(-1)) {
      writeEscapedBytes(text, length);
    } else {
      writeConvertedEscaped(text, length);
    }
  }
  // Converts what is staged, hands the collected bytes to the callback; its answer (0 when the
  // writer is no longer writable).
  int flush();

  int getOutputEncoding() const { return outputEncoding_; }
  // The window as the owner sees it.
  char* buffer() const { return buffer_; }
  int capacity() const { return capacity_; }
  int used() const { return used_; }
  // The dump of the last text the converter refused.
  const std::string& hexDump() const { return hexDump_; }

 private:
  void writeEscapedBytes(const char* bytes, int length);
  void writeConvertedEscaped(const char* text, int length);
  void overflow(const char* bytes, int length);
  void stagingOverflow(const char* bytes, int length);
  // Converts the staged bytes and appends them to the output buffer; an incomplete character
  // at the end stays staged.
  void convertStaged(bool final);
  int handOver(const char* bytes, int length);
  void appendOutput(const char* bytes, int length);
  // Converts into the scratch buffer: 0, 258 (no room even after growing) or 65282 (invalid).
  int convertText(const char* text, int length, int* converted);

  char* buffer_ = nullptr;  // not owned
  int capacity_ = 0;
  int used_ = 0;
  WriteCallback callback_;
  void* context_;
  int outputEncoding_ = 0;
  XMLAPIWrapper* wrapper_ = nullptr;           // not owned
  iconv_t outputConverter_ = reinterpret_cast<iconv_t>(-1);
  std::unique_ptr<char[]> staging_;            // UTF-8 waiting for conversion; null for UTF-8
  int staged_ = 0;
  std::unique_ptr<char[]> converted_;          // one conversion's output
  iconv_t textConverter_ = reinterpret_cast<iconv_t>(-1);
  std::string scratch_;                        // the converted text of one escaped write
  bool writable_ = true;
  std::string messageText_;                    // the text of message 2821, made on first use
  std::string hexDump_;
};
