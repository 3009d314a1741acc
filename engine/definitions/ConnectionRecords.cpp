// Connection records; see ConnectionRecords.h.
#include "engine/definitions/ConnectionRecords.h"

#include "engine/api/vhmem.h"

ServerConnectionDefinition* vh_new_server_connection_definition() {
  auto* definition =
      static_cast<ServerConnectionDefinition*>(vhgtmps(sizeof(ServerConnectionDefinition)));
  // The cleared record's 0 would mean FTP, so 2 marks a protocol not yet chosen.
  definition->protocol = 2;
  return definition;
}

AuthenticationItem* vh_new_authentication_item() {
  auto* item = static_cast<AuthenticationItem*>(vhgtmps(sizeof(AuthenticationItem)));
  // Password is the starting method; a cleared 0 would mean none.
  item->method = 1;
  return item;
}
