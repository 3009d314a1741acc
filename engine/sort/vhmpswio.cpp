// Output of a pipeline stage to the MPP_OUTPUT descriptors; see vhmpswio.h.
#include "engine/sort/vhmpswio.h"

#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"

namespace {

// Sends batches of records to the descriptors listed in MPP_OUTPUT, choosing the output for each
// batch by group size. All functions share g_output, which lending a buffer or reading the
// variable creates and vhmpswio_end destroys. vhmpswrt picks the output, vhmpswio_write_batch lets
// the mover pack records into a buffer, and writeAll empties that buffer before it is filled
// again. Draining between stages drops the buffers but keeps the outputs and their group counters.
constexpr int kMsgNotDefined = 499;     // SWUDF
constexpr int kMsgBadMppOutput = 3170;  // MPPOUTIV
constexpr int kMsgOutputIoError = 184;    // the output's I/O error
constexpr int64_t kOwnBufferBytes = 1 << 20;

// One per process: the roles run one task per process.
MppOutput* g_output = nullptr;

MppOutput* made() {
  if (g_output == nullptr) {
    g_output = new MppOutput{};
  }
  return g_output;
}

[[noreturn]] void refuse(const char* text, const char* reason) {
  vhperr_raise(kMsgBadMppOutput, 1024, 2, kInsertText, reason, static_cast<int>(std::strlen(reason)),
               kInsertText, text, static_cast<int>(std::strlen(text)));
}

// Reads one decimal number at *p (digits only); advances past it. Refuses a number beyond int32.
bool number(const char** p, int32_t* value) {
  // On failure *p and *value stay unchanged. The limit is tested after each digit, so the 64-bit v
  // cannot overflow however long the digit string is.
  const char* q = *p;
  int64_t v = 0;
  if (*q < '0' || *q > '9') return false;
  while (*q >= '0' && *q <= '9') {
    v = v * 10 + (*q - '0');
    if (v > INT32_MAX) return false;
    ++q;
  }
  *value = static_cast<int32_t>(v);
  *p = q;
  return true;
}

void skipBlanks(const char** p) {
  while (**p == ' ') ++*p;
}

void writeAll(int32_t descriptor, const char* data, int64_t length) {
  while (length > 0) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a call
    // interrupted by a signal is repeated.
    const ssize_t n = ::write(descriptor, data, static_cast<size_t>(length));
    if (n < 0) {
      if (errno == EINTR) continue;
      char name[24];
      const int nameLength = std::snprintf(name, sizeof name, "MPP output %d", descriptor);
      const int32_t error = errno;
      vhperr_raise(kMsgOutputIoError, 1024, 2, kInsertText, name, nameLength, kInsertInteger, &error,
                   4);
    }
    data += n;
    length -= n;
  }
}

}  // namespace

MppOutput* vhmpswio_current() { return g_output; }

void vhmpswio_add_buffer(char* start, int64_t length) {
  MppOutput* m = made();
  // Room grows 0, 4, 8, 16. Growing replaces the array, so a pointer from vhmpswio_free_buffer
  // does not outlive another added buffer; the lent memory itself is not moved.
  if (m->bufferCount == m->bufferRoom) {
    const int32_t room = m->bufferRoom == 0 ? 4 : m->bufferRoom * 2;
    auto* grown = new MppBuffer[static_cast<size_t>(room)];
    if (m->bufferCount > 0) std::memcpy(grown, m->buffers, sizeof(MppBuffer) * m->bufferCount);
    delete[] m->buffers;
    m->buffers = grown;
    m->bufferRoom = room;
  }
  m->buffers[m->bufferCount++] = MppBuffer{start, length};
}

void vhmpswio_init(MppRecordMover mover) {
  MppOutput* m = made();
  const char* text = std::getenv("MPP_OUTPUT");
  if (text == nullptr) {
    vhperr_raise(kMsgNotDefined, 1024, 1, kInsertText, "MPP_OUTPUT", 10);
  }
  // After this pass a number can only be followed by a digit, a blank or the end. A minus sign is
  // refused here, so parsed group sizes are 0 or more.
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c != ' ' && (*c < '0' || *c > '9')) refuse(text, "only blanks and digits");
  }
  const char* p = text;
  skipBlanks(&p);
  int32_t count = 0;
  // "2 5 3 6 3 " names two outputs, descriptors 5 and 6, each with group size 3.
  if (!number(&p, &count) || count < 1) refuse(text, "a count of at least 1 first");
  auto* outputs = new MppOutputDescriptor[static_cast<size_t>(count)];
  for (int32_t i = 0; i < count; ++i) {
    int32_t descriptor = 0;
    int32_t group = 0;
    // refuse does not return, so each failing branch deletes the array first. "2 5 3 6" ends here
    // or at the matching test below, because no blank follows the 6.
    if (*p != ' ') {
      delete[] outputs;
      refuse(text, "a blank after each number");
    }
    skipBlanks(&p);
    if (!number(&p, &descriptor)) {
      delete[] outputs;
      refuse(text, "a descriptor for each output");
    }
    if (*p != ' ') {
      delete[] outputs;
      refuse(text, "a blank after each number");
    }
    skipBlanks(&p);
    if (!number(&p, &group)) {
      delete[] outputs;
      refuse(text, "a group size for each output");
    }
    outputs[i] = MppOutputDescriptor{descriptor, group, 0};
  }
  if (*p != ' ') {
    delete[] outputs;
    refuse(text, "a blank after the last number");
  }
  skipBlanks(&p);
  if (*p != '\0') {
    delete[] outputs;
    refuse(text, "no more numbers than the count names");
  }
  // Stored only once the whole text has passed, so a refused text leaves count at 0 and the next
  // vhmpswrt reads the variable again.
  m->outputs = outputs;
  m->count = count;
  m->current = 0;
  m->mover = mover;
}

MppBuffer* vhmpswio_free_buffer() {
  MppOutput* m = made();
  if (m->bufferCount == 0) {
    // The run lent none: the writer works in one buffer of its own.
    m->ownBuffer = new char[kOwnBufferBytes];
    // Registered like a lent buffer, so it stays the first one, and the one in use, until the next
    // drain.
    vhmpswio_add_buffer(m->ownBuffer, kOwnBufferBytes);
  }
  return &m->buffers[0];
}

void vhmpswio_drain() {
  MppOutput* m = g_output;
  if (m == nullptr) return;
  delete[] m->buffers;
  m->buffers = nullptr;
  m->bufferCount = 0;
  m->bufferRoom = 0;
  delete[] m->ownBuffer;
  m->ownBuffer = nullptr;
}

void vhmpswio_write_batch(char* const* records, int32_t count, int32_t output) {
  MppOutput* m = g_output;
  const MppBuffer& buffer = *vhmpswio_free_buffer();
  const int32_t descriptor = m->outputs[output].descriptor;
  int32_t done = 0;
  // If records take 4096 bytes each, a 1 MiB buffer holds 256, and 1000 records go out in four
  // rounds: 256, 256, 256 and 232.
  while (done < count) {
    int32_t moved = 0;
    int64_t used = 0;
    m->mover(records + done, count - done, buffer.start, buffer.length, &moved, &used);
    // Without this stop, a mover that places nothing would keep the loop running forever.
    if (moved <= 0) reportInternalError("VHMPSWIO", 1);  // a buffer smaller than a record
    writeAll(descriptor, buffer.start, used);
    done += moved;
  }
}

void vhmpswrt(MppRecordMover mover, char* const* records, int32_t count) {
  MppOutput* m = g_output;
  if (m == nullptr) reportInternalError("VHMPSWRT", 1);
  // The mover is taken only when the variable is read; later calls use the stored one, whatever
  // they pass.
  if (m->count == 0) vhmpswio_init(mover);
  if (m->count == 1) {
    vhmpswio_write_batch(records, count, 0);
    return;
  }
  MppOutputDescriptor& current = m->outputs[m->current];
  // current is not advanced here, so the batches that follow also go to every output.
  if (current.groupSize <= 0) {
    for (int32_t i = 0; i < m->count; ++i) vhmpswio_write_batch(records, count, i);
    return;
  }
  // With two outputs of group size 2, successive batches go to outputs 0 0 1 1 1 0 0 0: the batch
  // that causes the switch is written without being counted.
  if (current.counter < current.groupSize) {
    ++current.counter;
    vhmpswio_write_batch(records, count, m->current);
    return;
  }
  current.counter = 0;
  m->current = (m->current + 1) % m->count;
  vhmpswio_write_batch(records, count, m->current);
}

void vhmpswio_end() {
  MppOutput* m = g_output;
  if (m == nullptr) return;
  vhmpswio_drain();
  // count is 0 when the variable was never read, so nothing is closed then.
  for (int32_t i = m->count - 1; i >= 0; --i) ::close(m->outputs[i].descriptor);
  delete[] m->outputs;
  delete m;
  g_output = nullptr;
}
