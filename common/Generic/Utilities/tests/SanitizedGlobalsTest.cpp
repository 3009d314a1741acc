// A sanitized program registers its globals without the records of the undefined-behaviour checks
// (cmake/SanitizerGlobals.cpp, linked into every sanitized program): its own variables and string
// literals keep their red zones, and a check that fires still reports its source place. The test
// programs are linked as the command program is (cmake/SanitizerRecords.ld): the sanitizers'
// records lie out of the data the leak check walks, the program's own variables in it.

#include <gtest/gtest.h>
#include <link.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

// Set by cmake/SanitizerRecords.ld.
extern "C" {
extern char talvane_sanitizer_checks_begin[] __attribute__((weak));
extern char talvane_sanitizer_checks_end[] __attribute__((weak));
}

namespace TALVANE_UNITY_ID {

int g_row[4] = {1, 2, 3, 4};

// A variable of the program that holds an address (data the linker relocates).
const int* g_rowStart = &g_row[0];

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

// The address ranges of the program's writable loaded segments: what the leak check walks for
// pointers to heap blocks besides the stacks and the heap.
struct Range {
  uintptr_t begin;
  uintptr_t end;
};

std::vector<Range> writableSegmentsOfTheProgram() {
  std::vector<Range> ranges;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        // The program itself is the first module listed.
        auto* found = static_cast<std::vector<Range>*>(data);
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = info->dlpi_phdr[i];
          if (header.p_type == PT_LOAD && (header.p_flags & PF_W) != 0 && header.p_memsz > 0) {
            const uintptr_t begin = info->dlpi_addr + header.p_vaddr;
            found->push_back({begin, begin + header.p_memsz});
          }
        }
        return 1;
      },
      &ranges);
  return ranges;
}

bool within(const std::vector<Range>& ranges, uintptr_t at) {
  for (const Range& range : ranges) {
    if (at >= range.begin && at < range.end) {
      return true;
    }
  }
  return false;
}

TEST(SanitizedGlobals, TheCheckRecordsLieOutsideTheDataTheLeakCheckWalks) {
  if (!kSanitized) {
    GTEST_SKIP() << "built without the sanitizers";
  }
  const auto begin = reinterpret_cast<uintptr_t>(talvane_sanitizer_checks_begin);
  const auto end = reinterpret_cast<uintptr_t>(talvane_sanitizer_checks_end);
  ASSERT_NE(begin, 0u) << "the program is linked without cmake/SanitizerRecords.ld";
  // Tens of thousands of records in any program of the library (64 bytes each).
  EXPECT_GT(end - begin, size_t{1} << 20);
  const std::vector<Range> walked = writableSegmentsOfTheProgram();
  ASSERT_FALSE(walked.empty());
  for (const Range& range : walked) {
    EXPECT_TRUE(range.end <= begin || range.begin >= end)
        << std::hex << range.begin << "-" << range.end << " holds part of " << begin << "-" << end;
  }
  // The program's own variables are walked, those with a value and those without.
  EXPECT_TRUE(within(walked, reinterpret_cast<uintptr_t>(&g_row[0])));
  EXPECT_TRUE(within(walked, reinterpret_cast<uintptr_t>(&g_rowStart)));
  static int zeroFilled[16];
  EXPECT_TRUE(within(walked, reinterpret_cast<uintptr_t>(&zeroFilled[0])));
}

}  // namespace TALVANE_UNITY_ID
