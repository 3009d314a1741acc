// The auxiliary file reader of the advanced comparison functions inside a defined task: the alias
// names one of the task's own sources, whose encoding the reader settles from byte-order marks
// and whose records a copy task in an internal invocation hands back in file order.
#include "engine/functions/AdvancedComparisonAuxiliaryFileReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/api/tests/CallFilesFixture.h"
#include "engine/api/tests/CallHarness.h"
#include "engine/api/vherrframe.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/language/vhsymb.h"
#include "talvane/varn.h"

namespace {

// Passed to prepare with its length less the closing NUL. The expected log messages spell the same
// function name out, so a change here must be made in those texts too.
constexpr char kFunction[] = "IfEqualsAny";

// What a reader gave for one alias: the settled encoding and the records read, or the failure.
struct ReaderOutcome {
  // The defaults stand for steps not reached: a refused alias leaves encoding at -1 and capacity
  // at 0, and the tests compare against these values.
  bool prepared = false;
  int32_t encoding = -1;
  bool started = false;
  std::vector<std::string> records;
  int32_t capacity = 0;
};

// Each test writes its files and calls read, which defines a real task, runs the reader within a
// call on that task and returns how far it got. The tests then compare that outcome and search
// task.log, which read clears at its start and leaves in place for them.
class AuxiliaryFileReader : public CallFilesTest {
 protected:
  // Binary mode lets byte-order marks and NUL bytes through unchanged. The temporary stream closes
  // at the end of the statement, so the bytes are in the file before a reader opens it.
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + "/" + name, std::ios::binary) << bytes;
  }
  // Reads the file afresh on each call and gives an empty string when there is no log yet.
  std::string log() {
    std::ifstream in(dir_ + "/task.log", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Defines a sort of main.txt that also names the auxiliary source (its /INFILE operands after
  // the path given) under the alias "lst", then runs the reader for alias inside a call on the
  // task's invocation; extra runs first within that call, the other two around the start.
  ReaderOutcome read(const std::string& source, const std::string& alias = "lst",
                     const std::function<void()>& extra = nullptr,
                     const std::function<void()>& beforeStart = nullptr,
                     const std::function<void()>& afterStart = nullptr) {
    write("main.txt", "m\n");
    // Cases of one test share the directory, so a message left by an earlier case could otherwise
    // satisfy a later search.
    unlink((dir_ + "/task.log").c_str());
    const std::string text = "/INFILE " + dir_ + "/main.txt STREAM LF /INFILE " + source +
                             " /KEYS 1 CHARACTER 1 /OUTFILE " + dir_ + "/out.txt STREAM LF";
    const std::string logName = dir_ + "/task.log";
    int handle = 0;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(varn_define_application(text.data(), static_cast<int>(text.size()),
                                      logName.data(), static_cast<int>(logName.size()), &handle),
              0)
        << log();
    ReaderOutcome outcome;
    // The outcome is filled step by step through the reference capture, so whatever was reached
    // before a stop is still there when read returns.
    callMapped(
        [&](StateRecord*) {
          // Runs before prepare so that a symbol it defines already exists when the alias is
          // looked up.
          if (extra) extra();
          AdvancedComparisonAuxiliaryFileReader reader;
          outcome.prepared = reader.prepare(alias.data(), static_cast<int32_t>(alias.size()),
                                            kFunction, sizeof kFunction - 1);
          if (!outcome.prepared) return;
          outcome.encoding = reader.getEncoding();
          // The encoding is settled by now but the copy task has not started, which is the gap in
          // which a test can remove the file.
          if (beforeStart) beforeStart();
          outcome.started = reader.startInvocation();
          if (!outcome.started) {
            // The invocation is ended after a failed start as well; the result is not checked on
            // this path.
            reader.endInvocation();
            return;
          }
          outcome.capacity = reader.getBufferCapacity();
          if (afterStart) afterStart();
          // The bound turns a reader that never reports the end into a failed test instead of an
          // endless loop. Test files must therefore hold at most 100 records.
          for (int i = 0; i < 100; ++i) {
            bool end = false;
            const char* data = nullptr;
            int32_t length = 0;
            // The return value tells success and end tells exhaustion, so reaching the end must
            // still return true.
            EXPECT_TRUE(reader.readRecord(&end, &data, &length));
            if (end) break;
            // Copied by length at once, so the outcome does not depend on the reader's buffer
            // after the next read or after the call.
            outcome.records.emplace_back(data, static_cast<size_t>(length));
          }
          // After the end the copy task keeps answering that there is nothing more.
          bool end = false;
          const char* data = nullptr;
          int32_t length = 0;
          EXPECT_TRUE(reader.readRecord(&end, &data, &length));
          EXPECT_TRUE(end);
          EXPECT_TRUE(reader.endInvocation());
        },
        StatePair{2, 2}, &handle);
    varn_end(&handle);
    return outcome;
  }
};

TEST_F(AuxiliaryFileReader, TheRecordsComeInFileOrder) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"three lines, unsorted", "c\nab\nb\n", {"c", "ab", "b"}},
      {"an empty file ends at once", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("list.txt", c.bytes);
    // The 10 after STREAM LF is the longest record length, and the capacity expected below is that
    // same number.
    const ReaderOutcome outcome = read(dir_ + "/list.txt ALIAS lst STREAM LF 10");
    ASSERT_TRUE(outcome.prepared) << log();
    EXPECT_TRUE(outcome.started) << log();
    EXPECT_EQ(outcome.encoding, 8);
    EXPECT_EQ(outcome.records, c.records);
    EXPECT_EQ(outcome.capacity, 10);
  }
}

TEST_F(AuxiliaryFileReader, ASourceWithoutALongestLengthIsReadWithTheLargestBuffer) {
  write("list.txt", "x\n");
  const ReaderOutcome outcome = read(dir_ + "/list.txt ALIAS lst STREAM LF");
  ASSERT_TRUE(outcome.started) << log();
  EXPECT_EQ(outcome.records, std::vector<std::string>{"x"});
  // The exact size is left open; above zero is enough to tell it from the default of an outcome
  // that never started.
  EXPECT_GT(outcome.capacity, 0);
}

TEST_F(AuxiliaryFileReader, AByteOrderMarkSettlesTheEncoding) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* operands;
    bool prepared;
    int32_t encoding;
    const char* message;
  };
  // The UTF-16LE text needs its explicit length of 6 (two mark bytes, then a, NUL, line feed,
  // NUL), since a plain literal would end at the first NUL. The literals are split after the marks
  // because the following "a" would otherwise be read as another hex digit.
  const Case cases[] = {
      {"a UTF-16LE mark", std::string("\xff\xfe" "a\0\n\0", 6), "", true, 3, nullptr},
      {"a UTF-8 mark", "\xef\xbb\xbf" "a\n", "", true, 0, nullptr},
      {"no mark, no encoding given", "a\n", "", true, 8, nullptr},
      {"no mark, ASCII given", "a\n", " ENCODING ASCII", true, 8, nullptr},
      {"no mark, UTF-8 given", "a\n", " ENCODING UTF-8", false, -1,
       "(FPAF) the file provided in argument 3 of the IfEqualsAny function must be ASCII "
       "encoded or Unicode encoded with a Byte Order Mark (BOM)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("list.txt", c.bytes);
    const ReaderOutcome outcome =
        read(dir_ + "/list.txt ALIAS lst STREAM LF" + c.operands);
    EXPECT_EQ(outcome.prepared, c.prepared) << log();
    EXPECT_EQ(outcome.encoding, c.encoding);
    // Cases without a message leave the log unchecked.
    if (c.message != nullptr) {
      EXPECT_NE(log().find(c.message), std::string::npos) << log();
    }
  }
}

TEST_F(AuxiliaryFileReader, TheFilesOfAPatternMustAgree) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> files;
    bool prepared;
    int32_t encoding;
    std::vector<std::string> records;
  };
  // In the second case p2.txt is written before p1.txt, yet the records must come as a, b, so the
  // order follows the names and not the creation. In the first case p1.txt sets UTF-8 as the
  // encoding and p2.txt is the file that differs.
  const Case cases[] = {
      {"marks of two encodings",
       {{"p1.txt", "\xef\xbb\xbf" "a\n"}, {"p2.txt", std::string("\xff\xfe" "b\0\n\0", 6)}},
       false, -1, {}},
      {"unmarked files, read in name order", {{"p2.txt", "b\n"}, {"p1.txt", "a\n"}}, true, 8,
       {"a", "b"}},
      // The records are read as the task reads them (its source does not ask to skip marks).
      {"unmarked files and one with a UTF-8 mark",
       {{"p1.txt", "a\n"}, {"p2.txt", "\xef\xbb\xbf" "b\n"}, {"p3.txt", "c\n"}}, true, 0, {}},
      {"no file matches", {}, true, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the previous case would still match the pattern. The quotes cover the directory but
    // not p*.txt, which the shell has to expand.
    std::system(("rm -f '" + dir_ + "'/p*.txt").c_str());
    for (const auto& file : c.files) write(file.first, file.second);
    const ReaderOutcome outcome =
        read(dir_ + "/p*.txt EXPANDWILDCARDS ALIAS lst STREAM LF");
    EXPECT_EQ(outcome.prepared, c.prepared) << log();
    EXPECT_EQ(outcome.encoding, c.encoding);
    // For the pattern without a match, only the result of prepare and the encoding are checked,
    // not the start.
    if (c.prepared && !c.files.empty()) {
      EXPECT_TRUE(outcome.started) << log();
    }
    // An empty list here means the records are not compared, not that none are expected.
    if (!c.records.empty()) {
      EXPECT_EQ(outcome.records, c.records);
    }
    if (!c.prepared) {
      // The text is fixed to p2.txt and the two encodings of the one refused case; another refused
      // case would need its own message.
      const std::string expected = "(CEFU) character encoding \"UTF-16LE\" of the file \"" +
                                   dir_ + "/p2.txt\" used by the IfEqualsAny function is " +
                                   "different from encoding \"UTF-8\" of the first file " +
                                   "matching the wildcard pattern, \"" + dir_ + "/p*.txt\"";
      EXPECT_NE(log().find(expected), std::string::npos) << log();
    }
  }
}

TEST_F(AuxiliaryFileReader, AnAliasMustNameAFileOfTheTaskThatCanBeReadAgain) {
  // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test; the
  // alias has to be refused before that.
  ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0600), 0);
  // Its address is registered as a symbol during the call, so it is declared outside the loop and
  // outlives each use. It belongs to none of the task's sources.
  InputEntry stranger{};
  struct Case {
    const char* what;
    std::string source;
    std::string alias;
    std::function<void()> extra;
    const char* message;
  };
  // Kept in a named string because the cases hold pointers into it.
  const std::string pipeOrInput =
      "(FAPA) the file alias provided in argument 3 of the IfEqualsAny function must not be an "
      "alias to the standard input or a named pipe";
  // The third case gives the source the alias lst but asks for "other", which extra defines as a
  // symbol. The last case asks for a name that nothing defines and looks only for that name in the
  // log.
  const Case cases[] = {
      {"standard input", "- ALIAS lst STREAM LF", "lst", nullptr, pipeOrInput.c_str()},
      {"a named pipe", dir_ + "/pipe ALIAS lst STREAM LF", "lst", nullptr, pipeOrInput.c_str()},
      {"an alias of no source of the task", dir_ + "/main.txt ALIAS lst STREAM LF", "other",
       [&] {
         std::int32_t level = 1;
         vhsymb_define(5, "other", &stranger, 2, &level);
       },
       "(FAUXFNF) unable to locate the file definition referenced in the IfEqualsAny function "
       "argument"},
      {"an unknown alias", dir_ + "/main.txt ALIAS lst STREAM LF", "nothing", nullptr,
       "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ReaderOutcome outcome = read(c.source, c.alias, c.extra);
    EXPECT_FALSE(outcome.prepared);
    EXPECT_NE(log().find(c.message), std::string::npos) << log();
  }
}

TEST_F(AuxiliaryFileReader, FailuresOfTheCopyTaskAreTiedToTheFunction) {
  struct Case {
    const char* what;
    const char* bytes;
    const char* operands;
    bool removeBeforeStart;
    bool started;
    std::vector<std::string> records;
    std::vector<const char*> messages;  // in this order
  };
  // With a longest length of 5, the 12 letters are cut to "abcde", a warning is logged and reading
  // goes on to "b". With FIXED 4, the 7 bytes leave 3 over after one record, and the expected
  // outcome is a successful start with no records at all.
  const Case cases[] = {
      {"a warning while reading", "abcdefghijkl\nb\n", " STREAM LF 5", false, true,
       {"abcde", "b"},
       {"(RTRNC) record 1 from source", "(WPMR) the warning in the preceding message resulted "
        "from processing the file referenced in the IfEqualsAny function argument"}},
      {"a record that cannot be read", "abcdefg", " FIXED 4", false, true, {},
       {"(CRPTDFIXED) size of file", "(EPMR) the error in the preceding message resulted from "
        "processing the file referenced in the IfEqualsAny function argument"}},
      {"a file gone before the start", "x\n", " STREAM LF", true, false, {},
       {"(EOPEN) unable to open"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write("list.txt", c.bytes);
    const std::string list = dir_ + "/list.txt";
    // The removal runs between prepare and startInvocation, so prepare still finds the file and
    // the failure falls on the start.
    const ReaderOutcome outcome =
        read(list + " ALIAS lst" + c.operands, "lst", nullptr,
             [&] { if (c.removeBeforeStart) unlink(list.c_str()); });
    EXPECT_TRUE(outcome.prepared);
    EXPECT_EQ(outcome.started, c.started) << log();
    EXPECT_EQ(outcome.records, c.records);
    // Each search begins where the previous message was found, which checks the order: the message
    // about the function must follow the one it refers to. The assertion keeps npos from becoming
    // the next start position.
    size_t at = 0;
    for (const char* message : c.messages) {
      at = log().find(message, at);
      ASSERT_NE(at, std::string::npos) << message << "\n" << log();
    }
    // Neither the internal invocation nor the task's own is left behind.
    int live = 0;
    EXPECT_FALSE(vhinvocation_find_live(&live));
  }
}

TEST_F(AuxiliaryFileReader, AStopBetweenStartAndFinishEndsTheInternalInvocation) {
  // The calling task's stop unwinds past the reader's user, which never calls finish.
  write("list.txt", "a\n");
  // The stop is raised after started has been recorded and before the first readRecord, hence a
  // true started with no records below.
  const ReaderOutcome outcome = read(dir_ + "/list.txt ALIAS lst STREAM LF", "lst", nullptr,
                                     nullptr, [] { vh_raise_not_built(); });
  EXPECT_TRUE(outcome.started);
  EXPECT_TRUE(outcome.records.empty());
  int live = 0;
  // Must hold although neither the read loop nor the endInvocation call in read was reached.
  EXPECT_FALSE(vhinvocation_find_live(&live));
}

}  // namespace
