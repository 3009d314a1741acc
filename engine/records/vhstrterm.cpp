// Stream terminators in an encoding (see vhstrterm.h).
#include "engine/records/vhstrterm.h"

#include <cstring>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/conversions/vhgettbl.h"
#include "engine/records/vhoutfmt.h"

namespace {

// Describes the terminators of a stream target in the bytes of its encoding. The character width
// is settled first and, with the byte order, selects the constant table or the conversion used.
// Format 5 yields one string, either the given bytes themselves or a converted copy; format 4
// yields a list of five characters. The descriptor keeps pointers to the given text or to the
// part, so these must outlive it.
const uint8_t kAscii[5] = {10, 11, 12, 13, 27};
const uint8_t kEbcdic[5] = {0x25, 0x0B, 0x0C, 0x0D, 0x27};
const uint8_t kUtf16Be[10] = {0, 10, 0, 11, 0, 12, 0, 13, 0, 27};
const uint8_t kUtf16Le[10] = {10, 0, 11, 0, 12, 0, 13, 0, 27, 0};
const uint8_t kUtf32Be[20] = {0, 0, 0, 10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0, 27};
const uint8_t kUtf32Le[20] = {10, 0, 0, 0, 11, 0, 0, 0, 12, 0, 0, 0, 13, 0, 0, 0, 27, 0, 0, 0};

// Little-endian wide forms; the others (and the unmarked UTF-16 and UTF-32) are big-endian.
bool isLittleEndian(int32_t encoding) {
  return encoding == kEncodingUtf16LE || encoding == kEncodingUtf32LE;
}

}  // namespace

int32_t vh_encoding_width(int32_t encoding) {
  // Both range tests need the encoding constants of one width to stay consecutive in the
  // enumeration.
  if (encoding >= kEncodingUtf16 && encoding <= kEncodingUtf16LE) return 2;
  if (encoding >= kEncodingUtf32 && encoding <= kEncodingUtf32LE) return 4;
  return 1;
}

void vh_setup_stream_terminators(int32_t recordFormat, const ByteText* terminatorText,
                                 StreamOutputFormat* descriptor, TerminatorList* part,
                                 int32_t encoding) {
  const int32_t w = vh_encoding_width(encoding);
  descriptor->width = w;
  if (recordFormat == 5) {
    descriptor->terminatorKind = 5;
    const int32_t n = terminatorText != nullptr ? terminatorText->length : 0;
    if (w == 1 && !isEbcdicCodePage(encoding)) {
      // No copy is made here, and an empty or null text gives a null string of length 0.
      descriptor->terminatorString = n > 0 ? terminatorText->bytes : nullptr;
      descriptor->terminatorLength = n;
      return;
    }
    if (w == 1) {
      // The EBCDIC code pages 10-20 have the translation tables 2-12.
      const unsigned char* table = vhgettbl(encoding - 8, 0);
      // The extra byte keeps the request above zero for an empty text.
      auto* translated = static_cast<char*>(vhgtmef(static_cast<int64_t>(n) + 1));
      for (int32_t i = 0; i < n; ++i) {
        translated[i] = static_cast<char>(table[static_cast<uint8_t>(terminatorText->bytes[i])]);
      }
      descriptor->terminatorString = translated;
      descriptor->terminatorLength = n;
      return;
    }
    auto* wide = static_cast<char*>(vhgtmef(static_cast<int64_t>(n) * w + 1));
    std::memset(wide, 0, static_cast<size_t>(n) * w);
    for (int32_t i = 0; i < n; ++i) {
      // Each byte lands at the low-order end of its character, the rest staying zero. With w = 4
      // and i = 1 that is offset 4 in little-endian and 4 + 3 = 7 in big-endian order.
      const int32_t at = isLittleEndian(encoding) ? i * w : i * w + w - 1;
      wide[at] = terminatorText->bytes[i];
    }
    descriptor->terminatorString = wide;
    // The length counts bytes, not characters: three UTF-16 characters give 6.
    descriptor->terminatorLength = n * w;
    return;
  }
  if (recordFormat != 4) vhinterr("VHSTRTERM", 1);
  descriptor->terminatorKind = 4;
  std::memset(part, 0, sizeof(*part));
  // Counts characters, whatever their width; the UTF-16 entries take 10 bytes.
  part->count = 5;
  if (w == 1) {
    part->entries = isEbcdicCodePage(encoding) ? kEbcdic : kAscii;
    // The table is indexed by byte value, so ASCII marks 10 to 13 and 27. Wide encodings leave it
    // zero, as one byte cannot identify their characters.
    for (int i = 0; i < 5; ++i) part->table[part->entries[i]] = 1;
  } else if (w == 2) {
    part->entries = isLittleEndian(encoding) ? kUtf16Le : kUtf16Be;
  } else {
    part->entries = isLittleEndian(encoding) ? kUtf32Le : kUtf32Be;
  }
  descriptor->terminators = part;
  descriptor->tablePresent = 1;
}
