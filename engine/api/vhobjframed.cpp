// Object I/O calls under a frame; see vhobjframed.h.
#include "engine/api/vhobjframed.h"

#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vherrframe.h"

namespace {

// Runs the call; a foreign exception becomes -1 with error 774.
template <class Call>
int framed(Call&& call, int* status, int* error) {
  *status = 0;
  *error = 0;
  try {
    int count = 0;
    *status = call(&count);
    return count;
  } catch (const ErrorFrameJump&) {
    throw;  // the engine's own unwinding to an outer frame
  } catch (...) {
    *status = 0;
    *error = kMsgObjectException;
    return -1;
  }
}

}  // namespace

int objectio_read_framed(VarnholtObjectIO* object, void* buffer, int length, int* status,
                         int* error) {
  return framed([&](int* count) { return vhoio_read(object, buffer, length, count); }, status,
                error);
}

int objectio_write_framed(VarnholtObjectIO* object, const void* buffer, int length, int* status,
                          int* error) {
  return framed([&](int* count) { return vhoio_write(object, buffer, length, count); }, status,
                error);
}
