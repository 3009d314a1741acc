// Traceable items and their serialised form.
#include "common/Trace/TraceableItem.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/PasswordScrambling.h"

namespace {

// Writes typed values into a tagged byte string, turns stored bytes back into indented lines, and
// wraps a byte string in a printable envelope. The add methods append to archive_; the first
// serialize closes and freezes it, so values must be added before that. The wrapper calls the
// item's own serialize and encodes the result behind a five-character header. Decoding runs the
// other way: the header picks a class through createTraceableItem, the payload is decoded, and
// that item's deserializeToText appends the lines. Damaged input ends in an error line in the
// text.
constexpr char kTraceHexDigits[] = "0123456789ABCDEF";

// Lower case is accepted too, although the writer produces only upper-case digits; -1 marks any
// other character.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the stored bytes of a basic item; every read answers false past the end.
class Reader {
 public:
  // The bytes are viewed as unsigned so that values from 128 up stay positive when they are
  // shifted and combined.
  Reader(const char* bytes, int length) : bytes_(reinterpret_cast<const unsigned char*>(bytes)), length_(length) {}
  bool byte(int* value) {
    if (at_ >= length_) return false;
    *value = bytes_[at_++];
    return true;
  }
  // Checks the room for all four bytes first, so a failed read leaves the position unchanged.
  bool u32(uint32_t* value) {
    if (at_ + 4 > length_) return false;
    *value = 0;
    for (int i = 0; i < 4; ++i) *value = (*value << 8) | bytes_[at_++];
    return true;
  }
  bool u64(uint64_t* value) {
    if (at_ + 8 > length_) return false;
    *value = 0;
    for (int i = 0; i < 8; ++i) *value = (*value << 8) | bytes_[at_++];
    return true;
  }
  // Reads up to the zero byte and steps over it without storing it. Text that runs to the end
  // without a zero byte is refused, and the value is left alone.
  bool text(std::string* value) {
    const int start = at_;
    while (at_ < length_ && bytes_[at_] != 0) ++at_;
    if (at_ >= length_) return false;
    value->assign(reinterpret_cast<const char*>(bytes_ + start), static_cast<size_t>(at_ - start));
    ++at_;
    return true;
  }

 private:
  const unsigned char* bytes_;
  int length_;
  int at_ = 0;
};

}  // namespace

BasicTraceableItem* BasicTraceableItem::create(const char* group) {
  return new BasicTraceableItem_Version01(group);
}

// A null group leaves group_ empty, which getGroup reports as null again.
BasicTraceableItem_Version01::BasicTraceableItem_Version01(const char* group) {
  if (group != nullptr) group_ = group;
}

// Highest byte first, whatever the machine's own order: 301 becomes 00 00 01 2D.
void BasicTraceableItem_Version01::put32(uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) archive_ += static_cast<char>((value >> shift) & 0xFF);
}

void BasicTraceableItem_Version01::put64(uint64_t value) {
  for (int shift = 56; shift >= 0; shift -= 8) archive_ += static_cast<char>((value >> shift) & 0xFF);
}

// An entry opens with one tag byte and a four-byte id. The tag numbers must match the cases in
// deserializeToText, because the tag alone tells the reader how many bytes follow.
void BasicTraceableItem_Version01::tag(int value, int id) {
  archive_ += static_cast<char>(value);
  put32(static_cast<uint32_t>(id));
}

// The text ends at its zero byte and carries no length. Null is stored as empty text, so the entry
// still appears when decoded.
void BasicTraceableItem_Version01::addText(int id, const char* text) {
  tag(1, id);
  archive_ += text != nullptr ? text : "";
  archive_ += '\0';
}
void BasicTraceableItem_Version01::addBoolean(int id, bool value) {
  tag(2, id);
  archive_ += value ? '1' : '0';
}
void BasicTraceableItem_Version01::addInt(int id, int32_t value) {
  tag(3, id);
  put32(static_cast<uint32_t>(value));
}
void BasicTraceableItem_Version01::addUnsigned(int id, uint32_t value) {
  tag(4, id);
  put32(value);
}
void BasicTraceableItem_Version01::addLong(int id, int64_t value) {
  tag(5, id);
  put64(static_cast<uint64_t>(value));
}
void BasicTraceableItem_Version01::addUnsignedLong(int id, uint64_t value) {
  tag(6, id);
  put64(value);
}
void BasicTraceableItem_Version01::addLongLong(int id, int64_t value) {
  tag(7, id);
  put64(static_cast<uint64_t>(value));
}
void BasicTraceableItem_Version01::addUnsignedLongLong(int id, uint64_t value) {
  tag(8, id);
  put64(value);
}
// Stores the number as fraction and exponent, independent of the machine's floating-point layout.
// frexp gives a fraction of magnitude 0.5 up to but not including 1, so scaling by 2^63 fits a
// signed 64-bit integer. For 1.0 the fraction is 0.5 and the exponent 1, stored as
// 4000000000000000 and 00000001.
void BasicTraceableItem_Version01::addDouble(int id, double value) {
  tag(9, id);
  int exponent = 0;
  const double fraction = value == 0 ? 0 : std::frexp(value, &exponent);
  put64(static_cast<uint64_t>(static_cast<int64_t>(std::ldexp(fraction, 63))));
  put32(static_cast<uint32_t>(exponent));
}
void BasicTraceableItem_Version01::addEnumerated(int id, int valueId) {
  tag(12, id);
  put32(static_cast<uint32_t>(valueId));
}
void BasicTraceableItem_Version01::beginGroup(int id) { tag(10, id); }
// The end marker is a bare tag without an id, as is the line tag below; the reader must not look
// for one there.
void BasicTraceableItem_Version01::endGroup() { archive_ += static_cast<char>(11); }
void BasicTraceableItem_Version01::addLine(const char* text) {
  archive_ += static_cast<char>(13);
  archive_ += text != nullptr ? text : "";
  archive_ += '\0';
}

void BasicTraceableItem_Version01::serialize(const char** bytes, int* length) {
  // An empty serialized_ means not yet frozen. The test is reliable because the closing 255 makes
  // even an item without entries one byte long. Later calls return the same bytes, whatever was
  // added to archive_ since.
  if (serialized_.empty()) {
    archive_ += static_cast<char>(255);
    serialized_ = archive_;
  }
  *bytes = serialized_.data();
  *length = static_cast<int>(serialized_.size());
}

void BasicTraceableItem_Version01::deserializeToText(const char* bytes, int length,
                                                     std::string& text) {
  // The resolver is needed from here on: the entries, enumerated values and groups below call it
  // without checking for null.
  if (resolver_ == nullptr) reportInternalError("BasicTraceableItem_Version01", 374);
  Reader in(bytes, length);
  int depth = 0;
  // Appends one "name: value" line. The blanks fill the name up to 30 characters, so values line
  // up: "Blocks" has 6 characters and gets 24 blanks. Names of 27 characters or more get the
  // minimum of 3. An id without a name shows an empty one.
  const auto entry = [&](int id, const std::string& value) {
    const char* name = resolver_->getName(id);
    const std::string shown = name != nullptr ? name : "";
    text += shown;
    text += ':';
    int blanks = 30 - static_cast<int>(shown.size());
    text.append(static_cast<size_t>(blanks < 3 ? 3 : blanks), ' ');
    text += value;
    text += '\n';
  };
  // Only tag 255 ends the loop without an error. Running out of bytes, even on empty input, leaves
  // it for the serialization error line at the bottom; an unknown tag returns with its own
  // message.
  for (;;) {
    int tagValue = 0;
    bool ok = in.byte(&tagValue);
    if (!ok) break;
    // Four blanks per open group go in before the entry is read. The closing tag is left out, so
    // an unclosed group adds no stray blanks at the end.
    if (depth >= 1 && tagValue != 255) text.append(static_cast<size_t>(4 * depth), ' ');
    uint32_t id = 0;
    char number[64];
    switch (tagValue) {
      case 1: {
        std::string value;
        ok = in.u32(&id) && in.text(&value);
        if (ok) entry(static_cast<int>(id), value);
        break;
      }
      case 2: {
        int value = 0;
        // The value is stored as the character 1 or 0; any other byte counts as damage.
        ok = in.u32(&id) && in.byte(&value) && (value == '1' || value == '0');
        if (ok) entry(static_cast<int>(id), value == '1' ? "TRUE" : "FALSE");
        break;
      }
      case 3:
      case 4:
      // These three tags share one layout, an id and 32 bits. For 12 the value is itself an id, so
      // it is shown by name.
      case 12: {
        uint32_t value = 0;
        ok = in.u32(&id) && in.u32(&value);
        if (!ok) break;
        if (tagValue == 12) {
          const char* name = resolver_->getName(static_cast<int>(value));
          entry(static_cast<int>(id), name != nullptr ? name : "");
        } else {
          if (tagValue == 3) {
            std::snprintf(number, sizeof number, "%d", static_cast<int>(static_cast<int32_t>(value)));
          } else {
            std::snprintf(number, sizeof number, "%u", value);
          }
          entry(static_cast<int>(id), number);
        }
        break;
      }
      case 5:
      case 6:
      case 7:
      case 8: {
        uint64_t value = 0;
        ok = in.u32(&id) && in.u64(&value);
        if (!ok) break;
        if (tagValue == 5) std::snprintf(number, sizeof number, "%ld", static_cast<long>(value));
        if (tagValue == 6) std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(value));
        if (tagValue == 7) std::snprintf(number, sizeof number, "%lld", static_cast<long long>(value));
        if (tagValue == 8) std::snprintf(number, sizeof number, "%llu", static_cast<unsigned long long>(value));
        entry(static_cast<int>(id), number);
        break;
      }
      case 9: {
        uint64_t mantissa = 0;
        uint32_t exponent = 0;
        ok = in.u32(&id) && in.u64(&mantissa) && in.u32(&exponent);
        if (!ok) break;
        // Undoes addDouble: dividing by 2^63 restores the fraction. For -2.5 that is -0.625 with
        // exponent 2, and -0.625 x 4 = -2.5. The cast to a signed integer brings back the sign.
        const double value = std::ldexp(static_cast<double>(static_cast<int64_t>(mantissa)) / 9223372036854775808.0,
                                        static_cast<int32_t>(exponent));
        std::snprintf(number, sizeof number, "%f", value);
        entry(static_cast<int>(id), number);
        break;
      }
      case 10: {
        ok = in.u32(&id);
        if (!ok) break;
        ++depth;
        const char* name = resolver_->getName(static_cast<int>(id));
        text += name != nullptr ? name : "";
        text += '\n';
        break;
      }
      case 11:
        // A surplus end marker keeps the depth at 0, so the indentation can never become negative.
        if (depth > 0) --depth;
        text += '\n';
        break;
      case 13: {
        std::string value;
        ok = in.text(&value);
        if (ok) {
          text += value;
          text += '\n';
        }
        break;
      }
      case 255:
        return;
      default:
        // The length of an unknown entry cannot be known, so there is no way to find the next one
        // and decoding stops.
        text += "\n******* Conversion ERROR in BasicTraceableItem_Version01: unrecognizez message type\n";
        return;
    }
    if (!ok) break;
  }
  text += "\n******* Serialization ERROR in BasicTraceableItem_Version01\n";
}

const char* TransformedTraceableItem::getGroup() const {
  if (item_ == nullptr) reportInternalError("TransformedTraceableItem", 62);
  return item_->getGroup();
}

void TransformedTraceableItem_Version01::serialize(const char** bytes, int* length) {
  // wrap must have set the item before this call. The wrapper only borrows it, so it has to be
  // alive here.
  if (item_ == nullptr) reportInternalError("TransformedTraceableItem_Version01", 76);
  const char* inner = nullptr;
  int innerLength = 0;
  item_->serialize(&inner, &innerLength);
  if (mode_ != 0 && mode_ != 1) reportInternalError("TransformedTraceableItem_Version01", 154);
  // The header has two hexadecimal digits for each of these numbers, so 255 is the largest that
  // fits.
  if (item_->getClassId() > 255) reportInternalError("TransformedTraceableItem_Version01", 159);
  if (item_->getVersion() > 255) reportInternalError("TransformedTraceableItem_Version01", 160);
  // Each call builds the envelope anew, so bytes handed out by an earlier call must not be used
  // after it.
  buffer_.clear();
  // Mode 0 is written as 1 and mode 1 as 2. A basic item of class 1, version 1 in mode 0 therefore
  // starts with "10101".
  buffer_ += mode_ == 0 ? '1' : '2';
  for (int value : {item_->getClassId(), item_->getVersion()}) {
    buffer_ += kTraceHexDigits[(value >> 4) & 15];
    buffer_ += kTraceHexDigits[value & 15];
  }
  if (mode_ == 0) {
    for (int i = 0; i < innerLength; ++i) {
      const auto byte = static_cast<unsigned char>(inner[i]);
      buffer_ += kTraceHexDigits[byte >> 4];
      buffer_ += kTraceHexDigits[byte & 15];
    }
  } else {
    // The buffer grows by the computed size, is filled in place behind the header, and is then cut
    // to the length left in capacity.
    const int needed = scrambled_text_length(inner, innerLength);
    const size_t at = buffer_.size();
    buffer_.resize(at + static_cast<size_t>(needed));
    int capacity = needed;
    scramble_text(inner, innerLength, buffer_.data() + at, &capacity);
    buffer_.resize(at + static_cast<size_t>(capacity));
  }
  *bytes = buffer_.data();
  *length = static_cast<int>(buffer_.size());
}

void TransformedTraceableItem_Version01::deserializeToText(const char* bytes, int length,
                                                           std::string& text) {
  const char* error = "******* Conversion ERROR in TransformedTraceableItem_Version01";
  // Five characters are the whole header, so a shorter input cannot name its class and version.
  if (length < 5 || (bytes[0] != '1' && bytes[0] != '2')) {
    text += error;
    return;
  }
  int digits[4];
  for (int i = 0; i < 4; ++i) digits[i] = hexValue(bytes[1 + i]);
  if (digits[0] < 0 || digits[1] < 0 || digits[2] < 0 || digits[3] < 0) {
    text += error;
    return;
  }
  TraceableItem* inner = createTraceableItem(digits[0] * 16 + digits[1], digits[2] * 16 + digits[3]);
  if (inner == nullptr) {
    text += error;
    return;
  }
  // The new item starts without a resolver, and a basic item needs one to decode.
  inner->setNameResolver(resolver_);
  const char* payload = bytes + 5;
  const int count = length - 5;
  std::string decoded;
  if (bytes[0] == '1') {
    // Takes the digits in pairs and stops at the first bad one; a single digit left over is
    // ignored. What was decoded up to there is still passed on, so the readable entries are shown
    // before the inner item notes the missing end.
    for (int i = 0; i + 1 < count; i += 2) {
      const int high = hexValue(payload[i]);
      const int low = hexValue(payload[i + 1]);
      if (high < 0 || low < 0) break;
      decoded += static_cast<char>(high * 16 + low);
    }
  } else {
    decoded.resize(static_cast<size_t>(count > 0 ? count : 0));
    int plain = count;
    // A failed unscrambling leaves no bytes, which a basic item then reports as a serialization
    // error.
    if (count <= 0 || !unscramble_text(payload, count, decoded.data(), &plain)) plain = 0;
    decoded.resize(static_cast<size_t>(plain));
  }
  inner->deserializeToText(decoded.data(), static_cast<int>(decoded.size()), text);
  delete inner;
}

// The caller deletes the result. The basic item gets no group, because its byte form does not
// contain one.
TraceableItem* createTraceableItem(int classId, int version) {
  if (classId == 1 && version == 1) return new BasicTraceableItem_Version01(nullptr);
  if (classId == 2 && version == 1) return new TransformedTraceableItem_Version01();
  return nullptr;
}
