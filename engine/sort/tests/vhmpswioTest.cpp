// The MPP output writer against a harness of pipes standing in for the pipeline's parent: the
// descriptors named in MPP_OUTPUT get the batches by the group rule, a malformed MPP_OUTPUT is a
// numbered error.
#include "engine/sort/vhmpswio.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"

namespace {

// Records as a length byte and the data.
void moveRecords(char* const* records, int32_t count, char* buffer, int64_t room, int32_t* moved,
                 int64_t* used) {
  *moved = 0;
  *used = 0;
  for (int32_t i = 0; i < count; ++i) {
    const auto n = static_cast<int64_t>(std::strlen(records[i]));
    if (*used + 1 + n > room) break;
    buffer[*used] = static_cast<char>(n);
    std::memcpy(buffer + *used + 1, records[i], static_cast<size_t>(n));
    *used += 1 + n;
    ++*moved;
  }
}

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds) {
      if (fd >= 0) close(fd);
    }
  }
  // Everything written until the write end is closed.
  std::string drain() {
    std::string all;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) all.append(buffer, static_cast<size_t>(n));
    return all;
  }
};

// A batch of one record naming its number, as the writer frames it.
std::string framed(int batch) {
  const std::string text = "b" + std::to_string(batch);
  return std::string(1, static_cast<char>(text.size())) + text;
}

class MppOutputTest : public InvocationTest {
 protected:
  void TearDown() override {
    vhmpswio_end();
    unsetenv("MPP_OUTPUT");
    InvocationTest::TearDown();
  }

  // Writes batches 1..n, each one record; the writer closes the pipes' write ends at its end.
  void writeBatches(int n) {
    char small[64];
    vhmpswio_add_buffer(small, sizeof small);
    for (int b = 1; b <= n; ++b) {
      std::string text = "b" + std::to_string(b);
      char* records[1] = {text.data()};
      vhmpswrt(moveRecords, records, 1);
    }
    vhmpswio_end();
  }
};

TEST_F(MppOutputTest, BatchesFollowTheGroupRule) {
  struct Case {
    int group;
    std::vector<int> first;
    std::vector<int> second;
  };
  const Case cases[] = {
      {0, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},  // every batch to both
      {2, {1, 2, 6, 7, 8}, {3, 4, 5}},  // the first turn g, every later turn g + 1
  };
  for (const Case& c : cases) {
    Pipe a;
    Pipe b;
    const std::string text = "2 " + std::to_string(a.fds[1]) + " " + std::to_string(c.group) +
                             " " + std::to_string(b.fds[1]) + " " + std::to_string(c.group) + " ";
    setenv("MPP_OUTPUT", text.c_str(), 1);
    writeBatches(8);
    a.fds[1] = -1;  // closed by the writer's end
    b.fds[1] = -1;
    std::string wantA;
    std::string wantB;
    for (int n : c.first) wantA += framed(n);
    for (int n : c.second) wantB += framed(n);
    EXPECT_EQ(a.drain(), wantA) << text;
    EXPECT_EQ(b.drain(), wantB) << text;
  }
}

TEST_F(MppOutputTest, AfterADrainTheNextLentBufferCarriesTheBatches) {
  Pipe a;
  setenv("MPP_OUTPUT", ("1 " + std::to_string(a.fds[1]) + " 0 ").c_str(), 1);
  // The first stage's buffer holds one record at a time; after the drain it is forgotten (here
  // overwritten, as its owner would reuse it) and the next stage's buffer takes whole batches.
  char first[8];
  vhmpswio_add_buffer(first, sizeof first);
  std::string one = "b1";
  char* batch1[1] = {one.data()};
  vhmpswrt(moveRecords, batch1, 1);
  vhmpswio_drain();
  std::memset(first, 'X', sizeof first);
  char second[64];
  vhmpswio_add_buffer(second, sizeof second);
  EXPECT_EQ(vhmpswio_free_buffer()->start, second);
  std::string two = "b2";
  std::string three = "b3";
  char* batch2[2] = {two.data(), three.data()};
  vhmpswrt(moveRecords, batch2, 2);
  vhmpswio_end();
  a.fds[1] = -1;
  EXPECT_EQ(a.drain(), framed(1) + framed(2) + framed(3));
}

TEST_F(MppOutputTest, AMalformedSettingIsANumberedError) {
  struct Case {
    const char* text;  // null: unset
    int message;
  };
  const Case cases[] = {
      {"1 7 0", 3170},      // no blank after the last number
      {"1 7 0 9 ", 3170},   // more numbers than the count names
      {"2 7 0 ", 3170},     // a pair missing
      {"0 ", 3170},         // no output
      {"1 x 0 ", 3170},     // not a digit
      {"", 3170},
      {"1 7 -1 ", 3170},  // a sign is no digit
      {"1 99999999999 0 ", 3170},
      {nullptr, 499},
  };
  for (const Case& c : cases) {
    if (c.text != nullptr) {
      setenv("MPP_OUTPUT", c.text, 1);
    } else {
      unsetenv("MPP_OUTPUT");
    }
    vhmpswio_add_buffer(nullptr, 0);
    std::string record = "r";
    char* records[1] = {record.data()};
    EXPECT_EQ(raisedMessageNumber([&] { vhmpswrt(moveRecords, records, 1); }), c.message)
        << (c.text != nullptr ? c.text : "unset");
    vhmpswio_end();
  }
}

}  // namespace
