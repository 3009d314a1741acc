// Re-separation of delimited records (see vhfldsep.h). A source without separator bytes has one
// field: its records are copied as they are.
#include "engine/fields/vhfldsep.h"

#include <cstdint>
#include <cstring>

#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/MessageFormatting/MessageRecord.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/conversions/vhgettbl.h"
#include "engine/fields/FieldEncodingText.h"
#include "engine/files/FileEncodingSpecHelper.h"

namespace {

constexpr int kMsgNotUnicode = 2425;  // INUNIVAL: a text that is not of its encoding

// Bytes a character of an encoding that writes ASCII otherwise: 2 or 4 for UTF-16 and UTF-32;
// 1 for an EBCDIC code page; 0 for one that writes ASCII as it stands.
int32_t foreignWidth(int32_t encoding) {
  const int32_t width = fieldencodingtext_width(encoding);
  if (width > 1) return width;
  return encoding >= kEncodingEbcdic && encoding < kEncodingCount ? 1 : 0;
}

// The code of the character at byte offset i: a byte, or a code unit of two or four bytes in
// the given byte order.
template <int Width>
uint32_t characterAt(const char* data, int64_t i, bool bigEndian) {
  const auto* p = reinterpret_cast<const unsigned char*>(data + i);
  if constexpr (Width == 1) {
    (void)bigEndian;
    return p[0];
  } else {
    uint32_t code = 0;
    for (int k = 0; k < Width; ++k) {
      code = (code << 8) | p[bigEndian ? k : Width - 1 - k];
    }
    return code;
  }
}

// The offset of the next source separator after the field that starts at from, or length when
// none follows; only offsets where a character starts are looked at. An enclosed field is passed
// whole first; one left open holds the rest of the record.
template <int Width>
int64_t nextSeparatorOf(const char* data, int64_t length, int64_t from,
                        const FieldSeparatorDescription* source, int32_t sepLength) {
  const char* sep = source->bytes;
  const bool big = source->bigEndian != 0;
  int64_t i = from;
  if (source->closing != nullptr) {
    const uint32_t first = characterAt<Width>(sep, 0, big);
    const uint32_t blank = source->blank != 0 ? source->blank : ' ';
    const uint32_t tab = source->tab != 0 ? source->tab : '\t';
    uint32_t at = 0;
    while (i + Width <= length) {
      at = characterAt<Width>(data, i, big);
      if ((at != blank && at != tab) || at == first) break;
      i += Width;
    }
    const uint32_t close = i + Width <= length && at < 256 ? source->closing[at] : 0;
    if (close != 0) {
      for (i += Width;; i += Width) {
        if (i + Width > length) return length;
        if (characterAt<Width>(data, i, big) != close) continue;
        if (i + 2 * Width <= length && characterAt<Width>(data, i + Width, big) == close) {
          i += Width;  // a doubled closing character is data
          continue;
        }
        i += Width;
        break;
      }
    }
  }
  const char firstByte = sep[0];
  for (; i + sepLength <= length; i += Width) {
    if (data[i] == firstByte && std::memcmp(data + i, sep, static_cast<size_t>(sepLength)) == 0) {
      return i;
    }
  }
  return length;
}

int64_t nextSeparator(const char* data, int64_t length, int64_t from,
                      const FieldSeparatorDescription* source, int32_t sepLength) {
  if (sepLength <= 0) return length;
  switch (source->width) {
    case 2:
      return nextSeparatorOf<2>(data, length, from, source, sepLength);
    case 4:
      return nextSeparatorOf<4>(data, length, from, source, sepLength);
    default:
      return nextSeparatorOf<1>(data, length, from, source, sepLength);
  }
}

int32_t separatorLength(const FieldSeparatorDescription* source) {
  return source != nullptr && source->present != 0 && source->bytes != nullptr ? source->length
                                                                               : 0;
}

}  // namespace

void vh_encode_separator(FieldSeparatorDescription* d, int32_t encoding) {
  const int32_t width = foreignWidth(encoding);
  if (d == nullptr || width == 0 || d->bytes == nullptr || d->length <= 0) return;
  int converted = 0;
  const unsigned char* bytes =
      vhfileencodingspec_convert(reinterpret_cast<const unsigned char*>(d->bytes), d->length,
                                 kEncodingAscii, encoding, &converted);
  if (bytes == nullptr || converted <= 0) {
    // The task's check refuses such a separator; a run that skipped it stops here.
    vhperr_raise(kMsgNotUnicode, 1024, 2, kInsertText, d->bytes, d->length, kInsertText, "ASCII",
                 5);
  }
  d->bytes = reinterpret_cast<const char*>(bytes);
  d->length = converted;
  if (width > 1) {
    d->width = width;
    d->bigEndian = encoding != kEncodingUtf16LE && encoding != kEncodingUtf32LE ? 1 : 0;
    return;
  }
  // One byte a character of a code page: the enclosing pairs, blank and tab as its bytes.
  const unsigned char* toPage = vhgettbl(encoding - 8, 0);
  d->blank = toPage[' '];
  d->tab = toPage['\t'];
  if (d->closing != nullptr) {
    auto* closing = static_cast<unsigned char*>(vhgtmef(256));
    std::memset(closing, 0, 256);
    for (int c = 0; c < 256; ++c) {
      if (d->closing[c] != 0) closing[toPage[c]] = toPage[d->closing[c]];
    }
    d->closing = closing;
  }
}

int64_t vh_reseparated_length(const char* data, int64_t length,
                              const FieldSeparatorDescription* source, const char* target,
                              int32_t targetLength) {
  (void)target;
  const int32_t sepLength = separatorLength(source);
  if (sepLength <= 0) return length;
  int64_t count = 0;
  for (int64_t at = nextSeparator(data, length, 0, source, sepLength); at < length;
       at = nextSeparator(data, length, at + sepLength, source, sepLength)) {
    ++count;
  }
  return length + count * (static_cast<int64_t>(targetLength) - sepLength);
}

int64_t vh_reseparate_copy(const char* data, int64_t length,
                           const FieldSeparatorDescription* source, const char* target,
                           int32_t targetLength, char* out, int64_t room) {
  const int32_t sepLength = separatorLength(source);
  int64_t written = 0;
  auto put = [&](const char* bytes, int64_t n) {
    if (written < room) {
      const int64_t take = n < room - written ? n : room - written;
      if (take > 0) std::memcpy(out + written, bytes, static_cast<size_t>(take));
    }
    written += n;
  };
  int64_t start = 0;
  while (start <= length) {
    const int64_t at = nextSeparator(data, length, start, source, sepLength);
    put(data + start, at - start);
    if (at >= length) break;
    put(target, targetLength);
    start = at + sepLength;
  }
  return written;
}

void vh_reseparate_in_place(char* data, int64_t length, const FieldSeparatorDescription* source,
                            const char* target) {
  const int32_t sepLength = separatorLength(source);
  if (sepLength <= 0) return;
  for (int64_t at = nextSeparator(data, length, 0, source, sepLength); at < length;
       at = nextSeparator(data, length, at + sepLength, source, sepLength)) {
    std::memcpy(data + at, target, static_cast<size_t>(sepLength));
  }
}

int vh_reseparation_needed(const FieldSeparatorDescription* sourceSingle,
                           const FieldSeparatorDescription* target) {
  if (target == nullptr || target->present == 0) return 0;
  if (sourceSingle == nullptr) return target->unspecified == 0 ? 1 : 0;
  if (sourceSingle->present == 0) return 0;
  if (sourceSingle->bytes == nullptr || sourceSingle->length == 0) return 1;
  if (target->bytes == nullptr || target->length == 0) return 0;
  if (sourceSingle->length != target->length) return 1;
  return std::memcmp(sourceSingle->bytes, target->bytes, static_cast<size_t>(target->length)) != 0
             ? 1
             : 0;
}
