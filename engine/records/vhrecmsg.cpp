// Messages about one record of an input.
#include "engine/records/vhrecmsg.h"

#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/vhwarn.h"

// Wraps name and length in a CountedText for the overload that takes one. A null name is passed on
// as a null pointer, so it stays distinct from an empty name.
void vhIssueRecordTruncationMessage(int32_t joinSide, const char* sourceName,
                                    int32_t sourceNameLength, int32_t maxLength,
                                    double recordNumber, double recordLength) {
  CountedText name{sourceNameLength, const_cast<char*>(sourceName)};
  vhIssueRecordTruncationMessage(joinSide, sourceName != nullptr ? &name : nullptr, maxLength,
                                 recordNumber, recordLength);
}
