/*
 * Checks reading and writing of environment variables and the list of temporary directories that
 * depends on TMPDIR. The readers differ in how they hand over a value: in the caller's buffer with
 * an in/out length, in a string, or as a heap copy that the caller frees. The directory tests ask
 * for candidates by index through candidate and take an empty string to mean that there is none at
 * that index.
 */
#include "common/Generic/Utilities/Environment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <string>

#include "common/Generic/Utilities/vhdfswd.h"

namespace TALVANE_UNITY_ID {

// Sets or clears a variable for one test and puts the old value back afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    const char* old = getenv(name);
    // An unset variable and an empty one must be told apart, or restoring would turn the first
    // into the second.
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (hadOld_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool hadOld_;
  std::string old_;
};

// A value must fit the capacity, with no room needed for a terminator, and also stay within 255
// bytes: 32 fit in 32, 33 do not, and 256 fail even with room for 300. An empty value succeeds
// with length 0, while an unset one fails.
TEST(EnvironmentTest, GetenvIntoBufferLimits) {
  struct Case {
    size_t valueLength;  // SIZE_MAX: unset
    int capacity;
    int result;
  } cases[] = {
      {255, 255, 1}, {256, 300, 0}, {0, 255, 1}, {32, 32, 1}, {33, 32, 0}, {SIZE_MAX, 255, 0},
  };
  for (const auto& c : cases) {
    std::string value(c.valueLength == SIZE_MAX ? 0 : c.valueLength, 'v');
    ScopedVariable v("TLV_TEST_VALUE", c.valueLength == SIZE_MAX ? nullptr : value.c_str());
    char buffer[400];
    memset(buffer, 'Z', sizeof buffer);
    int length = c.capacity;
    // The name is counted: trailing bytes after it are not part of it.
    EXPECT_EQ(getenv_into_buffer("TLV_TEST_VALUEXYZ", 14, buffer, &length), c.result)
        << c.valueLength;
    EXPECT_EQ(length, c.result ? static_cast<int>(c.valueLength) : 0);
    if (c.result) {
      EXPECT_EQ(std::string(buffer, length), value);
    }
    // On failure index 0 is checked, so a failed call must leave the start of the buffer
    // untouched.
    EXPECT_EQ(buffer[c.result ? length : 0], 'Z');  // no NUL is written
  }
}

TEST(EnvironmentTest, SetEmptyAndUnsetVariables) {
  struct Case {
    const char* value;
    bool set;
    bool setNotEmpty;
    int copied;
  } cases[] = {{"abc", true, true, 1}, {"", true, false, 1}, {nullptr, false, false, 0}};
  for (const auto& c : cases) {
    ScopedVariable v("TLV_TEST_VALUE", c.value);
    // The old text must be gone afterwards even when the call returns false.
    std::string out = "stale";
    EXPECT_EQ(getEnvironmentVariable("TLV_TEST_VALUE", out), c.set);
    EXPECT_EQ(out, c.value ? c.value : "");
    out = "stale";
    EXPECT_EQ(getEnvironmentVariableIfNotEmpty("TLV_TEST_VALUE", out), c.setNotEmpty);
    EXPECT_EQ(out, c.setNotEmpty ? c.value : "");
    // The non-null start value shows that a failed call sets the pointer to null itself.
    char* copy = reinterpret_cast<char*>(1);
    EXPECT_EQ(getenv_copy("TLV_TEST_VALUE", &copy), c.copied);
    if (c.copied) {
      EXPECT_STREQ(copy, c.value);
      free(copy);
    } else {
      EXPECT_EQ(copy, nullptr);
    }
  }
}

TEST(EnvironmentTest, PutEnvironmentVariableKeepsItsOwnCopies) {
  ScopedVariable v("TLV_TEST_PUT", nullptr);
  EXPECT_TRUE(putEnvironmentVariable(std::string("TLV_TEST_PUT=") + "1"));
  std::string value;
  EXPECT_TRUE(getEnvironmentVariable("TLV_TEST_PUT", value));
  EXPECT_EQ(value, "1");
  {
    std::string assignment = "TLV_TEST_PUT=" + std::string(40, '2');
    EXPECT_TRUE(putEnvironmentVariable(assignment));
    assignment.assign(assignment.size(), 'x');  // the caller's text changes; the environment must not
  }
  EXPECT_TRUE(getEnvironmentVariable("TLV_TEST_PUT", value));
  EXPECT_EQ(value, std::string(40, '2'));
}

// The length that comes back, not a terminator, marks the end of the candidate.
std::string candidate(int index, int capacity = 255) {
  char buffer[300];
  int length = capacity;
  vhdfswd(index, buffer, &length);
  return std::string(buffer, length);
}

TEST(TemporaryDirectoryTest, CandidatesWithTmpdir) {
  struct Case {
    const char* tmpdir;
    const char* first;
  } cases[] = {{"/data", "/data/"}, {"/data/", "/data//"}};
  // A slash is appended without regard to the end of the value, hence /data//. With TMPDIR in use
  // there is no second candidate.
  for (const auto& c : cases) {
    ScopedVariable v("TMPDIR", c.tmpdir);
    EXPECT_EQ(candidate(0), c.first);
    EXPECT_EQ(candidate(1), "");
    EXPECT_EQ(candidate(2), "");
    EXPECT_EQ(candidate(3), "");
  }
}

TEST(TemporaryDirectoryTest, DefaultCandidatesInOrder) {
  ScopedVariable v("TMPDIR", nullptr);
  EXPECT_EQ(candidate(0), "/usr/tmp/");
  EXPECT_EQ(candidate(1), "/tmp/");
  struct stat info;
  bool varTmp = stat("/var/tmp", &info) == 0;
  EXPECT_EQ(candidate(2), varTmp ? "/var/tmp/" : "");
  EXPECT_EQ(candidate(3), "");
  EXPECT_EQ(candidate(-1), "");
}

TEST(TemporaryDirectoryTest, TmpdirTooLongCountsAsUnset) {
  std::string longValue(256, 'd');
  ScopedVariable v("TMPDIR", longValue.c_str());
  EXPECT_EQ(candidate(0), "/usr/tmp/");
}

TEST(TemporaryDirectoryTest, CandidateLongerThanTheBufferIsAnInternalError) {
  ScopedVariable v("TMPDIR", "/data");
  // /data/ has 6 bytes and fills a capacity of 6 exactly; 5 is one short and stops the process.
  EXPECT_EQ(candidate(0, 6), "/data/");
  EXPECT_DEATH(candidate(0, 5), "internal error has occurred \\(1 in VHDFSWD\\)");
}

}  // namespace TALVANE_UNITY_ID
