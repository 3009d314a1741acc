// Lexer-level commands: in a program's text through the lexer, and typed at a terminal by the
// command program (run on a pseudo-terminal, where the commands that change typed text work).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/tests/TerminalRun.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/language/vhlexcmd.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"

namespace {

// Checks lexer commands by two routes. One fixture loads a program text into a reader and pulls
// tokens from vhscan_next_token in this process, so tests can compare words, message numbers and
// the reader left behind. The other starts the built command program with execv on a terminal and
// judges it by its output and the files it leaves. Both fixtures make a scratch directory before a
// test and delete it afterwards, and the helpers of each put their files below it.
class ProgramTextCommands : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    // A value inherited from the shell that starts the tests would otherwise be visible to the
    // code under test.
    unsetenv("VARNHOLT_INSERT");
    vhperr_set_message_mode(1);
    vhctx_set_run_mode(4, 2);  // errors are reported, not raised
    // mkdtemp overwrites the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char scratch[] = "/tmp/talvane-lexcmdXXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    dir_ = scratch;
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    InvocationTest::TearDown();
  }
  std::string file(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before a lexer opens it.
    std::ofstream(path) << text;
    return path;
  }
  // The words of the text as the lexer gives them, up to the end; the message numbers reported.
  std::string words(const std::string& text, std::vector<int>* messages) {
    // Sources and lines of an earlier call are dropped here. The reader is a member so that a test
    // can still look at its state after the words are returned.
    reader_ = TaskTextReader{};
    vhread_program_text(&reader_, &reader_.sources, text.data(), static_cast<int>(text.size()));
    vhscan_init();
    std::string out;
    // The bound ends the loop if the lexer stops advancing and does not return 258; the test then
    // fails instead of hanging.
    for (int guard = 0; guard < 100; ++guard) {
      // Clearing before each token ties the number read below to this one call; 42 means that no
      // message was issued.
      vhrc_reset();
      ParserValue value{};
      TokenLocation location{};
      const int token = vhscan_next_token(&reader_, reader_.sources, &value, &location);
      // This stands before the test for 258 because a message can come from the very call that
      // returns the end, as it can for "za /INSERT".
      if (vhrc_message_number() != 42) messages->push_back(vhrc_message_number());
      if (token == 258) break;
      // The word's length is in first.integer, so the text is copied by count and not up to a NUL.
      // Statement keywords come out as "#" and their number, other tokens as their code: "/INFILE
      // /EDIT" gives "#309 /EDIT ".
      if (value.kind == kValueWord) out += std::string(value.second.text, value.first.integer);
      else if (value.kind == kValueStatementKeyword) out += "#" + std::to_string(value.first.integer);
      else out += std::to_string(token);
      out += ' ';
    }
    return out;
  }
  std::string dir_;
  TaskTextReader reader_{};
};

TEST_F(ProgramTextCommands, InsertPutsTheFilesWordsInPlace) {
  const std::string f = file("f", "alpha beta\ngamma\n");
  std::vector<int> messages;
  EXPECT_EQ(words("one /INSERT " + f + " two", &messages), "one alpha beta gamma two ");
  EXPECT_TRUE(messages.empty());
  // A second insert of the same file reuses the lines read the first time.
  EXPECT_EQ(words("/INSERT " + f + " zz /INSERT " + f, &messages),
            "alpha beta gamma zz alpha beta gamma ");
  // Two /INSERTs of one file must leave a single entry in the list; a second entry would mean that
  // the file had been read again.
  int sources = 0;
  for (TaskTextSource* s = reader_.sources; s != nullptr; s = s->next) ++sources;
  EXPECT_EQ(sources, 1);
}

TEST_F(ProgramTextCommands, NamesAndFailures) {
  const std::string f = file("f", "inner\n");
  struct Case {
    std::string text;
    std::string words;
    std::vector<int> messages;
  };
  // Where a word follows a command that fails or is refused, it must still come out, without the
  // command's file name. "/RUN" with a missing file reports 741 and then yields "rest1", so a
  // message does not end the lexing.
  const Case cases[] = {
      {"za /INSERT", "za ", {220}},                     // no name follows
      {"/INSERT\n" + f + " zb", "inner zb ", {}},       // line ends are whitespace
      {"/INSERT " + dir_ + "/none zc", "zc ", {399}},
      {"/RUN " + dir_ + "/none rest1", "rest1 ", {741}},
      {"/INFILE /EDIT", "#309 /EDIT ", {}},             // a file name, not a command
      {"'/INSERT x' ze", "261 ze ", {}},                // inside a string
      {"/DELETE zf", "zf ", {13}},                      // typed-text commands are refused
      {"/SAVE " + dir_ + "/saved zg", "zg ", {111}},
      {"/DISPLAY zh", "zh ", {266}},
      {"/QUIT zi", "zi ", {359}},
      {"/DEFINITION " + f + " zj", "zj ", {167}},
      {"/DISPLAYTASK " + f + " zk", "zk ", {1936}},
  };
  for (const Case& c : cases) {
    std::vector<int> messages;
    EXPECT_EQ(words(c.text, &messages), c.words) << c.text;
    EXPECT_EQ(messages, c.messages) << c.text;
  }
  struct stat info;
  EXPECT_NE(stat((dir_ + "/saved").c_str(), &info), 0) << "a refused /SAVE writes nothing";
}

// Amending after a parse: the line keeps its text up to the end token's column without the NUL
// and white space that end it, later lines go, and reading goes on behind the text.
TEST_F(ProgramTextCommands, AmendingCutsTheLineAtTheEndAndDropsLaterLines) {
  struct Case {
    std::string text;
    // Counted from 1. In the first row "/END" starts at column 17, so 16 characters stay; dropping
    // the blank leaves 15. A column beyond the text, such as 30, keeps all but the trailing white
    // space.
    int column;
    std::string kept;
  };
  const Case cases[] = {
      {"SORT /KEY=(1,5) /END", 17, "SORT /KEY=(1,5)"},
      {"SORT /KEY=(1,5)\t \r\v\f", 30, "SORT /KEY=(1,5)"},
      {std::string("COPY") + '\0' + " \n", 9, "COPY"},
      {"  /END", 3, ""},
      {"COPY", 1, ""},
  };
  for (const Case& c : cases) {
    reader_ = TaskTextReader{};
    vhread_add_command_text(&reader_, nullptr, c.text.data(), static_cast<int>(c.text.size()));
    TaskTextLine* line = reader_.first;
    // A second line is added so that there is a later line to drop. Without the ASSERT below, the
    // check for a null next could pass though nothing was removed.
    vhread_add_command_text(&reader_, line, "/END", 4);
    ASSERT_NE(line->next, nullptr);
    vhread_prepare_amend(&reader_, line, c.column);
    EXPECT_EQ(std::string(line->text), c.kept) << c.column;
    // Both capacity and length count the closing NUL: 15 kept characters give 16, and reading goes
    // on at column 17. An empty rest gives 1 and column 2.
    EXPECT_EQ(line->capacity, static_cast<int>(c.kept.size()) + 1) << c.column;
    EXPECT_EQ(line->length, line->capacity) << c.column;
    EXPECT_EQ(line->next, nullptr) << c.column;
    EXPECT_EQ(reader_.current, line) << c.column;
    EXPECT_EQ(reader_.column, line->length + 1) << c.column;
  }
}

TEST_F(ProgramTextCommands, BeginStartsTheTextOverFromItsRest) {
  std::vector<int> messages;
  // The message raised by /BEGIN leaves words() in the middle, so its returned string is lost and
  // the result has to be read from reader_, which is not reset before the second pass.
  int raised = raisedMessageNumber([&] { words("a b /BEGIN c d", &messages); });
  EXPECT_EQ(raised, kReparseMessage);
  // Parsed again from the first line, the text holds only what followed /BEGIN.
  vhscan_init();
  std::string again;
  for (int guard = 0; guard < 10; ++guard) {
    ParserValue value{};
    TokenLocation location{};
    if (vhscan_next_token(&reader_, reader_.sources, &value, &location) == 258) break;
    again += std::string(value.second.text, value.first.integer) + ' ';
  }
  EXPECT_EQ(again, "c d ");
}

// The command program typed at a terminal.
class TerminalCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    char scratch[] = "/tmp/talvane-termcmdXXXXXX";
    ASSERT_NE(mkdtemp(scratch), nullptr);
    dir_ = scratch;
    // The child gets this directory as its TMPDIR, so whatever remains in it after a run was left
    // by the program or its editor.
    ASSERT_EQ(mkdir((dir_ + "/tmp").c_str(), 0700), 0);
    program_ = std::string(TALVANE_BINARY_DIR) + "/tools/talvane/talvane";
  }
  void TearDown() override {
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  TerminalOutcome talvane(const std::vector<std::string>& arguments, const std::string& editor,
                          const std::string& input) {
    return runOnTerminal(
        [&] {
          unsetenv("VARNHOLT_INSERT");
          setenv("TMPDIR", (dir_ + "/tmp").c_str(), 1);
          setenv("EDITOR", editor.c_str(), 1);
          // Relative names in the arguments, such as "saved.task", then land in the scratch
          // directory. The codes 122 and 121 tell a failed chdir from a failed execv, which
          // returns only on failure.
          if (chdir(dir_.c_str()) != 0) return 122;
          // execv takes pointers to non-const characters. The copies own those bytes and must not
          // be resized once their addresses are in the vector.
          std::vector<std::string> copies = arguments;
          std::vector<char*> vector{program_.data()};
          for (auto& a : copies) vector.push_back(a.data());
          // execv finds the end of the argument list by this null pointer.
          vector.push_back(nullptr);
          execv(program_.c_str(), vector.data());
          return 121;
        },
        input);
  }
  std::string script(const std::string& name, const std::string& body) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    // A file made by a stream has no execute permission, and the script is run as a program.
    chmod(path.c_str(), 0700);
    return path;
  }
  bool tmpIsEmpty() {
    // ls -A also lists names that begin with a dot, so a hidden leftover counts too.
    std::string command = "[ -z \"$(ls -A '" + dir_ + "/tmp')\" ]";
    return std::system(command.c_str()) == 0;
  }
  std::string dir_;
  std::string program_;
};

TEST_F(TerminalCommands, SaveWritesTheTypedTextWithoutTheCommand) {
  TerminalOutcome run = talvane({"/INFILE", "in", "100", "/SAVE", "saved.task", "/COPY"}, "true",
                                "/END\n\x04");
  // If nothing was saved, the stream does not open and the text stays empty. The two positive
  // checks catch that; the check for "/SAVE" alone would pass on an empty text.
  std::ifstream saved(dir_ + "/saved.task");
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("/INFILE in 100"), std::string::npos) << run.output;
  EXPECT_NE(text.str().find("/COPY"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("/SAVE"), std::string::npos) << text.str();
}

TEST_F(TerminalCommands, EditReplacesTheTypedTextByWhatTheEditorLeft) {
  // The script gets the temporary file's name as its first argument and overwrites the file, so
  // the new line can reach the output only by being read back.
  const std::string editor = script("editor", "printf '/INFILE edited 100\\n' > \"$1\"\n");
  TerminalOutcome run = talvane({"/COPY", "/EDIT"}, editor, "/END\n\x04");
  EXPECT_NE(run.output.find("/INFILE edited 100"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("(EDERR)"), std::string::npos) << run.output;
  EXPECT_TRUE(tmpIsEmpty()) << "the temporary file is removed";
}

TEST_F(TerminalCommands, AFailedEditLeavesTheTextAndSaysSo) {
  // The file is changed before the script exits with 1, so the test shows that the exit status
  // decides and not whether the file differs.
  const std::string editor = script("failing", "printf 'changed\\n' > \"$1\"; exit 1\n");
  TerminalOutcome run = talvane({"/COPY", "/EDIT"}, editor, "/END\n\x04");
  EXPECT_NE(run.output.find("(EDERR) an error was encountered while editing the input stream"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("changed"), std::string::npos) << run.output;
  EXPECT_TRUE(tmpIsEmpty());
}

TEST_F(TerminalCommands, BeginForgetsWhatWasTypedBeforeIt) {
  TerminalOutcome run = talvane(
      {"/INFILE", "old", "100", "/BEGIN", "/INFILE", "new", "100", "/SAVE", "saved.task", "/COPY"},
      "true", "/END\n\x04");
  std::ifstream saved(dir_ + "/saved.task");
  std::stringstream text;
  text << saved.rdbuf();
  EXPECT_NE(text.str().find("/INFILE new 100"), std::string::npos) << run.output;
  EXPECT_EQ(text.str().find("old"), std::string::npos) << text.str();
}

TEST_F(TerminalCommands, DisplayTaskListsTheFileAndEndsTheRun) {
  std::ofstream(dir_ + "/shown.task") << "/INFILE shown 100\n/COPY\n";
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> shown;  // texts the output holds
    std::string absent;              // a text it must not hold
  };
  // "(TERMI)" is expected in both rows: the run ends after the listing and also when the file
  // cannot be opened. The absent text tells the two outcomes apart.
  const std::vector<Case> cases = {
      {{"/DISPLAYTASK", "shown.task"}, {"/INFILE shown 100", "(TERMI)"}, "(EOPTF)"},
      {{"/DISPLAYTASK", "missing.task"}, {"(EOPTF)", "missing.task", "(TERMI)"}, "(COMPL)"},
  };
  for (const Case& c : cases) {
    TerminalOutcome run = talvane(c.arguments, "true", "/END\n\x04");
    for (const std::string& text : c.shown) {
      EXPECT_NE(run.output.find(text), std::string::npos) << text << "\n" << run.output;
    }
    EXPECT_EQ(run.output.find(c.absent), std::string::npos) << run.output;
  }
}

}  // namespace
