// Report output: finished report lines copied into a target's output buffer, one record per line
// (a big-endian length prefix of the target's width, then the line's bytes; a blank line is a
// record of length 0).
#pragma once

#include <cstdint>

class TLineSet;
struct LineCursor;

// What the output road needs of the report target's record descriptor.
struct ReportTargetShape {
  int32_t prefixWidth;          // bytes of the length prefix in front of each line
  int32_t maximumRecordLength;  // the room one more record needs, prefix included
};

// Writes lines of the pages from the cursor on (a cursor is made on the first call) while the
// buffer has room for a longest record and fewer than maximumCount records were written; each
// record's start goes into the next pointer slot. When lines remain, *outputPending is 1 and the
// next call goes on with them; when the last line is written, the cursor and the pages are
// deleted and both variables cleared. Without pages nothing is written. Returns the records
// written. A line longer than the room left is a broken invariant of the caller's maximum.
int32_t vhrptort(TLineSet** pages, LineCursor** cursor, const ReportTargetShape& target,
                 char** pointers, int32_t maximumCount, char* buffer, int64_t bufferSize,
                 int32_t* outputPending);
