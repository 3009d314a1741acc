// The command path's banner decision and its client-server completion record.
#include "engine/api/vhcmd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/FreshProcess.h"
#include "engine/api/vhclargi.h"
#include "talvane/vhutil.h"

namespace {

// Runs body with standard error sent to a temporary file and returns what it wrote.
template <class Body>
std::string capturedStandardError(Body body) {
  // Text buffered before the switch has to reach the old destination first, or it would be counted
  // as the body's output.
  std::fflush(stderr);
  FILE* file = std::tmpfile();
  // The duplicate keeps the original standard error open while its descriptor number points at the
  // file.
  int saved = dup(STDERR_FILENO);
  dup2(fileno(file), STDERR_FILENO);
  body();
  // Flushed before the descriptor is restored, since output still buffered would otherwise miss
  // the file.
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  std::rewind(file);
  // An int, so that a byte of 0xFF in a binary record is not mistaken for the end of the file.
  int c;
  while ((c = std::fgetc(file)) != EOF) text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

TEST(CommandPath, TheBannerIsDroppedOnlyForNoProductId) {
  struct Case {
    std::vector<std::string> arguments;
    int show;
  };
  // The keyword is matched without regard to case, and /NoProd is long enough where /NOPRO is one
  // letter short. It counts only as the argument right after the program name and needs its slash.
  const Case cases[] = {
      {{"talvane"}, 1},
      {{"talvane", "/NOPRODUCTID"}, 0},
      {{"talvane", "/noproductid", "/INFILE"}, 0},
      {{"talvane", "/NoProd"}, 0},
      {{"talvane", "/NOPRO"}, 1},
      {{"talvane", "/INFILE", "/NOPRODUCTID"}, 1},
      {{"talvane", "NOPRODUCTIDS"}, 1},
  };
  for (const auto& c : cases) {
    std::vector<std::string> copies = c.arguments;
    std::vector<char*> vector;
    for (auto& a : copies) vector.push_back(a.data());
    vector.push_back(nullptr);
    ASSERT_EQ(vhclargi(static_cast<int>(copies.size()), vector.data()), 0);
    EXPECT_EQ(vhcmd_show_product_id(), c.show) << c.arguments.back();
  }
  vhclargi(0, nullptr);  // the arguments were this test's own
}

TEST(CommandPath, NoCompletionRecordOutsideClientServerMode) {
  ASSERT_EQ(vhclargi_client_server(), 0);
  EXPECT_EQ(capturedStandardError([] { vhcmd_status_record(0); }), "");
}

// The client-server flag stays set for the rest of the process: this runs in a fresh one.
TEST(CommandPath, ClientServerModeEndsWithTheCompletionRecord) {
  expectInFreshProcess([] {
    char program[] = "talvane", keyword[] = "/CLIENT_SERVER", task[] = "/COPY";
    char* vector[] = {program, keyword, task, nullptr};
    ASSERT_EQ(vhclargi(3, vector), 1);
    struct Case {
      int status;
      int32_t code;
    };
    // Statuses 0 and 1 both count as code 1, 100 gives 2 and 111 gives 3. The remaining two, -1
    // and 2, give 6.
    const Case cases[] = {{0, 1}, {1, 1}, {100, 2}, {111, 3}, {-1, 6}, {2, 6}};
    for (const auto& c : cases) {
      std::string written = capturedStandardError([&] {
        // A text line of 23 bytes goes first, to show that the record follows earlier output in
        // order.
        std::fputs("Talvane : (COMPL) done\n", stderr);
        vhcmd_status_record(c.status);
      });
      ASSERT_EQ(written.size(), 23u + 8u) << c.status;
      int32_t record[2];
      // Copied because offset 23 is not aligned for an int32_t. The size check above guarantees
      // that all 8 bytes are there.
      std::memcpy(record, written.data() + 23, sizeof record);
      EXPECT_EQ(record[0], c.code) << c.status;
      EXPECT_EQ(record[1], 0) << c.status;
    }
  });
}

}  // namespace
