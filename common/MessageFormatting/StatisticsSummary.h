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

struct SourceStatistics {
  const CountedText* description;
  const CountedText* modification;  // or null
  const CountedText* number;        // or null
  int32_t side;                     // 0 single input, 1 left, 2 right
  SourceStatistics* next;
};

struct TargetStatistics {
  const CountedText* description;
  const CountedText* modification;  // or null
  const CountedText* number;        // "n", or "n.m" for partition m of target n
  DescriptionLine* layouts;         // or null
  double recordsOutput;
  double dataOutput;
  double recordsDeleted;  // -1 until set
  double dataDeleted;     // -1 until set
  double recordLength;
  TargetStatistics* next;
};

struct SourceStatisticsList {
  SourceStatistics* first;
  SourceStatistics* last;
};

struct TargetStatisticsList {
  TargetStatistics* first;
  TargetStatistics* last;
};

// Kind 1 (sort, merge, copy, aggregate) uses figures 1-7: records and data read, records and
// data processed, input records and data deleted, input record length. Kind 2 (join) uses all
// 18: read left/right, paired left/right, unpaired left/right (-1 when they do not apply),
// deleted left/right, record length left/right.
struct StatisticsSummary {
  int32_t kind;
  SourceStatisticsList* sources;
  double figures[18];
  TargetStatisticsList* targets;
  double virtualMemory;        // MB
  double physicalMemory;       // MB
  double taskMemoryGuideline;  // MB, 0 none
  double jobMemoryGuideline;   // MB, 0 none
  double workspace;            // bytes
  int64_t elapsedTicks;
  int64_t cpuTicks;
  void* statisticsModule;  // the statistics module's own word
};
