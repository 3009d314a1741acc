// Re-separation of delimited records (see vhfldsep.h). A source without separator bytes has one
// field: its records are copied as they are.
#include "engine/fields/vhfldsep.h"

#include <cstring>

namespace {

// The offset of the next source separator after the field that starts at from, or length when
// none follows. An enclosed field is passed whole first; one left open holds the rest of the
// record.
int64_t nextSeparator(const char* data, int64_t length, int64_t from,
                      const FieldSeparatorDescription* source, int32_t sepLength) {
  if (sepLength <= 0) return length;
  const char* sep = source->bytes;
  const char first = sep[0];
  int64_t i = from;
  if (source->closing != nullptr) {
    while (i < length && (data[i] == ' ' || data[i] == '\t') && data[i] != first) ++i;
    const unsigned char close =
        i < length ? source->closing[static_cast<unsigned char>(data[i])] : 0;
    if (close != 0) {
      for (++i;; ++i) {
        if (i >= length) return length;
        if (static_cast<unsigned char>(data[i]) != close) continue;
        if (i + 1 < length && static_cast<unsigned char>(data[i + 1]) == close) {
          ++i;  // a doubled closing character is data
          continue;
        }
        ++i;
        break;
      }
    }
  }
  for (; i + sepLength <= length; ++i) {
    if (data[i] == first && std::memcmp(data + i, sep, static_cast<size_t>(sepLength)) == 0) {
      return i;
    }
  }
  return length;
}

int32_t separatorLength(const FieldSeparatorDescription* source) {
  return source != nullptr && source->present != 0 && source->bytes != nullptr ? source->length
                                                                               : 0;
}

}  // namespace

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
