// Text of two- or four-byte characters as the locale's characters; see vhwideloc.h.
#include "engine/conversions/vhwideloc.h"

#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "engine/conversions/vhcolseq.h"

#include <langinfo.h>

#include <cstring>
#include <cwchar>

namespace {

// The UTF-8 bytes of a code point into out; answers their number.
int32_t utf8Of(uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    // The lead byte takes the bits above the low six: U+00E9 becomes 0xC3, 0xA9.
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  // This bound lies above U+10FFFF, so units up to 0x1FFFFF still take four bytes.
  if (c < 0x200000) {
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
  }
  // A unit beyond every character: its six bits at a time, as the oldest UTF-8 forms did.
  out[0] = static_cast<char>(0xFC | ((c >> 30) & 0x01));
  // This form needs six bytes of room: 0x200000 becomes FC 80 88 80 80 80.
  for (int k = 1; k < 6; ++k) out[k] = static_cast<char>(0x80 | ((c >> (6 * (5 - k))) & 0x3F));
  return 6;
}

uint32_t unitAt(const unsigned char* p, int32_t width, bool big) {
  uint32_t u = 0;
  for (int32_t k = 0; k < width; ++k) {
    // The most significant byte is taken first in either order, so 00 41 read as big-endian and 41
    // 00 as little-endian both give 0x41.
    const uint32_t byte = p[big ? k : width - 1 - k];
    u = (u << 8) | byte;
  }
  return u;
}

bool localeIsUtf8() {
  // The answer holds for the locale current at this moment and is stored in the form, so a form
  // must be made after the locale is set.
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

WideLocaleForm vh_wide_locale_form(int32_t width, const uint8_t* blank) {
  WideLocaleForm form{};
  form.width = width == 4 ? 4 : 2;
  // A two-byte blank 00 20 means big-endian and 20 00 little-endian; without a blank,
  // little-endian is assumed.
  form.bigEndian = blank != nullptr && blank[0] != ' ' ? 1 : 0;
  form.localeUtf8 = localeIsUtf8() ? 1 : 0;
  return form;
}

WideLocaleForm vh_code_page_locale_form(int32_t encoding) {
  WideLocaleForm form{};
  form.width = 1;
  form.localeUtf8 = localeIsUtf8() ? 1 : 0;
  form.codePage = ebcdicAsciiTable(static_cast<EncodingEnum>(encoding), true);
  form.fromLatin1 = ebcdicAsciiTable(static_cast<EncodingEnum>(encoding), false);
  return form;
}

WideLocaleForm vh_latin1_locale_form() {
  // Each byte is the character of its number.
  static const auto identity = [] {
    struct Table {
      unsigned char bytes[256];
    } table{};
    for (int c = 0; c < 256; ++c) table.bytes[c] = static_cast<unsigned char>(c);
    return table;
  }();
  WideLocaleForm form{};
  form.width = 1;
  form.localeUtf8 = localeIsUtf8() ? 1 : 0;
  // The table is static, so these pointers stay valid after the form is returned.
  form.codePage = identity.bytes;
  form.fromLatin1 = identity.bytes;
  return form;
}

int32_t vh_wide_locale_text(const WideLocaleForm& form, const unsigned char* value,
                            int32_t length, char* out) {
  const int32_t w = form.width;
  const bool big = form.bigEndian != 0;
  int32_t n = 0;
  std::mbstate_t state{};
  for (int32_t at = 0; at + w <= length; at += w) {
    uint32_t c = form.codePage != nullptr ? form.codePage[value[at]] : unitAt(value + at, w, big);
    // The length test keeps the second unit inside the text before it is read.
    if (w == 2 && c >= 0xD800 && c < 0xDC00 && at + 2 * w <= length) {
      const uint32_t low = unitAt(value + at + w, w, big);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step on the
        // next line skips the second unit, as the loop itself advances by only one.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        at += w;
      }
    }
    int32_t written = 0;
    // Characters below 0x80 are written directly in other locales too, without wcrtomb.
    if (form.localeUtf8 != 0 || c < 0x80) {
      written = utf8Of(c, out + n);
    } else {
      const size_t bytes = std::wcrtomb(out + n, static_cast<wchar_t>(c), &state);
      if (bytes == static_cast<size_t>(-1)) {
        // A failed wcrtomb leaves the conversion state unspecified, so it is reset before later
        // characters use it.
        state = std::mbstate_t{};
        written = utf8Of(c, out + n);
      } else {
        written = static_cast<int32_t>(bytes);
      }
    }
    if (form.changes != nullptr && written == 1) {
      // A character of one byte, weighed or left out by the changes as that byte.
      const auto byte = static_cast<unsigned char>(out[n]);
      // Skipping without advancing n lets the next character overwrite the ignored byte.
      if (form.changes->lengths != nullptr && form.changes->lengths[byte] == 0) continue;
      out[n] = static_cast<char>(form.changes->weights[byte]);
    }
    n += written;
  }
  // The text itself may contain 0 bytes, so callers need the returned count; strlen could stop
  // early.
  out[n] = 0;
  return n;
}
