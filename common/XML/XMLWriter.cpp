// XML text writer.
#include "common/XML/XMLWriter.h"

#include <langinfo.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/XML/XMLAPIWrapper.h"
#include "common/XML/XMLEncodingHelper.h"

namespace {
constexpr const char* kXMLWriterModule = "Corvanel/XML/implementation/XMLWriter";
constexpr int kStatusTooShort = 258;
constexpr int kStatusInvalid = 65282;
constexpr int kScratchStart = 5120;
constexpr int kInvalidCharacterMessage = 2821;  // INVDLOCH
// The value iconv_open answers on failure doubles as the mark for a converter that was not opened,
// so it has to be tested before each iconv_close.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// The length of the UTF-8 sequence a lead byte starts (1 for a stray byte).
int sequenceLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The code point of a whole UTF-8 sequence.
uint32_t codePoint(const unsigned char* bytes, int length) {
  if (length == 1) return bytes[0];
  // Keeps only the payload bits of the lead byte: the mask is 0x1F for two bytes, 0x0F for three,
  // 0x07 for four. E2 82 AC gives 2, then 0x82, then 0x20AC.
  uint32_t value = bytes[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) value = (value << 6) | (bytes[i] & 0x3F);
  return value;
}
}  // namespace

// The window starts out null with capacity 0, so setBuffer has to come before output is collected:
// with a capacity of 0 the loop in overflow would make no progress.
XMLWriter::XMLWriter(WriteCallback callback, void* context)
    : callback_(callback), context_(context) {}

// Does not flush: bytes still staged or collected in the window are lost unless flush() ran
// before.
XMLWriter::~XMLWriter() {
  if (textConverter_ != kNoConverter) iconv_close(textConverter_);
  if (outputConverter_ != kNoConverter) iconv_close(outputConverter_);
}

// Sets up at most two converters: one from the locale to UTF-8 for the texts given to
// writeEscaped, one from UTF-8 to the output encoding for everything written. An output id of 0
// needs no second converter.
bool XMLWriter::open(int outputEncoding, XMLExecutionEnvironment*, XMLAPIWrapper* wrapper,
                     int sourceEncoding) {
  if (sourceEncoding != 0) {
    if (sourceEncoding != 7) reportInternalError(kXMLWriterModule, 88);
    if (textConverter_ != kNoConverter) iconv_close(textConverter_);
    textConverter_ = iconv_open("UTF-8", nl_langinfo(CODESET));
    if (textConverter_ == kNoConverter) reportInternalError(kXMLWriterModule, 101);
    if (scratch_.size() < kScratchStart) scratch_.resize(kScratchStart);
  }
  // UTF-16 without a settled byte order is written big-endian with its byte-order mark.
  if (outputEncoding == 1) outputEncoding = 2;
  // Converting both the texts and the output is not supported, so a source encoding is accepted
  // only with UTF-8 output.
  if (sourceEncoding != 0 && outputEncoding != 0) reportInternalError(kXMLWriterModule, 95);
  outputEncoding_ = outputEncoding;
  wrapper_ = wrapper;
  const char* target = nullptr;
  std::string localName;
  switch (outputEncoding) {
    case 0:
      // Returning here leaves staging_ unallocated, and write() takes a null staging_ as the sign
      // that bytes go straight into the window.
      return true;
    case 2: target = "UTF-16BE"; break;
    case 3: target = "UTF-16LE"; break;
    case 8: target = "ISO-8859-1"; break;
    case 7:
      localName = wrapper != nullptr ? std::string(wrapper->getLocaleCharsetName())
                                     : std::string(nl_langinfo(CODESET));
      target = localName.c_str();
      break;
    default:
      reportInternalError(kXMLWriterModule, 130);
  }
  if (outputConverter_ != kNoConverter) iconv_close(outputConverter_);
  outputConverter_ = iconv_open(target, "UTF-8");
  if (outputConverter_ == kNoConverter) reportInternalError(kXMLWriterModule, 140);
  staging_.reset(new char[kStagingSize]);
  staged_ = 0;
  converted_.reset(new char[kConvertedSize]);
  return true;
}

// Leaves used_ alone. When the callback re-points the window, overflow sets used_ to 0 after the
// callback returns, and flush has already done so before the call.
void XMLWriter::setBuffer(char* buffer, int size) {
  if (buffer == nullptr) reportInternalError(kXMLWriterModule, 168);
  if (size <= 0) reportInternalError(kXMLWriterModule, 169);
  buffer_ = buffer;
  capacity_ = size;
}

// The one place that calls the callback. An answer of -1 makes the writer unwritable before the
// throw, so later hand-overs answer 0 and drop their bytes instead of calling a failed target
// again.
int XMLWriter::handOver(const char* bytes, int length) {
  if (!writable_) return 0;
  const int taken = callback_(context_, bytes, length);
  if (taken == -1) {
    writable_ = false;
    throw XMLException();
  }
  return taken;
}

void XMLWriter::appendOutput(const char* bytes, int length) {
  // Strictly greater: bytes that would exactly fill the window take the overflow path and are
  // handed over at once, so the window is never left full.
  if (capacity_ - used_ > length) {
    std::memcpy(buffer_ + used_, bytes, static_cast<size_t>(length));
    used_ += length;
  } else {
    overflow(bytes, length);
  }
}

// Fills the window, hands it over, then passes on the rest in whole windows and keeps the
// remainder. With a window of 100 holding 90 bytes, 250 new bytes give 10 to the first hand-over,
// then two full windows, and 40 stay collected.
void XMLWriter::overflow(const char* bytes, int length) {
  int room = capacity_ - used_;
  if (room > length) room = length;
  std::memcpy(buffer_ + used_, bytes, static_cast<size_t>(room));
  used_ += room;
  bytes += room;
  length -= room;
  // The callback may re-point the window: the full window is handed over from its start.
  handOver(buffer_, used_);
  used_ = 0;
  while (length > 0) {
    // buffer_ and capacity_ are read afresh in each round, because the callback may have set
    // another window with another size.
    if (length < capacity_) {
      std::memcpy(buffer_, bytes, static_cast<size_t>(length));
      used_ = length;
      break;
    }
    std::memcpy(buffer_, bytes, static_cast<size_t>(capacity_));
    bytes += capacity_;
    length -= capacity_;
    used_ = capacity_;
    handOver(buffer_, used_);
    used_ = 0;
  }
}

void XMLWriter::stagingOverflow(const char* bytes, int length) {
  // A write longer than the staging area is staged and converted piece by piece.
  while (length > 0) {
    int room = kStagingSize - staged_;
    if (room > length) room = length;
    std::memcpy(staging_.get() + staged_, bytes, static_cast<size_t>(room));
    staged_ += room;
    bytes += room;
    length -= room;
    // Not final, because more bytes may follow: a character cut at the end of the staging area
    // stays at its front and is completed by the next piece.
    if (staged_ == kStagingSize || length > 0) convertStaged(false);
  }
}

namespace {
// UTF-8 to UTF-16 in the byte order, done here rather than by iconv: the record writer's whole
// output passes through it. Stops before an incomplete sequence at the end unless final; a byte
// that starts no valid sequence becomes U+FFFD. Answers the bytes written; *consumed the bytes
// read.
size_t toUtf16(const unsigned char* in, size_t length, char* out, bool bigEndian, bool final,
               size_t* consumed) {
  char* at = out;
  const int high = bigEndian ? 0 : 1;
  const int low = bigEndian ? 1 : 0;
  auto put = [&](uint32_t unit) {
    at[high] = static_cast<char>(unit >> 8);
    at[low] = static_cast<char>(unit & 0xFF);
    at += 2;
  };
  // Output cannot outgrow the converted area: one input byte yields at most two output bytes, so a
  // full staging of 262140 bytes needs at most 524280 of the 1048560.
  size_t i = 0;
  while (i < length) {
    const unsigned char lead = in[i];
    if (lead < 0x80) {
      at[high] = 0;
      at[low] = static_cast<char>(lead);
      at += 2;
      ++i;
      continue;
    }
    size_t size = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // The caller keeps the unread tail and stages the missing bytes behind it. In a final round
    // nothing can follow, so the cut sequence falls through to the replacement below.
    if (size > 1 && i + size > length && !final) break;
    uint32_t c = size == 1 ? 0xFFFD : lead & (0x7F >> size);
    bool valid = size > 1 && i + size <= length;
    for (size_t k = 1; valid && k < size; ++k) {
      if ((in[i + k] & 0xC0) != 0x80) valid = false;
      else c = (c << 6) | (in[i + k] & 0x3F);
    }
    if (!valid) {
      // Only one byte is skipped, so reading resumes at the very next byte and a valid character
      // right after the bad one is kept.
      put(0xFFFD);
      ++i;
      continue;
    }
    // Code points beyond 16 bits become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
    // gives D83D and DE00.
    if (c >= 0x10000) {
      c -= 0x10000;
      put(0xD800 | (c >> 10));
      put(0xDC00 | (c & 0x3FF));
    } else {
      put(c);
    }
    i += size;
  }
  *consumed = i;
  return static_cast<size_t>(at - out);
}
}  // namespace

// Empties the staging area into the output window by way of converted_. Both branches move the
// unread tail to the front and set staged_ to its length, and they do so before appendOutput,
// which may throw when the callback fails.
void XMLWriter::convertStaged(bool final) {
  if (outputEncoding_ == 2 || outputEncoding_ == 3) {
    size_t consumed = 0;
    const size_t written =
        toUtf16(reinterpret_cast<const unsigned char*>(staging_.get()),
                static_cast<size_t>(staged_), converted_.get(), outputEncoding_ == 2, final,
                &consumed);
    const size_t left = static_cast<size_t>(staged_) - consumed;
    if (left > 0) std::memmove(staging_.get(), staging_.get() + consumed, left);
    staged_ = static_cast<int>(left);
    appendOutput(converted_.get(), static_cast<int>(written));
    return;
  }
  char* in = staging_.get();
  size_t inLeft = static_cast<size_t>(staged_);
  char* out = converted_.get();
  size_t outLeft = kConvertedSize;
  while (inLeft > 0) {
    // iconv stops at the first character it cannot convert and leaves in, inLeft, out and outLeft
    // at that point, so the loop replaces this character and goes on behind it.
    if (iconv(outputConverter_, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1)) break;
    if (errno == EINVAL && !final) break;  // an incomplete character: kept for the next round
    if (errno == E2BIG) reportInternalError(kXMLWriterModule, 230);  // four bytes per byte at most
    // A character the output encoding cannot hold (or a stray byte at the end) becomes a
    // character reference, which every output encoding can write.
    const auto* lead = reinterpret_cast<const unsigned char*>(in);
    // For ISO-8859-1 output the euro sign E2 82 AC, code point 0x20AC, becomes "&#8364;". The
    // reference itself goes through the converter too, so it comes out in the output encoding.
    int length = sequenceLength(*lead);
    if (static_cast<size_t>(length) > inLeft) length = static_cast<int>(inLeft);
    char reference[16];
    const int written = std::snprintf(reference, sizeof reference, "&#%u;",
                                      static_cast<unsigned>(codePoint(lead, length)));
    char* refIn = reference;
    size_t refLeft = static_cast<size_t>(written);
    if (iconv(outputConverter_, &refIn, &refLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
      reportInternalError(kXMLWriterModule, 245);
    }
    in += length;
    inLeft -= static_cast<size_t>(length);
  }
  const int convertedLength = static_cast<int>(kConvertedSize - outLeft);
  // The incomplete tail starts the next staging.
  if (inLeft > 0) std::memmove(staging_.get(), in, inLeft);
  staged_ = static_cast<int>(inLeft);
  appendOutput(converted_.get(), convertedLength);
}

// Runs the last conversion as final, so a character must not be split across a flush: its first
// part would be replaced rather than carried over. The callback is called even when nothing is
// collected.
int XMLWriter::flush() {
  if (staging_ != nullptr && staged_ > 0) convertStaged(true);
  const int used = used_;
  // Cleared before the hand-over, so the window counts as empty even if the callback fails and
  // handOver throws.
  used_ = 0;
  return handOver(buffer_, used);
}

// The literal lengths are counted by hand and must change with the texts.
void XMLWriter::writeDeclaration() {
  switch (outputEncoding_) {
    case 0:
      write("<?xml version=\"1.0\"?>\n", 22);
      break;
    case 2:
    case 3:
      // The byte-order mark goes to the start of the output buffer, outside the conversion.
      if (capacity_ < 2) reportInternalError(kXMLWriterModule, 262);
      buffer_[0] = outputEncoding_ == 2 ? '\xFE' : '\xFF';
      buffer_[1] = outputEncoding_ == 2 ? '\xFF' : '\xFE';
      // Sets the count instead of adding to it, so the declaration must be the first output: bytes
      // already in the window would be overwritten.
      used_ = 2;
      write(outputEncoding_ == 2 ? "<?xml version=\"1.0\" encoding=\"UTF-16BE\"?>\n"
                                 : "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>\n",
            42);
      break;
    case 7: {
      write("<?xml version=\"1.0\" encoding=\"", 30);
      const std::string name = wrapper_ != nullptr ? XMLEncodingHelper::getEncodingName(7, wrapper_)
                                                   : std::string(nl_langinfo(CODESET));
      write(name.data(), static_cast<int>(name.size()));
      write("\"?>\n", 4);
      break;
    }
    case 8:
      write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", 44);
      break;
    default:
      reportInternalError(kXMLWriterModule, 290);
  }
}

// Bytes from 0x80 up have no table entry, so multi-byte UTF-8 characters pass through untouched.
// For a<b three writes follow: "a", "&lt;" and "b".
void XMLWriter::writeEscapedBytes(const char* bytes, int length) {
  // One table look-up per byte; the runs between markup characters are copied whole.
  static constexpr std::array<uint8_t, 256> kEscapeOf = [] {
    std::array<uint8_t, 256> table{};
    table['"'] = 1;
    table['&'] = 2;
    table['\''] = 3;
    table['<'] = 4;
    table['>'] = 5;
    return table;
  }();
  static constexpr const char* kEscapes[] = {"", "&quot;", "&amp;", "&apos;", "&lt;", "&gt;"};
  static constexpr int kEscapeLengths[] = {0, 6, 5, 6, 4, 4};
  int start = 0;
  for (int i = 0; i < length; ++i) {
    // The cast keeps the index in 0 to 255 where char is signed. The value found indexes both
    // kEscapes and kEscapeLengths, so the three tables must stay in step.
    const int escape = kEscapeOf[static_cast<unsigned char>(bytes[i])];
    if (escape == 0) continue;
    if (i > start) write(bytes + start, i - start);
    write(kEscapes[escape], kEscapeLengths[escape]);
    start = i + 1;
  }
  if (length > start) write(bytes + start, length - start);
}

// Converts the whole text in one call and, when the scratch buffer is too small, doubles it and
// starts again from the first byte. A result of 6000 bytes fails at 5120 and succeeds at 10240;
// the larger buffer is kept for later texts.
int XMLWriter::convertText(const char* text, int length, int* converted) {
  for (;;) {
    // Puts the converter back into its initial shift state, which an earlier failed or repeated
    // conversion may have left changed.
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
    // Covers both an invalid sequence and a text that ends inside a character.
    if (errno != E2BIG) return kStatusInvalid;
    if (scratch_.size() >= (1u << 30)) return kStatusTooShort;
    scratch_.resize(scratch_.size() * 2);
  }
}

void XMLWriter::writeConvertedEscaped(const char* text, int length) {
  if (length <= 0) return;
  int converted = 0;
  const int status = convertText(text, length, &converted);
  if (status == 0) {
    writeEscapedBytes(scratch_.data(), converted);
  } else if (status == kStatusInvalid) {
    // Fetched once and kept, so further invalid texts do not look the message up again.
    if (messageText_.empty()) {
      char buffer[kMessageTextCapacity];
      int textLength = 0;
      message_text_get(kInvalidCharacterMessage, buffer, &textLength);
      messageText_.assign(buffer, static_cast<size_t>(textLength));
    }
    writeEscapedBytes(messageText_.data(), static_cast<int>(messageText_.size()));
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Two digits per source byte, so the bytes 41 FF give X'41FF'. The member keeps the plain
    // apostrophes for hexDump(), while the output gets them escaped.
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
