// The memory-plan formulas of the sort planner.
#include "engine/definitions/vhmemfrm.h"

#include <algorithm>

#include "engine/api/vherrframe.h"
#include "engine/tasks/vhppctl.h"

namespace {

constexpr int64_t kUnitReserve = int64_t{1} << 18;   // 2^18 per unit, up to three units
constexpr int64_t kLargeReserve = 0xC0000;           // more than three units
constexpr int64_t kBufferFloor = 0x20000;            // 131072

// A divisor as the formulas use it: 0 or less is taken as 1.
int64_t divisor(int64_t value) { return value > 0 ? value : 1; }

// The memory the work-file reserve takes for n units.
int64_t unitReserve(int64_t n) { return n > 3 ? kLargeReserve : std::max<int64_t>(n, 1) * kUnitReserve; }

// The overhead of R units over C records: min(floor(C / L) * Q, floor(C * 0.33)).
int64_t unitOverhead(int64_t c, int64_t l, int64_t q) {
  // The division truncates before the multiplication. For C = 1000 and L = 300 the quotient is 3:
  // Q = 50 gives 150, while Q = 200 gives 600 and is cut to the share of 330.
  const int64_t byLength = c / divisor(l) * q;
  const auto byShare = static_cast<int64_t>(static_cast<double>(c) * 33.0 / 100.0);
  return std::min(byLength, byShare);
}

}  // namespace

void vh_any_parallel_input(int32_t count, const void* const*, int32_t* result) {
  int32_t parallel = 0;
  for (int32_t i = 0; i < count; ++i) parallel = vhppctl_is_parallel() != 0 ? 1 : 0;
  *result = parallel;
}

double vh_plan_records_in_memory(const RecordsInMemoryInputs* in, int64_t* count) {
  // w scales the fixed overhead J and the unit overhead by R only when flag2 is set; otherwise
  // each is charged once. C * R is charged in both cases.
  const int64_t w = in->flag2 != 0 ? in->r : 1;
  int64_t v = 0;
  if (in->r > 0) v = in->c * in->r + in->j * w + w * unitOverhead(in->c, in->l, in->q);
  int64_t a = in->memory - v - in->h * in->g - in->t;
  const auto f = static_cast<double>(divisor(in->f));
  double e = 0.0;
  // The reserve and the extra cost per record go together: with F = 4, e adds 3 to a divisor of 3
  // + X. For N = 2 the reserve is 524288, for N = 5 it is 786432.
  if (in->flag1 != 0 && in->mode == 2) {
    a -= unitReserve(in->n);
    e = 12.0 / f;
  }
  const double d = 8.0 / f + 1.0 + in->x + e;
  const auto records = static_cast<int64_t>(static_cast<double>(a) / d);
  // When the overheads exceed the memory, a and the count are negative, so with a minimum of 0 or
  // more this test catches that case too.
  if (records < 2 * in->p) vhperr_raise(kMsgInsufficientMemory, 1024, 0);
  *count = records;
  return d;
}

void vh_plan_buffer_mode(int32_t active, int32_t secondFlag, int32_t* mode, int32_t* count) {
  *mode = active == 0 ? 0 : (secondFlag != 0 ? 2 : 1);
  *count = 2;
}

void vh_plan_buffer_records(const BufferRecordsInputs* in, int64_t* count) {
  int64_t u = 1;
  // With no units, the buffer mode itself is the multiplier: 1, or 2 when S is set, which doubles
  // both C and the key part below. With units it stays 1.
  if (in->r == 0) {
    int32_t mode = 0;
    int32_t buffers = 0;
    vh_plan_buffer_mode(1, in->s, &mode, &buffers);
    u = mode;
  }
  int64_t v = in->c * u;
  if (in->r > 0) v += in->c * in->r + in->j + unitOverhead(in->c, in->l, in->q);
  const int64_t available = in->memory - v - in->k * in->g - u * (in->c / divisor(in->z)) * 8;
  // The first two terms of the divisor are computed in single precision, as the planner does.
  const float head = 4.0f / static_cast<float>(divisor(in->f)) + 1.0f;
  const double per = static_cast<double>(head) + in->x;
  int64_t records = static_cast<int64_t>(static_cast<double>(available) / per);
  // A negative count from too little memory also ends up at the floor.
  if (records < 2 * in->f) records = kBufferFloor;
  *count = records;
}

void vh_plan_area_size(const AreaSizeInputs* in, int64_t* size) {
  const int64_t u = divisor(in->unit);
  const int64_t slot = divisor(in->slotSize);
  // r1 rounds header - 1 up to the unit, r2 the header itself. They differ when the header is one
  // past a multiple: for 4097 and a unit of 4096, r1 is 4096 and r2 is 8192.
  const int64_t r1 = (in->header + u - 2) / u * u;
  const int64_t r2 = (in->header + u - 1) / u * u;
  const int64_t d = divisor(in->d);

  const int64_t k = in->f != 0 && in->n > 0 ? 1 : 0;
  double l;
  if (in->f != 0) {
    const double share =
        in->c > 0 ? std::min(static_cast<double>(in->e) / static_cast<double>(in->c), 0.33) : 0.33;
    l = share * static_cast<double>(in->flag2 != 0 ? in->f : 1) / 3.0;
  } else {
    l = 8.0 / static_cast<double>(d);
  }
  double o = 0.0;
  int64_t m = 0;
  if (in->flag1 != 0) {
    o = 12.0 / static_cast<double>(d);
    m = unitReserve(in->n);
  }
  // An integer division on purpose of the formula: D = 3 gives 2 and any D above 8 gives 0,
  // whereas the 8.0 / D above keeps its fraction.
  const auto keyWords = static_cast<double>(static_cast<uint64_t>(8) / static_cast<uint64_t>(d));
  const double per = static_cast<double>(k + 3) +
                     static_cast<double>(k + 1) * (keyWords + in->x + o) + l;
  const auto a = static_cast<int64_t>(static_cast<double>(in->memory - in->t - m) / per);

  const int64_t q = (a - r1) / slot;
  const int64_t area = q * slot + r1 > r2 + slot ? q * slot + r1 : r2 + slot;
  // Whole groups of three slots: with slots of 8192, r1 = 4096 and q = 7, the area is 61440, which
  // gives 2 groups and a size of 53248.
  const int64_t groups = area / 3 / slot;
  *size = groups == 0 ? r1 + slot : slot * groups * 3 + r1;
}
