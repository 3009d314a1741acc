// The token stream's writers and readers (layout in cmstream.h). Every access is checked against
// the stream's size; the 8-byte payloads pass the byte-order hook of ms_toks.
#include "bridge/runtime/cmstream.h"

#include <cstring>

#include "bridge/runtime/ms_toks.h"

namespace drel {

namespace {
// These numbers are the type bytes on the wire; changing one makes existing streams unreadable.
enum : unsigned char { kKeyword = 1, kShort = 2, kLong = 3, kString = 4, kChar = 7, kDouble = 9, kVlong = 10 };

[[noreturn]] void endOfData() {
  throw msg_exception_parse_error("Message exception: parse error for tok.  Unexpected end of data");
}
}  // namespace

msg_exception::~msg_exception() = default;
const char* msg_exception::what() const noexcept { return "msg exception"; }
msg_exception_parse_error::~msg_exception_parse_error() = default;
// The text belongs to the exception object, so the pointer is valid only as long as that object
// lives.
const char* msg_exception_parse_error::what() const noexcept { return text_.c_str(); }

// Serves the mismatch message of expect: a type byte 5 in place of a SHORT is reported as got
// (UNKNOWN).
const char* translate(unsigned char code) {
  switch (code) {
    case kKeyword: return "KEYWORD";
    case kShort: return "SHORT";
    case kLong: return "LONG";
    case kString: return "STRING";
    case kChar: return "CHAR";
    case kDouble: return "DOUBLE";
    case kVlong: return "VLONG";
    default: return "UNKNOWN";
  }
}

// The room check covers the type byte and the payload before anything is written, so a refused
// token leaves buffer and position as they were. With size 10 and position 7 a SHORT (1 + 2 bytes)
// still fits, a LONG does not.
void cmstream::put(unsigned char type, const void* payload, int64_t n) {
  if (position < 0 || int64_t(size) - position < 1 + n)
    throw msg_exception_parse_error("Message exception: token stream buffer full");
  buffer[position++] = type;
  if (n > 0) std::memcpy(buffer + position, payload, static_cast<size_t>(n));
  position += static_cast<int>(n);
}

void cmstream::expect(unsigned char expected) {
  if (position < 0 || position >= size) endOfData();
  // The type byte is consumed even when it then proves wrong, so after a mismatch the stream no
  // longer stands at the start of a token.
  unsigned char found = buffer[position++];
  if (found != expected)
    throw msg_exception_parse_error(std::string("Message exception: parse error for tok.  Expected (") +
                                    translate(expected) + "), got (" + translate(found) + ")");
}

// Relies on expect having run first, which rejects a negative position; here only the bytes left
// are checked.
void cmstream::take(void* out, int64_t n) {
  if (n < 0 || int64_t(size) - position < n) endOfData();
  if (n > 0) std::memcpy(out, buffer + position, static_cast<size_t>(n));
  position += static_cast<int>(n);
}

cmstream& operator<<(cmstream& s, const keyword_t& v) {
  // Only the low 16 bits travel: 40000 is read back as -25536.
  int16_t w = static_cast<int16_t>(v.value);
  s.put(kKeyword, &w, 2);
  return s;
}
cmstream& operator<<(cmstream& s, const short& v) { s.put(kShort, &v, 2); return s; }
// Signed and unsigned share the SHORT kind, and the reader's type decides the sign: 65535 written
// here reads as -1 into a short.
cmstream& operator<<(cmstream& s, const unsigned short& v) { s.put(kShort, &v, 2); return s; }
cmstream& operator<<(cmstream& s, const int& v) { s.put(kLong, &v, 4); return s; }
cmstream& operator<<(cmstream& s, const signed char& v) { s.put(kChar, &v, 1); return s; }

cmstream& operator<<(cmstream& s, const long long& v) {
  // The hook works in place, so it gets a copy and the caller's value stays untouched. The reader
  // applies the same hook after take.
  long long w = v;
  TOK_swap_jlong(&w);
  s.put(kVlong, &w, 8);
  return s;
}

cmstream& operator<<(cmstream& s, const double& v) {
  double w = v;
  TOK_swap_double(&w);
  s.put(kDouble, &w, 8);
  return s;
}

// There is no float token: the value travels as a DOUBLE and the float reader narrows it again.
cmstream& operator<<(cmstream& s, const float& v) { return s << static_cast<double>(v); }

// Writes the type and length through put, then appends the bytes itself. The limit on n keeps the
// largest token, 7 + n bytes, within the int that position is.
void putStringBytes(cmstream& s, const char* bytes, int64_t n) {
  if (n < 0 || n > INT32_MAX - 16) throw msg_exception_parse_error("Message exception: string too long");
  if (n <= 32766) {
    int16_t len = static_cast<int16_t>(n);
    // Tests the whole token before its head is written, so no head is left without its text. The
    // put call has no room either and throws before it would touch the null payload.
    if (int64_t(s.size) - s.position < 3 + n) s.put(kString, nullptr, 3 + n);  // throws
    s.put(kString, &len, 2);
  } else {
    unsigned char head[6];
    // A 16-bit -1 announces the 32-bit length. A string of 32767 bytes already takes this form,
    // with a head of 7 bytes instead of 3.
    int16_t escape = -1;
    uint32_t len = static_cast<uint32_t>(n);
    std::memcpy(head, &escape, 2);
    std::memcpy(head + 2, &len, 4);
    if (int64_t(s.size) - s.position < 7 + n) s.put(kString, nullptr, 7 + n);  // throws
    s.put(kString, head, 6);
  }
  if (n > 0) {
    // Null bytes with a positive n give a STRING of n zeros.
    if (bytes) std::memcpy(s.buffer + s.position, bytes, static_cast<size_t>(n));
    else std::memset(s.buffer + s.position, 0, static_cast<size_t>(n));
  }
  s.position += static_cast<int>(n);
}

cmstream& operator<<(cmstream& s, const char* const& text) {
  // The + 1 counts the NUL. A null text is sent as an empty one: type byte, length 1 and the NUL,
  // four bytes in all.
  putStringBytes(s, text ? text : "", static_cast<int64_t>(std::strlen(text ? text : "")) + 1);
  return s;
}

cmstream& operator>>(cmstream& s, keyword_t& v) {
  int16_t w;
  s.expect(kKeyword);
  s.take(&w, 2);
  v.value = w;
  return s;
}
cmstream& operator>>(cmstream& s, signed char& v) { s.expect(kChar); s.take(&v, 1); return s; }
cmstream& operator>>(cmstream& s, short& v) { s.expect(kShort); s.take(&v, 2); return s; }
cmstream& operator>>(cmstream& s, unsigned short& v) { s.expect(kShort); s.take(&v, 2); return s; }
cmstream& operator>>(cmstream& s, int& v) { s.expect(kLong); s.take(&v, 4); return s; }

cmstream& operator>>(cmstream& s, long long& v) {
  s.expect(kVlong);
  s.take(&v, 8);
  TOK_swap_jlong(&v);
  return s;
}

cmstream& operator>>(cmstream& s, double& v) {
  s.expect(kDouble);
  s.take(&v, 8);
  TOK_swap_double(&v);
  return s;
}

cmstream& operator>>(cmstream& s, float& v) {
  double d;
  s >> d;
  v = static_cast<float>(d);
  return s;
}

namespace {
// Reads a STRING's length field and checks it against the data left.
int64_t stringLength(cmstream& s) {
  s.expect(kString);
  int16_t shortLen;
  s.take(&shortLen, 2);
  // Held in 64 bits, so a 32-bit length above INT32_MAX stays positive and fails the comparison
  // below.
  int64_t len = shortLen;
  if (shortLen == -1) {
    uint32_t longLen;
    s.take(&longLen, 4);
    len = longLen;
  } else if (shortLen < -1) {
    throw msg_exception_parse_error("Message exception: parse error for tok.  Negative string length");
  }
  // Checked before either caller allocates, so a length beyond the data costs no memory.
  if (len > int64_t(s.size) - s.position) endOfData();
  return len;
}
}  // namespace

int64_t getStringBytes(cmstream& s, std::string& out) {
  int64_t len = stringLength(s);
  out.assign(reinterpret_cast<const char*>(s.buffer + s.position), static_cast<size_t>(len));
  s.position += static_cast<int>(len);
  return len;
}

cmstream& operator>>(cmstream& s, char*& text) {
  int64_t len = stringLength(s);
  // One byte more than the length: a STRING need not end in a NUL, and the zero added here ends
  // the text in that case too.
  char* t = new char[static_cast<size_t>(len) + 1];
  if (len > 0) std::memcpy(t, s.buffer + s.position, static_cast<size_t>(len));
  t[len] = 0;
  s.position += static_cast<int>(len);
  // Set last, so a failed read leaves the caller's pointer unchanged. The old value is
  // overwritten, not freed.
  text = t;
  return s;
}

}  // namespace drel
