// Field encoding routines; see vhfldenc.h. Not built yet: they end the run with message 1402.
#include "engine/definitions/vhfldenc.h"

#include "engine/api/vherrframe.h"

int vh_encode_key_to_signed(const void*, int32_t, void*, int32_t, const void*,
                            ConversionStatus*) {
  vh_raise_not_built();
}
int vh_encode_key_to_unsigned(const void*, int32_t, void*, int32_t, const void*,
                              ConversionStatus*) {
  vh_raise_not_built();
}
int vh_encode_signed_to_key(const void*, int32_t, void*, int32_t, const void*,
                            ConversionStatus*) {
  vh_raise_not_built();
}
int vh_encode_unsigned_to_key(const void*, int32_t, void*, int32_t, const void*,
                              ConversionStatus*) {
  vh_raise_not_built();
}
