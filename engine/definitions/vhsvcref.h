// References to server connections named in a task, resolved when the connection is used.
#pragma once

#include <cstdint>

struct ServerConnectionReference;
struct TokenLocation;

// A new reference (permanent area) to the connection of that name, unresolved, keeping the line
// and column where the name stands. The text is not copied.
ServerConnectionReference* server_connection_reference_new(const char* name, std::int64_t length,
                                                           const TokenLocation* location);

// Asks the connection of the reference whether the name denotes a mainframe data set (an FTP
// connection to a mainframe: the name lies under its data-set root). The remote connections are
// not built yet: the question ends the run with message 1402.
bool server_connection_is_mainframe_dataset(const ServerConnectionReference* reference,
                                            const char* name, std::int64_t length);
