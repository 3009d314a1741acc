// Object I/O calls under a frame: a read or write of a byte I/O object (a caller's reader or
// writer, a compressed or remote file) whose object lets a C++ exception out comes back as a
// failed call instead of unwinding through the engine. The engine's own unwinding (ErrorFrameJump)
// passes through unchanged, so raises inside the object still reach their frames.
#pragma once

class VarnholtObjectIO;

constexpr int kMsgObjectException = 774;  // CPPEXCEPTION: an unexpected internal error

// Reads through the object. Returns the bytes read with *status the object's read status (1
// data, 4 end, 2 warning waiting, 0 failure) and *error 0; -1 with *status 0 and *error 774 when
// the object threw.
int objectio_read_framed(VarnholtObjectIO* object, void* buffer, int length, int* status,
                         int* error);
// Writes through the object; the same results with the object's write status.
int objectio_write_framed(VarnholtObjectIO* object, const void* buffer, int length, int* status,
                          int* error);
