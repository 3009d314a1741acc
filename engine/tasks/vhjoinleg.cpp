// The join's output leg: a thread of its own that reads the joined records from a pipe and writes
// them to the join's outputs while the join goes on pairing. The join collects entries (a 2-byte
// big-endian length and the record's bytes) in a 256 KiB buffer and writes it to the pipe when
// the next entry would not fit, and at the end; the pipe holds up to 1 MiB where the system
// allows it. The memory of the outputs' copies, whether the leg or the join's own thread writes
// them, is planned here too (vhcetij_leg_memory).
//
// Invariants: the leg's thread touches only the pipe's read end, the outputs' invocations and
// record buffers, the written counts and legFailed; the join reads those only after the thread
// is joined (legFailed also after a pipe write failed, once the thread has closed its end). A
// write into a pipe whose reader has gone never raises SIGPIPE: the signal is blocked in the
// writing thread for the write and a signal the write made is taken back before it is unblocked.
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/conversions/vhclrio.h"
#include "engine/tasks/vhjpath.h"

struct JoinLegThread {
  pthread_t thread;
};

namespace {

constexpr int kMsgQuit = 77;           // QUIT
constexpr int kMsgNoPort = 2173;       // JNOCPORT
constexpr int kMsgNoThread = 2175;     // JNOTHRD
constexpr int kMsgPortWrite = 2176;    // JCPNTSUC
constexpr int32_t kPortBufferBytes = 256 << 10;
constexpr int kPipeBytes = 1 << 20;
constexpr int32_t kEntryHeader = 2;

void closeFd(int32_t* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

// Writes all bytes to the pipe with SIGPIPE held off this thread; 0 or the error number.
int writeWhole(int fd, const unsigned char* data, int64_t length) {
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  const bool wasPending = sigismember(&pendingBefore, SIGPIPE) == 1;
  int error = 0;
  while (length > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(length));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    data += n;
    length -= n;
  }
  if (error == EPIPE && !wasPending) {
    // The signal this write raised is taken back; one raised before is left to its owner.
    const timespec none{0, 0};
    sigtimedwait(&pipeSignal, nullptr, &none);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return error;
}

// Reads up to length bytes; the bytes read, 0 at the end, -1 on a read failure.
int64_t readSome(int fd, unsigned char* data, int64_t length) {
  for (;;) {
    const ssize_t n = ::read(fd, data, static_cast<size_t>(length));
    if (n >= 0 || errno != EINTR) return n;
  }
}

// The leg's run: entries are cut from what the pipe delivers (an entry may span two reads) and
// written to the outputs; a failed output ends it early with legFailed set.
void* runLeg(void* argument) {
  auto* control = static_cast<JoinControl*>(argument);
  const int64_t capacity = static_cast<int64_t>(kPipeBytes) + 65536 + kEntryHeader;
  // No invocation is attached to this thread: its buffer is its own, not the invocation's.
  auto* buffer = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(capacity)));
  int64_t held = 0;
  int32_t failed = buffer == nullptr ? 1 : 0;
  while (failed == 0) {
    const int64_t n = readSome(control->legReadFd, buffer + held, capacity - held);
    if (n <= 0) {
      // The end of the pipe with a part of an entry left is a failure of the join's writes.
      if (n < 0 || held != 0) failed = 1;
      break;
    }
    held += n;
    int64_t at = 0;
    while (held - at >= kEntryHeader) {
      const int32_t length = (buffer[at] << 8) | buffer[at + 1];
      if (held - at < kEntryHeader + length) break;
      const unsigned char* joined = buffer + at + kEntryHeader;
      const uint16_t sources = vhjoin_present_sources(control, joined);
      if (vhjoin_write_outputs(control, joined, length, sources) < 0) {
        failed = 1;
        break;
      }
      at += kEntryHeader + length;
    }
    if (failed != 0) break;
    std::memmove(buffer, buffer + at, static_cast<size_t>(held - at));
    held -= at;
  }
  std::free(buffer);
  if (failed != 0) {
    control->legErrorNumber =
        vhlasterr_own(control->legErrorText, static_cast<int>(sizeof control->legErrorText));
  }
  __atomic_store_n(&control->legFailed, failed, __ATOMIC_RELEASE);
  closeFd(&control->legReadFd);
  return nullptr;
}

// Writes the collected entries; on a failure the leg is stopped and 77 (the leg failed first)
// or 2176 raised.
void flush(JoinControl* control) {
  JoinPortBuffer& port = control->portBuffer;
  if (port.used == 0) return;
  const int error = writeWhole(control->legWriteFd, port.data, port.used);
  port.used = 0;
  if (error == 0) return;
  vhjoin_abort_leg(control);
  if (__atomic_load_n(&control->legFailed, __ATOMIC_ACQUIRE) != 0) {
    vhjoin_take_failure(control, control->legErrorNumber, control->legErrorText);
    vhperr_raise(kMsgQuit, 1024, 0);
  }
  vhperr_raise(kMsgPortWrite, 1024, 1, kInsertSystemError, &error, 4);
}

}  // namespace

JoinLegMemory vhcetij_leg_memory(double joinMemory, int32_t sides, int32_t outputs,
                                 int32_t longest) {
  constexpr double kMiB = 1048576.0;
  constexpr int32_t kJoinedHeader = 6;  // every joined record holds it
  // The record length between the part every record has and the longest, by the 983 rule.
  const int32_t above = std::max(longest - kJoinedHeader, 0);
  const auto blended = static_cast<int32_t>(
      kJoinedHeader + static_cast<float>(above) * 983.0f / static_cast<float>(above + 983));
  const int32_t length = std::max(blended, 1);
  const int32_t streams = std::max(2 * outputs, 3);
  const double estimate =
      vh_estimate_memory(sides, 2 << 20, 3, length, 4 << 20, length, 4 << 20, streams, length, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, longest, 0);
  JoinLegMemory memory{};
  memory.wanted = std::max(estimate, kMiB);
  memory.taken = std::max(std::min(estimate, 0.1 * joinMemory), kMiB);
  memory.fraction = joinMemory > 0 ? std::min(0.1, memory.taken / joinMemory) : 0.1;
  return memory;
}

bool vhcetij_make_pipe(int32_t* readFd, int32_t* writeFd) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    const int error = errno;
    vhperr(kMsgNoPort, 2, nullptr, 1, kInsertSystemError, &error, 4);
    return false;
  }
  // A pipe that holds several of the join's buffers lets the join fill the next one while the
  // leg writes the last; where the system refuses that size the pipe keeps its own.
  ::fcntl(ends[1], F_SETPIPE_SZ, kPipeBytes);
  *readFd = ends[0];
  *writeFd = ends[1];
  return true;
}

void vhjoin_start_leg(JoinControl* control) {
  if (control->legWriteFd < 0 || control->legWriterThread != nullptr) return;
  control->portBuffer.data = static_cast<unsigned char*>(vhgtmef(kPortBufferBytes));
  control->portBuffer.capacity = kPortBufferBytes;
  control->portBuffer.used = 0;
  auto* leg = static_cast<JoinLegThread*>(vhgtmef(sizeof(JoinLegThread)));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setscope(&attributes, PTHREAD_SCOPE_SYSTEM);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
  const int made = pthread_create(&leg->thread, &attributes, runLeg, control);
  pthread_attr_destroy(&attributes);
  if (made != 0) {
    void* own = leg;
    vhfrmef(&own);
    closeFd(&control->legReadFd);
    closeFd(&control->legWriteFd);
    vhperr_raise(kMsgNoThread, 1024, 1, kInsertInteger, &made, 4);
  }
  control->legWriterThread = leg;
}

void vhjoin_leg_put(JoinControl* control, const unsigned char* joined, int32_t length) {
  JoinPortBuffer& port = control->portBuffer;
  if (port.used + kEntryHeader + length > port.capacity) flush(control);
  unsigned char* entry = port.data + port.used;
  entry[0] = static_cast<unsigned char>(length >> 8);
  entry[1] = static_cast<unsigned char>(length & 0xff);
  std::memcpy(entry + kEntryHeader, joined, static_cast<size_t>(length));
  port.used += kEntryHeader + length;
}

void vhjoin_end_leg(JoinControl* control) {
  if (control->legWriterThread == nullptr) return;
  flush(control);
  vhjoin_abort_leg(control);
  if (__atomic_load_n(&control->legFailed, __ATOMIC_ACQUIRE) != 0) {
    vhjoin_take_failure(control, control->legErrorNumber, control->legErrorText);
    vhperr_raise(kMsgQuit, 1024, 0);
  }
}

void vhjoin_abort_leg(JoinControl* control) {
  // Closing the write end ends the leg's reads; the thread closes the read end itself.
  closeFd(&control->legWriteFd);
  if (control->legWriterThread != nullptr) {
    pthread_join(control->legWriterThread->thread, nullptr);
    void* own = control->legWriterThread;
    control->legWriterThread = nullptr;
    vhfrmef(&own);
  } else {
    closeFd(&control->legReadFd);
  }
  if (control->portBuffer.data != nullptr) {
    void* own = control->portBuffer.data;
    control->portBuffer.data = nullptr;
    vhfrmef(&own);
  }
}
