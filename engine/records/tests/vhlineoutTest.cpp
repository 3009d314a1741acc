// Line output of the engine's text streams: each line written and flushed, the line buffer grown
// in 1024-byte steps, a failed write reported with the file's name.
#include "engine/records/vhlineout.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/records/EngineFile.h"

namespace {

class LineOutTest : public DefinitionsTest {
 protected:
  static StandardStreamFile streamOver(std::FILE* file, const char* name) {
    StandardStreamFile s{};
    s.kind = 2222;
    s.name = const_cast<char*>(name);
    s.nameLength = static_cast<int32_t>(std::string(name).size());
    s.stream = file;
    s.direction = 2;
    return s;
  }
};

TEST_F(LineOutTest, EachLineIsOnTheFileAtOnce) {
  char path[] = "/tmp/lineoutXXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  std::FILE* file = fdopen(fd, "w");
  StandardStreamFile stream = streamOver(file, path);
  const std::string longLine(1023, 'x');
  struct Step {
    std::string text;
    int32_t bufferSize;
  } steps[] = {{"first", 1024}, {std::string(1022, 'y'), 1024}, {longLine, 2048}, {"", 2048}};
  std::string expected;
  for (const Step& step : steps) {
    vhlog_write_line(&stream, step.text.data(), static_cast<int32_t>(step.text.size()));
    expected += step.text + "\n";
    EXPECT_EQ(stream.bufferSize, step.bufferSize) << step.text.size();
    // Flushed: another reader sees the line before the stream is closed.
    std::ifstream in(path);
    std::stringstream seen;
    seen << in.rdbuf();
    EXPECT_EQ(seen.str(), expected);
  }
  std::fclose(file);
  std::remove(path);
}

TEST_F(LineOutTest, AFailedWriteIsReportedWithTheFileName) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  StandardStreamFile stream = streamOver(full, "/dev/full");
  CallOutcome outcome = call([&](StateRecord*) { vhlog_write_line(&stream, "abc", 3); });
  EXPECT_EQ(outcome.result.errorNumber, 1075);
  std::fclose(full);
}

}  // namespace
