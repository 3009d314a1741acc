// Processor probe: how many packages, cores and logical processors the machine has.
#pragma once

#include <cstdint>

// What detect_processor_topology finds.
struct ProcessorTopology {
  int32_t packages;
  int32_t cores;
  int32_t logicalProcessors;
  int32_t threadsPerCore;
  int32_t coresPerPackage;
  int32_t valid;  // 1 once filled
};

// One online processor as the probe child records it; an apicId of -1 ends the list.
struct ProcessorProbeRecord {
  int32_t apicId;
  int32_t packageId;
  int32_t coreId;
  int32_t threadId;
  int32_t reserved;  // preset to 1024
};

// The four registers of one CPUID leaf (sub-leaf 0).
struct CpuidResult {
  uint64_t eax;
  uint64_t ebx;
  uint64_t ecx;
  uint64_t edx;
};

// Probes the processors (from the ids the kernel reports, else in child processes) and fills the
// topology with the derived ratios. errorCode/errorNumber: 0/0, or -3 and errno when the shared
// memory cannot be mapped, -2 and errno when the probe child cannot be started; the topology is
// filled from the online processor count then.
void detect_processor_topology(ProcessorTopology* topology, int* errorCode, int* errorNumber);

// 1 when the processor has AVX2 and the system saves its registers, else 0. Read from the C
// library's record of the processor, made once as every program starts, so no CPUID runs here (on
// a virtual machine each one stops the processor for the hypervisor) and nothing runs at start.
int processor_runs_avx2();

// The cores and threads per core of detect_processor_topology, without its walk of the
// processors where the processor's maker makes each processor a core of its own (every maker
// but Intel): the walk reads /proc/cpuinfo, which costs a third of a millisecond on 15
// processors, a large part of a small task's run. The packages are not counted then (0, and
// coresPerPackage 0). Same error codes as detect_processor_topology.
void detect_processor_cores(ProcessorTopology* topology, int* errorCode, int* errorNumber);

// Runs CPUID for the leaf in a guarded child first; only when the child survives runs it here,
// fills result and returns 1. 0 (result untouched) when the child faulted or could not run.
int cpuid_if_safe(uint32_t leaf, CpuidResult* result);

// 1 for "GenuineIntel", 2 for "AuthenticAMD", 0 for other vendors or when leaf 0 cannot be read.
int get_processor_vendor();

// 1 when an Intel processor has the hyper-threading capability bit and the probe finds fewer
// cores than logical processors (at least one core); else 0.
int is_hyperthreading_active();

// 1 when leaf 0 can be read, the vendor is Intel, the highest leaf is not 0, leaf 1 can be read
// and bit 28 of its EDX is set; else 0.
int has_hyperthreading_flag();

// Cores per package as CPUID leaf 4 reports them (1 when the leaf does not exist).
int get_max_cores_per_package();

// Splits the running processor's initial APIC id into package, core and thread ids (each -1 when
// the id cannot be read). Returns the id or -1.
int decompose_apic_id(int* packageId, int* coreId, int* threadId);

// Splits an initial APIC id into package, core and thread ids as decompose_apic_id does (each -1
// when the processor's leaves cannot be read). Returns the id or -1.
int split_apic_id(int id, int* packageId, int* coreId, int* threadId);

// Writes the initial APIC id of each permitted online processor, in processor order, as the
// kernel reports them (/proc/cpuinfo). Returns how many were written (at most capacity), or -1
// when the kernel does not report one for every such processor or the file cannot be read.
int read_permitted_apic_ids(int32_t* ids, int capacity);
