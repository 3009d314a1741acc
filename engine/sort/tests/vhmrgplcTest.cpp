// The write queue of the roads that write at their places: buffers that gatherers on other
// threads hand over reach every target at their own places, whatever the ring sizes, with a
// gatherer on the master's own thread too, and a failed write stops the queue without leaving a
// gatherer waiting.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/sort/tests/TestFiles.h"
#include "engine/sort/vhmrgplc.h"

namespace {

// A file of a given head in a fresh temporary folder, open for reading and writing (or
// reading only).
struct Target {
  explicit Target(const std::string& head, int flags = O_RDWR) {
    char name[] = "/tmp/vhmrgplcXXXXXX";
    const int made = mkstemp(name);
    path = name;
    if (made >= 0) {
      writeFile(path, head);
      close(made);
    }
    fd = open(path.c_str(), flags);
  }
  ~Target() {
    if (fd >= 0) close(fd);
    unlink(path.c_str());
  }
  std::string path;
  int fd = -1;
};

// The bytes gatherer g puts in its piece p: letters that differ from piece to piece and from
// gatherer to gatherer, so that a buffer written after it was taken again shows.
std::string pieceOf(int g, int p, int64_t bytes) {
  std::string s(static_cast<size_t>(bytes), '\0');
  for (int64_t i = 0; i < bytes; ++i) s[i] = static_cast<char>('A' + (g * 7 + p * 3 + i) % 26);
  return s;
}

// Gatherer g's pieces follow those of the gatherers before it: its stretch starts there.
void gather(MergePlacedWrite* w, int g, int pieces, int64_t bytes) {
  w->offset = int64_t{g} * pieces * bytes;
  for (int p = 0; p < pieces; ++p) {
    int64_t room = 0;
    unsigned char* buffer = vh_placed_buffer(w, &room);
    if (buffer == nullptr) break;
    const std::string data = pieceOf(g, p, bytes);
    std::memcpy(buffer, data.data(), data.size());
    if (!vh_placed_hand_over(w, buffer, bytes)) break;
  }
  vh_placed_range_gathered(w);
}

// The master's part until every ring's range has ended and nothing waits.
void writeUntilGathered(PlacedWriteQueue* q, int rings) {
  std::vector<bool> ended(static_cast<size_t>(rings), false);
  int left = rings;
  while (left > 0 || !vh_placed_queue_drained(q)) {
    bool any = vh_placed_queue_write(q);
    for (int r = 0; r < rings; ++r) {
      if (!ended[r] && vh_placed_queue_gathered(q, r)) {
        ended[r] = true;
        --left;
        any = true;
      }
    }
    if (!any) vh_placed_queue_wait(q, 2);
  }
}

struct Queue {
  Queue(const int* fds, const int64_t* places, int32_t count, int32_t rings, int32_t buffers,
        int64_t bytes)
      : memory(static_cast<size_t>(vh_placed_queue_bytes(rings, buffers))),
        copies(static_cast<size_t>(rings * buffers * bytes)) {
    q = vh_placed_queue_make(memory.data(), fds, places, count, copies.data(), buffers * bytes,
                             rings, buffers, bytes);
  }
  ~Queue() { vh_placed_queue_end(q); }
  MergePlacedWrite writeOf(const int* fds, const int64_t* places, int32_t count, int32_t ring) {
    return MergePlacedWrite{fds, places, count, 0, -1, 0, -1, q, ring};
  }
  std::vector<std::max_align_t> memory;
  std::vector<unsigned char> copies;
  PlacedWriteQueue* q;
};

// Every gatherer's pieces land at their places behind each target's head, in rings of one
// buffer (each piece waits for the write of the one before), of a few and of more than a
// gatherer hands over; with `inline`, ring 0's gatherer runs on the master's thread, the one
// that made the queue.
TEST(PlacedWriteQueue, HandedBuffersReachTheirPlacesInEveryTarget) {
  struct Case {
    const char* what;
    int rings;
    int buffers;
    int pieces;
    int64_t bytes;
    bool inlineGatherer;
  };
  const Case cases[] = {
      {"one buffer a ring", 3, 1, 40, 4096, false},
      {"a few buffers", 4, 3, 60, 1000, false},
      {"more buffers than pieces", 2, 8, 5, 333, false},
      {"a gatherer on the master's thread", 3, 2, 30, 512, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Target first("head");
    Target second("a longer head");
    ASSERT_GE(first.fd, 0);
    ASSERT_GE(second.fd, 0);
    const int fds[] = {first.fd, second.fd};
    const int64_t places[] = {4, 13};
    Queue queue(fds, places, 2, c.rings, c.buffers, c.bytes);
    std::vector<MergePlacedWrite> writes;
    for (int r = 0; r < c.rings; ++r) writes.push_back(queue.writeOf(fds, places, 2, r));
    std::vector<std::thread> gatherers;
    for (int r = c.inlineGatherer ? 1 : 0; r < c.rings; ++r) {
      gatherers.emplace_back(gather, &writes[r], r, c.pieces, c.bytes);
    }
    if (c.inlineGatherer) gather(&writes[0], 0, c.pieces, c.bytes);
    writeUntilGathered(queue.q, c.rings);
    for (auto& t : gatherers) t.join();
    int32_t target = -1;
    int32_t error = 0;
    EXPECT_FALSE(vh_placed_queue_failure(queue.q, &target, &error));
    std::string data;
    for (int g = 0; g < c.rings; ++g) {
      for (int p = 0; p < c.pieces; ++p) data += pieceOf(g, p, c.bytes);
    }
    EXPECT_TRUE(readFile(first.path) == "head" + data);
    EXPECT_TRUE(readFile(second.path) == "a longer head" + data);
  }
}

// A target that cannot be written stops the queue at its first write: the queue tells which
// target and why, the gatherers' waits for a buffer and their hand-overs answer at once (none
// is left waiting for a write that will not come), and nothing further is written.
TEST(PlacedWriteQueue, AFailedWriteStopsTheQueue) {
  Target first("");
  Target second("", O_RDONLY);
  ASSERT_GE(first.fd, 0);
  ASSERT_GE(second.fd, 0);
  const int fds[] = {first.fd, second.fd};
  const int64_t places[] = {0, 0};
  constexpr int kRings = 3;
  constexpr int kPieces = 50;
  Queue queue(fds, places, 2, kRings, 1, 256);
  std::vector<MergePlacedWrite> writes;
  for (int r = 0; r < kRings; ++r) writes.push_back(queue.writeOf(fds, places, 2, r));
  std::vector<std::thread> gatherers;
  for (int r = 0; r < kRings; ++r) gatherers.emplace_back(gather, &writes[r], r, kPieces, 256);
  writeUntilGathered(queue.q, kRings);
  for (auto& t : gatherers) t.join();
  int32_t target = -1;
  int32_t error = 0;
  ASSERT_TRUE(vh_placed_queue_failure(queue.q, &target, &error));
  EXPECT_EQ(target, 1);
  EXPECT_EQ(error, EBADF);
  int64_t room = 0;
  EXPECT_EQ(vh_placed_buffer(&writes[0], &room), nullptr);
  const unsigned char byte = 'x';
  EXPECT_FALSE(vh_placed_hand_over(&writes[0], &byte, 1));
  // Only the piece whose write failed reached the first target, at its place.
  const std::string written = readFile(first.path);
  EXPECT_EQ(written.size() - std::count(written.begin(), written.end(), '\0'), 256u);
}

}  // namespace
