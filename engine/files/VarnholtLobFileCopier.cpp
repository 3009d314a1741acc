// The large-object file copier; see VarnholtLobFileCopier.h.
#include "engine/files/VarnholtLobFileCopier.h"

#include "engine/api/vherrframe.h"

int VarnholtLobFileCopier::convert(const void*, int32_t, void*, int32_t) {
  vh_raise_not_built("not built: copying large-object files");
}

int32_t vh_lob_converted_length(const void*, int32_t, const void*) {
  vh_raise_not_built("not built: copying large-object files");
}
