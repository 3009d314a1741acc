// Conversions from scientific notation; see vhcvsn.h. The reading step needs the number scanner,
// which is not built: every member ends the run with message 1402.
#include "engine/definitions/vhcvsn.h"

#include "engine/api/vherrframe.h"

int vh_scientific_convert(int32_t, const void*, int32_t, void*, int32_t, ConversionStatus*) {
  vh_raise_not_built();
}

int vh_scientific_numeric_text(const void*, int32_t, char*, int32_t*, char**, int32_t*,
                               ConversionStatus*) {
  vh_raise_not_built();
}
