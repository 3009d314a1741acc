// drel::cmstream: the typed token stream that every message travels as. A token is a type byte
// and its payload in host byte order, packed without gaps:
//   1 KEYWORD 16-bit   2 SHORT 16-bit   3 LONG 32-bit   4 STRING length + bytes
//   7 CHAR 1 byte      9 DOUBLE 8 bytes 10 VLONG 8 bytes
// (5 ADDRESS and 8 REPLTOK belong to the token codec; this stream reads neither.)
// A STRING counts its terminating NUL: up to 32766 a 16-bit length, else 0xFFFF and a 32-bit one.
// A vector is a SHORT count and one token per element.
//
// The stream does not own its buffer, but it knows the buffer's size: a writer that would pass
// the end and a reader that meets the end, a negative or an oversized length all throw
// msg_exception_parse_error, so a truncated or hostile record never reads or writes past it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "bridge/runtime/tessexport.h"

namespace drel {

// A message type or keyword number: 16 bits on the wire, read back sign-extended.
struct TESS_EXPORT keyword_t {
  int32_t value = 0;
  keyword_t() = default;
  keyword_t(int32_t v) : value(v) {}
  operator int32_t() const { return value; }
};

// Base of the stream's exceptions; never thrown by itself.
class TESS_EXPORT msg_exception : public std::exception {
 public:
  ~msg_exception() override;
  const char* what() const noexcept override;
};

// A malformed stream: the wrong token kind, a bad length, or the end of the data.
class TESS_EXPORT msg_exception_parse_error : public msg_exception {
 public:
  explicit msg_exception_parse_error(std::string text) : text_(std::move(text)) {}
  ~msg_exception_parse_error() override;
  const char* what() const noexcept override;

 private:
  std::string text_;
};

// Name of a token kind: "KEYWORD", "SHORT", "LONG", "STRING", "CHAR", "DOUBLE", "VLONG" or
// "UNKNOWN".
TESS_EXPORT const char* translate(unsigned char code);

class TESS_EXPORT cmstream {
 public:
  // A stream over size bytes at buffer, positioned at its start.
  cmstream(void* buffer, int size) : buffer(static_cast<unsigned char*>(buffer)), size(size) {}

  unsigned char* buffer;  // start of the token bytes (not owned)
  int position = 0;       // offset of the next byte to write or read; bytes written so far
  int size;               // bytes the buffer holds (writing) or that were received (reading)

  // Writes a type byte and n payload bytes; throws when the buffer has no room for them.
  void put(unsigned char type, const void* payload, int64_t n);
  // Checks the next type byte against expected (throws on a mismatch) and steps past it.
  void expect(unsigned char expected);
  // Copies the next n payload bytes to out; throws when fewer remain.
  void take(void* out, int64_t n);
};

TESS_EXPORT cmstream& operator<<(cmstream& s, const keyword_t& v);
TESS_EXPORT cmstream& operator<<(cmstream& s, const short& v);
TESS_EXPORT cmstream& operator<<(cmstream& s, const unsigned short& v);
TESS_EXPORT cmstream& operator<<(cmstream& s, const int& v);
TESS_EXPORT cmstream& operator<<(cmstream& s, const long long& v);
TESS_EXPORT cmstream& operator<<(cmstream& s, const signed char& v);
TESS_EXPORT cmstream& operator<<(cmstream& s, const double& v);
TESS_EXPORT cmstream& operator<<(cmstream& s, const float& v);
TESS_EXPORT cmstream& operator<<(cmstream& s, const char* const& text);
// A STRING of exactly n bytes as given (n counts a terminating NUL if the caller has one).
TESS_EXPORT void putStringBytes(cmstream& s, const char* bytes, int64_t n);

TESS_EXPORT cmstream& operator>>(cmstream& s, keyword_t& v);
TESS_EXPORT cmstream& operator>>(cmstream& s, char*& text);  // new[]; the caller delete[]s it
TESS_EXPORT cmstream& operator>>(cmstream& s, signed char& v);
TESS_EXPORT cmstream& operator>>(cmstream& s, short& v);
TESS_EXPORT cmstream& operator>>(cmstream& s, unsigned short& v);
TESS_EXPORT cmstream& operator>>(cmstream& s, int& v);
TESS_EXPORT cmstream& operator>>(cmstream& s, long long& v);
TESS_EXPORT cmstream& operator>>(cmstream& s, double& v);
TESS_EXPORT cmstream& operator>>(cmstream& s, float& v);
// Reads a STRING into out (its bytes as sent, the counted NUL included); returns its length.
TESS_EXPORT int64_t getStringBytes(cmstream& s, std::string& out);

// Arrays: a SHORT count, then one token per element. More than 32767 elements cannot be counted
// and are refused.
template <typename T>
cmstream& operator<<(cmstream& s, const std::vector<T>& v) {
  if (v.size() > 32767) throw msg_exception_parse_error("Message exception: array of more than 32767 elements");
  short count = static_cast<short>(v.size());
  s << count;
  for (const T& e : v) s << e;
  return s;
}

// Appends the elements read to v, which is not cleared first. A count of 0 or less reads nothing.
template <typename T>
cmstream& operator>>(cmstream& s, std::vector<T>& v) {
  short count = 0;
  s >> count;
  for (short i = 0; i < count; ++i) {
    T e{};
    s >> e;
    v.push_back(e);
  }
  return s;
}

}  // namespace drel
