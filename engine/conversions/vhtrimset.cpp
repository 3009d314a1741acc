// Trim sets and value preparation; see vhtrimset.h.
#include "engine/conversions/vhtrimset.h"

#include <bit>
#include <cstring>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhengutl.h"
#include "engine/conversions/vhnumchr.h"
#include "engine/sort/vhbufsz.h"
#include "engine/sort/vhchrtbl.h"

namespace {

// Builds a field's trim set in the field's own encoding, and prepares delimited values by trimming
// them or reducing numeric texts. The three preparation routines share one path: inner finds the
// part between the enclosing characters, that part is reduced, and reenclose puts the original
// enclosing characters back around it in work. A value that is not enclosed, or is too short to
// be, is handled whole. The result may point into value or into work, so both must outlive its
// use. Nothing is kept between calls.
constexpr unsigned char kAsciiControls[5] = {0x0A, 0x0B, 0x0C, 0x0D, 0x1B};

// The range takes in 0, which convert nevertheless treats as a single-byte encoding through its
// default branch.
bool isUnicode(int32_t encoding) { return encoding >= 0 && encoding <= 6; }

// One ASCII character in the encoding.
TrimCharacter convert(unsigned char c, int32_t encoding) {
  // Zeroing first matters for the wide encodings, since only the one significant byte is stored
  // afterwards.
  TrimCharacter out{};
  const bool little = std::endian::native == std::endian::little;
  switch (encoding) {
    case 1: case 2: case 3: {
      // Encoding 1 follows the machine's byte order, while 2 and 3 fix it. For 0x0A, encoding 3
      // gives 0A 00 and encoding 2 gives 00 0A.
      const bool low = encoding == 3 || (encoding == 1 && little);
      out.length = 2;
      out.bytes[low ? 0 : 1] = c;
      return out;
    }
    case 4: case 5: case 6: {
      // Same scheme with four bytes: encoding 4 follows the machine, 6 puts the character in byte
      // 0 and 5 puts it in byte 3.
      const bool low = encoding == 6 || (encoding == 4 && little);
      out.length = 4;
      out.bytes[low ? 0 : 3] = c;
      return out;
    }
    default:
      out.length = 1;
      out.bytes[0] = isEbcdicCodePage(encoding) ? ebcdicAsciiTable(encoding, false)[c] : c;
      return out;
  }
}

// Tests one character of width bytes. Widths above 1 dereference trim, which holds because
// trimRange picks width 1 whenever trim is null.
bool member(const TrimSpecification* trim, const unsigned char* at, int32_t width) {
  if (width == 1) {
    // The table is looked up per call, so a null trim or a trim without a table follows the
    // invocation's current character table.
    const unsigned char* table = trim != nullptr && trim->table != nullptr ? trim->table
                                                                           : vh_get_char_table();
    return table[*at] != 0;
  }
  // A linear search over packed characters: entry k starts at byte k * width, so the set must be
  // in the same encoding and byte order as the value.
  for (int32_t k = 0; k < trim->count; ++k) {
    if (std::memcmp(trim->characters + k * width, at, static_cast<size_t>(width)) == 0) return true;
  }
  return false;
}

// Drops leading and trailing members; *start and *length describe what is left.
void trimRange(const unsigned char* value, int32_t* start, int32_t* length,
               const TrimSpecification* trim) {
  // A missing trim specification, or a width of 0 or 1, means bytewise trimming through the table.
  // Otherwise both loops move by whole characters and stop when less than one is left. With blanks
  // as members, "  ab " goes from start 0, length 5 to start 2, length 2. A value of members only
  // ends with length 0.
  const int32_t width = trim != nullptr && trim->width > 1 ? trim->width : 1;
  int32_t s = *start;
  int32_t e = *start + *length;
  while (e - s >= width && member(trim, value + s, width)) s += width;
  while (e - s >= width && member(trim, value + e - width, width)) e -= width;
  *start = s;
  *length = e - s;
}

// The value between its enclosing characters, or none.
bool inner(const unsigned char* value, int32_t length, const Enclosure* enclosure, int32_t* start,
           int32_t* innerLength) {
  if (enclosure == nullptr || enclosure->enclosed == 0) return false;
  const int32_t e = enclosure->enclosingLength;
  // A value of exactly two enclosing characters passes and yields an empty inner part. With
  // enclosingLength 1, a length of 7 gives start 1 and inner length 5, while a length of 1 is
  // refused and the caller treats the value as not enclosed.
  if (length < 2 * e) return false;
  *start = e;
  *innerLength = length - 2 * e;
  return true;
}

// Writes the enclosing characters of value around text into work.
void reenclose(const unsigned char* value, int32_t length, int32_t e, const char* text,
               int32_t textLength, unsigned char* work, int32_t workLength,
               const unsigned char** out, int32_t* outLength) {
  // The size is checked before anything is written. With one-byte enclosing characters and the
  // text "ab", four bytes of work are needed.
  const int32_t total = textLength + 2 * e;
  if (total > workLength) reportInternalError(__FILE__, __LINE__);
  std::memcpy(work, value, static_cast<size_t>(e));
  // memmove permits text to overlap its destination, which memcpy would not.
  std::memmove(work + e, text, static_cast<size_t>(textLength));
  // The closing character is taken from the end of the original value, so it is kept exactly as it
  // was read.
  std::memcpy(work + e + textLength, value + length - e, static_cast<size_t>(e));
  *out = work;
  *outLength = total;
}

}  // namespace

int32_t vh_char_width_class(int32_t encoding) {
  if (encoding == 2 || encoding == 3) return 2;
  if (encoding == 5 || encoding == 6) return 4;
  return 1;
}

void vhcstrmi(int32_t kind, const char* characters, int32_t length, int32_t* outKind,
              TrimSet* set, int32_t encoding) {
  // Clearing first leaves the members that the chosen branch does not set at null or 0: table and
  // count for explicit characters, the explicit bytes for the default set.
  std::memset(set, 0, sizeof *set);
  *outKind = kind;
  set->kind = kind;
  set->widthClass = vh_char_width_class(encoding);
  if (kind == 5) {
    if (isUnicode(encoding) || isEbcdicCodePage(encoding)) {
      // Converting a blank yields the bytes per character, which is the same for every character
      // of one encoding.
      const int32_t unit = convert(' ', encoding).length;
      // The extra byte keeps the request above zero when the list is empty.
      auto* bytes = static_cast<unsigned char*>(vhgtmps(length * unit + 1));
      for (int32_t i = 0; i < length; ++i) {
        const TrimCharacter c = convert(static_cast<unsigned char>(characters[i]), encoding);
        std::memcpy(bytes + i * unit, c.bytes, static_cast<size_t>(unit));
      }
      set->explicitBytes = bytes;
      // The length counts bytes, not characters: three characters in encoding 5 give 12.
      set->explicitLength = length * unit;
    } else {
      // Other encodings take the characters unchanged, but still as a copy, so the set does not
      // depend on the caller's string.
      auto* bytes = static_cast<unsigned char*>(vhgtmps(length + 1));
      std::memcpy(bytes, characters, static_cast<size_t>(length));
      set->explicitBytes = bytes;
      set->explicitLength = length;
    }
    return;
  }
  set->table = vh_control_char_table(isEbcdicCodePage(encoding) ? 1 : 0);
  set->count = 5;
  // The array holds the same five characters in the field's encoding, for comparisons wider than
  // one byte.
  for (int i = 0; i < 5; ++i) set->characters[i] = convert(kAsciiControls[i], encoding);
}

int vhcprech_trim(const unsigned char* value, int32_t length, const TrimSpecification* trim,
                  const Enclosure* enclosure, unsigned char* work, int32_t workLength,
                  const unsigned char** out, int32_t* outLength) {
  int32_t start = 0;
  int32_t n = length;
  if (enclosure != nullptr && enclosure->enclosed != 0) {
    // An enclosed value needs an explicit specification, whereas the path without enclosure
    // accepts null and falls back to the default table.
    if (trim == nullptr) reportInternalError(__FILE__, __LINE__);
    if (inner(value, length, enclosure, &start, &n)) {
      const int32_t before = n;
      trimRange(value, &start, &n, trim);
      // When nothing was trimmed the original value is returned, enclosing characters included,
      // and work stays untouched.
      if (n == before) {
        *out = value;
        *outLength = length;
        return 42;
      }
      reenclose(value, length, enclosure->enclosingLength,
                reinterpret_cast<const char*>(value + start), n, work, workLength, out,
                outLength);
      return 42;
    }
  }
  // Also reached by a value declared enclosed but too short for both characters. The result points
  // into value and needs no work space.
  trimRange(value, &start, &n, trim);
  *out = value + start;
  *outLength = n;
  return 42;
}

int vhcprech_edited(const unsigned char* value, int32_t length, const Enclosure* enclosure,
                    unsigned char* work, int32_t workLength, const unsigned char** out,
                    int32_t* outLength) {
  int32_t start = 0;
  int32_t n = 0;
  const auto* text = reinterpret_cast<const char*>(value);
  if (!inner(value, length, enclosure, &start, &n)) {
    const char* canonical = nullptr;
    int32_t canonicalLength = 0;
    // The canonical routine receives work without its length, so the caller must supply a buffer
    // large enough for the value.
    vh_canonical_edited_numeric(text, length, reinterpret_cast<char*>(work), &canonical,
                                &canonicalLength);
    *out = reinterpret_cast<const unsigned char*>(canonical);
    *outLength = canonicalLength;
    return 42;
  }
  char reduced[512];
  // Two spare bytes are demanded beyond the input, so an inner text of at most 510 bytes is
  // accepted.
  if (n + 2 > static_cast<int32_t>(sizeof reduced)) reportInternalError(__FILE__, __LINE__);
  const int32_t r = vh_sci_normalise_text(text + start, n, reduced, 0);
  // The result is built in work even when the reduction changed nothing.
  reenclose(value, length, enclosure->enclosingLength, reduced, r, work, workLength, out,
            outLength);
  return 42;
}

int vhcprech_scientific(const unsigned char* value, int32_t length, const Enclosure* enclosure,
                        unsigned char* work, int32_t workLength, const unsigned char** out,
                        int32_t* outLength) {
  int32_t start = 0;
  int32_t n = 0;
  const auto* text = reinterpret_cast<const char*>(value);
  if (!inner(value, length, enclosure, &start, &n)) {
    const char* canonical = nullptr;
    int32_t canonicalLength = 0;
    vh_canonical_scientific(text, length, reinterpret_cast<char*>(work), &canonical,
                            &canonicalLength);
    *out = reinterpret_cast<const unsigned char*>(canonical);
    *outLength = canonicalLength;
    return 42;
  }
  const char* body = text + start;
  char mantissa[512];
  char exponent[512];
  char joined[1040];
  // The one check covers both halves as well, since neither mantissa nor exponent can be longer
  // than the inner text.
  if (n + 2 > static_cast<int32_t>(sizeof mantissa)) reportInternalError(__FILE__, __LINE__);
  // A negative position means there is no exponent letter, and the inner text is then reduced as
  // one number.
  const int32_t marker = vh_sci_find_marker(body, n);
  int32_t joinedLength = 0;
  if (marker < 0) {
    joinedLength = vh_sci_normalise_text(body, n, joined, 0);
    if (joinedLength == n && std::memcmp(joined, body, static_cast<size_t>(n)) == 0) {
      *out = value;
      *outLength = length;
      return 42;
    }
  } else {
    const int32_t m = vh_sci_normalise_text(body, marker, mantissa, 0);
    // The exponent starts after the letter. For "1.50E+03" the marker is 4, so the mantissa gets 4
    // bytes and the exponent 3.
    const int32_t x = vh_sci_normalise_text(body + marker + 1, n - marker - 1, exponent, 0);
    // Lengths are compared before bytes. If both halves were already canonical, the original value
    // is returned without a copy.
    const bool same = m == marker && std::memcmp(mantissa, body, static_cast<size_t>(m)) == 0 &&
                      x == n - marker - 1 &&
                      std::memcmp(exponent, body + marker + 1, static_cast<size_t>(x)) == 0;
    if (same) {
      *out = value;
      *outLength = length;
      return 42;
    }
    // The letter is passed from the input rather than supplied as a constant.
    joinedLength = vh_sci_join(mantissa, m, body + marker, 1, exponent, x, joined);
  }
  reenclose(value, length, enclosure->enclosingLength, joined, joinedLength, work, workLength,
            out, outLength);
  return 42;
}
