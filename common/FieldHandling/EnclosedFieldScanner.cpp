// The enclosure analysis of delimited fields; see EnclosedFieldScanner.h.
#include "common/FieldHandling/EnclosedFieldScanner.h"

#include <cstring>

#include "common/FieldHandling/ValueDescriptor.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ShortByteCopy.h"

namespace {

#if defined(__SSE2__)
// Copies the sixteen bytes at from to to and answers a bit for each of them that is the
// needle's byte (bit 0 for the first).
inline unsigned copyChunkMarking(unsigned char* to, const unsigned char* from, __m128i needle) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(to), chunk);
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle)));
}

// A bit for each of the n (one to fifteen) bytes before end that is the needle's byte, bit 0 for
// the first of them, from one look at the sixteen bytes that end at end (all readable).
inline unsigned markLastBytes(const unsigned char* end, unsigned n, __m128i needle) {
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(end - 16));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, needle))) >> (16 - n);
}
#endif

}  // namespace

EnclosedFieldScanner::~EnclosedFieldScanner() {
  if (pairs_.empty()) {
    reportInternalError("common/FieldHandling EnclosedFieldScanner", listForm_ ? 119 : 110);
  }
}

void EnclosedFieldScanner::setBlanks(const std::string& separator, const std::string* blanks,
                                     int32_t width) {
  blank_ = blanks[0];
  tab_ = blanks[1];
  narrowBlank_ = blank_.empty() ? ' ' : blank_[0];
  narrowTab_ = tab_.empty() ? '\t' : tab_[0];
  const auto w = static_cast<size_t>(width);
  size_t at = 0;
  while (at + w <= separator.size() && (separator.compare(at, w, blank_) == 0 ||
                                        separator.compare(at, w, tab_) == 0)) {
    at += w;
  }
  skipBlanks_ = at < separator.size();
}

void EnclosedFieldScanner::addPair(const char* opening, const char* closing, int32_t width) {
  const auto w = static_cast<size_t>(width);
  std::string open(opening, w);
  std::string close(closing, w);
  width_ = width;
  if (width > 1) listForm_ = true;
  if (width == 1) {
    const auto b = static_cast<unsigned char>(opening[0]);
    opening_[b] = 1;
    closingOf_[b] = closing[0];
  }
  for (auto& pair : pairs_) {
    if (pair.first == open) {
      pair.second = std::move(close);
      return;
    }
  }
  pairs_.emplace_back(std::move(open), std::move(close));
}

bool EnclosedFieldScanner::isBlank(const char* p) const {
  const auto w = static_cast<size_t>(width_);
  return (!blank_.empty() && std::memcmp(p, blank_.data(), w) == 0) ||
         (!tab_.empty() && std::memcmp(p, tab_.data(), w) == 0);
}

void EnclosedFieldScanner::analyseField(const char* p, const char* end,
                                        EnclosureAnalysis* analysis) const {
  if (width_ == 1) {
    analyseNarrowField(p, end, analysis);
    return;
  }
  *analysis = EnclosureAnalysis{};
  analysis->width = width_;
  const char* at = p;
  if (skipBlanks_) {
    while (end - at >= width_ && isBlank(at)) at += width_;
  }
  if (end - at < width_) return;
  const char* closing = nullptr;
  for (const auto& pair : pairs_) {
    if (std::memcmp(at, pair.first.data(), static_cast<size_t>(width_)) == 0) {
      closing = pair.second.data();
      break;
    }
  }
  if (closing == nullptr) return;
  analysis->enclosed = 1;
  analysis->opening = at;
  analysis->openingOffset = static_cast<int32_t>(at - p);
  analysis->closing = closing;
  analysis->open = 1;
  // Runs of closing characters toggle the state one by one; a run that leaves it closed ends the
  // enclosure, an even run (doubled characters) does not.
  int32_t counted = 0;
  const char* q = at + width_;
  const char* lastClosing = nullptr;
  const auto w = static_cast<size_t>(width_);
  while (end - q >= width_) {
    if (std::memcmp(q, closing, w) != 0) {
      q += width_;
      continue;
    }
    while (end - q >= width_ && std::memcmp(q, closing, w) == 0) {
      analysis->open ^= 1;
      ++counted;
      lastClosing = q;
      q += width_;
    }
    if (analysis->open == 0) break;
  }
  analysis->doubled = counted / 2;
  analysis->closingOffset = analysis->open == 0 ? static_cast<int32_t>(lastClosing - p)
                                                : static_cast<int32_t>(end - p);
}

int decodeEnclosedField(const unsigned char* field, uint32_t length,
                        const ValueExtractionInformation& information, ValueSlice& work,
                        ValueSlice& value) {
  const EnclosureAnalysis* analysis = information.enclosureAnalysis;
  if (analysis == nullptr || analysis->enclosed == 0) {
    value = ValueSlice{const_cast<unsigned char*>(field), length};
    return 0;
  }
  const int32_t width = analysis->width > 0 ? analysis->width : 1;
  uint32_t from = 0;
  uint32_t contentBytes = 0;
  locateEnclosedContent(length, *analysis, &from, &contentBytes);
  const int64_t contentLength = contentBytes;
  const unsigned char* content = field + from;
  if (analysis->doubled == 0) {
    value = ValueSlice{const_cast<unsigned char*>(content), static_cast<uint32_t>(contentLength)};
    return 0;
  }
  const auto w = static_cast<size_t>(width);
  const auto* closing = reinterpret_cast<const unsigned char*>(analysis->closing);
  uint32_t written = 0;
  int64_t at = 0;
  if (width == 1 && closing != nullptr) {
    // One byte a character: runs between closing characters are copied whole.
    if (work.length < contentLength) {
      work.length = static_cast<uint32_t>(contentLength);
      value = ValueSlice{work.data, 0};
      return 1;
    }
    const unsigned char close = *closing;
    const unsigned char* p = content;
    const unsigned char* end = content + contentLength;
    unsigned char* out = work.data;
    // Content without a closing character, the usual case, is copied whole after one look.
    if (!fieldHoldsByte(p, static_cast<uint32_t>(contentLength), close)) {
      copyValueBytes(out, p, static_cast<uint32_t>(contentLength));
      value = ValueSlice{work.data, static_cast<uint32_t>(contentLength)};
      return 0;
    }
#if defined(__SSE2__)
    // Sixteen bytes at a time while as many are left. The output never runs ahead of the input,
    // so a store of sixteen stays within the content's length.
    const __m128i needle = _mm_set1_epi8(static_cast<char>(close));
    while (end - p >= 16) {
      const unsigned closes = copyChunkMarking(out, p, needle);
      if (closes == 0) {
        out += 16;
        p += 16;
        continue;
      }
      const auto i = static_cast<unsigned>(__builtin_ctz(closes));
      out += i;
      p += i;
      if (p + 1 == end) {
        p = end;
        break;
      }
      *out++ = p[1];  // the second of a doubled pair
      p += 2;
    }
    if (p < end && end - field >= 16) {
      // The last few bytes: one look marks their closing characters.
      unsigned closes = markLastBytes(end, static_cast<unsigned>(end - p), needle);
      while (closes != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctz(closes));
        copyShortBytes(out, p, i);
        out += i;
        if (p + i + 1 == end) {
          p = end;
          break;
        }
        *out++ = p[i + 1];  // the second of a doubled pair
        p += i + 2;
        closes >>= i + 2;
      }
      copyShortBytes(out, p, static_cast<uint32_t>(end - p));
      out += end - p;
      p = end;
    }
#endif
    while (p < end) {
      const auto* found = reinterpret_cast<const unsigned char*>(
          findByteInField(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end),
                          static_cast<char>(close), reinterpret_cast<const char*>(field)));
      copyShortBytes(out, p, static_cast<uint32_t>(found - p));
      out += found - p;
      if (found == end || found + 1 == end) break;
      *out++ = found[1];  // the second of a doubled pair
      p = found + 2;
    }
    value = ValueSlice{work.data, static_cast<uint32_t>(out - work.data)};
    return 0;
  }
  while (contentLength - at >= width) {
    if (closing != nullptr && std::memcmp(content + at, closing, w) == 0) {
      at += width;  // the first of a doubled pair
      if (contentLength - at < width) break;
    }
    if (work.length - written < w) {
      work.length = static_cast<uint32_t>(contentLength);
      value = ValueSlice{work.data, 0};
      return 1;
    }
    std::memcpy(work.data + written, content + at, w);
    written += static_cast<uint32_t>(w);
    at += width;
  }
  value = ValueSlice{work.data, written};
  return 0;
}

int encodeEnclosedField(const unsigned char* value, uint32_t length, const char* opening,
                        const char* closing, int32_t width, ValueSlice& work, ValueSlice& encoded,
                        ValueExtractionInformation& information) {
  const auto w = static_cast<size_t>(width > 0 ? width : 1);
  const uint64_t needed = 2 * w + 2ULL * length;
  if (work.length < needed) {
    work.length = static_cast<uint32_t>(work.length + needed);
    encoded = ValueSlice{work.data, 0};
    return 1;
  }
  unsigned char* out = work.data;
  int32_t doubled = 0;
  uint32_t at = 0;
  if (w == 1) {
    // One byte a character: no call per byte.
    const auto close = static_cast<unsigned char>(*closing);
    // A value without a closing character, the usual case, is copied whole after one look.
    if (!fieldHoldsByte(value, length, close)) {
      encloseNarrowPlainValue(value, length, static_cast<unsigned char>(*opening), close, out);
      encoded = ValueSlice{work.data, length + 2};
      describeEncodedField(information.enclosureAnalysis, opening, closing, 1, 0, length + 2);
      return 0;
    }
    *out++ = static_cast<unsigned char>(*opening);
    const unsigned char* p = value;
    const unsigned char* end = value + length;
#if defined(__SSE2__)
    // Sixteen bytes at a time while as many are left. The output is at most twice the input read
    // so far plus the opening character, so a store of sixteen stays within the needed length.
    const __m128i needle = _mm_set1_epi8(static_cast<char>(close));
    while (end - p >= 16) {
      const unsigned closes = copyChunkMarking(out, p, needle);
      if (closes == 0) {
        out += 16;
        p += 16;
        continue;
      }
      const auto i = static_cast<unsigned>(__builtin_ctz(closes)) + 1;
      out += i;
      *out++ = close;
      ++doubled;
      p += i;
    }
    if (p < end && length >= 16) {
      // The last few bytes: one look marks their closing characters.
      unsigned closes = markLastBytes(end, static_cast<unsigned>(end - p), needle);
      while (closes != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctz(closes)) + 1;
        copyShortBytes(out, p, i);
        out += i;
        *out++ = close;
        ++doubled;
        p += i;
        closes >>= i;
      }
      copyShortBytes(out, p, static_cast<uint32_t>(end - p));
      out += end - p;
      p = end;
    }
#endif
    while (p < end) {
      const auto* found = reinterpret_cast<const unsigned char*>(
          findByteInField(reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end),
                          static_cast<char>(close), reinterpret_cast<const char*>(value)));
      const unsigned char* stop = found != end ? found + 1 : end;
      copyShortBytes(out, p, static_cast<uint32_t>(stop - p));
      out += stop - p;
      if (found != end) {
        *out++ = close;
        ++doubled;
      }
      p = stop;
    }
    at = length;
  } else {
    std::memcpy(out, opening, w);
    out += w;
  }
  for (; length - at >= w; at += static_cast<uint32_t>(w)) {
    if (std::memcmp(value + at, closing, w) == 0) {
      std::memcpy(out, closing, w);
      out += w;
      ++doubled;
    }
    std::memcpy(out, value + at, w);
    out += w;
  }
  if (at < length) {
    std::memcpy(out, value + at, length - at);
    out += length - at;
  }
  if (w == 1) {
    *out++ = static_cast<unsigned char>(*closing);
  } else {
    std::memcpy(out, closing, w);
    out += w;
  }
  encoded = ValueSlice{work.data, static_cast<uint32_t>(out - work.data)};
  describeEncodedField(information.enclosureAnalysis, opening, closing, static_cast<int32_t>(w),
                       doubled, encoded.length);
  return 0;
}
