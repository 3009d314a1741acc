// The end-of-run statistics as numbers, for the job-log XML statistics element; the statistics
// module fills it.
#pragma once

#include <cstdint>

struct CountedText;

// One line of a description: a name and its last modification, either may be null.
struct DescriptionLine {
  const CountedText* text;
  const CountedText* modification;
  DescriptionLine* next;
};

// One source or one target of the run with its record layouts, as the formatter lists them.
// Sources carry their side (0 single input, 1 left, 2 right) and no counts; targets carry their
// number and what was written to them.
struct StatisticsLayoutNode {
  const CountedText* name = nullptr;
  const CountedText* version = nullptr;  // when it was last modified, or null
  const CountedText* label = nullptr;    // a source's label; a target's "n", or "n.m" for a partition
  int32_t number = 0;                    // the source's side, or the target number
  DescriptionLine* layouts = nullptr;    // each layout's name and version, or null
  double recordsWritten = -1.0;          // targets only, from here on
  double bytesWritten = -1.0;
  int32_t longestRecord = 0;
  double recordsDeleted = -1.0;
  double bytesDeleted = -1.0;
  StatisticsLayoutNode* next = nullptr;
};

// A list of nodes with its head and tail.
struct StatisticsLayoutList {
  StatisticsLayoutNode* first;
  StatisticsLayoutNode* last;
};

// Kind 1 (sort, merge, copy, aggregate) uses figures 1-7: records and data read, records and
// data processed, input records and data deleted, input record length. Kind 2 (join) uses all
// 18: read left/right, paired left/right, unpaired left/right (-1 when they do not apply),
// deleted left/right, record length left/right.
struct StatisticsSummary {
  int32_t kind;
  StatisticsLayoutList* sources;
  double figures[18];
  StatisticsLayoutList* targets;
  double virtualMemory;        // MB
  double physicalMemory;       // MB
  double taskMemoryGuideline;  // MB, 0 none
  double jobMemoryGuideline;   // MB, 0 none
  double workspace;            // bytes
  int64_t elapsedTicks;
  int64_t cpuTicks;
  void* statisticsModule;  // the statistics module's own word
};
