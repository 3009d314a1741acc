// Small routines of the conversion modules.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhcvstat.h"
#include "engine/definitions/vhengutl.h"
#include "engine/language/vhread.h"

namespace {

class EngineUtilityTest : public DefinitionsTest {};

TEST_F(EngineUtilityTest, DoubleDivisionByZeroKeepsTheTarget) {
  double target = 6;
  const double zero = 0;
  const double two = 2;
  ConversionStatus quiet{0, -1, -1};
  // An answer of 74 means the operation failed and the target still holds its old value; 42 means
  // it succeeded. The target is the dividend and receives the quotient, so 6 divided by 2 leaves
  // 3.
  EXPECT_EQ(vh_double_divide(&target, &zero, 8, &quiet), 74);
  EXPECT_EQ(target, 6);
  EXPECT_EQ(vh_double_divide(&target, &two, 8, &quiet), 42);
  EXPECT_EQ(target, 3);
  const double huge = 1e308;
  double big = 1e308;
  // The product would be about 1e616, beyond the range of a double. It is refused like a division
  // by zero, with the target unchanged.
  EXPECT_EQ(vh_double_multiply(&big, &huge, 8, &quiet), 74);
  EXPECT_EQ(big, 1e308);
  EXPECT_EQ(vh_percent(1, 3), 33);
}

TEST_F(EngineUtilityTest, ScientificTextPieces) {
  EXPECT_TRUE(vh_sci_zero_exponent("00", 2));
  // All digits must be zero: 012 fails although it begins with one.
  EXPECT_FALSE(vh_sci_zero_exponent("012", 3));
  EXPECT_FALSE(vh_sci_zero_exponent("10", 2));
  // The search accepts e and E and returns the index of the last one, so "1.5e3E" gives 5 and not
  // 3.
  EXPECT_EQ(vh_sci_find_marker("1.5e3E", 6), 5);
  EXPECT_EQ(vh_sci_find_marker("1.5e3", 5), 3);
  EXPECT_EQ(vh_sci_find_marker("15", 2), -1);
  char out[32];
  EXPECT_EQ(std::string(out, static_cast<size_t>(vh_sci_join("1.5", 3, "E", 1, "+03", 3, out))),
            "1.5E+03");
  // An exponent of zero adds nothing, so the marker and the exponent are both left out.
  EXPECT_EQ(std::string(out, static_cast<size_t>(vh_sci_join("1.5", 3, "E", 1, "+00", 3, out))),
            "1.5");
  char* text = nullptr;
  int32_t length = 0;
  vh_double_to_e_text(&text, &length, 2.5);
  EXPECT_EQ(std::string(text, static_cast<size_t>(length)), "2.500000000000000E+00");
}

TEST_F(EngineUtilityTest, ProcessIdSuffixIsHexadecimal) {
  // Eight characters fill the buffer completely and leave no room for a terminator, hence the
  // explicit length in the comparison below.
  char buffer[8];
  vh_pid_suffix(buffer, 8);
  char expected[16];
  std::snprintf(expected, sizeof expected, "%08X", static_cast<unsigned>(getpid()));
  EXPECT_EQ(std::string(buffer, 8), expected);
}

TEST_F(EngineUtilityTest, TaskTextGoesToAPrivateFileUnderTmpdir) {
  char line1[] = "/INFILE=a";
  char line2[] = "/END";
  // The lengths 10 and 5 include the terminating null; in the file each line ends with a newline
  // instead. The second line is built first because the first one points to it.
  TaskTextLine second{line2, 5, 5, 1, 0, 2, nullptr, nullptr, nullptr};
  TaskTextLine first{line1, 10, 10, 1, 0, 1, nullptr, &second, nullptr};
  TaskTextReader reader{&first, &first, 1, nullptr, 0};
  char directory[] = "/tmp/taskdirXXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  const char* saved = std::getenv("TMPDIR");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string old = saved != nullptr ? saved : "";
  setenv("TMPDIR", directory, 1);
  char created[256] = {};
  EXPECT_EQ(vh_write_task_text(nullptr, &reader, created, sizeof created), 1);
  char other[256] = {};
  // A second call with the same reader must pick a new name and not write over the first file.
  EXPECT_EQ(vh_write_task_text(nullptr, &reader, other, sizeof other), 1);
  if (saved != nullptr) setenv("TMPDIR", old.c_str(), 1);
  else unsetenv("TMPDIR");
  EXPECT_EQ(std::string(created).rfind(std::string(directory) + "/", 0), 0u) << created;
  EXPECT_NE(std::string(created), std::string(other));
  std::ifstream in(created);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "/INFILE=a\n/END\n");
  // Both files have to go first, since rmdir removes only an empty directory.
  std::remove(created);
  std::remove(other);
  rmdir(directory);
  EXPECT_EQ(vh_write_task_text("/nonexistent-dir/x", &reader, nullptr, 0), 0);
}

}  // namespace
