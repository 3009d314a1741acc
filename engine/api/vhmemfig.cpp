// Process memory figures: the large-block total and peak, the reserved bytes, the physical
// memory and the guideline derived from it, the data-segment limit. All are changed and read
// under the process-wide memory mutex.
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhlock.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmemarea.h"
#include "engine/api/vhswitch.h"
#include "talvane/vhutil.h"

namespace {

// Keeps one process-wide record of memory figures and derives budgets from it. vhmem_process_init
// must run first, since until then the guideline and physical size are 0. The large-block code
// then moves the running total through the vhmem_figures_ functions, and vhmem_reserve adjusts the
// reserved bytes. The query functions copy or combine these fields under the mutex, so an answer
// may be outdated once the mutex is released. Resident size, mapped data and stack size come from
// the system at each call, and the invocation figures come from the calling context's areas.
constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();

// A guideline of 0 marks the record as not yet initialised, while kLargest in guideline or
// dataLimit means no bound is known.
struct ProcessFigures {
  std::int64_t largeTotal = 0;
  std::int64_t largePeak = 0;
  std::int64_t sharedPoolBytes = 0;
  std::int64_t reserved = 0;
  std::int64_t physical = 0;
  std::int64_t guideline = 0;
  std::int64_t dataLimit = kLargest;
  int unlimited = 0;
  std::int64_t peakRss = 0;
};

ProcessFigures figures;

// Reads the second field of statm, the resident pages, and scales it by the page size: 2560 pages
// of 4096 bytes give 10485760. Any failure to open or parse yields 0.
std::int64_t residentSetSize() {
  long rssPages = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  long size = 0;
  if (std::fscanf(f, "%ld %ld", &size, &rssPages) != 2) rssPages = 0;
  std::fclose(f);
  return static_cast<std::int64_t>(rssPages) * sysconf(_SC_PAGESIZE);
}

}  // namespace

void vhmem_process_init() {
  vhlock_memory();
  // Later calls fall through here, because the first one leaves a non-zero guideline even when the
  // physical size is unknown.
  if (figures.guideline == 0) {
    int over = 0;
    figures.physical = vhspmem(&over);
    if (figures.physical > 0) figures.guideline = static_cast<std::int64_t>(figures.physical * 0.75);
    if (figures.guideline <= 0) figures.guideline = kLargest;
    // A negative answer leaves dataLimit at kLargest; 0 is taken as a real limit.
    const long long limit = vhulimit();
    if (limit >= 0) figures.dataLimit = limit;
    const std::int64_t page = sysconf(_SC_PAGESIZE);
    // With 4096-byte pages the first operand is the smaller, 9223372036854771711, so the flag
    // needs a physical size within a page of the 64-bit maximum as well as no data limit.
    const std::int64_t threshold = std::min<std::int64_t>(kLargest - page, 9223372036854774783LL);
    figures.unlimited = figures.physical >= threshold && figures.dataLimit == kLargest ? 1 : 0;
  }
  vhunlock_memory();
}

// Both values are copied under one lock, so they belong to the same moment; two separate queries
// would not guarantee that.
void vhmem_process_totals(std::int64_t* total, std::int64_t* peak) {
  vhlock_memory();
  *total = figures.largeTotal;
  *peak = figures.largePeak;
  vhunlock_memory();
}

std::int64_t vhmem_process_total() {
  std::int64_t total, peak;
  vhmem_process_totals(&total, &peak);
  return total;
}

std::int64_t vhmem_process_peak() {
  std::int64_t total, peak;
  vhmem_process_totals(&total, &peak);
  return peak;
}

void vhmem_reserve(std::int64_t bytes) {
  vhlock_memory();
  figures.reserved += bytes;
  vhunlock_memory();
}

// Goes negative when large blocks exceed the guideline, so callers must not treat the result as
// unsigned.
void vhmem_available(std::int64_t* available, std::int64_t* none, std::int64_t* total) {
  vhlock_memory();
  *available = figures.guideline - figures.largeTotal;
  *none = 0;
  *total = figures.largeTotal;
  vhunlock_memory();
}

// With a data limit of 1000, a total of 200 and 300 reserved, l is 800, room is 500 and the answer
// is 375. If vhulimit() gives 400, l drops to 400, room to 100 and the answer to 75.
std::int64_t vhmem_usable() {
  const long long limit = vhulimit();
  vhlock_memory();
  std::int64_t l = figures.dataLimit - figures.largeTotal;
  if (limit >= 0 && limit < l) l = limit;
  std::int64_t room = l - figures.reserved;
  vhunlock_memory();
  // Reservations may exceed what is left; the clamp keeps the answer from going negative.
  if (room < 0) room = 0;
  return static_cast<std::int64_t>(0.75 * static_cast<double>(room));
}

// Negative once the reservations exceed the distance between the total and its earlier peak.
std::int64_t vhmem_process_headroom() {
  vhlock_memory();
  std::int64_t headroom = figures.largePeak - figures.largeTotal - figures.reserved;
  vhunlock_memory();
  return headroom;
}

std::int64_t vhmem_data_limit() {
  const long long limit = vhulimit();
  return limit >= 0 ? static_cast<std::int64_t>(limit) : -1;
}

std::int64_t vhmem_data_mapped() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  std::int64_t kib = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    // The kernel reports VmData in units of 1024 bytes, hence the multiplication on return. If the
    // line is missing or unparsable, kib stays 0.
    if (std::strncmp(line, "VmData:", 7) == 0) {
      long long value = 0;
      if (std::sscanf(line + 7, "%lld", &value) == 1) kib = value;
      break;
    }
  }
  std::fclose(f);
  return kib * 1024;
}

// A freshly initialised attribute object carries the default stack size, so no thread has to be
// started to learn it; failure gives 0.
std::int64_t vhmem_thread_stack() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return 0;
  size_t stack = 0;
  if (pthread_attr_getstacksize(&attributes, &stack) != 0) stack = 0;
  pthread_attr_destroy(&attributes);
  return static_cast<std::int64_t>(stack);
}

// The argument 0 asks for no spare padding to be kept at the top of the heap.
void vhmem_give_back() { malloc_trim(0); }

// An area that has not been made yet counts as 0 bytes.
void vhmem_invocation_usage(std::int64_t* inUse, std::int64_t* largePeak, std::int64_t* general) {
  const RuntimeServices& rt = vhctx()->runtime;
  vhlock_memory();
  *inUse = rt.sharedPoolBytes + (rt.largeArea ? rt.largeArea->currentBytes : 0);
  *largePeak = rt.largeArea ? rt.largeArea->peakBytes : 0;
  *general = rt.generalArea ? rt.generalArea->currentBytes : 0;
  vhunlock_memory();
}

// The peak leaves out shared-pool bytes while the usage includes them, so a peak of 100 against 80
// large plus 50 shared bytes gives -30.
std::int64_t vhmem_invocation_large_headroom() {
  std::int64_t inUse, peak, general;
  vhmem_invocation_usage(&inUse, &peak, &general);
  return peak - inUse;
}

namespace {

// Reads the resident size, raises the peak to it; *peak receives the peak. Answers the size.
std::int64_t notePeakRss(std::int64_t* peak) {
  // Measured before locking, so the mutex is not held during file reading; the comparison under
  // the lock still keeps the peak from ever falling.
  const std::int64_t now = residentSetSize();
  vhlock_memory();
  if (now > figures.peakRss) figures.peakRss = now;
  *peak = figures.peakRss;
  vhunlock_memory();
  return now;
}

}  // namespace

std::int64_t vhmem_update_peak_rss() {
  std::int64_t peak = 0;
  notePeakRss(&peak);
  return peak;
}

std::int64_t vhmem_resident_now() {
  std::int64_t peak = 0;
  return notePeakRss(&peak);
}

// Returns the stored peak without measuring, so it is 0 until a measuring call has run.
std::int64_t vhmem_peak_rss() {
  vhlock_memory();
  std::int64_t peak = figures.peakRss;
  vhunlock_memory();
  return peak;
}

std::int64_t vhmem_physical() {
  vhlock_memory();
  std::int64_t p = figures.physical;
  vhunlock_memory();
  return p;
}

int vhmem_unlimited() {
  vhlock_memory();
  int u = figures.unlimited;
  vhunlock_memory();
  return u;
}

// Adds a large block's bytes to the process total and raises the peak.
void vhmem_figures_add_large(std::int64_t bytes) {
  vhlock_memory();
  figures.largeTotal += bytes;
  if (figures.largeTotal > figures.largePeak) figures.largePeak = figures.largeTotal;
  vhunlock_memory();
}

// Lowers the process total by freed large-block bytes.
void vhmem_figures_sub_large(std::int64_t bytes) {
  vhlock_memory();
  // The peak stays as it is, which is what gives vhmem_process_headroom its distance.
  figures.largeTotal -= bytes;
  vhunlock_memory();
}

// Counts shared-pool bytes handed out as large blocks (negative to give them back).
void vhmem_figures_shared(std::int64_t bytes) {
  vhlock_memory();
  figures.sharedPoolBytes += bytes;
  // Shared bytes enter the same total as large blocks: from 100, adding 50 makes total and peak
  // 150, and giving 50 back leaves total 100 and peak 150.
  figures.largeTotal += bytes;
  if (figures.largeTotal > figures.largePeak) figures.largePeak = figures.largeTotal;
  vhunlock_memory();
}
