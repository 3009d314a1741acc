// Start-up of a program built with the address and undefined-behaviour sanitizers together
// (TALVANE_SANITIZE): the global variables each unit registers with the address sanitizer, less the
// records of the undefined-behaviour checks.
//
// The compiler keeps one static record per undefined-behaviour check (the check's source place and
// type descriptors, about a third of a million in the library) and treats each as a global variable
// of the unit: it gives it a red zone and registers it with the address sanitizer at start, and
// unregisters it at exit. All but 13,000 of the library's 368,000 registered globals are these
// records, and registering them (each red zone poisoned, each listed, and again at exit) was about
// a fifth of the processor time of a start of the command program. No code of the program addresses
// them: only the sanitizer's report routine reads them. So the unit's registration passes the
// sanitizer every other global (the program's variables and its string literals, each checked as
// before) and leaves these records out; their red zones stay in place, unpoisoned.
//
// Every unit calls __asan_register_globals from its constructor and __asan_unregister_globals from
// its destructor with its own array of descriptions. The routines below stand in front of the
// sanitizer's (a program's own definition is the one its units and the libraries it loads call) and
// hand it a copy of the array without the check records. The sanitizer keeps pointers to the
// descriptions it was given, so the copies stay for the process's life; the same copy is
// unregistered at exit. The descriptions (64 bytes each, 23 MB for the command program) are read
// once, in order and ahead of use: reading them is most of what this module costs a start, and
// the module is compiled optimised whatever the level of the program around it.
//
// A program linked with cmake/SanitizerRecords.ld (the command program and the test programs) has
// its check records gathered in one range of its read-only segment, which this module makes
// writable at start: a check that fires marks its place as reported in its record. A description
// whose global lies in that range is known for a check record without reading its name.

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

// Set by cmake/SanitizerRecords.ld; null in a program linked without it.
extern "C" {
extern char talvane_sanitizer_checks_begin[] __attribute__((weak));
extern char talvane_sanitizer_checks_written_end[] __attribute__((weak));
extern char talvane_sanitizer_checks_end[] __attribute__((weak));
}

namespace {

// A global's description as the compiler passes it (the sanitizer interface's __asan_global).
struct GlobalDescription {
  uintptr_t begin;
  uintptr_t size;
  uintptr_t sizeWithRedZone;
  const char* name;
  const char* moduleName;
  uintptr_t hasDynamicInit;
  void* location;
  uintptr_t odrIndicator;
};

using Registration = void (*)(GlobalDescription*, uintptr_t);

// A unit's array and the copy registered for it.
struct RegisteredCopy {
  const GlobalDescription* original;
  GlobalDescription* copy;
  uintptr_t count;
};

// Units of the program and of the libraries it loads; one that finds the table full is
// registered whole, as without this module.
constexpr size_t kMostUnits = 4096;
RegisteredCopy g_copies[kMostUnits];
size_t g_copyCount = 0;

// Descriptions read ahead of the one examined (two pages of them).
constexpr uintptr_t kReadAhead = 128;

// True for the record of an undefined-behaviour check ("*.Lubsan_data12", "*.Lubsan_type3").
__attribute__((no_sanitize("address", "undefined"))) bool isCheckRecord(
    const GlobalDescription& global) {
  const uintptr_t checksBegin = reinterpret_cast<uintptr_t>(talvane_sanitizer_checks_begin);
  const uintptr_t checksEnd = reinterpret_cast<uintptr_t>(talvane_sanitizer_checks_end);
  if (global.begin >= checksBegin && global.begin < checksEnd) {
    return true;
  }
  // The records of a unit outside that range (a library the program loads) by their name.
  static const char kPrefix[] = "*.Lubsan_";
  const char* name = global.name;
  if (name == nullptr) {
    return false;
  }
  for (size_t i = 0; i + 1 < sizeof kPrefix; ++i) {
    if (name[i] != kPrefix[i]) {
      return false;
    }
  }
  return true;
}

__attribute__((no_sanitize("address", "undefined"))) Registration sanitizerRoutine(
    const char* name) {
  return reinterpret_cast<Registration>(dlsym(RTLD_NEXT, name));
}

// The copy registered for a unit's array, or null when the array was registered whole.
__attribute__((no_sanitize("address", "undefined"))) const RegisteredCopy* copyOf(
    const GlobalDescription* original) {
  for (size_t i = g_copyCount; i > 0; --i) {
    if (g_copies[i - 1].original == original) {
      return &g_copies[i - 1];
    }
  }
  return nullptr;
}

// The check records' pages are mapped read-only, as their segment is; the first check that fires
// writes its record. Made writable before any of the program's own code runs: the constructors
// that register the globals come first (priority 99) and run none of it. Should this fail, a
// check that fires ends the program with a fault on its record instead of its report.
__attribute__((constructor(101), no_sanitize("address", "undefined"))) void makeChecksWritable() {
  char* begin = talvane_sanitizer_checks_begin;
  char* end = talvane_sanitizer_checks_written_end;
  if (begin != nullptr && end > begin) {
    mprotect(begin, static_cast<size_t>(end - begin), PROT_READ | PROT_WRITE);
  }
}

}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) void __asan_register_globals(
    GlobalDescription* globals, uintptr_t count) {
  static Registration next = nullptr;
  if (next == nullptr) {
    next = sanitizerRoutine("__asan_register_globals");
  }
  if (count == 0 || g_copyCount == kMostUnits) {
    next(globals, count);
    return;
  }
  // One pass over the unit's descriptions (a large unit's are megabytes the start reads for
  // nothing else): the kept ones are copied as they are met into an area with room for all, of
  // which only the pages written are ever backed.
  const size_t areaSize = count * sizeof(GlobalDescription);
  void* area = mmap(nullptr, areaSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED) {
    next(globals, count);
    return;
  }
  GlobalDescription* copy = static_cast<GlobalDescription*>(area);
  uintptr_t kept = 0;
  for (uintptr_t i = 0; i < count; ++i) {
    // The descriptions are read in order, a page ahead: the processor's own prefetch stops at
    // page ends, and each page is a miss of its own.
    if (i + kReadAhead < count) {
      __builtin_prefetch(&globals[i + kReadAhead]);
    }
    if (!isCheckRecord(globals[i])) {
      copy[kept++] = globals[i];
    }
  }
  if (kept == count) {
    munmap(area, areaSize);
    next(globals, count);
    return;
  }
  // The pages past the kept descriptions go back; none is left when nothing was kept.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t used = (kept * sizeof(GlobalDescription) + page - 1) / page * page;
  if (used < areaSize) {
    munmap(static_cast<char*>(area) + used, areaSize - used);
  }
  g_copies[g_copyCount++] = {globals, kept > 0 ? copy : nullptr, kept};
  if (kept > 0) {
    next(copy, kept);
  }
}

extern "C" __attribute__((no_sanitize("address", "undefined"))) void __asan_unregister_globals(
    GlobalDescription* globals, uintptr_t count) {
  static Registration next = nullptr;
  if (next == nullptr) {
    next = sanitizerRoutine("__asan_unregister_globals");
  }
  const RegisteredCopy* registered = copyOf(globals);
  if (registered == nullptr) {
    next(globals, count);
  } else if (registered->count > 0) {
    next(registered->copy, registered->count);
  }
}
