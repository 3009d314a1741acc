// The task-text reader: line continuation, folding of the command-line text, the automatic
// insert file, terminal lines, resets and cuts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/api/InvocationContext.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/StandardInputFrom.h"
#include "engine/api/tests/TerminalRun.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/vhtextedit.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"
#include "engine/sort/vhtextsvc.h"
#include "talvane/vhutil.h"

namespace {

// Gives the tests the invocation's text reader with VARNHOLT_INSERT unset, so that a value
// inherited from the environment cannot add lines. A test fills the reader from a temporary file,
// a program text or command-line text, then either reads it back through readAll or inspects the
// linked lines through lines(). The run mode decides what follows the stored lines, so it is set
// before reading back.
class ReaderTest : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    unsetenv("VARNHOLT_INSERT");
    reader_ = vhread_invocation_reader();
  }
  void TearDown() override {
    // Repeated after the test because some tests set the variable with setenv, which would
    // otherwise last for later tests in the same process.
    unsetenv("VARNHOLT_INSERT");
    for (const std::string& f : files_) std::remove(f.c_str());
    vhmem_release_all();
    InvocationTest::TearDown();
  }

  std::string writeFile(const std::string& content) {
    // mkstemp replaces the X's in place, so this has to be a writable array; afterwards it holds
    // the real path.
    char name[] = "/tmp/vhreadXXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    close(fd);
    // The file stays until TearDown, since the reader or a redirected standard input opens it by
    // name later.
    files_.push_back(name);
    return name;
  }

  static NameRecord nameOf(const std::string& path) {
    // The record is zeroed first, so the bytes behind the path are NUL; length counts the path
    // alone.
    NameRecord name{};
    name.length = static_cast<int>(path.size());
    path.copy(name.text, path.size());
    return name;
  }

  // Reads characters until the end of input; NUL line separators read as "|".
  std::string readAll() {
    std::string text;
    // The end is tested on the int, before the narrowing to char. A bar at the end of the result
    // shows that the last line closed with a separator: terminal and command-line text does,
    // program text does not.
    for (int c = vhread_getc(reader_); c != kEndOfInput; c = vhread_getc(reader_)) {
      text += c == 0 ? '|' : static_cast<char>(c);
    }
    return text;
  }

  std::vector<TaskTextLine*> lines() {
    // This is a snapshot of the list. Call it again after a load, cut or reset, because the nodes
    // may have changed.
    std::vector<TaskTextLine*> all;
    for (TaskTextLine* l = reader_->first; l != nullptr; l = l->next) all.push_back(l);
    return all;
  }

  // Replaces the lines by a file's lines (terminal lines) under the program-call run mode, which
  // reads nothing beyond them.
  void loadLines(const std::string& content) {
    vhctx_set_run_mode(kRunModeProgram, 2);
    NameRecord name = nameOf(writeFile(content));
    // A failed ASSERT leaves just this helper; the calling test runs on with whatever lines the
    // reader holds.
    ASSERT_EQ(vhread_replace_terminal_lines(&name, reader_, &reader_->sources), 42);
  }

  TaskTextReader* reader_ = nullptr;
  std::vector<std::string> files_;
};

TEST_F(ReaderTest, ContinuedLinesJoinWithoutALineBreak) {
  struct Case {
    std::string file;
    std::string read;
  };
  // A backslash continues a line when nothing but blanks or tabs follows it, and a blank before it
  // is kept. Inside a line, as in a\b, it is ordinary text. Of two at the end the last one
  // continues and the other stays. A last line without a newline still gets its separator.
  const std::vector<Case> cases = {
      {"/INFILE in.dat \\\n/OUTFILE out.dat\n", "/INFILE in.dat /OUTFILE out.dat|"},
      {"/INFILE in.dat\\  \t \n/OUTFILE out.dat\n", "/INFILE in.dat/OUTFILE out.dat|"},
      {"/INFILE in.dat\n/OUTFILE out.dat", "/INFILE in.dat|/OUTFILE out.dat|"},
      {"a\\b\nc\n", "a\\b|c|"},
      {"\\\nx\n", "x|"},
      {"a \\\\\nb\n", "a \\b|"},
  };
  for (const Case& c : cases) {
    loadLines(c.file);
    EXPECT_EQ(readAll(), c.read) << c.file;
  }
}

TEST_F(ReaderTest, ProgramTextIsOneLineThatNothingJoins) {
  vhctx_set_run_mode(kRunModeProgram, 2);
  std::string text = "/INFILE a \\\n/OUTFILE b";
  vhread_program_text(reader_, &reader_->sources, text.data(), static_cast<int>(text.size()));
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0]->sourceType, kSourceProgramText);
  // The backslash and newline come back unchanged and no separator is added: continuation belongs
  // to lines, and a program's text counts as one.
  EXPECT_EQ(readAll(), text);
  EXPECT_EQ(reader_->sources, nullptr);
}

TEST_F(ReaderTest, CommandLineTextIsFoldedAndReadsBackWhole) {
  struct Case {
    std::string text;
    std::vector<int> pieces;
  };
  std::string blankAt65 = std::string(65, 'a') + " " + std::string(40, 'b');
  std::string blankAt50 = std::string(50, 'a') + " " + std::string(40, 'b');
  // Up to 78 characters stay whole; longer text is broken after 77, or after a blank that lies far
  // enough to the right. The blank in column 66 is used, giving 66 and 40, while the one in column
  // 51 is passed over, giving 77 and 14. Empty text still makes one line.
  const std::vector<Case> cases = {
      {std::string(200, 'x'), {77, 77, 46}},
      {std::string(78, 'x'), {78}},
      {std::string(79, 'x'), {77, 2}},
      {blankAt65, {66, 40}},
      {blankAt50, {77, 14}},
      {"", {0}},
  };
  for (const Case& c : cases) {
    // Drops the previous case's pieces, so that lines() and the sequence numbers cover this text
    // alone.
    vhread_free_lines(reader_);
    vhread_add_command_text(reader_, nullptr, c.text.data(), static_cast<int>(c.text.size()));
    std::vector<TaskTextLine*> all = lines();
    ASSERT_EQ(all.size(), c.pieces.size()) << c.text.size();
    for (size_t i = 0; i < all.size(); ++i) {
      bool last = i + 1 == all.size();
      EXPECT_EQ(all[i]->sourceType, kSourceCommandLine);
      EXPECT_EQ(all[i]->sequenceNumber, static_cast<int>(i) + 1);
      // The last piece carries the separator, the earlier ones none, which is why they read back
      // as one line. 200 characters are stored with lengths 77, 77 and 47.
      EXPECT_EQ(all[i]->length, c.pieces[i] + (last ? 1 : 0)) << i;
    }
    vhctx_set_run_mode(kRunModeProgram, 2);
    EXPECT_EQ(readAll(), c.text + "|");
  }
}

TEST_F(ReaderTest, AutomaticInsertFileComesBeforeTheProgramText) {
  vhctx_set_run_mode(kRunModeProgram, 2);
  std::string path = writeFile("/KEYS a \\\n  b\n/STABLE\n");
  // Set after SetUp has fetched the reader: the variable takes effect when the program text is
  // added.
  setenv("VARNHOLT_INSERT", path.c_str(), 1);
  vhread_program_text(reader_, &reader_->sources, "/COPY", 5);
  std::vector<TaskTextLine*> all = lines();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0]->sourceType, kSourceAutomaticInsert);
  EXPECT_EQ(all[2]->sourceType, kSourceAutomaticInsert);
  EXPECT_EQ(all[1]->sequenceNumber, 2);
  ASSERT_NE(all[1]->sourceName, nullptr);
  EXPECT_EQ(std::string(all[1]->sourceName->text, all[1]->sourceName->length), path);
  EXPECT_EQ(all[3]->sourceType, kSourceProgramText);
  ASSERT_NE(reader_->sources, nullptr);
  // The continuation works in an insert file too: the blank before the backslash and the two that
  // indent b make three.
  EXPECT_EQ(readAll(), "/KEYS a   b|/STABLE|/COPY");
}

TEST_F(ReaderTest, UnreadableInsertFileIsReportedAndLeftOut) {
  vhctx_set_run_mode(kRunModeDebug, 2);
  vhperr_set_message_mode(1);
  vhrc_ensure();
  setenv("VARNHOLT_INSERT", "/nonexistent-dir/insert.txt", 1);
  vhread_program_text(reader_, &reader_->sources, "/COPY", 5);
  EXPECT_EQ(vhrc_message_number(), 399);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(reader_->sources, nullptr);
  // The failure is reported but not fatal; the program's text is read as if no insert file had
  // been named.
  EXPECT_EQ(readAll(), "/COPY");
}

TEST_F(ReaderTest, CommandPathReadsArgumentsThenStandardInputToItsEnd) {
  StandardInputFrom input(writeFile("/OUTFILE b \\\n  x\n/END\n").c_str());
  vhctx_set_run_mode(kRunModeCommand, 2);
  char program[] = "program", keyword[] = "/INFILE", name[] = "a";
  char* arguments[] = {program, keyword, name, nullptr};
  vhclargi(3, arguments);
  // The reader starts on a placeholder, which is gone once the arguments are read: the first of
  // the five lines below is the command line.
  vh_new_child_node(reader_, nullptr)->sourceType = kSourcePlaceholder;
  // The program name is skipped and each argument is followed by a blank. /END is passed on as
  // ordinary text; the end comes from standard input itself.
  EXPECT_EQ(readAll(), "/INFILE a |/OUTFILE b   x|/END|");
  std::vector<TaskTextLine*> all = lines();
  ASSERT_EQ(all.size(), 5u);
  EXPECT_EQ(all[0]->sourceType, kSourceCommandLine);
  EXPECT_EQ(all[1]->sourceType, kSourceTerminal);
  EXPECT_EQ(all[4]->sequenceNumber, 5);
  EXPECT_EQ(all[4]->text[0], kEndOfInput);
  // Clears the arguments, so that a later test in command mode does not start with them.
  vhclargi(0, nullptr);
}

TEST_F(ReaderTest, TheHintBeforeAPromptedLineIsAPlainLineWithoutIssuer) {
  // The child reads one line at a terminal of its own, where prompting is enabled.
  const TerminalOutcome outcome = runOnTerminal(
      [this] {
        vhctx_set_run_mode(kRunModeCommand, 2);
        vhmsgctl_set_initialiser(vhmsgctl_init);  // the command path: every channel prints
        vhperr_set_message_mode(1);
        // Starts at 1, so that the check below passes only if the call writes 0.
        int disabled = 1;
        vh_prompting_disabled(&disabled);
        vhread_request_hint();
        vhread_terminal_line(reader_);
        bool read = reader_->current != nullptr && std::string(reader_->current->text) == "typed";
        std::fflush(stderr);
        // The result travels as the exit status, because a failed expectation in the child would
        // not reach this process.
        return disabled == 0 && read ? 0 : 1;
      },
      "typed\n");
  const std::string& shown = outcome.output;
  EXPECT_EQ(outcome.exitStatus, 0) << shown;
  size_t hint = shown.find("After entering options, press Ctrl-D or key /END");
  ASSERT_NE(hint, std::string::npos) << shown;
  EXPECT_EQ(shown.find("(INTMRE)"), std::string::npos) << shown;  // no issuer, no mnemonic
  EXPECT_NE(shown.find("> ", hint), std::string::npos) << shown;  // the prompt follows it
}

TEST_F(ReaderTest, ResetKeepsOnlyTheTextsOwnLines) {
  StandardInputFrom input(writeFile("second \\\n").c_str());
  vhctx_set_run_mode(kRunModeCommand, 2);
  vhread_add_command_text(reader_, nullptr, "first ", 6);
  vhread_terminal_line(reader_);
  // A program's text and an empty line are not the text's own.
  TaskTextLine* foreign = vh_new_child_node(reader_, lines().back());
  foreign->sourceType = kSourceProgramText;
  // With a capacity, this line can be dropped only for its source type, not for being empty.
  foreign->capacity = 1;
  vh_new_child_node(reader_, foreign)->sourceType = kSourceTerminal;  // no text: capacity 0
  vhread_reset(reader_);
  std::vector<TaskTextLine*> all = lines();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(reader_->current, all[0]);
  EXPECT_EQ(all[1]->length, 7);  // "second " up to its backslash
  // The last kept line ends in a continuation; program mode keeps the reader from asking standard
  // input for more.
  vhctx_set_run_mode(kRunModeProgram, 2);
  EXPECT_EQ(readAll(), "first |second ");
}

TEST_F(ReaderTest, PushBackCrossesLineEnds) {
  loadLines("ab\ncd\n");
  EXPECT_EQ(vhread_getc(reader_), 'a');
  EXPECT_EQ(vhread_getc(reader_), 'b');
  EXPECT_EQ(vhread_getc(reader_), 0);
  EXPECT_EQ(vhread_getc(reader_), 'c');
  vhread_ungetc(reader_);
  // The second step goes back over the separator into the first line, so the next read returns 0
  // and then c again.
  vhread_ungetc(reader_);
  EXPECT_EQ(vhread_getc(reader_), 0);
  EXPECT_EQ(vhread_getc(reader_), 'c');
  EXPECT_EQ(vhread_getc(reader_), 'd');
  // Having read d is not enough: the reader is past the end once the last line's separator has
  // been taken.
  EXPECT_EQ(vhread_past_end(reader_), 0);
  EXPECT_EQ(vhread_getc(reader_), 0);
  EXPECT_EQ(vhread_past_end(reader_), 1);
  EXPECT_EQ(vhread_getc(reader_), kEndOfInput);
}

TEST_F(ReaderTest, CutSpanRemovesTheLocationsText) {
  struct Case {
    std::string file;
    int startLine, startColumn, endLine, endColumn;
    std::string read;
    size_t lineCount;
  };
  // Line indexes count from 0, columns from 1, and the end column is included: /EDIT takes columns
  // 5 to 9. A line left blank by the cut disappears, and a cut across lines keeps the two
  // remainders as separate lines.
  const std::vector<Case> cases = {
      {"abc /EDIT def\n", 0, 5, 0, 9, "abc  def|", 1},
      {"one\n  /DISPLAY  \nthree\n", 1, 3, 1, 10, "one|three|", 2},
      {"ab /X\nmiddle\nY cd\n", 0, 4, 2, 1, "ab | cd|", 2},
  };
  for (const Case& c : cases) {
    loadLines(c.file);
    std::vector<TaskTextLine*> all = lines();
    TokenLocation location{all[c.startLine], c.startColumn, all[c.endLine], c.endColumn};
    vhread_cut_span(reader_, &location);
    EXPECT_EQ(lines().size(), c.lineCount) << c.file;
    // Goes back to the start of the text, so that the whole remainder is compared.
    reader_->current = reader_->first;
    reader_->column = 1;
    EXPECT_EQ(readAll(), c.read) << c.file;
  }
}

TEST_F(ReaderTest, CuttingTheOnlyLineLeavesAPlaceholder) {
  loadLines("  /DISPLAY\n");
  TaskTextLine* line = reader_->first;
  TokenLocation location{line, 3, line, 10};
  vhread_cut_span(reader_, &location);
  std::vector<TaskTextLine*> all = lines();
  ASSERT_EQ(all.size(), 1u);
  // With no other line to move to, the reader keeps one placeholder, and current points at it.
  EXPECT_EQ(all[0]->sourceType, kSourcePlaceholder);
  EXPECT_EQ(reader_->current, all[0]);
}

}  // namespace

namespace {

TEST(ReaderFailures, AReadErrorAtTheTerminalEndsTheCall) {
  // Opening a directory works and reading it does not, so the error arises in the read itself.
  StandardInputFrom input("/tmp");  // reading a directory fails
  int handle = 0;
  CallOutcome outcome = callMapped(
      [](StateRecord*) { vhread_terminal_line(vhread_invocation_reader()); }, StatePair{0, 7},
      &handle);
  EXPECT_EQ(outcome.returned, -1);
  EXPECT_EQ(outcome.result.errorNumber, 1081);
  EXPECT_EQ(handle, 0);
  // This test has no fixture to clean up after it.
  endAllInvocations();
}

}  // namespace
