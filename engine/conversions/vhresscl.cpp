// Scales of arithmetic results; see vhresscl.h.
#include "engine/conversions/vhresscl.h"

#include "engine/api/vherrframe.h"

void vh_normalise_result_scale(int32_t, void*, int32_t) {
  vh_raise_not_built("not built: the result scale rules of record layouts");
}
