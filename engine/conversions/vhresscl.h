// Scales of arithmetic results.
#pragma once

#include <cstdint>

// Adjusts an arithmetic result of length bytes to its scale. Not built yet: message 1402.
void vh_normalise_result_scale(int32_t scale, void* value, int32_t length);
