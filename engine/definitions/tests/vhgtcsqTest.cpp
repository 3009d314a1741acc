// The locale's collating sequence: the C and POSIX locales need no helper; other locales ask
// the helper program vhlocseq, which gets the locale name as one argument and no shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/api/vhlocale.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhgtcsq.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A directory at the front of PATH holding a stand-in vhlocseq that records each call and its
// arguments and answers with a fixed text.
class FakeHelper {
 public:
  FakeHelper() {
    char pattern[] = "/tmp/vhlocseqXXXXXX";
    directory_ = mkdtemp(pattern);
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    setenv("PATH", (directory_ + ":" + savedPath_).c_str(), 1);
  }
  ~FakeHelper() {
    setenv("PATH", savedPath_.c_str(), 1);
    std::string command = "rm -rf '" + directory_ + "'";
    (void)std::system(command.c_str());
  }
  // The helper answers with answer (printf format, so "\n" ends a line).
  void answer(const std::string& answer) {
    std::string script = directory_ + "/vhlocseq";
    std::ofstream out(script);
    out << "#!/bin/sh\n"
        << "echo call >> '" << directory_ << "/calls'\n"
        << "printf '%s|' \"$#\" \"$@\" > '" << directory_ << "/args'\n"
        << "printf '" << answer << "'\n";
    out.close();
    chmod(script.c_str(), 0755);
    unlink((directory_ + "/calls").c_str());
  }
  int calls() const {
    std::string text = readFile(directory_ + "/calls");
    int count = 0;
    for (size_t at = text.find("call"); at != std::string::npos; at = text.find("call", at + 1)) {
      ++count;
    }
    return count;
  }
  std::string arguments() const { return readFile(directory_ + "/args"); }
  const std::string& directory() const { return directory_; }

 private:
  std::string directory_;
  std::string savedPath_;
};

}  // namespace

TEST(LocaleSequence, CAndPosixResolveWithoutTheHelper) {
  FakeHelper helper;
  helper.answer("EBCDIC\\n");
  for (const char* name : {"C", "POSIX", ""}) {
    EXPECT_EQ(vhgtcsq_locale_sequence_kind(name), 1) << name;
  }
  EXPECT_EQ(helper.calls(), 0);
}

TEST(LocaleSequence, TheHelpersAnswerNamesTheClass) {
  struct Case {
    const char* answer;
    int kind;
  };
  const Case cases[] = {
      {"LOCAL\\n", 4},         {"ASCII\\n", 1},  {"EBCDIC\\n", 2}, {"MULTINATIONAL\\n", 3},
      {"ascii\\n", 4},         {"ASCIIX\\n", 4}, {"", 4},          {"EBCDIC\\nASCII\\n", 2},
      {"MULTINATIONAL", 3},  // a last line without its newline
      {"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\\n", 4},
  };
  FakeHelper helper;
  for (const Case& c : cases) {
    helper.answer(c.answer);
    EXPECT_EQ(vhgtcsq_locale_sequence_kind("de_DE.UTF-8"), c.kind) << c.answer;
    EXPECT_EQ(helper.calls(), 1) << c.answer;
    EXPECT_EQ(helper.arguments(), "1|de_DE.UTF-8|") << c.answer;
  }
}

TEST(LocaleSequence, TheLocaleNameIsOneArgumentThatNoShellReads) {
  FakeHelper helper;
  helper.answer("ASCII\\n");
  std::string marker = helper.directory() + "/touched";
  const std::string names[] = {
      "x; touch " + marker,
      "$(touch " + marker + ")",
      "`touch " + marker + "`",
      "a b\tc | touch " + marker,
      "'\"; touch " + marker + " #",
  };
  for (const std::string& name : names) {
    EXPECT_EQ(vhgtcsq_locale_sequence_kind(name.c_str()), 1) << name;
    EXPECT_EQ(helper.arguments(), "1|" + name + "|") << name;
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << name;
  }
}

TEST(LocaleSequence, WithoutAHelperTheSequenceStaysTheLocales) {
  const char* path = std::getenv("PATH");
  std::string saved = path != nullptr ? path : "";
  setenv("PATH", "/nonexistent", 1);
  EXPECT_EQ(vhgtcsq_locale_sequence_kind("de_DE.UTF-8"), 4);
  setenv("PATH", saved.c_str(), 1);
}

using LocaleDescriptor = DefinitionsTest;

TEST_F(LocaleDescriptor, OnlyLocaleDescriptorsAreResolved) {
  vhlocale_init();
  CollatingSequenceDescriptor* made = vhgtcsq_resolve_locale(nullptr);
  ASSERT_NE(made, nullptr);
  // The tests run in the C locale unless the environment names another one.
  const char* name = vhlocale("LC_COLLATE");
  if (std::string(name) == "C" || std::string(name) == "POSIX") {
    EXPECT_EQ(made->sequenceKind, 1);
  }

  CollatingSequenceDescriptor other{};
  other.sequenceKind = 2;
  EXPECT_EQ(vhgtcsq_resolve_locale(&other), &other);
  EXPECT_EQ(other.sequenceKind, 2);
}
