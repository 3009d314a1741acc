// The message for a failed operation on a file or byte I/O object.
#pragma once

#include <cstdint>

class VarnholtObjectIO;

// Issues the caller's message for the failed operation with the object's name and the system
// error (code, else the object's own report text): severity 2 warns and returns, 1024 raises
// and does not return; any other severity is an internal error. The code is normally errno.
void vhchkcnd(int32_t code, int32_t number, int32_t severity, VarnholtObjectIO* object,
              const char* name, int32_t nameLength, const char* extra, int32_t extraLength);
