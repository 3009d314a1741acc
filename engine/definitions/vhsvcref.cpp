// References to server connections; see vhsvcref.h.
#include "engine/definitions/vhsvcref.h"

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/language/vhscan.h"

ServerConnectionReference* server_connection_reference_new(const char* name, std::int64_t length,
                                                           const TokenLocation* location) {
  auto* reference =
      static_cast<ServerConnectionReference*>(vhgtmps(sizeof(ServerConnectionReference)));
  reference->nameLength = length;
  reference->name = name;
  reference->resolutionState = 0;
  if (location != nullptr) {
    reference->location = TextPosition{location->startLine, location->startColumn};
  }
  return reference;
}

bool server_connection_is_mainframe_dataset(const ServerConnectionReference*, const char*,
                                            std::int64_t) {
  vh_raise_not_built("not built: mainframe data sets of a server connection");
}
