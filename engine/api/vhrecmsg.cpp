// Messages about one record of an input.
#include "engine/api/vhrecmsg.h"

#include <cstdio>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhperr.h"

// Raises a severity 32 message for an input record whose length is over the maximum. A nonzero
// joinSide selects message 1864, which also names the side; otherwise message 39 goes out with the
// remaining inserts.
void vhIssueRecordTruncationMessage(int32_t joinSide, const char* sourceName,
                                    int32_t sourceNameLength, int32_t maxLength,
                                    double recordNumber, double recordLength) {
  if (sourceName == nullptr) reportInternalError(__FILE__, __LINE__);
  char number[32];
  char length[32];
  // Printing the doubles as digits keeps values beyond a 4-byte integer insert: 5000000000 becomes
  // ten characters, and the return value serves as the insert's length.
  const int numberLength = std::snprintf(number, sizeof number, "%.0f", recordNumber);
  const int lengthLength = std::snprintf(length, sizeof length, "%.0f", recordLength);
  if (joinSide != 0) {
    vhperr(1864, 32, nullptr, 5, kInsertText, number, numberLength, kInsertText, sourceName,
           sourceNameLength, kInsertInteger, &joinSide, 4, kInsertText, length, lengthLength,
           kInsertInteger, &maxLength, 4);
  } else {
    vhperr(39, 32, nullptr, 4, kInsertText, number, numberLength, kInsertText, sourceName,
           sourceNameLength, kInsertText, length, lengthLength, kInsertInteger, &maxLength, 4);
  }
}
