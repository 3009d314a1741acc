// Permission of conversions between engine data types.
#pragma once

#include <cstdint>

constexpr int32_t kMsgUnsupportedConversion = 292;  // DCIV
constexpr int32_t kMsgTargetTooShort = 2747;        // DCTFLIV

// Non-zero when a value of the source code, attributes and length may be converted into the
// target; 0 when not, with *message 292 (unsupported conversion) or 2747 (large-object target
// too short). *message is 0 for an allowed conversion.
int vhconvdf(int32_t sourceCode, const void* sourceAttributes, int32_t sourceLength,
             int32_t targetCode, const void* targetAttributes, int32_t targetLength,
             int32_t* message);

// 1 when the permission table allows the pair (before the datetime, large-object and routine
// checks of vhconvdf).
int vh_conversion_table_allows(int32_t sourceCode, int32_t targetCode);
