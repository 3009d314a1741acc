/*
 * Checks what loading the library does to a process: the locale follows the environment, while
 * threads and open files stay as they were. Because the locale belongs to the whole process, these
 * checks run in forked children, which report through an exit code and a pipe. The last test looks
 * at the instance inside the test program itself.
 */
#include "common/Generic/Utilities/ProcessLocale.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/LocaleInfo.h"
#include "common/Generic/Utilities/LockedSetlocale.h"

namespace {

const std::string kLibrary = std::string(TALVANE_BINARY_DIR) + "/libtalvane.so";

std::set<std::string> entriesOf(const char* directory) {
  std::set<std::string> names;
  DIR* d = opendir(directory);
  // Listing /proc/self/fd opens a descriptor that shows up in the list; leaving it out keeps two
  // listings comparable.
  const std::string own = std::to_string(dirfd(d));
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.' && e->d_name != own) names.insert(e->d_name);
  }
  closedir(d);
  return names;
}

// Runs body in a forked child with a clean locale environment; the child's exit code is the
// number of failed checks, its standard output the explanation.
template <typename Body>
std::pair<int, std::string> inChild(const char* lang, Body body) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // Output still buffered here would be copied into the child and written twice.
  fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    for (const char* v : {"LC_ALL", "LC_COLLATE", "LC_CTYPE", "LC_MONETARY", "LC_NUMERIC", "LC_TIME", "LANG"})
      unsetenv(v);
    if (lang != nullptr) setenv("LANG", lang, 1);
    // The child inherits the parent's locale; starting from "C" makes a later change the work of
    // the load.
    locked_setlocale(LC_ALL, "C");
    const int failures = body();
    fflush(stdout);
    // _exit does not flush stdio, hence the flush before it, and it keeps the child from running
    // the parent's exit handlers.
    _exit(failures);
  }
  // While the parent holds the write end open, its read loop would never see the end of the pipe.
  close(fds[1]);
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  close(fds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained, since a child blocked on a full pipe would never
  // exit.
  waitpid(pid, &status, 0);
  // A child killed by a signal has no exit code; 255 makes it count as failed.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 255, out};
}

TEST(ProcessLocaleTest, LoadingTheLibrarySetsTheLocaleFromTheEnvironment) {
  ASSERT_EQ(access(kLibrary.c_str(), R_OK), 0) << kLibrary << " is built with the tests";
  struct Case {
    const char* lang;
    const char* ctype;
  } cases[] = {{"C.UTF-8", "C.UTF-8"}, {"de_DE.ISO-8859-1", "de_DE.ISO-8859-1"}, {nullptr, "C"}, {"bogus", "C"}};
  for (const auto& c : cases) {
    auto [failures, why] = inChild(c.lang, [&] {
      void* handle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle == nullptr) {
        printf("dlopen: %s\n", dlerror());
        return 1;
      }
      // A null name only asks for the current locale.
      const char* ctype = setlocale(LC_CTYPE, nullptr);
      if (strcmp(ctype, c.ctype) != 0) {
        printf("LC_CTYPE after loading is %s\n", ctype);
        return 1;
      }
      return 0;
    });
    EXPECT_EQ(failures, 0) << (c.lang ? c.lang : "(no LANG)") << ": " << why;
  }
}

TEST(ProcessLocaleTest, LoadingTheLibraryStartsNoThreadAndOpensNoFile) {
  auto [failures, why] = inChild("de_DE.UTF-8", [] {
    const auto threadsBefore = entriesOf("/proc/self/task");
    const auto filesBefore = entriesOf("/proc/self/fd");
    void* handle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      printf("dlopen: %s\n", dlerror());
      return 1;
    }
    int failed = 0;
    if (entriesOf("/proc/self/task") != threadsBefore) {
      printf("threads changed\n");
      ++failed;
    }
    if (entriesOf("/proc/self/fd") != filesBefore) {
      printf("open files changed\n");
      ++failed;
    }
    return failed;
  });
  EXPECT_EQ(failures, 0) << why;
}

TEST(ProcessLocaleTest, TheProcessInstanceExistsOnceTheLibraryIsLoaded) {
  // This program holds the library's code, so its load-time initialisation has run.
  assertProcessLocaleReady();
  ASSERT_NE(getProcessLocaleInfo(), nullptr);
  // Comparing addresses shows that the conventions are those inside the locale info, not a copy.
  EXPECT_EQ(getProcessNumericConventions(), &getProcessLocaleInfo()->getConventions());
  EXPECT_NE(getProcessNumericConventions()->decimalPoint, nullptr);
}

}  // namespace
