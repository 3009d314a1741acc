// Report output; see vhrptort.h.
#include "engine/reports/vhrptort.h"

#include "engine/reports/TLine.h"
#include "engine/reports/vhdtype.h"

namespace {

// Copies report lines into a caller's buffer as length-prefixed records, resuming across calls.
// The cursor holds the position between calls, and the call that copies the last line frees both
// cursor and pages, so the caller must not keep its own pointers to them.
constexpr int kCaseLineTooLong = 206;

// The length as a big-endian unsigned integer of width bytes.
void writeLength(char* at, int32_t width, uint32_t length) {
  // Fills from the last byte back: length 300 in width 2 gives the bytes 1 and 44.
  for (int32_t i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>(length & 0xFFu);
    length >>= 8;
  }
}

}  // namespace

int32_t vhrptort(TLineSet** pages, LineCursor** cursor, const ReportTargetShape& target,
                 char** pointers, int32_t maximumCount, char* buffer, int64_t bufferSize,
                 int32_t* outputPending) {
  if (*pages == nullptr) {
    *outputPending = 0;
    return 0;
  }
  if (*cursor == nullptr) *cursor = linecursor_new(*pages);
  const int32_t width = target.prefixWidth;
  int32_t written = 0;
  int64_t left = bufferSize;
  // Tests room for the longest record, not the next line, so a call can stop although a short line
  // would still fit.
  while (left >= target.maximumRecordLength && !linecursor_at_end(*cursor) &&
         written < maximumCount) {
    TLine* line = linecursor_current(*cursor);
    linecursor_advance(*cursor);
    const int32_t length = line->length();
    if (left < int64_t{width} + length) vhdtype_stop("vhrptort", kCaseLineTooLong);
    pointers[written++] = buffer;
    writeLength(buffer, width, static_cast<uint32_t>(length));
    line->copyTo(buffer + width);
    buffer += width + length;
    left -= width + length;
  }
  if (!linecursor_at_end(*cursor)) {
    *outputPending = 1;
    return written;
  }
  // The cursor was made over the pages, so it goes first.
  linecursor_delete(*cursor);
  delete *pages;
  *cursor = nullptr;
  *pages = nullptr;
  *outputPending = 0;
  return written;
}
