// Files served by helper programs, driven over definitions given a helper kind: python3
// stand-ins on PATH record their arguments and request and play the status records, well or
// badly. Also the editor launch.
#include "engine/records/vhpipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "engine/records/tests/EngineFileFixture.h"
#include "engine/records/vhfile.h"
#include "engine/records/vhfrchk.h"
#include "engine/records/vhfreq.h"

namespace TALVANE_UNITY_ID {

class HelperProgramTest : public EngineFileTest {
 protected:
  void SetUp() override {
    EngineFileTest::SetUp();
    const std::string bin = path("bin");
    ASSERT_EQ(mkdir(bin.c_str(), 0755), 0);
    const std::string script = std::string(TALVANE_TEST_DATA) + "/helper_standin.py";
    for (const char* name : kHelperPrograms) {
      ASSERT_EQ(symlink(script.c_str(), (bin + "/" + name).c_str()), 0);
    }
    const char* old = getenv("PATH");
    oldPath_ = old != nullptr ? old : "";
    setenv("PATH", (bin + ":" + oldPath_).c_str(), 1);
    setenv("HELPER_LOG", path("log").c_str(), 1);
    setenv("HELPER_OUT", path("helper.out").c_str(), 1);
    unsetenv("HELPER_BEHAVIOUR");
  }
  void TearDown() override {
    setenv("PATH", oldPath_.c_str(), 1);
    unsetenv("HELPER_BEHAVIOUR");
    EngineFileTest::TearDown();
  }

  // A definition of the file served by the helper of the kind.
  FileDefinition* helperFile(const std::string& file, int32_t kind, int32_t access) {
    // A file the test has already written is left alone; a missing one is created empty.
    if (!exists(file)) writeFile(file, "");
    FileDefinition* definition = definitionOf(file);
    definition->access = access;
    definition->helper.helperKind = kind;
    definition->inputType = 0;
    definition->maxRecordLength = 80;
    definition->minRecordLength = 10;
    // This word and the two record lengths above come back in the logged request, where the read
    // test expects 3, 80 and 10.
    definition->helper.words[0] = 3;
    return definition;
  }

  // Reads blocks of up to 4096 bytes until a status other than 42 arrives. That last status is not
  // passed on, so callers detect a failed read by comparing the bytes.
  static std::string readAll(EngineFile* file) {
    std::string all;
    for (;;) {
      char buffer[4096];
      FileRequest* request = nullptr;
      vhfrchk_new_reader(file, 0, sizeof buffer, buffer, kRequestRead, &request);
      uint64_t done = 0;
      double units = 0;
      const int status = vhfrchk(&request, &done, &units);
      // Appended before the status is looked at, so bytes delivered together with the final status
      // are kept.
      all.append(buffer, done);
      if (status != 42) return all;
    }
  }

  // The request is given the address of the caller's bytes, which is why the string is not const;
  // it outlives the call to vhfwrtp that completes the write.
  static void writeAll(EngineFile* file, std::string& bytes) {
    FileRequest* request = vhfile_start_write(file, 0, bytes.size(), bytes.data(), 0);
    EXPECT_EQ(vhfwrtp(request), 42);
  }

  // The logged starts, one line each.
  std::vector<std::string> starts() const {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path("log")));
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  std::string oldPath_;
};

std::string allBytes() {
  std::string bytes;
  // Since 7 and 256 have no common factor, every run of 256 bytes holds each byte value once. Zero
  // bytes, line ends and values above 127 are all included, so any text handling on the way would
  // change the data.
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
  return bytes;
}

TEST_F(HelperProgramTest, AHelpersOutputIsReadAsTheFile) {
  const std::string file = path("data.in");
  writeFile(file, allBytes());
  for (int32_t kind = 0; kind <= 2; ++kind) {
    SCOPED_TRACE(kind);
    // Starting without a log lets the size check below prove that one open starts exactly one
    // helper.
    std::remove(path("log").c_str());
    auto* opened = static_cast<EngineFile*>(vhfile_open(helperFile(file, kind, kAccessRead)));
    EXPECT_EQ(readAll(opened), allBytes());
    EXPECT_EQ(raisedMessageNumber([&] { vhfile_close(opened); }), 0);
    const std::vector<std::string> logged = starts();
    ASSERT_EQ(logged.size(), 1u);
    // [program, path, mode, status descriptor, control descriptor] and the 24-byte request:
    // tag 5, data transfer, option word, record-format word, maximum and minimum lengths.
    const std::string program = kHelperPrograms[kind];
    // The pattern stops after the mode because the two descriptor numbers that follow differ from
    // run to run.
    EXPECT_NE(logged[0].find("\"argv\": [\"" + program + "\", \"" + file + "\", \"r\", \""),
              std::string::npos)
        << logged[0];
    EXPECT_NE(logged[0].find("\"request\": [5, 0, 3, 0, 80, 10]"), std::string::npos) << logged[0];
  }
}

TEST_F(HelperProgramTest, TheBytesTheEngineWritesReachTheHelperUnchanged) {
  struct Case {
    int32_t kind;
    int32_t appendMode;
    const char* mode;
  };
  // Append mode 0 must reach the helper as "w" and append mode 2 as "a".
  const std::vector<Case> cases = {{0, 0, "w"}, {1, 0, "w"}, {2, 2, "a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::remove(path("log").c_str());
    std::remove(path("helper.out").c_str());
    FileDefinition* definition = helperFile(path("data.out"), c.kind, kAccessWrite);
    definition->appendMode = c.appendMode;
    auto* opened = static_cast<EngineFile*>(vhfile_open(definition));
    std::string bytes = allBytes();
    writeAll(opened, bytes);
    EXPECT_EQ(raisedMessageNumber([&] { vhfile_close(opened); }), 0);
    // Compared only after the close, which takes the helper's closing status; before that the
    // helper may still be writing.
    EXPECT_EQ(readFile(path("helper.out")), allBytes());
    const std::vector<std::string> logged = starts();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("\"" + path("data.out") + "\", \"" + c.mode + "\""),
              std::string::npos)
        << logged[0];
  }
}

TEST_F(HelperProgramTest, TheOptionStyleHelperTakesItsOptionsAndNoRequest) {
  FileDefinition* definition = helperFile(path("data.out"), 3, kAccessWrite);
  // With 'x' neither -a nor -w appears among the arguments, so -p directly follows the block size.
  definition->helper.modeCharacter = 'x';
  definition->bufferingBlockSize = 4096;
  auto* opened = static_cast<EngineFile*>(vhfile_open(definition));
  std::string bytes = allBytes();
  writeAll(opened, bytes);
  EXPECT_EQ(raisedMessageNumber([&] { vhfile_close(opened); }), 0);
  EXPECT_EQ(readFile(path("helper.out")), allBytes());
  const std::vector<std::string> logged = starts();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("\"argv\": [\"sulmark\", \"-b4096\", \"-p"), std::string::npos)
      << logged[0];
  // The empty request in the log shows that this kind gets everything from its command line.
  EXPECT_NE(logged[0].find("\"-o" + path("data.out") + "\"], \"request\": \"\""),
            std::string::npos)
      << logged[0];
}

TEST_F(HelperProgramTest, ArgumentsOfEachForm) {
  // vhpipcmd writes the argument texts into these fixed buffers, so both the number of arguments
  // and the length of each one are limited.
  char buffers[kHelperArguments][kHelperArgumentSize];
  char* arguments[kHelperArguments];
  for (int i = 0; i < kHelperArguments; ++i) arguments[i] = buffers[i];
  FileDefinition definition{};
  definition.bufferingBlockSize = 512;
  // The second member separates the two requests: 1 asks for attributes and yields -r with the
  // status descriptor, 0 asks for a transfer and yields -p.
  HelperRequest attributes{5, 1, 0, 0, 0, 0};
  HelperRequest transfer{5, 0, 0, 0, 0, 0};
  struct Case {
    const char* what;
    int32_t kind;
    const FileDefinition* definition;
    const HelperRequest* request;
    int32_t descriptor;
    char mode;
    std::vector<std::string> expected;
  };
  const std::string name = "/data/in.dat";
  // The calls below pass 6 and 7 as status and control descriptors. Kind 1 receives both, while
  // kind 3 receives only the 6, attached to its option letter. A data descriptor of -1 makes kind
  // 3 name the path with -o; 9 gives -d9 instead.
  const std::vector<Case> cases = {
      {"kind 1", 1, nullptr, &transfer, -1, 'w', {"petrune", name, "w", "6", "7"}},
      {"attributes, descriptor, mode x", 3, &definition, &attributes, 9, 'x',
       {"sulmark", "-b512", "-r6", "-d9"}},
      {"no definition: no block size", 3, nullptr, &attributes, 9, 'x', {"sulmark", "-r6", "-d9"}},
      {"append to a path", 3, nullptr, &transfer, -1, 'a',
       {"sulmark", "-a", "-p6", "-o" + name}},
      {"replace", 3, nullptr, &transfer, -1, 'w', {"sulmark", "-w", "-p6", "-o" + name}},
  };
  for (const Case& c : cases) {
    const int count = vhpipcmd(arguments, c.kind, name.data(), static_cast<int32_t>(name.size()),
                               c.descriptor, c.mode, 6, 7, c.request, c.definition);
    // Stops here on a wrong count, since the loop below indexes the expected list by it.
    ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.what;
    for (int i = 0; i < count; ++i) EXPECT_EQ(arguments[i], c.expected[i]) << c.what << " " << i;
  }
  // A path that does not fit its buffer is refused, not cut into the name of another file.
  const std::string longName = "/" + std::string(300, 'n');
  // The two kinds place the path differently, kind 0 as an argument of its own and kind 3 behind
  // -o, so the limit is checked for both.
  for (int32_t kind : {0, 3}) {
    // Cleared first, so that ENAMETOOLONG can only come from this call.
    errno = 0;
    EXPECT_EQ(vhpipcmd(arguments, kind, longName.data(), static_cast<int32_t>(longName.size()), -1,
                       'w', 6, 7, &transfer, nullptr),
              -1)
        << kind;
    EXPECT_EQ(errno, ENAMETOOLONG) << kind;
  }
}

TEST_F(HelperProgramTest, MisbehavingHelpersEndTheRunNamingTheFile) {
  struct Case {
    const char* behaviour;
    int atOpen;   // the message the open raises, 0 none
    int atClose;  // the message the close raises
  };
  // A status number sent at the start or the close is raised as the message of that number, as
  // with 204. A start record that is too short gives 12 at the open, and a missing closing record
  // gives 184 at the close.
  const std::vector<Case> cases = {
      {"start=12", 12, 0},
      {"start=204", 204, 0},
      {"short-start", 12, 0},
      {"no-close", 0, 184},
      {"close=204", 0, 204},
  };
  const std::string file = path("data.in");
  writeFile(file, "abc");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.behaviour);
    setenv("HELPER_BEHAVIOUR", c.behaviour, 1);
    // Stays null when the open raises, because the assignment in the lambda is never reached; the
    // read and close are then skipped.
    EngineFile* opened = nullptr;
    EXPECT_EQ(raisedMessageNumber([&] {
                opened = static_cast<EngineFile*>(vhfile_open(helperFile(file, 0, kAccessRead)));
              }),
              c.atOpen);
    if (opened == nullptr) continue;
    // The data arrives complete even if the helper ends badly afterwards, so the fault shows only
    // at the close.
    EXPECT_EQ(readAll(opened), "abc");
    EXPECT_EQ(raisedMessageNumber([&] { vhfile_close(opened); }), c.atClose);
  }
  unsetenv("HELPER_BEHAVIOUR");
  // A path too long for the helper's arguments is not opened.
  const std::string longName = path(std::string(250, 'n'));
  writeFile(longName, "abc");
  EXPECT_EQ(raisedMessageNumber([&] { vhfile_open(helperFile(longName, 0, kAccessRead)); }), 12);
}

TEST_F(HelperProgramTest, TheEditorRunsOnTheFileByItsName) {
  // The blank in the name shows that the path travels as one argument; if it were split, the
  // editor would append to a file called "task".
  const std::string file = path("task text");
  writeFile(file, "/KEYS 1 CHARACTER 4\n");
  const std::string marker = path("M");
  // A stand-in editor that appends a line to the file it is given.
  const std::string editor = path("bin/appender");
  writeFile(editor, "#!/bin/sh\necho '/STABLE' >> \"$1\"\n");
  ASSERT_EQ(chmod(editor.c_str(), 0755), 0);
  // Hides the real ed, and marks the file so that the fallback for an unset or empty EDITOR can be
  // recognised.
  writeFile(path("bin/ed"), "#!/bin/sh\necho ed >> \"$1\"\n");
  ASSERT_EQ(chmod(path("bin/ed").c_str(), 0755), 0);
  struct Case {
    const char* editor;  // null: EDITOR unset
    int result;
    const char* text;
  };
  const std::string touch = "sh -c \"touch " + marker + "\"";
  // The cases share one file and build on each other's text, so their order matters: a successful
  // editor adds a line, while a failing or missing one returns 0 and leaves the text as it was.
  const std::vector<Case> cases = {
      {"appender", 1, "/KEYS 1 CHARACTER 4\n/STABLE\n"},
      {"false", 0, "/KEYS 1 CHARACTER 4\n/STABLE\n"},
      // Never through a shell: the whole text is the name of a program that does not exist.
      {touch.c_str(), 0, "/KEYS 1 CHARACTER 4\n/STABLE\n"},
      {nullptr, 1, "/KEYS 1 CHARACTER 4\n/STABLE\ned\n"},
      {"", 1, "/KEYS 1 CHARACTER 4\n/STABLE\ned\ned\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.editor != nullptr ? c.editor : "(unset)");
    if (c.editor != nullptr) {
      setenv("EDITOR", c.editor, 1);
    } else {
      unsetenv("EDITOR");
    }
    EXPECT_EQ(vhedit_file(file.c_str()), c.result);
    EXPECT_EQ(readFile(file), c.text);
  }
  unsetenv("EDITOR");
  // The marker would exist if the value of EDITOR had been run by a shell.
  EXPECT_FALSE(exists(marker));
}

}  // namespace TALVANE_UNITY_ID
