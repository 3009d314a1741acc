// Elapsed and processor time of a run in clock ticks.
#include "engine/api/vhtime.h"

#include <sys/resource.h>
#include <sys/times.h>
#include <unistd.h>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhwarn.h"

std::int64_t vh_clock_ticks() { return sysconf(_SC_CLK_TCK); }

// Whole seconds and the rest are converted apart, so ticks is never multiplied by 1000 as a whole
// and large counts do not overflow. With 100 ticks per second, 12345 gives 123000 + 450 = 123450.
std::int64_t vh_ticks_to_ms(std::int64_t ticks) {
  const std::int64_t tck = vh_clock_ticks();
  return ticks / tck * 1000 + (ticks % tck) * 1000 / tck;
}

// With 100 ticks per second, 366150 ticks are 3661 seconds and 50 hundredths: 1 hour, 61 - 60 = 1
// minute, 1 second.
void vh_split_ticks(std::int64_t ticks, HoursRecord* record) {
  const std::int64_t tck = vh_clock_ticks();
  record->hundredths = static_cast<std::int32_t>((ticks % tck) * 100 / tck);
  const std::int64_t s = ticks / tck;
  record->hours = static_cast<std::int32_t>(s / 3600);
  record->minutes = static_cast<std::int32_t>(s / 60 - record->hours * 60LL);
  record->seconds = static_cast<std::int32_t>(s % 60);
}

void vhtime_stamp(std::int64_t* elapsed, std::int64_t* cpu, int message) {
  struct tms unused;
  // times counts from an arbitrary point in the past, so the elapsed value means something only as
  // a difference of two stamps.
  const clock_t now = times(&unused);
  if (now == static_cast<clock_t>(-1)) {
    vhperr_warn_errno(message, 0);
    *elapsed = 0;
    *cpu = 0;
    return;
  }
  *elapsed = static_cast<std::int64_t>(now);
  struct rusage self, children;
  // The elapsed value is already stored and stays valid when only the processor times cannot be
  // read.
  if (getrusage(RUSAGE_SELF, &self) != 0 || getrusage(RUSAGE_CHILDREN, &children) != 0) {
    vhperr_warn_errno(message, 0);
    *cpu = 0;
    return;
  }
  // Each microsecond part is scaled and cut to whole ticks separately: at 100 ticks per second,
  // 250000 microseconds add 25.
  const std::int64_t tck = vh_clock_ticks();
  *cpu = tck * (self.ru_utime.tv_sec + self.ru_stime.tv_sec + children.ru_utime.tv_sec +
                children.ru_stime.tv_sec) +
         tck * self.ru_utime.tv_usec / 1000000 + tck * self.ru_stime.tv_usec / 1000000 +
         tck * children.ru_utime.tv_usec / 1000000 + tck * children.ru_stime.tv_usec / 1000000;
}

void vh_stamp_run_start() {
  RuntimeServices& rt = vhctx()->runtime;
  // The first stamp stays, so later calls do not move the start of the run.
  if (rt.startStamp != nullptr) return;
  auto* stamp = static_cast<TickStamp*>(vhgtmef(sizeof(TickStamp)));
  vhtime_stamp(&stamp->elapsed, &stamp->cpu, 507);
  rt.startStamp = stamp;
}

void vhtime_since_start(TimeRecord* record) {
  const TickStamp* start = vhctx()->runtime.startStamp;
  record->unused[0] = record->unused[1] = record->unused[2] = 0;
  if (start == nullptr) {
    record->elapsed = 0;
    record->cpu = 0;
    vhperr_warn(373, 0);
    return;
  }
  std::int64_t elapsed = 0, cpu = 0;
  vhtime_stamp(&elapsed, &cpu, 375);
  record->elapsed = elapsed - start->elapsed;
  record->cpu = cpu - start->cpu;
}
