// References to server connections named in a task, resolved when the connection is used.
#pragma once

#include <cstdint>

struct ServerConnectionReference;
struct TokenLocation;

// A new reference (permanent area) to the connection of that name, unresolved, keeping the line
// and column where the name stands. The text is not copied.
ServerConnectionReference* server_connection_reference_new(const char* name, std::int64_t length,
                                                           const TokenLocation* location);
