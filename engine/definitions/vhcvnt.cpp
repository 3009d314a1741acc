// Decimal text normalisers; see vhcvnt.h. Not built yet: the members end the run with message
// 1402.
#include "engine/definitions/vhcvnt.h"

#include "engine/api/vherrframe.h"

int vh_decimal_numeric_text(int32_t, const void*, int32_t, char*, int32_t*, char**, int32_t*,
                            ConversionStatus*) {
  vh_raise_not_built();
}
