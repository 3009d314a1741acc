// References to server connections named in a task (/SERVERCONNECTION), resolved when the
// connection is first used, and the connection objects made for them on demand.
//
// A reference moves once from unresolved (0) to resolved (1) or not found (2); a name that is
// not defined is reported once (2060) and later resolutions answer 0 silently. A connection
// object belongs to the invocation's object collector, which deletes it with the run context;
// a reference only points to it. Clones start without a connection.
#pragma once

#include <cstdint>

struct AuthenticationItem;
struct ServerConnectionDefinition;
struct ServerConnectionReference;
struct TokenLocation;
class RemoteServerConnectionInterface;

// A new reference (permanent area) to the connection of that name, unresolved, keeping the line
// and column where the name stands. The text is not copied.
ServerConnectionReference* server_connection_reference_new(const char* name, std::int64_t length,
                                                           const TokenLocation* location);

// Zeroed records of the permanent area: a definition of kind 2 (not set), an authentication of
// method 1 (password), an unresolved reference.
ServerConnectionDefinition* vhserverdef_new();
AuthenticationItem* vhserverauth_new();
ServerConnectionReference* vhserverref_new();

// A new reference (permanent area) sharing state, definition and connection with reference.
ServerConnectionReference* server_connection_reference_copy(
    const ServerConnectionReference* reference);
// A new reference (general area) with the name duplicated and no connection; a resolved one
// owns a duplicate of its definition (texts and authentication copied, positions cleared).
ServerConnectionReference* vhserverref_clone(const ServerConnectionReference* reference);

// 1 when the name resolves to a /SERVERCONNECTION of the task, else 0 (reported once).
int vhserverref_resolve(ServerConnectionReference* reference);
// 0 when the reference does not resolve; else copies the first min(*length, host length)
// bytes of the host to buffer (no terminator), sets *length to that count and answers 1.
int vhserverref_get_host(ServerConnectionReference* reference, char* buffer, int* length);

// A new, unconnected connection object for the definition (FTP or Secure FTP), with a password
// given in clear passed on scrambled; null for another kind. The caller owns it.
RemoteServerConnectionInterface* vhserverdef_create_connection(
    const ServerConnectionDefinition* definition);
// True when the reference holds a connected connection afterwards: made, registered with the
// invocation's object collector and connected on the first request. A warning of the connect
// is reported and the connection used; a failed connect reports its messages and answers false.
bool vhserverref_get_connection(ServerConnectionReference* reference);

// Whether the name denotes a mainframe data set on the reference's server (an FTP connection to
// an MVS server, the name under its data-set root). Connects on first use; false when the
// connection cannot be had.
bool server_connection_is_mainframe_dataset(const ServerConnectionReference* reference,
                                            const char* name, std::int64_t length);
