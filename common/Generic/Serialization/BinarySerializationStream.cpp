// The binary stream format; see BinarySerializationStream.h.
#include "common/Generic/Serialization/BinarySerializationStream.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "common/Generic/Serialization/SerializationArchive.h"
#include "common/Generic/Serialization/SerializationException.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/StringHelper.h"

namespace {

// Pieces in which a byte string is read: memory grows only with bytes actually present.
constexpr int kReadPiece = 65536;

// A mantissa that finite values never give (their mantissa lies strictly between -2^63 and
// 2^63) marks the values the format has no room for; the exponent tells which.
constexpr int64_t kNotFinite = INT64_MIN;

}  // namespace

void BinarySerializationStream::serializeUInt64(uint64_t& value) {
  if (archive_ == nullptr) reportInternalError(__FILE__, __LINE__);
  unsigned char bytes[8];
  if (isLoading()) {
    archive_->readBytes(bytes, 8);
    uint64_t v = 0;
    for (unsigned char b : bytes) v = v << 8 | b;
    value = v;
    return;
  }
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
  archive_->writeBytes(bytes, 8);
}

void BinarySerializationStream::serializeInt64(int64_t& value) {
  uint64_t v = static_cast<uint64_t>(value);
  serializeUInt64(v);
  if (isLoading()) value = static_cast<int64_t>(v);
}

void BinarySerializationStream::serializeInt32(int32_t& value) {
  if (archive_ == nullptr) reportInternalError(__FILE__, __LINE__);
  unsigned char bytes[4];
  if (isLoading()) {
    archive_->readBytes(bytes, 4);
    uint32_t v = 0;
    for (unsigned char b : bytes) v = v << 8 | b;
    value = static_cast<int32_t>(v);
    return;
  }
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(v >> (24 - 8 * i));
  archive_->writeBytes(bytes, 4);
}

void BinarySerializationStream::serializeBool(bool& value) {
  if (archive_ == nullptr) reportInternalError(__FILE__, __LINE__);
  if (isLoading()) {
    char c = 0;
    archive_->readBytes(&c, 1);
    if (c != '1' && c != '0') throw new SerializationException(3);
    value = c == '1';
    return;
  }
  char c = value ? '1' : '0';
  archive_->writeBytes(&c, 1);
}

void BinarySerializationStream::serializeDouble(double& value) {
  int64_t mantissa = 0;
  int32_t exponent = 0;
  if (isLoading()) {
    serializeInt64(mantissa);
    serializeInt32(exponent);
    if (mantissa == kNotFinite) {
      value = exponent == 0 ? NAN : exponent > 0 ? INFINITY : -INFINITY;
    } else {
      value = std::ldexp(std::ldexp(static_cast<double>(mantissa), -63), exponent);
    }
    return;
  }
  if (std::isfinite(value)) {
    int e = 0;
    double fraction = std::frexp(value, &e);
    mantissa = static_cast<int64_t>(std::ldexp(fraction, 63));
    exponent = e;
  } else {
    mantissa = kNotFinite;
    exponent = std::isnan(value) ? 0 : value > 0 ? 1 : -1;
  }
  serializeInt64(mantissa);
  serializeInt32(exponent);
}

void BinarySerializationStream::serializeBytes(std::string& bytes) {
  if (archive_ == nullptr) reportInternalError(__FILE__, __LINE__);
  int32_t length = static_cast<int32_t>(bytes.size());
  if (!isLoading()) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) reportInternalError(__FILE__, __LINE__);
    serializeInt32(length);
    archive_->writeBytes(bytes.data(), length);
    return;
  }
  serializeInt32(length);
  if (length < 0) throw new SerializationException(0);
  // A damaged length must not make us ask for gigabytes: read in pieces, so that a length
  // beyond what the archive holds fails after at most one piece of memory.
  std::string read;
  while (static_cast<int32_t>(read.size()) < length) {
    int piece = std::min<int32_t>(kReadPiece, length - static_cast<int32_t>(read.size()));
    size_t at = read.size();
    read.resize(at + static_cast<size_t>(piece));
    archive_->readBytes(read.data() + at, piece);
  }
  bytes.swap(read);
}

void BinarySerializationStream::serializeText(std::string& text) {
  if (!isLoading()) {
    std::string utf8 = StringHelper::convertLocaleToUtf8(text);
    serializeBytes(utf8);
    return;
  }
  std::string utf8;
  serializeBytes(utf8);
  text = StringHelper::convertUtf8ToLocale(utf8);
}
