// Debug switches and integer settings from the environment.
//
// Cached switches live in the invocation's switch cache (0 not read, 1 on, 2 off). The cache is
// read and written with atomic operations: two threads asking at once may both read the
// environment, and both store the same answer.
#include "engine/api/vhswitch.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vhmem.h"

namespace {

// Counts the closing NUL, so at most 255 characters of a name are used.
constexpr int kNameCapacity = 256;
constexpr int kValueLimit = 256;

// The variable's value and its length, or none when unset or 256 characters or longer.
const char* readVariable(const char* name, int nameLength, int* length) {
  // Zero filling supplies the NUL that getenv needs, as the copy below fills at most 255 of the
  // 256 bytes.
  char buffer[kNameCapacity] = {};
  if (nameLength < 0) nameLength = 0;
  if (nameLength > kNameCapacity - 1) nameLength = kNameCapacity - 1;
  std::memcpy(buffer, name, static_cast<std::size_t>(nameLength));
  // The answer points into the environment itself and is not a copy, so it should be used before
  // the environment is changed.
  const char* value = std::getenv(buffer);
  if (value == nullptr) return nullptr;
  const std::size_t n = std::strlen(value);
  // A value of 255 characters is accepted and one of 256 counts as unset; length is left untouched
  // then.
  if (n >= static_cast<std::size_t>(kValueLimit)) return nullptr;
  *length = static_cast<int>(n);
  return value;
}

// Reads the environment at each call, so a later change of the variable is seen, unlike with
// cachedSwitch.
int readSwitch(const char* name) {
  return vhswitch_read(name, static_cast<int>(std::strlen(name)), "33", 2);
}

// Needs a current invocation, whose cell keeps the first answer; later changes of the variable go
// unnoticed by that invocation.
int cachedSwitch(const char* name, SwitchCacheEntry entry) {
  std::int32_t* cell = &vhctx()->runtime.switches[entry];
  return vhswitch_cached(name, static_cast<int>(std::strlen(name)), "33", 2, cell);
}

}  // namespace

int vhswitch_read(const char* name, int nameLength, const char* value, int valueLength) {
  int length = 0;
  const char* found = readVariable(name, nameLength, &length);
  if (found == nullptr) return 0;
  // Lengths are compared first, so the match is exact: for the value 33, neither 3 nor 330 turns
  // the switch on.
  return length == valueLength && std::memcmp(found, value, static_cast<std::size_t>(length)) == 0
             ? 1
             : 0;
}

int vhswitch_cached(const char* name, int nameLength, const char* value, int valueLength,
                    std::int32_t* entry) {
  // Every concurrent access to the cell must go through an atomic_ref too. Relaxed order is enough
  // because no other data is published through the cell.
  std::atomic_ref<std::int32_t> cell(*entry);
  std::int32_t known = cell.load(std::memory_order_relaxed);
  if (known == 0) {
    // Off is stored as 2, even for an unset variable, so that 0 keeps meaning not read and the
    // environment is not asked again.
    known = vhswitch_read(name, nameLength, value, valueLength) ? 1 : 2;
    cell.store(known, std::memory_order_relaxed);
  }
  return known == 1 ? 1 : 0;
}

int vhswitch_internal() { return cachedSwitch("VARNHOLT_INTERNAL", kSwitchInternal); }
int vhswitch_timetrace() { return cachedSwitch("VARNHOLT_TIMETRACE", kSwitchTimetrace); }
int vhswitch_memory() { return cachedSwitch("VARNHOLT_MEMORY", kSwitchMemory); }
int vhswitch_debug() { return cachedSwitch("VARNHOLT_DEBUG", kSwitchDebug); }
int vhswitch_quillet_debug() { return cachedSwitch("QUILLET_DEBUG", kSwitchQuilletDebug); }

int vhswitch_timetrace_phase(int n) {
  // The general switch answers for any n, even one without a variable of its own.
  if (vhswitch_timetrace()) return 1;
  if (n == 1) return readSwitch("VARNHOLT_TIMETRACE_PHASE1");
  if (n == 2) return readSwitch("VARNHOLT_TIMETRACE_PHASE3");
  return 0;
}

int vhswitch_any_timetrace() {
  // Each phase call already tests the general switch, so it needs no test here.
  return vhswitch_timetrace_phase(1) || vhswitch_timetrace_phase(2) ? 1 : 0;
}

int vhswitch_timetrace_dbio() {
  return vhswitch_timetrace() || readSwitch("VARNHOLT_TIMETRACE_DBIO") ? 1 : 0;
}

int vhswitch_display_record() { return readSwitch("VARNHOLT_DISPLAY_RECORD"); }

int vhgetenv_int(const char* name, std::int32_t* value) {
  *value = 0;
  int length = 0;
  const char* text = readVariable(name, static_cast<int>(std::strlen(name)), &length);
  if (text == nullptr || length == 0) return 0;
  std::int64_t number = 0;
  for (int i = 0; i < length; ++i) {
    // Only digits pass: a sign, a blank or a trailing letter refuses the whole value and leaves 0
    // in *value.
    if (text[i] < '0' || text[i] > '9') return 0;
    number = number * 10 + (text[i] - '0');
    // Testing after each digit keeps the 64-bit number from overflowing however many digits
    // follow; 2147483647 passes and 2147483648 is refused.
    if (number > 2147483647) return 0;
  }
  *value = static_cast<std::int32_t>(number);
  return 1;
}

std::int32_t vh_get_ignore_contention() {
  std::int32_t value = 1;
  // The failed read has already overwritten the initial 1 with 0, so the default must be set
  // again.
  if (vhgetenv_int("VARNHOLT_IGNORE_CONTENTION", &value) == 0) value = 1;
  return value;
}

// Unlike readVariable this sets no length limit; an empty value still answers true, with a text
// holding just the NUL.
bool vhgetenv_copy(const char* name, char** text) {
  *text = nullptr;
  const char* value = std::getenv(name);
  if (value == nullptr) return false;
  const std::size_t length = std::strlen(value);
  *text = static_cast<char*>(vhgtmef(static_cast<std::int64_t>(length) + 1));
  std::memcpy(*text, value, length + 1);
  return true;
}

int vhperf_level(int level) {
  std::int32_t value = 0;
  // The level matters only without a usable number: level 3 then gives 2, any other 1. A set value
  // of 0 gives 2, 1 gives 1 and 5 gives 0.
  if (!vhgetenv_int("VARNHOLT_PERFORMANCE_MESSAGES", &value)) return level == 3 ? 2 : 1;
  if (value == 0) return 2;
  if (value == 1) return 1;
  return 0;
}

int vh_isum_enabled() {
  std::int32_t value = 0;
  // An unset or malformed value leaves this on; only a number equal to zero turns it off.
  if (!vhgetenv_int("VARNHOLT_ISUM", &value)) return 1;
  return value != 0 ? 1 : 0;
}

void vh_isum_select(int applicationType, int requested, int summaryCount, int forced,
                    int* result) {
  *result = requested;
  // Only a requested 0 is ever changed, and the environment is read only for application type 1.
  if (applicationType == 1 && vh_isum_enabled() && requested == 0 && summaryCount == 0)
    *result = 1;
}
