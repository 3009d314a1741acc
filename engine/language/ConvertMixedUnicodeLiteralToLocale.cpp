// Mixed Unicode literals into the locale's encoding.
#include "engine/language/ConvertMixedUnicodeLiteralToLocale.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhscan.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"

namespace {

// Scans the literal once and builds the result in one buffer. Plain text is held back as a pending
// run and converted whole when an escape or the end stops it, while recognised byte and backslash
// escapes are appended directly. The segment list is walked in step: text nodes (kind 0) alternate
// with reference nodes (kind 1), and the text nodes receive pointers into the result.
const char kModule[] = "ConvertMixedUnicodeLiteralToLocale";

}  // namespace

void ConvertMixedUnicodeLiteralToLocale(const char* text, int32_t length, char** result,
                                        int32_t* resultLength, StringSegment* segments,
                                        const TokenLocation* context) {
  // Leaves room for text that grows in conversion, 12 bytes for a literal of 5; append stops with
  // an internal error beyond that.
  const int32_t capacity = 2 * length + 2;
  auto* out = static_cast<char*>(vhgtmps(capacity));
  UnicodeConverterOfVarnholt converter;
  if (!converter.setUpWithCheck(kEncodingUtf8, 0, kEncodingLocal, 0, length, true, 0, false,
                                context)) {
    return;
  }
  int32_t end = 0;  // bytes of the result
  auto append = [&](const char* bytes, int32_t n) {
    if (end + n > capacity) reportInternalError(kModule, 1);
    std::memcpy(out + end, bytes, n);
    end += n;
  };
  auto flush = [&](int32_t from, int32_t to) {
    if (to <= from) return;
    const char* converted;
    int32_t n;
    if (!converter.tryConvert(text + from, to - from, &converted, &n)) {
      vhperr(2425, 32, context, 2, kInsertText, text + from, to - from, kInsertText, "UTF-8", 5);
    }
    append(converted, n);
  };
  StringSegment* node = segments;
  int32_t segmentStart = 0;
  int32_t pending = 0;
  bool escaped = false;
  for (int32_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!escaped) {
      if (c == '\\') {
        flush(pending, i);
        // The pending run restarts at the backslash, so an escape not recognised below keeps its
        // backslash and goes out with the text after it.
        pending = i;
        escaped = true;
      }
      continue;
    }
    escaped = false;
    if (c == '\\') {
      append("\\", 1);
      pending = i + 1;
    } else if (c == 'x' || c == 'X') {
      if (i + 2 < length) {
        int high = vhscan_hex_value(static_cast<unsigned char>(text[i + 1]));
        int low = vhscan_hex_value(static_cast<unsigned char>(text[i + 2]));
        if (high >= 0 && low >= 0) {
          // For the digits 4 and 1 this gives 4 * 16 + 1 = 65.
          char byte = static_cast<char>(high * 16 + low);
          append(&byte, 1);
        } else {
          vhperr(915, 32, context, 0);
          // The faulty escape is kept as written: backslash, x and the two characters after it.
          append(text + i - 1, 4);
        }
        pending = i + 3;
        i += 2;
      } else {
        vhperr(915, 32, context, 0);
        // Copies from the backslash to the end of the literal; setting pending and i to length
        // leaves nothing for the final flush.
        append(text + i - 1, length - i + 1);
        pending = length;
        i = length;
      }
    } else if (c >= '1' && c <= '9') {
      // The text before it ends here; the backslash and digit reach the result with the run.
      flush(pending, i - 1);
      pending = i - 1;
      if (!node || node->kind != 0) reportInternalError(kModule, 2);
      node->text = out + segmentStart;
      node->length = end - segmentStart;
      node = node->next;
      if (!node || node->kind != 1) reportInternalError(kModule, 3);
      node = node->next;
      // Skips the backslash and digit, counted as one byte each. In ab\1cd the first segment is 2
      // bytes at 0, the next starts at 4, and the end at 6 makes it 2 bytes long.
      segmentStart = end + 2;
    }
  }
  flush(pending, length);
  if (node) {
    // What remains must be exactly one text node, and the last reference must have produced its
    // two bytes.
    if (node->kind != 0 || node->next || segmentStart > end) reportInternalError(kModule, 4);
    node->text = out + segmentStart;
    node->length = end - segmentStart;
  }
  *result = out;
  *resultLength = end;
}
