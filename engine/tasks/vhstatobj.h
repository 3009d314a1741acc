// The statistics block of a run: memory use, work space, per-input-side and per-target counts,
// as the statistics queries, the end-of-run report and a parent invocation read them.
#pragma once

#include <cstdint>

struct CountedText;

// A source of an input side: its label ("1", "2.1", ...) and its name.
struct StatisticsSourceName {
  const CountedText* label;
  const CountedText* name;
  const CountedText* version;  // when it was last modified, or none
};

struct InputSideStatistics {
  double recordsRead;
  double recordsDeleted;
  double recordsProcessed;  // went through the application (sorted, merged, copied, joined)
  double recordsPaired;     // join only
  int32_t longestRead;
  double bytesRead;
  double bytesDeleted;
  double bytesProcessed;
  double bytesPaired;
  int32_t longestDelivered;
  double recordsKept;       // the input's own counters of records and bytes kept
  double bytesKept;
  int32_t sourceCount;
  StatisticsSourceName* sources;
};

// One target's figures (the report hands them to the formatter as a layout node).
struct TargetStatistics {
  int32_t longestWritten;
  double recordsWritten;
  double recordsDeleted;
  double bytesWritten;
  double bytesDeleted;
  const CountedText* name;
  const CountedText* version;          // when it was last modified, or none
  void* layouts;                       // the target's record layouts, or none
  int32_t partitioned;                 // 1: partitions holds the figures per partition
  TargetStatistics* partitions;        // a list through next
  TargetStatistics* next;              // the next partition of the same target
};

struct RunStatistics {
  double virtualMemoryMB;        // allocated by the engine, MiB rounded up
  double physicalMemoryMB;       // high-water mark of memory in use, MiB rounded up
  double taskMemoryGuidelineMB;  // 0 when the task gave none
  double jobMemoryGuidelineMB;   // 0 when the job gave none
  int32_t workspaceCount;        // 1 when the run used sortwork
  double* workspaceBytes;
  int32_t sideCount;             // 1; 2 for a join
  int32_t unpairedSuppressedSide;  // 0, or the side whose paired and unpaired counts are hidden
  InputSideStatistics* inputs;
  double processedRecords;       // copies of the first input's counters
  double processedBytes;
  int32_t longestDelivered;
  int32_t targetCount;
  TargetStatistics* targets;
};
