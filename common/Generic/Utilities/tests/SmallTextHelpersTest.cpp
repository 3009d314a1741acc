// Multibyte check, column-number placeholders and the debug-reporting export.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "common/Generic/Utilities/ColumnNumberPlaceholder.h"
#include "common/Generic/Utilities/LockedSetlocale.h"
#include "common/Generic/Utilities/MultibyteCheck.h"

namespace {

TEST(MultibyteCheckTest, StopsAtTheFirstInvalidSequence) {
  // Kept as a std::string because a later setlocale call may overwrite the text it returned.
  const std::string saved = locked_setlocale(LC_ALL, nullptr);
  ASSERT_NE(locked_setlocale(LC_ALL, "C.UTF-8"), nullptr);
  struct Case {
    std::string bytes;
    // The length is passed apart from the bytes, so zero and negative lengths can be tried on a
    // non-empty text; both give result 0 and count 0.
    long length;
    int result;
    long count;
  } cases[] = {
      {"abc", 3, 0, 3},
      {"a\xc3\xa9z", 4, 0, 4},
      {std::string("a\0b", 3), 3, 0, 3},  // a NUL is one byte
      {"ab\xc3", 3, 2, 2},                // truncated at the end
      {"a\xc3z", 3, 2, 1},
      {"\xed\xa0\x80", 3, 2, 0},          // a surrogate is not valid UTF-8
      {"abc", 0, 0, 0},
      {"abc", -1, 0, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no case expects, which proves that the count is written on each outcome.
    // For "a\xc3z" it must be 1, the bytes before the bad sequence.
    long count = -5;
    EXPECT_EQ(check_multibyte_text(c.bytes.data(), c.length, &count), c.result);
    EXPECT_EQ(count, c.count);
  }
  locked_setlocale(LC_ALL, saved.c_str());
}

TEST(ColumnNumberPlaceholderTest, ParsesOnlyExactPlaceholders) {
  EXPECT_EQ(make_column_number_placeholder(12), "###ColumnNumber###12###");
  struct Case {
    std::string text;
    bool ok;
    long number;
  } cases[] = {
      {"###ColumnNumber###12###", true, 12},
      {"###ColumnNumber###0###", true, 0},
      {"###ColumnNumber###-3###", true, -3},
      {"###ColumnNumber###012###", false, 0},
      {"###ColumnNumber###+12###", false, 0},
      {"###ColumnNumber### 12###", false, 0},
      {"###ColumnNumber######", false, 0},
      {"###ColumnNumber###12##", false, 0},
      {"###columnNumber###12###", false, 0},
      {"COL12", false, 0},
      {make_column_number_placeholder(LONG_MIN), true, LONG_MIN},
  };
  for (const auto& c : cases) {
    // A rejected text must leave the number alone, so 99 has to survive.
    long number = 99;
    EXPECT_EQ(parse_column_number_placeholder(c.text, number), c.ok) << c.text;
    EXPECT_EQ(number, c.ok ? c.number : 99) << c.text;
  }
}

TEST(DebugReportingTest, IsExportedAndDoesNothing) {
  const std::string library = std::string(TALVANE_BINARY_DIR) + "/libtalvane.so";
  fflush(nullptr);
  // The library is loaded in a child process, which keeps it out of the test program. The child
  // reports through its exit code and uses _exit to skip the parent's exit handlers.
  pid_t pid = fork();
  if (pid == 0) {
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) _exit(1);
    auto hook = reinterpret_cast<void (*)()>(dlsym(handle, "initializeCustomDebugReporting"));
    if (hook == nullptr) _exit(2);
    const std::string locale = setlocale(LC_ALL, nullptr);
    hook();
    _exit(locale == setlocale(LC_ALL, nullptr) ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A crash while loading or in the hook ends the child by a signal and fails here, before the
  // exit code is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not loadable, 2: not exported, 3: changed the locale";
}

}  // namespace
