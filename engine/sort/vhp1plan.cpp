// Phase-1 plan decisions; see vhp1plan.h.
#include "engine/sort/vhp1plan.h"

#include <algorithm>
#include <cmath>

#include "engine/api/vhswitch.h"
#include "engine/sort/vhbufsz.h"
#include "engine/sort/vhmpptype.h"
#include "engine/tasks/vhppctl.h"
#include "engine/sort/vhsrtpln.h"

namespace {

// 2^63 as a double, the point past which a byte count no longer fits a signed 64-bit integer.
constexpr double kTwo63 = 9223372036854775808.0;

// With k = 1 this is the usual round up; k = 2 ignores a single excess byte. With alignment 8,
// length 9 gives 16 for k = 1 but 8 for k = 2, and length 10 gives 16 for both. The alignment must
// not be 0.
int64_t roundedAfter(int64_t length, int64_t alignment, int64_t k) {
  return (length + alignment - k) / alignment * alignment;
}

int64_t withCarry(int64_t length, int64_t blockSize) {
  return length + std::max<int64_t>(blockSize, 32768);
}

double ceilDiv(double x, double y) { return std::ceil(x / y); }

// Step 1.2 of the string buffers: the size for a wanted length l.
int64_t stringBufferSize(int64_t wanted, int64_t carry, const PlanSettings* s) {
  // The result is the rounded carry area plus the whole blocks that fit in the rest, but at least
  // one block beyond the carry. With carry 100, alignment and block 4096 and 20000 wanted, a2 is
  // 4096, rest is 12288 and the size is 16384.
  const int64_t a2 = roundedAfter(carry, s->alignment, 2);
  const int64_t rest = wanted - a2 > 0 ? (wanted - a2) / s->blockSize * s->blockSize : 0;
  return std::max(roundedAfter(carry, s->alignment, 1) + s->blockSize, a2 + rest);
}

}  // namespace

int32_t vh_plan_passes(double strings, double order) {
  // An order below 2 gets a pass count so large that it compares as unusable, and an order of 1 or
  // less could never reach the string count in the loop.
  if (order < 2) return 1000000;
  int32_t m = 1;
  double reach = order;
  // For 50 strings at order 7 the reach goes 7, 49, 343, so the answer is 3. Zero or one string
  // still costs one pass.
  while (reach < strings && m < 1000000) {
    reach *= order;
    ++m;
  }
  return m;
}

double vh_plan_merge_order(int64_t memory, int64_t mergeBuffer, double p, double q,
                           int32_t hasOutputs, const PlanSettings* s) {
  // The record count comes from the standard buffer, not from mergeBuffer, so trying a larger
  // merge buffer does not raise the pointer cost of 8 bytes a record.
  const int64_t r = withCarry(roundedAfter(s->longest, s->alignment, 2), s->blockSize);
  const double perRecord = static_cast<double>(r / std::max<int64_t>(s->unit, 1));
  const double g = static_cast<double>(mergeBuffer);
  double per = g + 8 * perRecord + p * g;
  if (hasOutputs != 0) per += (g + 4 * perRecord) * q;
  // The order stays fractional; callers compare and divide with it unrounded.
  return static_cast<double>(memory) / per;
}

void vh_plan_sort_mode(int32_t, int64_t* capacity, int64_t stringCapacity, int64_t memory,
                       int32_t granularitySwitch, int64_t dataKiB, int32_t hasOutputs,
                       const PlanSettings* s, int32_t fits, SortModeDecision* d) {
  *d = SortModeDecision{};
  d->keyCopyLength = s->keyCopy;
  d->planKind = 1;
  int64_t effective = *capacity;
  // Only whole units inside whole granules count towards the fit test: capacity 10000, granularity
  // 4096 and unit 100 give 2 x 40 x 100 = 8000. The caller's capacity itself is not changed here.
  if (granularitySwitch != 0 && s->granularity > 0 && s->unit > 0) {
    effective = (*capacity / s->granularity) * (s->granularity / s->unit) * s->unit;
  }
  if (dataKiB <= effective / 1024 && fits == 1) {
    d->sortworkMode = 1;
    d->keyRangeSwitch = 1;
    d->mergeClass = 1;
  } else {
    d->sortworkMode = 2;
    d->keyRangeSwitch = 0;
    const double bytes = static_cast<double>(dataKiB) * 1024;
    const double stringBytes = static_cast<double>(std::max<int64_t>(stringCapacity, 1));
    const int64_t g = withCarry(roundedAfter(s->longest, s->alignment, 2), s->blockSize);
    const double k = vh_plan_merge_order(memory, g, 0.5, 0.5, hasOutputs, s);
    const double j = std::min(ceilDiv(bytes, stringBytes), 2147483647.0);
    // Three strings' worth of memory less a low and a high key copy for each of the j strings. The
    // minimum of 3 keeps floor(n / 3) at 1 or more, so the next division has a non-zero divisor.
    double n = std::max(3 * stringBytes - 2 * static_cast<double>(s->keyCopy) * j, 3.0);
    const double q = ceilDiv(bytes, std::floor(n / 3));
    const int32_t pj = vh_plan_passes(j, k);
    if (pj >= 2) {
      d->mergeClass = 2;
    } else if (vh_plan_passes(q, k) != pj) {
      *capacity = static_cast<int64_t>(3 * stringBytes);
      d->mergeClass = 3;
    } else {
      d->keyRangeSwitch = 1;
      d->mergeClass = 3;
      const int64_t larger = roundedAfter(s->longest, s->alignment, 2) +
                             std::max<int64_t>(s->blockSize, vh_merge_buffer_size(4194304));
      const double k2 = vh_plan_merge_order(memory, larger, 1, 1, hasOutputs, s);
      // Larger merge buffers with full shares are taken only if the merge still ends in one pass;
      // the test on bytes keeps perString from being 0.
      if (vh_plan_passes(j, k2) == pj && bytes > 0) {
        const double perString = bytes / k2;
        double count;
        // A third of the capacity already exceeds the string size the merge order asks for, so the
        // strings take that third. Otherwise they take perString, but no less than 1 MiB.
        if (n / perString > 3) {
          count = ceilDiv(bytes, std::floor(n / 3));
        } else if (perString < 1048576) {
          count = ceilDiv(bytes, 1048576);
        } else {
          count = ceilDiv(bytes, perString);
        }
        n = 3 * stringBytes - 2 * static_cast<double>(s->keyCopy) * count;
        d->stringCount = static_cast<int64_t>(count);
        // The class becomes the number of average strings the capacity holds: 14 MiB with 4 MiB
        // strings gives 3.5.
        d->mergeClass = n / (bytes / count);
      }
      *capacity = static_cast<int64_t>(n);
    }
  }
  // Applied last, so it overrides both the in-memory and the one-pass choice, while capacity,
  // string count and merge class stay as decided.
  if (d->keyRangeSwitch == 1 && vh_ksa_enabled() == 0) d->keyRangeSwitch = 0;
}

int vh_plan_ultra(int64_t memoryLimit, int32_t hasFileInputPart, int32_t settingsFlag,
                  int64_t dataBytes) {
  int32_t setting = 1;
  if (vhgetenv_int("VARNHOLT_ULTRA", &setting) == 0) setting = 1;
  if (vhppctl_worker_kind() != 7) return 0;
  // The value 1234 skips the memory, data size, CPU worker and mpp type tests, but worker kind 7
  // is still required.
  if (setting == 1234 && hasFileInputPart != 0 && settingsFlag == 0) return 1;
  return memoryLimit > 104857599 && dataBytes >= 104857600 && vhppctl_cpu_workers() >= 2 &&
                 hasFileInputPart != 0 && vh_get_mpp_type() == 0 && settingsFlag == 0 &&
                 setting != 0
             ? 1
             : 0;
}

int vh_plan_ultra_any_size(int32_t hasFileInputPart, int32_t settingsFlag) {
  int32_t setting = 1;
  if (vhgetenv_int("VARNHOLT_ULTRA", &setting) == 0) setting = 1;
  return vhppctl_worker_kind() == 7 && hasFileInputPart != 0 && settingsFlag == 0 && setting != 0
             ? 1
             : 0;
}

namespace {
// The runs of this thread that only the parallel control can serve (vh_parallel_any_size).
thread_local int32_t parallelAnySize = 0;
}  // namespace

// The switch is a plain per-thread value, not a nesting count: it stays until the same thread sets
// it again, and the last call wins.
void vh_parallel_any_size(int32_t on) { parallelAnySize = on; }

int64_t vh_min_parallel_data_size() {
  if (parallelAnySize != 0) return 0;
  int32_t kib = 0;
  if (vhgetenv_int("VARNHOLT_MIN_PP_FSIZE", &kib) != 0) return kib;
  return 5120;
}

int vh_ksa_enabled() {
  int32_t value = 1;
  if (vhgetenv_int("VARNHOLT_KSA", &value) != 0 && value == 0) return 0;
  return 1;
}

double vh_plan_string_size_estimate(double x, int32_t inputs, double r) {
  const double n = inputs < 1 ? 1 : inputs;
  const double share = std::min(x / n, kTwo63);
  double grown = share;
  if (r > 0 && x > 0) {
    // The exponent approaches 1 as inputs grow: 0.6 for one input, 0.9375 for ten. With x / r =
    // 2^20 and one input, the result is r x 2^12.
    grown = r * vh_plan_pow2(vh_plan_log2(x / r) * 1.5 * n / (1.5 * n + 1));
  }
  // The lower bound is about 322645 bytes up to 1 MiB of data and grows by that much with each
  // doubling, reaching 4194394 at 4 GiB. It wins even over an even share of the data.
  const double floor = (std::max(x > 0 ? vh_plan_log2(x) : 0.0, 20.0) - 19) * 4194394 / 13;
  return std::max(std::min(share, grown), floor);
}

void vh_plan_string_buffers(int32_t inputs, int32_t fixedSwitch, int32_t noReduceSwitch,
                            int64_t order, int64_t carry, int64_t memory, int64_t dataKiB,
                            double growth, const PlanSettings* s, int64_t* size, int64_t* count,
                            int64_t* orderOut, int32_t* reduced) {
  const int64_t o = dataKiB * 1024;
  int64_t m;
  int64_t g;
  int64_t h;
  if (fixedSwitch != 0) {
    int64_t l;
    if (o < 1048576) {
      l = roundedAfter(carry, s->alignment, 2) + std::max<int64_t>(131072, s->blockSize);
    } else {
      l = static_cast<int64_t>(vh_plan_string_size_estimate(static_cast<double>(o), inputs,
                                                            static_cast<double>(order)));
    }
    m = stringBufferSize(l, carry, s);
    const double r = order > 0 ? static_cast<double>(order) : 1;
    // Growth and 8 bytes of pointer per r bytes are added to the buffer; if the sum passes 2^63,
    // the size is solved back from that limit.
    if (static_cast<double>(m) * (growth + 1) + 8 * (static_cast<double>(m) / r) > kTwo63) {
      m = static_cast<int64_t>(kTwo63 / (growth + 1 + 8 / r));
    }
    g = (o + m - 1) / m;
    h = std::max<int64_t>(memory / m, 2);
    if (h < g && g > 0) {
      // Spreads the overshoot evenly over the buffers: 10 buffers of 1000000 in 8000000 bytes each
      // lose 200000. The order then equals the count, so the reduction below does not apply.
      const int64_t shrunk = std::max<int64_t>(m - (m * g - memory) / g, 131072);
      m = stringBufferSize(shrunk, carry, s);
      h = g;
    }
    // At least two strings are planned, even for empty data, each sized for half the data.
    if (g < 2) {
      m = stringBufferSize(std::max<int64_t>(o / 2, 131072), carry, s);
      if (h < 3) h = 2;
      g = 2;
    }
  } else {
    m = stringBufferSize(std::max<int64_t>(carry, 720896), carry, s);
    g = (o + m - 1) / m;
    h = std::max<int64_t>(g, memory / m);
  }
  *reduced = 0;
  // Since the count is below the order, taking one off never brings the order under the count.
  if (g < h && noReduceSwitch == 0) {
    *reduced = 1;
    --h;
  }
  *size = m;
  *count = g;
  *orderOut = h;
}

int32_t vh_fill_merge_read_ahead(int64_t memory, int64_t* used, int64_t bufferSize,
                                 int32_t inputs, int32_t singleGroup) {
  if (singleGroup == 0 || bufferSize <= 0) return 0;
  const int64_t spare = std::max<int64_t>(memory - *used, 0);
  // With 1000000 bytes spare, 65536-byte buffers and 4 inputs, the limits are 15, 5 and 16, so 5
  // buffers are taken.
  const int64_t n = std::min<int64_t>({spare / bufferSize, inputs + 1, 16});
  *used += n * bufferSize;
  return static_cast<int32_t>(n);
}

void vh_fill_merge_input_buffers(int64_t size, int32_t inputs, int64_t recordLength,
                                 int64_t spare, int32_t readAhead, const PlanSettings* s,
                                 MergeInputBuffers* b) {
  *b = MergeInputBuffers{};
  b->size = size;
  b->count = inputs;
  b->secondCount = inputs;
  b->bufferWithCarry = withCarry(size, s->blockSize);
  b->switches[0] = 1;
  b->switches[1] = 1;
  b->switches[2] = 0;
  b->switches[3] = 1;
  b->readAhead = readAhead;
  b->recordsPerBuffer = recordLength > 0 ? size / recordLength : 0;
  const double n = inputs > 0 ? inputs : 1;
  // Each input gets its own records plus an equal part of the spare memory in 8-byte pointers:
  // spare 80000, 10 inputs and 500 records give 1500.
  const double capacity =
      (static_cast<double>(spare) + 8 * n * static_cast<double>(b->recordsPerBuffer)) / n / 8;
  if (capacity > 17179869184.0 / 8) {
    b->pointerCapacity = 2147483647;
  } else {
    b->pointerCapacity = std::max(b->recordsPerBuffer, static_cast<int64_t>(capacity));
  }
}

void vh_fill_merge_output_buffers(int32_t outputs, int64_t work, int64_t groupSize,
                                  int32_t extraOutputs, int32_t inputs, int64_t recordsPerBuffer,
                                  MergeOutputBuffers* b) {
  *b = MergeOutputBuffers{};
  b->outputs = outputs;
  // A group size of 0 gives no blocks instead of a division by zero.
  b->blocks = groupSize > 0 ? 2 * work / groupSize : 0;
  if (inputs == 1) b->blocks = std::max(b->blocks, recordsPerBuffer);
  b->extraOutputs = extraOutputs;
}
