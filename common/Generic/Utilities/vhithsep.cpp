// Thousands separators. The digits are first moved to the front of the output and then, three at
// a time from the right, to their final place, so the output may overlap the digits' start.
#include "common/Generic/Utilities/vhithsep.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"

void vhithsep(const char* digits, int digitCount, const char* separator, int separatorLength,
              char* output, int outputSize, int* byteLength, int* characterCount) {
  *byteLength = 0;
  *characterCount = 0;
  if (digitCount <= 0) return;
  if (separatorLength <= 0) reportInternalError(__FILE__, 143);

  long separators = (digitCount - 1) / 3;
  long total = digitCount + static_cast<long>(separatorLength) * separators;
  if (total > outputSize) return;

  memmove(output, digits, static_cast<size_t>(digitCount));
  long from = digitCount;  // end of the digits not yet placed
  long to = total;         // end of their final place
  while (from > 3) {
    from -= 3;
    to -= 3;
    memmove(output + to, output + from, 3);
    to -= separatorLength;
    memcpy(output + to, separator, static_cast<size_t>(separatorLength));
  }
  memset(output + total, ' ', static_cast<size_t>(outputSize - total));
  *byteLength = static_cast<int>(total);
  *characterCount = static_cast<int>(digitCount + separators);
}
