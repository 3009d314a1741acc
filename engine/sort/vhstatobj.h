// The figures an application keeps while it runs, as the statistics queries read them: per
// source, per target, per sortwork area and per join side, plus the records processed.
#pragma once

#include <cstdint>

struct RunSourceFigures {
  std::uint64_t records;
  std::uint64_t bytes;
  std::uint64_t deleted;   // records deleted on input
  std::uint64_t longest;   // longest record read
};

struct RunTargetFigures {
  std::uint64_t records;
  std::uint64_t bytes;
  std::uint64_t deleted;   // records deleted on output
  std::uint64_t longest;   // longest record written
};

struct JoinSideFigures {
  std::uint64_t recordsRead;
  std::uint64_t secondRecords;  // the records that the side's net count leaves out
  std::uint64_t deleted;
  std::uint64_t bytesRead;
  std::uint64_t secondBytes;    // the bytes of those records
  std::uint64_t longest;
};

struct RunStatistics {
  std::int32_t sourceCount;
  RunSourceFigures* sources;
  std::int32_t targetCount;
  RunTargetFigures* targets;        // by output number - 1
  std::uint64_t recordsProcessed;
  std::uint64_t bytesProcessed;
  std::uint64_t longestProcessed;
  std::int32_t sortworkAreaCount;
  std::uint64_t* sortworkUsed;      // bytes used per sortwork area
  std::int32_t joinSourceCount;     // 0 for other applications
  std::int32_t joinSideCount;
  JoinSideFigures* sides;           // by side - 1
  std::int32_t markedSide;          // the side whose net figures read 0 (0 for none)
  std::int32_t sideCount;           // input sides: 1, 2 for a join
};
