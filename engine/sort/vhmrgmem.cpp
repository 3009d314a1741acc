// The merge's memory; see vhmrgmem.h.
#include "engine/sort/vhmrgmem.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhtime.h"
#include "engine/api/vhwarn.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhbufsz.h"
#include "engine/records/vhofxsi.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhrunblk.h"

namespace {

constexpr int kMsgMemoryPressure = 2502;

// The area that holds one partial record of length x at the front of a buffer.
int64_t carry(int64_t x) {
  // At most x - 1 bytes of a record can be left unfinished, so x - 1 is rounded up to the
  // alignment. With a = 4096, x = 4097 gives 4096 and x = 4098 gives 8192.
  const int64_t a = vh_buffer_alignment();
  return (x + a - 2) / a * a;
}

int64_t downTo(int64_t x, int64_t unit) { return x / unit * unit; }

// The process's resident set in bytes, 0 when it cannot be read.
int64_t residentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  // A result of 0 makes the pressure check answer ratio 0, so an unreadable file never shrinks the
  // merge's share.
  if (f == nullptr) return 0;
  long long size = 0;
  long long resident = 0;
  const int got = std::fscanf(f, "%lld %lld", &size, &resident);
  std::fclose(f);
  if (got != 2) return 0;
  // The second field of statm counts pages, not bytes.
  return static_cast<int64_t>(resident) * sysconf(_SC_PAGESIZE);
}

}  // namespace

int64_t vh_record_set_bytes(const RecordStorageArea* chain) {
  int64_t total = 0;
  for (const RecordStorageArea* a = chain; a != nullptr; a = a->next) {
    // Counts the bytes in use up to the cursor, not the area's capacity; the cast keeps the
    // product in 64 bits.
    total += (a->recordCursor - a->areaStart) + 8 * static_cast<int64_t>(a->entryCount);
  }
  return total;
}

// Must run before vh_memory_pressure_check, which reads both fields; the load memory is left as it
// is.
void vh_note_merge_memory(SortMemoryPlan* plan) {
  int64_t inUse = 0;
  int64_t largePeak = 0;
  int64_t general = 0;
  vhmem_invocation_usage(&inUse, &largePeak, &general);
  plan->allocatedMemory = inUse;
  plan->residentMemory = residentBytes();
}

int vh_memory_pressure_check(SortMemoryPlan* plan, double* ratio, double reserved) {
  const double d = static_cast<double>(plan->allocatedMemory - plan->loadMemory);
  const double resident = static_cast<double>(plan->residentMemory);
  *ratio = d <= 0 || resident <= 0 ? 0 : std::max((d - resident) / d, 0.0);
  // The ratio is already stored here, and mergeGroup uses it even when no warning is due.
  // Allocated 1000, loads 200 and resident 600 give d = 800 and ratio 0.25, hence a share of 75
  // percent.
  if (*ratio <= 0.1 || reserved <= static_cast<double>(plan->allocatedMemory)) return 0;
  // A run without its start stamp has not lasted two minutes as far as it can tell.
  if (vhctx()->runtime.startStamp == nullptr) return 0;
  TimeRecord since{};
  vhtime_since_start(&since);
  if (vh_ticks_to_ms(since.elapsed) / 60000 < 2) return 0;
  char residentText[32];
  char allocatedText[32];
  const int r = std::snprintf(residentText, sizeof residentText, "%lld",
                              static_cast<long long>(plan->residentMemory));
  // The second insert is d, the allocated memory without the loads, not the whole allocation.
  const int a = std::snprintf(allocatedText, sizeof allocatedText, "%lld",
                              static_cast<long long>(d));
  vhpfwarn(kMsgMemoryPressure, 2, kInsertText, residentText, r, kInsertText, allocatedText, a);
  return 1;
}

void vh_distribute_merge_memory(double budget, double base, int32_t strings, double reserve,
                                int32_t strings2, int64_t mergeBuffer, int64_t outBuffer,
                                int32_t streams, double outMemory, int32_t lengthField,
                                int32_t outLength, int32_t mergeLength, int32_t carryLength,
                                int32_t outCarryLength, int32_t perStream, int32_t* readAhead,
                                int64_t* mergeBufferSize, int64_t* outputBufferSize) {
  const int64_t b = vh_block_size();
  const double obuf = vh_output_buffer_size(2 << 20, static_cast<int32_t>(b));
  const int64_t mbuf = vh_merge_buffer_size(4 << 20);
  // What one byte of output buffer costs with its record pointers and length fields.
  const double g = (perStream * 8.0 + outMemory + 2.0 * lengthField) /
                       (2.0 * std::max(outLength, 1)) + 1;
  // Address bytes needed per byte of merge buffer: 0.08 for records of 100 bytes.
  const double perRecord = 8.0 / std::max(mergeLength, 1);
  double spare = budget - base;
  int32_t ahead = 0;
  int64_t mb = mergeBuffer;
  double total = static_cast<double>(outBuffer) * std::max(streams, 1);
  double e;
  if (strings2 == 0) {
    e = std::max(spare - reserve, 0.0);
    if (streams > 0) {
      // The growth is bought per stream at g a byte, then e becomes the total over all streams, as
      // in the other branch.
      e = (std::floor(e / (streams * g)) + static_cast<double>(outBuffer)) * streams;
    } else {
      e += static_cast<double>(outBuffer);
    }
  } else {
    if (spare >= static_cast<double>(mb)) {
      ahead = 1;
      spare -= static_cast<double>(mb);
    }
    // Output buffers may take up to half of what the strings' buffers hold.
    auto growOutput = [&](double limit) {
      if (streams <= 0 || spare <= 0) return;
      // Growth counts buffer bytes while spare pays g for each: with g = 1.04, 1040 spare bytes
      // buy 1000.
      double growth = std::floor(spare / g);
      growth = std::min(growth, std::max(limit - total, 0.0));
      total += growth;
      spare -= growth * g;
    };
    growOutput(static_cast<double>(strings) * static_cast<double>(mb) / 2);
    if (spare > 0) {
      // When the first read-ahead buffer did not fit, spare is below mb and this gives 0 too. Four
      // strings with ample memory end at 1 + 3 = 4.
      const int64_t extra = std::min<int64_t>({static_cast<int64_t>(spare / static_cast<double>(mb)),
                                               std::max(strings - 1, 0), 15});
      ahead += static_cast<int32_t>(extra);
      spare -= static_cast<double>(extra * mb);
    }
    const int64_t before = mb;
    // Price of one more byte in every buffer: a string's buffer also pays for addresses, a
    // read-ahead buffer only for the byte. Four strings, two buffers ahead and 0.08 give 6.32.
    const double share = (perRecord + 1) * strings + ahead;
    if (spare > 0 && share > 0) {
      auto j = static_cast<int64_t>(spare / share);
      const int64_t d1 = carry(carryLength) + std::max<int64_t>(b, 65536);
      // Buffers already past the cap stay as they are, and rounding j down keeps growth in whole
      // blocks.
      if (mb + j > d1) j = std::max<int64_t>(d1 - mb, 0);
      j = downTo(j, b);
      mb += j;
      spare -= static_cast<double>(j) * share;
    }
    // The limit is now the full sum of the strings' buffers, twice the share allowed in the first
    // round.
    growOutput(static_cast<double>(strings) * static_cast<double>(mb));
    const double share2 = ahead + (perRecord + 1) * strings;
    if (spare > 0 && share2 > 0) {
      auto j = static_cast<int64_t>(spare / share2);
      int64_t d2 = carry(carryLength) + std::max<int64_t>(mbuf, b);
      // The cap is never below the starting size, and the clamp of j at 0 means mb cannot shrink.
      if (before > d2) d2 = before;
      j = downTo(std::min(j, std::max<int64_t>(d2 - mb, 0)), b);
      mb += j;
      spare = std::floor(spare - static_cast<double>(j) * share2);
    }
    e = std::max(spare, 0.0) / g + total;
    // The half limit returns for the remainder, but output already granted is kept: with four 1
    // MiB buffers the cap is 2 MiB, yet a total of 3 MiB stays.
    e = std::min(e, std::max(static_cast<double>(strings) * static_cast<double>(mb) / 2, total));
  }
  int64_t out;
  if (streams > 0) {
    // Two output buffers per stream are allowed even beyond 16: 5 strings and 1 stream give 6, 30
    // strings and 10 streams give 20.
    const int32_t c = std::max(std::min(strings + 1, 16), 2 * streams);
    if (e >= c * obuf) e = c * obuf;
    // The result is the size for one stream; vhsmpln multiplies it back by the streams.
    out = static_cast<int64_t>(e / streams);
  } else {
    out = static_cast<int64_t>(std::min(e, outCarryLength + std::max<double>(b, obuf) - 1));
  }
  *readAhead = ahead;
  *mergeBufferSize = mb;
  *outputBufferSize = out;
}

// The answer points into the description itself, so it lives only as long as outputs does. No
// return follows vhinterr, so that call must not come back.
RecordWidthInfo* vh_get_record_width_info(RunOutputDescription* outputs) {
  if (outputs->outputKind == kRunOutputFiles) return &outputs->outputSet.widthInfo;
  if (outputs->outputKind == kRunOutputCaller) return &outputs->callerWidthInfo;
  vhinterr("VHGETRWI", 1);
}
