/*
 * Runs the pattern matcher on real files in scratch directories and on plain strings. The fixture
 * supplies the environment that each matcher is built on, and expand() appends the names it finds
 * to a list and reports through a status and a notifier. The permission test needs a process that
 * file modes can stop, so under root it expands in a forked child and reads the outcome back
 * through a pipe.
 */
#include "common/Generic/System/WildcardPatternMatcherObject.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/Generic/System/WildcardExecutionEnvironment.h"
#include "common/Generic/System/tests/SystemTestSupport.h"
#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ExceptionNotifier.h"

namespace {

// Keeps the numbers of each reported message and its chained ones, and the chained texts.
class KeepingNotifier : public ExceptionNotifier {
 public:
  // Numbers pile up over calls, each message before its chained ones, while chainedText keeps just
  // the last chained message's first argument. A chained message without arguments would make
  // getArgument(0) throw.
  void notify(BasicExceptionMessage* message) override {
    numbers.push_back(message->getMessageNumber());
    for (int i = 0; i < message->getChainedMessageCount(); ++i) {
      numbers.push_back(message->getChainedMessage(i)->getMessageNumber());
      chainedText = message->getChainedMessage(i)->getArgument(0);
    }
  }
  void notifyException(BasicExceptionMessage* message, bool) override { notify(message); }
  std::vector<int> numbers;
  std::string chainedText;
};

// The matchers hold a raw pointer to the environment; being a fixture member, it outlives the
// matchers local to a test body.
class WildcardTest : public ::testing::Test {
 protected:
  WildcardTest() : environment_(WildcardExecutionEnvironment::create()) {}
  std::unique_ptr<WildcardExecutionEnvironment> environment_;
};

TEST_F(WildcardTest, ExpansionListsPlainFilesSortedAndSkipsHiddenAndDirectories) {
  ScratchDirectory dir;
  ASSERT_EQ(mkdir((dir / "d").c_str(), 0700), 0);
  for (const char* name : {"d/b.txt", "d/a.txt", "d/.hidden.txt", "d/other.dat", "a\\x"}) {
    writeText(dir / name, "");
  }
  // A directory whose name fits *.txt, so it can be left out only for its type.
  ASSERT_EQ(mkdir((dir / "d/c.txt").c_str(), 0700), 0);
  int status = -1;
  WildcardPatternMatcherObject matcher(environment_.get(), status, nullptr);
  ASSERT_EQ(status, 0);
  // The entry already present must survive, which shows that expand() appends rather than
  // replaces.
  std::list<std::string> names{"kept"};
  matcher.expand(dir / "d/*.txt", names, status, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(names, (std::list<std::string>{"kept", dir / "d/a.txt", dir / "d/b.txt"}));

  names.clear();
  matcher.expand(dir / "d/*.none", names, status, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(names.empty());

  // The pattern is a, one backslash and a star. Finding the file a\x shows that the backslash is
  // matched as an ordinary character and does not escape the star.
  matcher.expand(dir / "a\\*", names, status, nullptr);
  EXPECT_EQ(names, std::list<std::string>{dir / "a\\x"});
}

// Expands pattern as the process is, or, for root (who reads every directory), in a child that
// has become the user "nobody"; the status, message numbers and texts come back.
struct Expansion {
  // Stays -1 when the pipe cannot be made or the child writes nothing, so a lost child cannot look
  // like a result.
  int status = -1;
  std::vector<int> numbers;
  std::string chainedText, errorText;
};

Expansion expandAsUnprivileged(WildcardExecutionEnvironment* environment,
                               const std::string& pattern) {
  auto expand = [&]() {
    Expansion result;
    KeepingNotifier notifier;
    WildcardPatternMatcherObject matcher(environment, result.status, &notifier);
    std::list<std::string> names;
    matcher.expand(pattern, names, result.status, &notifier);
    result.numbers = notifier.numbers;
    result.chainedText = notifier.chainedText;
    result.errorText = matcher.getErrorText();
    return result;
  };
  // Root bypasses directory modes and would never see the refusal; other users can expand in
  // place.
  if (geteuid() != 0) return expand();
  int ends[2];
  if (pipe(ends) != 0) return Expansion();
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    // The group goes first: after setuid the process no longer has the right to change its group.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(1);
    Expansion result = expand();
    // The reply is three lines: status and numbers, chained text, error text. Status 2 with
    // messages 2726 and 2096 makes the first line "2 2726 2096".
    std::string line = std::to_string(result.status);
    for (int n : result.numbers) line += " " + std::to_string(n);
    line += "\n" + result.chainedText + "\n" + result.errorText + "\n";
    // _exit skips destructors and exit handlers, so the child does not tear down the test objects
    // it inherited by fork.
    _exit(write(ends[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1);
  }
  // While the parent kept a write end open, the read loop below would never see end of file.
  close(ends[1]);
  std::string text;
  char buffer[512];
  // Reading to the end before waitpid means the child cannot block on a full pipe while the parent
  // waits for it.
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  Expansion result;
  std::istringstream lines(text);
  std::string first;
  std::getline(lines, first);
  std::istringstream numbers(first);
  numbers >> result.status;
  for (int n; numbers >> n;) result.numbers.push_back(n);
  std::getline(lines, result.chainedText);
  std::getline(lines, result.errorText);
  return result;
}

TEST_F(WildcardTest, AnUnreadableDirectoryIsReportedWithTheSystemText) {
  ScratchDirectory dir;
  // Lets the other user pass through the scratch directory, so the refusal comes from "closed"
  // alone.
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "closed").c_str(), 0000), 0);
  writeText(dir / "closed.txt", "");
  Expansion result = expandAsUnprivileged(environment_.get(), dir / "closed/*");
  EXPECT_EQ(result.status, 2);
  // The reported message comes first and its chained message second, the order in which
  // KeepingNotifier stores them.
  EXPECT_EQ(result.numbers, (std::vector<int>{2726, 2096}));
  EXPECT_EQ(result.errorText, strerror(EACCES));
  EXPECT_EQ(result.chainedText, result.errorText);
}

TEST_F(WildcardTest, MatchingAndWildcardDetection) {
  int status = -1;
  WildcardPatternMatcherObject matcher(environment_.get(), status, nullptr);
  struct Match {
    const char* name;
    bool matches;
  } matches[] = {{"x.c", true}, {"d/x.c", false}, {".x.c", false}};
  // With this pattern the star neither crosses a slash nor matches a leading dot.
  for (const auto& m : matches) EXPECT_EQ(matcher.match(m.name, "*.c", status, true), m.matches);
  struct Detect {
    const char* text;
    // A bracket counts only as a closed pair: a lone ] or an unclosed [ is plain text.
    bool wildcard;
  } detects[] = {{"a*", true}, {"a?b", true}, {"[ab]", true}, {"a]b", false}, {"[ab", false}};
  for (const auto& d : detects) {
    EXPECT_EQ(WildcardPatternMatcherObject::hasWildcard(d.text), d.wildcard) << d.text;
  }
}

}  // namespace
