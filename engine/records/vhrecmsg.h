// Messages about one record of an input.
#pragma once

#include <cstdint>

// Reports that a record was cut to the maximum length: 1864 for a join side (not 0), else 39;
// severity 32, as a record message (vhwarn.h). A null source name is an internal error.
void vhIssueRecordTruncationMessage(int32_t joinSide, const char* sourceName,
                                    int32_t sourceNameLength, int32_t maxLength,
                                    double recordNumber, double recordLength);
