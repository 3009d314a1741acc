// The cut of lines of one terminator byte; see vhlinecut.h.
#include "engine/records/vhlinecut.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define VH_LINE_CUT_AVX2 1
#endif

namespace {

// Each stretch kind answers the 64 bytes at p as a mask: bit i set when p[i] is c.
struct ByteStretch {
  static uint64_t mask(const uint8_t* p, uint8_t c) {
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= static_cast<uint64_t>(p[i] == c) << i;
    return mask;
  }
};

#if defined(__SSE2__)
struct Sse2Stretch {
  static uint64_t mask(const uint8_t* p, uint8_t c) {
    const __m128i needle = _mm_set1_epi8(static_cast<char>(c));
    const auto* v = reinterpret_cast<const __m128i*>(p);
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
      const auto part = static_cast<uint32_t>(
          _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(v + i), needle)));
      mask |= static_cast<uint64_t>(part) << (16 * i);
    }
    return mask;
  }
};
#endif

#if defined(VH_LINE_CUT_AVX2)
struct Avx2Stretch {
  [[gnu::target("avx2")]] static uint64_t mask(const uint8_t* p, uint8_t c) {
    const __m256i needle = _mm256_set1_epi8(static_cast<char>(c));
    const auto* v = reinterpret_cast<const __m256i*>(p);
    const auto low = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(v), needle)));
    const auto high = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(v + 1), needle)));
    return static_cast<uint64_t>(high) << 32 | low;
  }
};
#endif

// The cut (vh_cut_lines) over masks of one stretch kind: mask holds the terminators of the
// stretch at base not yet taken. The lines that end in whole stretches are cut first, in a loop
// that calls nothing, so that it keeps its state in registers; the last bytes, too few for a
// stretch, are searched by memchr from scanned on. Inlined into each road's routine, so that a
// road built for a wider vector unit compiles the whole loop for it.
template <class Stretch, bool NulsPassed>
[[gnu::always_inline]] inline const uint8_t* cutWith(LineCut& cut, const uint8_t* data,
                                                     const uint8_t* limit, char** pointers,
                                                     int32_t* lengths, int32_t room) {
  const uint8_t terminator = cut.terminator;
  const int64_t minLength = cut.minLength;
  const int64_t maxLength = cut.maxLength;
  const uint8_t* next = data;
  const uint8_t* scanned = data;
  const uint8_t* base = data;
  uint64_t mask = 0;
  int32_t count = 0;
  int64_t bytes = 0;
  int64_t longest = 0;
  // Takes the line from next up to the terminator at found, when it is within the lengths.
  auto take = [&](const uint8_t* found) {
    const int64_t length = found - next;
    if (length > maxLength || length < minLength) return false;
    pointers[count] = reinterpret_cast<char*>(const_cast<uint8_t*>(next));
    lengths[count] = static_cast<int32_t>(length);
    ++count;
    bytes += length;
    longest = length > longest ? length : longest;
    next = found + 1;
    return true;
  };
  bool stopped = false;
  while (count < room && next < limit) {
    if (NulsPassed && *next == 0) {
      stopped = true;
      break;
    }
    while (mask == 0 && limit - scanned >= 64) {
      base = scanned;
      mask = Stretch::mask(base, terminator);
      scanned += 64;
    }
    if (mask == 0) break;
    const uint8_t* found = base + std::countr_zero(mask);
    mask &= mask - 1;
    if (!take(found)) {
      stopped = true;
      break;
    }
  }
  // Every terminator of the scanned stretches is taken here: the rest lies beyond scanned.
  while (!stopped && count < room && next < limit) {
    if (NulsPassed && *next == 0) break;
    const auto* found = static_cast<const uint8_t*>(
        std::memchr(scanned, terminator, static_cast<size_t>(limit - scanned)));
    if (found == nullptr || !take(found)) break;
    scanned = found + 1;
  }
  cut.count = count;
  cut.bytes = bytes;
  cut.longest = longest;
  return next;
}

// The cut over one stretch kind, for lines that may or may not start with a NUL.
template <class Stretch>
[[gnu::always_inline]] inline const uint8_t* cutBy(LineCut& cut, const uint8_t* data,
                                                   const uint8_t* limit, char** pointers,
                                                   int32_t* lengths, int32_t room) {
  return cut.nulsPassed ? cutWith<Stretch, true>(cut, data, limit, pointers, lengths, room)
                        : cutWith<Stretch, false>(cut, data, limit, pointers, lengths, room);
}

using CutRoutine = const uint8_t* (*)(LineCut&, const uint8_t*, const uint8_t*, char**, int32_t*,
                                      int32_t);

const uint8_t* cutByBytes(LineCut& cut, const uint8_t* data, const uint8_t* limit,
                          char** pointers, int32_t* lengths, int32_t room) {
  return cutBy<ByteStretch>(cut, data, limit, pointers, lengths, room);
}

#if defined(__SSE2__)
const uint8_t* cutBySse2(LineCut& cut, const uint8_t* data, const uint8_t* limit,
                         char** pointers, int32_t* lengths, int32_t room) {
  return cutBy<Sse2Stretch>(cut, data, limit, pointers, lengths, room);
}
#endif

#if defined(VH_LINE_CUT_AVX2)
[[gnu::target("avx2")]] const uint8_t* cutByAvx2(LineCut& cut, const uint8_t* data,
                                                 const uint8_t* limit, char** pointers,
                                                 int32_t* lengths, int32_t room) {
  return cutBy<Avx2Stretch>(cut, data, limit, pointers, lengths, room);
}
#endif

// The routine of a road, none when this build lacks it.
CutRoutine lineCutRoutine(LineCutRoad road) {
  switch (road) {
    case LineCutRoad::Bytes:
      return cutByBytes;
    case LineCutRoad::Sse2:
#if defined(__SSE2__)
      return cutBySse2;
#else
      return nullptr;
#endif
    case LineCutRoad::Avx2:
#if defined(VH_LINE_CUT_AVX2)
      return cutByAvx2;
#else
      return nullptr;
#endif
  }
  return nullptr;
}

// The widest road the processor has, asked once a process.
CutRoutine bestRoutine() {
  if (vh_line_cut_road_available(LineCutRoad::Avx2)) return lineCutRoutine(LineCutRoad::Avx2);
  if (vh_line_cut_road_available(LineCutRoad::Sse2)) return lineCutRoutine(LineCutRoad::Sse2);
  return cutByBytes;
}

}  // namespace

bool vh_line_cut_road_available(LineCutRoad road) {
  if (lineCutRoutine(road) == nullptr) return false;
#if defined(VH_LINE_CUT_AVX2)
  if (road == LineCutRoad::Avx2) {
    // The processor's answer also says whether the system saves the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }
#endif
  return true;
}

const uint8_t* vh_cut_lines(LineCut& cut, const uint8_t* data, const uint8_t* limit,
                            char** pointers, int32_t* lengths, int32_t room) {
  static const CutRoutine best = bestRoutine();
  return best(cut, data, limit, pointers, lengths, room);
}

const uint8_t* vh_cut_lines_by(LineCutRoad road, LineCut& cut, const uint8_t* data,
                               const uint8_t* limit, char** pointers, int32_t* lengths,
                               int32_t room) {
  return lineCutRoutine(road)(cut, data, limit, pointers, lengths, room);
}

#undef VH_LINE_CUT_AVX2
