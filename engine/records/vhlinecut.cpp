// The cut of lines of one terminator byte; see vhlinecut.h.
#include "engine/records/vhlinecut.h"

#include <bit>
#include <cstring>

#include "common/Generic/Utilities/ProcessorProbe.h"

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

// The cut (vh_cut_lines) over masks of one stretch kind: mask holds the terminators not yet
// taken of the stretch that ends at scanned. The lines that end in whole stretches are cut first,
// in a loop that calls nothing, so that it keeps its state in registers; the last bytes, too few
// for a stretch, are searched by memchr from scanned on. The bytes cut are counted once at the
// end: the lines taken lie one after the other, each followed by its terminator. Inlined into each road's routine, so that a
// road built for a wider vector unit compiles the whole loop for it.
template <class Stretch, bool NulsPassed>
[[gnu::always_inline]] inline const uint8_t* cutWith(LineCut& cut, const uint8_t* data,
                                                     const uint8_t* limit, char** pointers,
                                                     int32_t* lengths, int32_t room) {
  const uint8_t terminator = cut.terminator;
  // The lengths allowed as one unsigned comparison: their distance above the minimum (a minimum
  // above the maximum allows none).
  const auto minLength = static_cast<uint64_t>(cut.minLength > 0 ? cut.minLength : 0);
  const uint64_t spread = cut.maxLength >= cut.minLength
                              ? static_cast<uint64_t>(cut.maxLength) - minLength
                              : 0;
  const bool none = cut.maxLength < cut.minLength || cut.maxLength < 0;
  const uint8_t* next = data;
  const uint8_t* scanned = data;  // the stretch of the mask ends here
  uint64_t mask = 0;
  int32_t count = 0;
  uint64_t longest = 0;
  bool stopped = none || room <= 0;
  // The lines ended in whole stretches: each terminator of a stretch ends the line at next, taken
  // in a loop that calls nothing and keeps its state in registers.
  if (!stopped) {
    int64_t stretches = (limit - data) / 64;  // whole stretches not yet scanned
    for (;;) {
      while (mask == 0) {
        if (--stretches < 0) goto tail;
        mask = Stretch::mask(scanned, terminator);
        scanned += 64;
      }
      if (NulsPassed && *next == 0) break;
      const uint8_t* found = scanned - 64 + std::countr_zero(mask);
      const auto length = static_cast<uint64_t>(found - next);
      if (length - minLength > spread) break;
      mask &= mask - 1;
      pointers[count] = reinterpret_cast<char*>(const_cast<uint8_t*>(next));
      lengths[count] = static_cast<int32_t>(length);
      longest = length > longest ? length : longest;
      next = found + 1;
      if (++count == room) break;
    }
    stopped = true;
  }
tail:
  // Every terminator of the scanned stretches is taken here: the rest lies beyond scanned.
  while (!stopped && next < limit) {
    if (NulsPassed && *next == 0) break;
    const auto* found = static_cast<const uint8_t*>(
        std::memchr(scanned, terminator, static_cast<size_t>(limit - scanned)));
    if (found == nullptr) break;
    const auto length = static_cast<uint64_t>(found - next);
    if (length - minLength > spread) break;
    pointers[count] = reinterpret_cast<char*>(const_cast<uint8_t*>(next));
    lengths[count] = static_cast<int32_t>(length);
    longest = length > longest ? length : longest;
    next = found + 1;
    scanned = next;
    if (++count == room) break;
  }
  cut.count = count;
  // The lines taken lie one after the other from data, each with its terminator.
  cut.bytes = (next - data) - count;
  cut.longest = static_cast<int64_t>(longest);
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

// The count (vh_count_lines) over masks of one stretch kind. Each terminator ends the line that
// started behind the last one (or carried into the piece); the last bytes, too few for a
// stretch, are scanned as a stretch of their own, filled out with a byte that is not the
// terminator.
template <class Stretch, bool NulFirstStops>
[[gnu::always_inline]] inline bool countWith(LineCount& c, const uint8_t* data,
                                             const uint8_t* limit) {
  const uint8_t terminator = c.terminator;
  const int64_t size = limit - data;
  int64_t start = -c.open;  // where the open line starts, from data
  int64_t lines = 0;
  int64_t longest = c.longest;
  int64_t shortest = c.shortest;
  if (NulFirstStops && start == 0 && size > 0 && data[0] == 0) return false;
  // Takes the lines the terminators of the stretch at base end.
  auto take = [&](uint64_t mask, int64_t base) {
    while (mask != 0) {
      const int64_t end = base + std::countr_zero(mask);
      mask &= mask - 1;
      const int64_t length = end - start;
      longest = length > longest ? length : longest;
      shortest = length < shortest ? length : shortest;
      ++lines;
      start = end + 1;
      if (NulFirstStops && start < size && data[start] == 0) return false;
    }
    return true;
  };
  int64_t at = 0;
  for (; size - at >= 64; at += 64) {
    if (!take(Stretch::mask(data + at, terminator), at)) return false;
  }
  if (at < size) {
    uint8_t last[64];
    std::memset(last, terminator ^ 1, sizeof last);
    std::memcpy(last, data + at, static_cast<size_t>(size - at));
    if (!take(Stretch::mask(last, terminator), at)) return false;
  }
  c.open = size - start;
  c.lines += lines;
  c.longest = longest;
  c.shortest = shortest;
  return true;
}

template <class Stretch>
[[gnu::always_inline]] inline bool countBy(LineCount& c, const uint8_t* data,
                                           const uint8_t* limit) {
  return c.nulFirstStops ? countWith<Stretch, true>(c, data, limit)
                         : countWith<Stretch, false>(c, data, limit);
}

using CountRoutine = bool (*)(LineCount&, const uint8_t*, const uint8_t*);

bool countByBytes(LineCount& c, const uint8_t* data, const uint8_t* limit) {
  return countBy<ByteStretch>(c, data, limit);
}

#if defined(__SSE2__)
bool countBySse2(LineCount& c, const uint8_t* data, const uint8_t* limit) {
  return countBy<Sse2Stretch>(c, data, limit);
}
#endif

#if defined(VH_LINE_CUT_AVX2)
[[gnu::target("avx2")]] bool countByAvx2(LineCount& c, const uint8_t* data,
                                         const uint8_t* limit) {
  return countBy<Avx2Stretch>(c, data, limit);
}
#endif

// The routines of the roads this build has; a road it lacks has none.
#if defined(__SSE2__)
#define VH_SSE2_ROUTINE(routine) routine
#else
#define VH_SSE2_ROUTINE(routine) nullptr
#endif
#if defined(VH_LINE_CUT_AVX2)
#define VH_AVX2_ROUTINE(routine) routine
#else
#define VH_AVX2_ROUTINE(routine) nullptr
#endif

// The routine of a road among those of each road.
template <class Routine>
Routine routineOf(LineCutRoad road, Routine bytes, Routine sse2, Routine avx2) {
  switch (road) {
    case LineCutRoad::Bytes:
      return bytes;
    case LineCutRoad::Sse2:
      return sse2;
    case LineCutRoad::Avx2:
      return avx2;
  }
  return nullptr;
}

CutRoutine lineCutRoutine(LineCutRoad road) {
  return routineOf<CutRoutine>(road, cutByBytes, VH_SSE2_ROUTINE(cutBySse2),
                               VH_AVX2_ROUTINE(cutByAvx2));
}

CountRoutine lineCountRoutine(LineCutRoad road) {
  return routineOf<CountRoutine>(road, countByBytes, VH_SSE2_ROUTINE(countBySse2),
                                 VH_AVX2_ROUTINE(countByAvx2));
}

// The widest road the processor has.
LineCutRoad bestRoad() {
  if (vh_line_cut_road_available(LineCutRoad::Avx2)) return LineCutRoad::Avx2;
  if (vh_line_cut_road_available(LineCutRoad::Sse2)) return LineCutRoad::Sse2;
  return LineCutRoad::Bytes;
}

}  // namespace

bool vh_line_cut_road_available(LineCutRoad road) {
  if (lineCutRoutine(road) == nullptr) return false;
#if defined(VH_LINE_CUT_AVX2)
  if (road == LineCutRoad::Avx2) {
    // The answer also says whether the system saves the wide registers.
    return processor_runs_avx2() != 0;
  }
#endif
  return true;
}

const uint8_t* vh_cut_lines(LineCut& cut, const uint8_t* data, const uint8_t* limit,
                            char** pointers, int32_t* lengths, int32_t room) {
  // The road is asked once a process.
  static const CutRoutine best = lineCutRoutine(bestRoad());
  return best(cut, data, limit, pointers, lengths, room);
}

const uint8_t* vh_cut_lines_by(LineCutRoad road, LineCut& cut, const uint8_t* data,
                               const uint8_t* limit, char** pointers, int32_t* lengths,
                               int32_t room) {
  return lineCutRoutine(road)(cut, data, limit, pointers, lengths, room);
}

bool vh_count_lines(LineCount& count, const uint8_t* data, const uint8_t* limit) {
  static const CountRoutine best = lineCountRoutine(bestRoad());
  return best(count, data, limit);
}

bool vh_count_lines_by(LineCutRoad road, LineCount& count, const uint8_t* data,
                       const uint8_t* limit) {
  return lineCountRoutine(road)(count, data, limit);
}

#undef VH_SSE2_ROUTINE
#undef VH_AVX2_ROUTINE
#undef VH_LINE_CUT_AVX2
