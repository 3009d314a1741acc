// Processor probe. CPUID may fault on some virtual machines, so a leaf is first read in a
// short-lived child with the crash guard installed, unless the kernel answers that CPUID does not
// fault in this process (arch_prctl ARCH_GET_CPUID: the only way a user-mode CPUID faults on
// x86-64 is the kernel's CPUID faulting, which that call reports). A leaf read once without a
// fault is not tried in a child again: the processor it faulted on would not change.
//
// The topology walk needs the initial APIC id of every permitted processor. The kernel reports
// them ("initial apicid" of /proc/cpuinfo, the id CPUID leaf 1 gives on that processor), so one
// read of that file gives them without running anything on the processors. Only when the kernel
// does not report an id for every permitted processor does the walk run on the processors
// themselves: one child per permitted processor, each pinned to its processor, writing its record
// into its own slot of shared memory. The children run at once: on a busy machine a child waits
// for a turn on its processor, and one child visiting the processors in turn would wait that long
// for every processor, one after the other. SIGCHLD is set to its default action around every
// fork so a caller's handler cannot reap our children. The children only make async-signal-safe
// calls and end with _exit.
#include "common/Generic/Utilities/ProcessorProbe.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#define TALVANE_LIBC_CPU_FEATURES 1
#endif

#include "common/Generic/Utilities/CommandPipe.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ProcessQueries.h"

namespace {

constexpr int kMaxRecords = 1024;

// Leaves below 32 whose guarded read survived in this process (children inherit the set).
std::atomic<uint32_t> provenLeaves{0};

// arch_prctl's query of CPUID faulting (asm/prctl.h): 1 while CPUID runs, 0 while it faults.
constexpr int kArchGetCpuid = 0x1011;

// 1 when the kernel answers that CPUID does not fault in this process; 0 when it faults or the
// kernel cannot tell (the guarded child decides then). Asked once: the setting is the process's
// own and nothing here changes it.
bool cpuidCannotFault() {
#if (defined(__x86_64__) || defined(__i386__)) && defined(SYS_arch_prctl)
  static const bool answer = syscall(SYS_arch_prctl, kArchGetCpuid, 0L) == 1;
  return answer;
#else
  return false;
#endif
}

void runCpuid(uint32_t leaf, CpuidResult* result) {
  uint32_t a = 0, b = 0, c = 0, d = 0;
#if defined(__x86_64__) || defined(__i386__)
  __asm__ volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(leaf), "c"(0));
#else
  (void)leaf;
#endif
  result->eax = a;
  result->ebx = b;
  result->ecx = c;
  result->edx = d;
}

pid_t waitFor(pid_t pid, int* status) {
  pid_t r;
  do {
    r = waitpid(pid, status, 0);
  } while (r < 0 && errno == EINTR);
  return r;
}

// Bit width as the APIC decomposition counts it: the bits of n - 1, but 1 when n - 1 <= 1.
int bitWidth(int n) {
  unsigned v = static_cast<unsigned>(n - 1);
  if (n - 1 <= 1) return 1;
  int bits = 0;
  while (v != 0) {
    ++bits;
    v >>= 1;
  }
  return bits;
}

// Reads each leaf of the mask (leaves below 32) in one guarded child; when it survives, all of
// them are proven at once. Nothing is proven when the child faults: cpuid_if_safe then tries
// each leaf on its own.
void proveLeaves(uint32_t mask) {
  if ((provenLeaves.load(std::memory_order_relaxed) & mask) == mask) return;
  if (cpuidCannotFault()) {
    provenLeaves.fetch_or(mask, std::memory_order_relaxed);
    return;
  }
  struct sigaction saved;
  if (reset_sigchld_action(&saved) == 0) return;
  pid_t pid = fork();
  if (pid == 0) {
    install_crash_exit_handlers();
    CpuidResult scratch;
    for (uint32_t leaf = 0; leaf < 32; ++leaf) {
      if ((mask >> leaf) & 1) runCpuid(leaf, &scratch);
    }
    _exit(0);
  }
  int status = 0;
  bool survived = pid > 0 && waitFor(pid, &status) == pid && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  restore_sigchld_action(&saved);
  if (survived) provenLeaves.fetch_or(mask, std::memory_order_relaxed);
}

// In a probe child: pins the process to the processor and writes its record into the slot (the
// slot keeps its apicId of -1 when the pinning or the id fails).
[[noreturn]] void probeOneProcessor(ProcessorProbeRecord* slot, long processor) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(processor, &one);
  if (sched_setaffinity(0, sizeof one, &one) == 0) {
    sleep(0);
    int package, core, thread;
    int id = decompose_apic_id(&package, &core, &thread);
    if (id != -1) *slot = ProcessorProbeRecord{id, package, core, thread, 1024};
  }
  _exit(0);
}

// Starts one probe child per permitted online processor, slot i for the i-th of them, and waits
// for all; then closes the gaps of processors that gave no record, so that the records stand in
// processor order and an apicId of -1 ends them. Returns 0, or the errno of a failed fork (the
// children already started are waited for and no record is kept: a part of the processors would
// be taken for all of them).
int walkProcessors(ProcessorProbeRecord* records, long online) {
  cpu_set_t permitted;
  CPU_ZERO(&permitted);
  if (sched_getaffinity(0, sizeof permitted, &permitted) != 0) return 0;
  pid_t children[kMaxRecords];
  int started = 0;
  int forkError = 0;
  for (long j = 0; j < online && j < CPU_SETSIZE && started < kMaxRecords; ++j) {
    if (!CPU_ISSET(j, &permitted)) continue;
    pid_t pid = fork();
    if (pid == 0) probeOneProcessor(&records[started], j);
    if (pid < 0) {
      forkError = errno;
      break;
    }
    children[started++] = pid;
  }
  for (int i = 0; i < started; ++i) {
    int status;
    waitFor(children[i], &status);
  }
  int kept = 0;
  for (int i = 0; i < started && forkError == 0; ++i) {
    if (records[i].apicId != -1) records[kept++] = records[i];
  }
  for (int i = kept; i < started; ++i) records[i] = ProcessorProbeRecord{-1, -1, -1, -1, 1024};
  return forkError;
}

// A decimal number after the ":" of a /proc/cpuinfo line; -1 when there is none.
int32_t valueAfterColon(const char* line, const char* end) {
  const char* p = static_cast<const char*>(memchr(line, ':', end - line));
  if (p == nullptr) return -1;
  ++p;
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p == end || *p < '0' || *p > '9') return -1;
  int64_t value = 0;
  while (p < end && *p >= '0' && *p <= '9' && value <= INT32_MAX) value = value * 10 + (*p++ - '0');
  return value <= INT32_MAX ? static_cast<int32_t>(value) : -1;
}

bool startsWith(const char* line, const char* end, const char* name) {
  size_t length = strlen(name);
  return static_cast<size_t>(end - line) > length && memcmp(line, name, length) == 0 &&
         (line[length] == ' ' || line[length] == '\t' || line[length] == ':');
}

// Fills byProcessor[j] (CPU_SETSIZE slots, preset to -1) with processor j's initial APIC id from
// /proc/cpuinfo. false when the file cannot be read.
bool readCpuinfoApicIds(int32_t* byProcessor) {
  int fd = open("/proc/cpuinfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[16384];
  size_t held = 0;
  int32_t processor = -1;
  bool ok = true;
  for (;;) {
    ssize_t got = read(fd, buffer + held, sizeof buffer - held);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ok = false;
      break;
    }
    held += static_cast<size_t>(got);
    const char* line = buffer;
    const char* end = buffer + held;
    for (;;) {
      const char* newline = static_cast<const char*>(memchr(line, '\n', end - line));
      // The last line of the file may lack its newline.
      if (newline == nullptr && !(got == 0 && line < end)) break;
      const char* lineEnd = newline != nullptr ? newline : end;
      if (startsWith(line, lineEnd, "processor")) {
        processor = valueAfterColon(line, lineEnd);
      } else if (startsWith(line, lineEnd, "initial apicid") && processor >= 0 &&
                 processor < CPU_SETSIZE) {
        byProcessor[processor] = valueAfterColon(line, lineEnd);
      }
      line = newline != nullptr ? newline + 1 : end;
    }
    held = static_cast<size_t>(end - line);
    if (got == 0) break;
    // A line longer than the buffer: its start is dropped, as no line read here is that long.
    if (held == sizeof buffer) held = 0;
    memmove(buffer, line, held);
  }
  close(fd);
  return ok;
}

struct Counts {
  int packages = 0;
  int cores = 0;
  int logical = 0;
  int errorCode = 0;
  int errorNumber = 0;
};

// Records of the permitted processors from the ids the kernel reports, split as the processors
// themselves would split them. false (table untouched) when an id is missing.
bool recordsFromKernelIds(ProcessorProbeRecord* table) {
  int32_t ids[kMaxRecords];
  int count = read_permitted_apic_ids(ids, kMaxRecords);
  if (count < 0) return false;
  for (int i = 0; i < count; ++i) {
    int package, core, thread;
    if (split_apic_id(ids[i], &package, &core, &thread) == -1) return false;
    table[i] = ProcessorProbeRecord{ids[i], package, core, thread, 1024};
  }
  return true;
}

Counts count_processors() {
  Counts counts;
  ProcessorProbeRecord table[kMaxRecords];
  for (auto& r : table) r = ProcessorProbeRecord{-1, -1, -1, -1, 1024};
  // The walk's leaves (vendor and highest leaf, APIC id, cores per package), proven here once.
  proveLeaves((1u << 0) | (1u << 1) | (1u << 4));

  void* shared = nullptr;
  if (recordsFromKernelIds(table)) {
    // every permitted processor has its record
  } else if ((shared = mmap(nullptr, sizeof table, PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0)) == MAP_FAILED) {
    counts.errorCode = -3;
    counts.errorNumber = errno;
  } else {
    memcpy(shared, table, sizeof table);
    long online = get_online_processor_count();
    int package, core, thread;
    decompose_apic_id(&package, &core, &thread);
    struct sigaction saved;
    if (reset_sigchld_action(&saved) == 1) {
      int forkError = walkProcessors(static_cast<ProcessorProbeRecord*>(shared), online);
      if (forkError != 0) {
        counts.errorCode = -2;
        counts.errorNumber = forkError;
      }
      restore_sigchld_action(&saved);
    }
    memcpy(table, shared, sizeof table);
    munmap(shared, sizeof table);
  }

  int previousPackage = -1, previousCore = -1, previousThread = -1;
  for (int i = 0; i < kMaxRecords && table[i].apicId != -1; ++i) {
    const ProcessorProbeRecord& r = table[i];
    if (r.packageId != previousPackage) {
      ++counts.packages;
      ++counts.cores;
      ++counts.logical;
    } else if (r.coreId != previousCore) {
      ++counts.cores;
      ++counts.logical;
    } else if (r.threadId != previousThread) {
      ++counts.logical;
    }
    previousPackage = r.packageId;
    previousCore = r.coreId;
    previousThread = r.threadId;
  }

  if (counts.logical == 0) {
    counts.packages = 0;
    counts.cores = 0;
    counts.logical = static_cast<int>(get_online_processor_count());
    return counts;
  }
  switch (get_processor_vendor()) {
    case 1:
      if (!has_hyperthreading_flag() && get_max_cores_per_package() == 1) {
        counts.packages = counts.logical;
        counts.cores = counts.logical;
      }
      break;
    case 2:
      counts.cores = counts.logical;
      break;
    default:
      counts.cores = static_cast<int>(get_online_processor_count());
      break;
  }
  return counts;
}

int divideRoundingUp(int a, int b) {
  int q = (a + b - 1) / b;
  return q < 1 ? 1 : q;
}

}  // namespace

int cpuid_if_safe(uint32_t leaf, CpuidResult* result) {
  uint32_t bit = leaf < 32 ? 1u << leaf : 0;
  if ((bit != 0 && (provenLeaves.load(std::memory_order_relaxed) & bit) != 0) ||
      cpuidCannotFault()) {
    *result = CpuidResult{0, 0, 0, 0};
    runCpuid(leaf, result);
    return 1;
  }
  struct sigaction saved;
  if (reset_sigchld_action(&saved) == 0) return 0;
  pid_t pid = fork();
  if (pid == 0) {
    install_crash_exit_handlers();
    CpuidResult scratch;
    runCpuid(leaf, &scratch);
    _exit(0);
  }
  int status = 0;
  bool survived = pid > 0 && waitFor(pid, &status) == pid && WIFEXITED(status) &&
                  WEXITSTATUS(status) == 0;
  restore_sigchld_action(&saved);
  if (!survived) return 0;
  provenLeaves.fetch_or(bit, std::memory_order_relaxed);
  *result = CpuidResult{0, 0, 0, 0};
  runCpuid(leaf, result);
  return 1;
}

int processor_runs_avx2() {
#if defined(TALVANE_LIBC_CPU_FEATURES)
  return CPU_FEATURE_ACTIVE(AVX2) ? 1 : 0;
#elif defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0 ? 1 : 0;
#else
  return 0;
#endif
}

int get_processor_vendor() {
  CpuidResult r{0, 0, 0, 0};
  if (cpuid_if_safe(0, &r) == 0) return 0;
  char vendor[13];
  uint32_t parts[3] = {static_cast<uint32_t>(r.ebx), static_cast<uint32_t>(r.edx),
                       static_cast<uint32_t>(r.ecx)};
  memcpy(vendor, parts, 12);
  vendor[12] = '\0';
  if (strcmp(vendor, "GenuineIntel") == 0) return 1;
  if (strcmp(vendor, "AuthenticAMD") == 0) return 2;
  return 0;
}

int has_hyperthreading_flag() {
  CpuidResult leaf0{0, 0, 0, 0};
  if (cpuid_if_safe(0, &leaf0) == 0) return 0;
  if (get_processor_vendor() != 1 || leaf0.eax == 0) return 0;
  CpuidResult leaf1{0, 0, 0, 0};
  if (cpuid_if_safe(1, &leaf1) == 0) return 0;
  return (leaf1.edx >> 28) & 1 ? 1 : 0;
}

int get_max_cores_per_package() {
  CpuidResult leaf0{0, 0, 0, 0};
  if (cpuid_if_safe(0, &leaf0) == 0 || leaf0.eax <= 3) return 1;
  CpuidResult leaf4{0, 0, 0, 0};
  if (cpuid_if_safe(4, &leaf4) == 0) return 1;
  int cores = static_cast<int>((leaf4.eax >> 26) & 0x3f) + 1;
  return cores <= 0 ? 1 : cores;
}

namespace {

// How an initial APIC id splits: the widths of its thread and core fields.
struct ApicSplit {
  bool readable;  // false when the leaves cannot be read
  int threadBits;
  int coreBits;
};

// The split is the same on every processor of the machine (leaf 1's count of logical processors
// and leaf 4's cores per package), so it is read once a process: the topology splits an id for
// every processor, and on a virtual machine each CPUID stops the processor for the hypervisor.
const ApicSplit& apicSplit() {
  static const ApicSplit split = [] {
    CpuidResult leaf0{0, 0, 0, 0};
    CpuidResult leaf1{0, 0, 0, 0};
    if (cpuid_if_safe(0, &leaf0) == 0 || cpuid_if_safe(1, &leaf1) == 0)
      return ApicSplit{false, 0, 0};
    int c = get_max_cores_per_package();
    int l = static_cast<int>((leaf1.ebx >> 16) & 0xff);
    if (l <= 0) l = 1;
    int t = l / c;
    return ApicSplit{true, t >= 2 ? bitWidth(t) : 0, c == 1 ? 0 : bitWidth(c)};
  }();
  return split;
}

}  // namespace

int split_apic_id(int id, int* packageId, int* coreId, int* threadId) {
  *packageId = -1;
  *coreId = -1;
  *threadId = -1;
  const ApicSplit& split = apicSplit();
  if (id < 0 || !split.readable) return -1;
  const int threadBits = split.threadBits;
  const int coreBits = split.coreBits;

  unsigned low = static_cast<unsigned>(id) & 0xff;
  *threadId = static_cast<int>(low & ((1u << threadBits) - 1));
  *coreId = static_cast<int>((low >> threadBits) & ((1u << coreBits) - 1));
  *packageId = static_cast<int>(low >> (threadBits + coreBits));
  return id;
}

int decompose_apic_id(int* packageId, int* coreId, int* threadId) {
  *packageId = -1;
  *coreId = -1;
  *threadId = -1;
  CpuidResult leaf0{0, 0, 0, 0};
  CpuidResult leaf1{0, 0, 0, 0};
  if (cpuid_if_safe(0, &leaf0) == 0 || cpuid_if_safe(1, &leaf1) == 0) return -1;
  return split_apic_id(static_cast<int>((leaf1.ebx >> 24) & 0xff), packageId, coreId, threadId);
}

int read_permitted_apic_ids(int32_t* ids, int capacity) {
  cpu_set_t permitted;
  CPU_ZERO(&permitted);
  if (sched_getaffinity(0, sizeof permitted, &permitted) != 0) return -1;
  int32_t byProcessor[CPU_SETSIZE];
  for (int32_t& id : byProcessor) id = -1;
  if (!readCpuinfoApicIds(byProcessor)) return -1;
  long online = get_online_processor_count();
  int count = 0;
  for (long j = 0; j < online && j < CPU_SETSIZE && count < capacity; ++j) {
    if (!CPU_ISSET(j, &permitted)) continue;
    if (byProcessor[j] < 0) return -1;
    ids[count++] = byProcessor[j];
  }
  return count;
}

int is_hyperthreading_active() {
  if (get_processor_vendor() != 1 || !has_hyperthreading_flag()) return 0;
  Counts counts = count_processors();
  return counts.cores >= 1 && counts.cores < counts.logical ? 1 : 0;
}

void detect_processor_topology(ProcessorTopology* topology, int* errorCode, int* errorNumber) {
  *errorCode = 0;
  *errorNumber = 0;
  Counts counts = count_processors();
  *errorCode = counts.errorCode;
  *errorNumber = counts.errorNumber;
  topology->packages = counts.packages;
  topology->cores = counts.cores;
  topology->logicalProcessors = counts.logical;
  topology->valid = 1;
  if (topology->cores <= 0) {
    topology->threadsPerCore = 1;
    topology->cores = topology->logicalProcessors;
  } else {
    topology->threadsPerCore = divideRoundingUp(topology->logicalProcessors, topology->cores);
  }
  if (topology->packages <= 0) {
    topology->coresPerPackage = 1;
    topology->packages = topology->logicalProcessors;
  } else {
    topology->coresPerPackage = divideRoundingUp(topology->cores, topology->packages);
  }
}

void detect_processor_cores(ProcessorTopology* topology, int* errorCode, int* errorNumber) {
  const int vendor = get_processor_vendor();
  if (vendor == 1) {
    detect_processor_topology(topology, errorCode, errorNumber);
    return;
  }
  *errorCode = 0;
  *errorNumber = 0;
  // The walk's count: the permitted online processors (each has its record), else the online
  // processors.
  const long online = get_online_processor_count();
  int logical = 0;
  cpu_set_t permitted;
  CPU_ZERO(&permitted);
  if (sched_getaffinity(0, sizeof permitted, &permitted) == 0) {
    for (long j = 0; j < online && j < CPU_SETSIZE && logical < kMaxRecords; ++j) {
      if (CPU_ISSET(j, &permitted)) ++logical;
    }
  }
  int cores = logical;
  if (logical == 0) {
    logical = static_cast<int>(online);
    cores = 0;
  } else if (vendor != 2) {
    cores = static_cast<int>(online);
  }
  *topology = ProcessorTopology{};
  topology->logicalProcessors = logical;
  topology->valid = 1;
  if (cores <= 0) {
    topology->threadsPerCore = 1;
    topology->cores = logical;
  } else {
    topology->cores = cores;
    topology->threadsPerCore = divideRoundingUp(logical, cores);
  }
}

#undef TALVANE_LIBC_CPU_FEATURES
