// The digit-string reader; see vhdigstr.h. Not built yet: it ends the run with message 1402.
#include "engine/conversions/vhdigstr.h"

#include "engine/api/vherrframe.h"

void vh_read_digit_string(const char*, const char*, const char*, const char*, double, double*,
                          int32_t*, int32_t*) {
  vh_raise_not_built("not built: digit strings of date masks");
}
