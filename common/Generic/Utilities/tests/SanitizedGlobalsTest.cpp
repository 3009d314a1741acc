// A sanitized program registers its globals without the records of the undefined-behaviour checks
// (cmake/SanitizerGlobals.cpp, linked into every sanitized program): its own variables and string
// literals keep their red zones, and a check that fires still reports its source place.

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>

namespace TALVANE_UNITY_ID {

int g_row[4] = {1, 2, 3, 4};

// A value the compiler cannot see through: it neither removes the faulty reads nor bounds them
// by the array's type (the array's own bound check would report them first).
template <typename T>
T opaque(T value) {
  volatile T kept = value;
  return kept;
}

int readRow(size_t at) { return opaque(&g_row[0])[at]; }

int readLocalStatic(size_t at) {
  static int row[6] = {1, 2, 3, 4, 5, 6};
  return opaque(&row[0])[at];
}

char readLiteral(size_t at) {
  const char* text = "row";
  return opaque(text)[at];
}

int addOne(int value) { return opaque(value) + 1; }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(SanitizedGlobals, AReadPastAGlobalIsStillCaught) {
  if (!kSanitized) {
    GTEST_SKIP() << "built without the sanitizers";
  }
  struct Case {
    const char* what;
    void (*read)();
  };
  const Case cases[] = {
      {"a variable of the file", [] { readRow(4); }},
      {"a static variable of a function", [] { readLocalStatic(6); }},
      {"a string literal", [] { readLiteral(7); }},
  };
  for (const Case& c : cases) {
    EXPECT_DEATH(c.read(), "global-buffer-overflow") << c.what;
  }
  // Within bounds each reads what it holds.
  EXPECT_EQ(readRow(3), 4);
  EXPECT_EQ(readLocalStatic(5), 6);
  EXPECT_EQ(readLiteral(2), 'w');
}

TEST(SanitizedGlobals, ACheckThatFiresReportsItsPlace) {
  if (!kSanitized) {
    GTEST_SKIP() << "built without the sanitizers";
  }
  EXPECT_DEATH(addOne(INT_MAX),
               "SanitizedGlobalsTest\\.cpp:[0-9]+:[0-9]+: runtime error: signed integer overflow");
  EXPECT_EQ(addOne(41), 42);
}

}  // namespace TALVANE_UNITY_ID
