// Bounded formatter. The output never passes size - 1 bytes: every piece of a conversion is cut
// to the space that remains, and once the space is used up the walk stops with -1. Integer and
// text conversions are done here; floating conversions go to the C library one at a time.
#include "common/Generic/Utilities/BoundedFormat.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Writes into a buffer with a fixed number of bytes left (the NUL's place excluded).
struct Output {
  char* next;
  size_t remaining;
  size_t written;

  void put(const char* text, size_t length) {
    if (length > remaining) length = remaining;
    memcpy(next, text, length);
    next += length;
    remaining -= length;
    written += length;
  }
  void fill(char c, size_t count) {
    if (count > remaining) count = remaining;
    memset(next, c, count);
    next += count;
    remaining -= count;
    written += count;
  }
};

struct Spec {
  bool left = false;
  bool plus = false;
  bool blank = false;
  bool alternate = false;
  bool zero = false;
  size_t width = 0;
  long precision = -1;  // -1: none
  char length = 0;      // 0, 'h', 'l' or 'L'
};

// Reads a decimal number, saturating so that an absurd width cannot overflow.
size_t readNumber(const char*& p) {
  size_t n = 0;
  while (*p >= '0' && *p <= '9') {
    if (n < 100000000) n = n * 10 + static_cast<size_t>(*p - '0');
    ++p;
  }
  return n;
}

// Pads the conversion text (prefix, then zero digits up to the precision, then digits) to the width.
void putPadded(Output& out, const Spec& spec, const char* prefix, size_t prefixLength,
               size_t leadingZeros, const char* digits, size_t digitCount) {
  size_t length = prefixLength + leadingZeros + digitCount;
  size_t pad = spec.width > length ? spec.width - length : 0;
  if (!spec.left) out.fill(spec.zero ? '0' : ' ', pad);
  out.put(prefix, prefixLength);
  out.fill('0', leadingZeros);
  out.put(digits, digitCount);
  if (spec.left) out.fill(' ', pad);
}

void putInteger(Output& out, const Spec& spec, char conversion, uint64_t magnitude, bool negative) {
  const char* alphabet = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  unsigned base = conversion == 'o' ? 8 : (conversion == 'x' || conversion == 'X') ? 16 : 10;
  char digits[32];
  size_t count = 0;
  char* end = digits + sizeof digits;
  do {
    *--end = alphabet[magnitude % base];
    magnitude /= base;
    ++count;
  } while (magnitude != 0);

  char prefix[2];
  size_t prefixLength = 0;
  if (base == 10) {
    if (negative) prefix[prefixLength++] = '-';
    else if (spec.plus) prefix[prefixLength++] = '+';
    else if (spec.blank) prefix[prefixLength++] = ' ';
  } else if (spec.alternate) {
    prefix[prefixLength++] = '0';
    if (base == 16) prefix[prefixLength++] = conversion;
  }
  size_t zeros = spec.precision > 0 && static_cast<size_t>(spec.precision) > count
                     ? static_cast<size_t>(spec.precision) - count
                     : 0;
  putPadded(out, spec, prefix, prefixLength, zeros, end, count);
}

void putText(Output& out, const Spec& spec, const char* text) {
  if (text == nullptr) text = "(null)";
  size_t length = spec.precision >= 0 ? strnlen(text, static_cast<size_t>(spec.precision))
                                      : strlen(text);
  putPadded(out, spec, "", 0, 0, text, length);
}

// Hands one floating conversion to the C library, writing straight into the remaining space
// so that a long result is cut to its first bytes.
template <typename Real>
void putReal(Output& out, const Spec& spec, char conversion, Real value) {
  char format[24];
  char* f = format;
  *f++ = '%';
  if (spec.left) *f++ = '-';
  if (spec.plus) *f++ = '+';
  if (spec.blank) *f++ = ' ';
  if (spec.alternate) *f++ = '#';
  if (spec.zero) *f++ = '0';
  size_t width = spec.width > 155 ? 155 : spec.width;
  long precision = spec.precision <= 0 ? 6 : spec.precision > 120 ? 120 : spec.precision;
  snprintf(f, format + sizeof format - f, "%zu.%ld%s%c", width, precision,
           spec.length == 'L' ? "L" : "", conversion);
  int n = snprintf(out.next, out.remaining + 1, format, value);
  if (n <= 0) return;
  size_t length = static_cast<size_t>(n) > out.remaining ? out.remaining : static_cast<size_t>(n);
  out.next += length;
  out.remaining -= length;
  out.written += length;
}

}  // namespace

int bounded_vformat(char* buffer, size_t size, const char* format, va_list arguments) {
  if (size == 0) return -1;
  if (buffer == nullptr || format == nullptr) return -2;

  va_list args;
  va_copy(args, arguments);
  Output out{buffer, size - 1, 0};
  int result = 0;
  const char* p = format;

  while (*p != '\0') {
    if (out.remaining == 0) {
      result = -1;
      break;
    }
    if (*p != '%') {
      out.put(p++, 1);
      continue;
    }
    ++p;
    if (*p == '%') {
      out.put(p++, 1);
      continue;
    }

    Spec spec;
    for (;; ++p) {
      if (*p == '-') spec.left = true;
      else if (*p == '+') spec.plus = true;
      else if (*p == ' ') spec.blank = true;
      else if (*p == '#') spec.alternate = true;
      else if (*p == '0') spec.zero = true;
      else break;
    }
    if (*p == '*') {
      int w = va_arg(args, int);
      // Negated as unsigned: the most negative int has no positive counterpart.
      unsigned magnitude = static_cast<unsigned>(w);
      if (w < 0) {
        spec.left = true;
        magnitude = 0u - magnitude;
      }
      spec.width = magnitude;
      ++p;
    } else {
      spec.width = readNumber(p);
    }
    if (spec.left) spec.zero = false;
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        int n = va_arg(args, int);
        spec.precision = n < 0 ? -1 : n;
        ++p;
      } else {
        spec.precision = static_cast<long>(readNumber(p));
      }
    }
    if (*p == 'h' || *p == 'l' || *p == 'L') spec.length = *p++;

    char conversion = *p;
    if (conversion == '\0' || strchr("diuoxXcsefgEGnp", conversion) == nullptr) {
      result = -2;
      break;
    }
    ++p;

    switch (conversion) {
      case 'd':
      case 'i': {
        int64_t v = spec.length == 'l' ? va_arg(args, int64_t) : va_arg(args, int);
        uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        putInteger(out, spec, conversion, magnitude, v < 0);
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        uint64_t v = spec.length == 'l' ? va_arg(args, uint64_t) : va_arg(args, unsigned);
        putInteger(out, spec, conversion, v, false);
        break;
      }
      case 'c': {
        char c = static_cast<char>(spec.length == 'l' ? va_arg(args, int64_t) : va_arg(args, int));
        out.put(&c, 1);
        break;
      }
      case 's':
        putText(out, spec, va_arg(args, const char*));
        break;
      case 'n':
        *va_arg(args, int*) = static_cast<int>(out.written);
        break;
      case 'p':
        break;
      default:
        if (spec.length == 'L') putReal(out, spec, conversion, va_arg(args, long double));
        else putReal(out, spec, conversion, va_arg(args, double));
        break;
    }
  }
  va_end(args);

  *out.next = '\0';
  if (result != 0) return result;
  return out.remaining == 0 ? -1 : static_cast<int>(out.written);
}

int bounded_format(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = bounded_vformat(buffer, size, format, args);
  va_end(args);
  return result;
}
