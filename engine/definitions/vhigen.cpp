// The key comparison set-up is not built yet: the run ends with message 1402.
#include "engine/definitions/vhigen.h"

#include "engine/api/vherrframe.h"

void vhigen(KeyDescList*, int32_t, int32_t) { vh_raise_not_built(); }
