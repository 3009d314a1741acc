// Message records and message issue: inserts, the pending list, message and run modes.
#include "engine/api/vhperr.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/vherrframe.h"
#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/TaskDefinition.h"
#include "common/MessageFormatting/DefinitionErrorProcessor.h"
#include "engine/records/vhrtsvc.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"

namespace {

// Checks how message records are built, queued, filtered by mode and printed, and how repeated
// messages are held back. Both fixtures obtain a handle through setState, run their bodies inside
// callMapped on that handle, and end all invocations in TearDown. Bodies observe a message through
// the return-code functions, the pending list or a temporary stream. An error may unwind the body,
// so code placed after an issuing call runs only if that call did not raise.
class MessageIssue : public ::testing::Test {
 protected:
  void SetUp() override { setState(2, &handle_); }
  void TearDown() override { endAllInvocations(); }

  // Runs body inside a wrapped call and answers whether it was unwound by a raise.
  bool raisedBy(const std::function<void()>& body) {
    // The flag starts true and is cleared only when body returns normally. A raise leaves the
    // lambda before the assignment, so true survives.
    bool raised = true;
    callMapped(
        [&](StateRecord*) {
          body();
          raised = false;
        },
        StatePair{2, 2}, &handle_);
    return raised;
  }

  int handle_ = 0;
};

TEST_F(MessageIssue, MessageAndRunModesDecideWhatIsDroppedReportedOrRaised) {
  enum Outcome { kDropped, kReported, kRaised };
  struct Case {
    int messageMode;
    int runMode;
    int severity;
    Outcome outcome;
  };
  // Message mode 0 drops even severity 1024. In message mode 1, severity 32 is raised under run
  // mode 5 but only reported under run mode 1, while 1024 is raised under both. Message mode 2
  // drops 1, 2 and 16, yet still raises 32 under run mode 1.
  const Case cases[] = {
      {0, 5, 1, kDropped},     {0, 5, 32, kDropped},   {0, 5, 1024, kDropped},
      {1, 5, 1, kReported},    {1, 5, 2, kReported},   {1, 5, 16, kReported},
      {1, 5, 32, kRaised},     {1, 5, 1024, kRaised},  {1, 1, 32, kReported},
      {1, 1, 1024, kRaised},   {2, 1, 2, kDropped},    {2, 1, 16, kDropped},
      {2, 1, 32, kRaised},     {2, 5, 1, kDropped},
  };
  for (const auto& c : cases) {
    int severityAfter = 0;
    bool raised = raisedBy([&] {
      vhctx_set_run_mode(c.runMode, 2);
      vhperr_set_message_mode(c.messageMode);
      // With a message already waiting, the empty-list check further down shows that the older one
      // goes too, even when the new message is dropped.
      vhmsg_queue(84, 1, 0);  // an older pending message
      vhperr(20, c.severity, nullptr, 0);
      severityAfter = vhrc_severity();
      EXPECT_EQ(vhmsg_first_pending(), nullptr);  // reported or dropped, the list is empty
      // A raise skips these two resets. That does no harm to later cases, because each one sets
      // both modes itself before issuing.
      vhperr_set_message_mode(1);
      vhctx_set_run_mode(5, 2);
    });
    std::string name = "mode " + std::to_string(c.messageMode) + " run " +
                       std::to_string(c.runMode) + " severity " + std::to_string(c.severity);
    EXPECT_EQ(raised, c.outcome == kRaised) << name;
    if (c.outcome == kDropped) {
      // A dropped message leaves no trace in the return code: the severity reads 1 even when 1024
      // was passed.
      EXPECT_EQ(severityAfter, 1) << name;
    }
    if (c.outcome == kReported) {
      EXPECT_EQ(severityAfter, c.severity) << name;
    }
    if (raised) {
      EXPECT_EQ(handle_, 0) << name;  // escalated to 1024: the invocation ended
      // The raise ended the invocation and zeroed the handle, so the next case needs a new one.
      setState(2, &handle_);
    }
  }
}

TEST_F(MessageIssue, InsertsAreStoredByTheirType) {
  callMapped(
      [](StateRecord*) {
        const unsigned char bytes[] = {0x01, 0xFF};
        int8_t tiny = -3;
        int16_t small = -300;
        int32_t word = 70000;
        // The high half holds 5, so a value taken from the wrong half would read 5 instead of 9.
        int64_t wide = (int64_t{5} << 32) | 9;
        double ratio = 2.5;
        char text[] = "abc";
        // After the count of 8, each insert is a triple of type, pointer and length. The count
        // must match the triples passed, since a variadic function cannot find out their number by
        // itself.
        MessageRecord* record = vhmsg_new_record(
            20, 2, 8, kInsertHex, bytes, 2, kInsertInteger, &tiny, 1, kInsertInteger, &small, 2,
            kInsertSystemError, &word, 4, kInsertIsamError, &wide, 8, kInsertDouble, &ratio, 8,
            kInsertText, text, 3, kInsertLine, "tail line", 9);
        ASSERT_EQ(record->insertCount, 8);
        const MessageInsert* in = record->inserts;
        EXPECT_EQ(in[0].type, kInsertText);
        // Hex input is turned into text when the record is built: the two bytes 01 and FF become
        // the seven characters X'01FF', and the type changes to match.
        EXPECT_EQ(std::string(static_cast<const char*>(in[0].pointer), in[0].length), "X'01FF'");
        // Integers of one and two bytes are widened with their sign, so -3 and -300 survive in the
        // wider field.
        EXPECT_EQ(in[1].value, -3);
        EXPECT_EQ(in[2].value, -300);
        EXPECT_EQ(in[3].value, 70000);
        EXPECT_EQ(in[4].value, 9);  // the low 32 bits of an 8-byte value
        EXPECT_EQ(in[5].type, kInsertText);
        char ratioText[16];  // a decimal text in the process locale's form
        std::snprintf(ratioText, sizeof ratioText, "%g", ratio);
        EXPECT_EQ(std::string(static_cast<const char*>(in[5].pointer), in[5].length), ratioText);
        EXPECT_NE(in[6].pointer, static_cast<const void*>(text));  // a private copy
        // From here the caller's buffer reads "Xbc" while the insert must still read "abc".
        text[0] = 'X';
        EXPECT_EQ(std::string(static_cast<const char*>(in[6].pointer), 3), "abc");
        // Compared as a C string, so the stored text must end in a NUL that the given length of 9
        // does not count.
        EXPECT_STREQ(static_cast<const char*>(in[7].pointer), "tail line");

        // The by-value builder keeps the caller's pointer.
        MessageRecord* byValue = vhmsg_new_record(20, 2, 0);
        vheitarg(byValue, kInsertText, text, 3);
        EXPECT_EQ(byValue->inserts[0].pointer, static_cast<const void*>(text));
        // The pointer is borrowed, so text has to outlive this record.
        EXPECT_EQ(byValue->inserts[0].owned, 0);
        // An empty text is no copy at all.
        vheiarg(byValue, kInsertText, text, 0);
        EXPECT_EQ(byValue->inserts[1].pointer, nullptr);
        vhmsg_free_chain(record);
        vhmsg_free_chain(byValue);
      },
      StatePair{2, 2}, &handle_);
}

TEST_F(MessageIssue, ThePendingListKeepsItsOrder) {
  callMapped(
      [](StateRecord*) {
        vhmsg_queue(1, 1, 0);
        vhmsg_queue(2, 1, 0);  // in front
        MessageRecord* chain = vhmsg_new_record(3, 1, 0);
        chain->next = vhmsg_new_record(4, 1, 0);
        vhmsg_push_pending(&chain);
        // The list has taken over the records, and the caller's pointer is cleared so that it
        // cannot free them a second time.
        EXPECT_EQ(chain, nullptr);
        vhmsg_append_pending(vhmsg_new_record(5, 1, 0));
        std::string order;
        for (MessageRecord* r = vhmsg_first_pending(); r != nullptr; r = r->next) {
          order += std::to_string(r->number);
        }
        // Queueing 1 and then 2 gives 2, 1. Pushing the chain 3, 4 puts it in front as a whole,
        // giving 3, 4, 2, 1, and appending 5 places it last.
        EXPECT_EQ(order, "34215");
        MessageRecord* first = vhmsg_pop_pending();
        EXPECT_EQ(first->number, 3);
        // The popped record is cut loose from the list. Otherwise freeing it as a chain would also
        // free 4, 2, 1 and 5, which are still pending.
        EXPECT_EQ(first->next, nullptr);
        vhmsg_free_chain(first);
        vhmsg_discard_pending();
        EXPECT_EQ(vhmsg_first_pending(), nullptr);
      },
      StatePair{2, 2}, &handle_);
}

TEST_F(MessageIssue, AMessageAboutATokenIsPrecededByTheLinesThatPointAtIt) {
  struct Case {
    const char* name;
    int lineNumber;  // 0: no line number is known
    bool located;    // the message names a place in the task text
    const char* before;  // what the log holds before the message's own line
  };
  const Case cases[] = {
      {"a line of a file", 3, true,
       "A problem has been found at line 3 of task.txt\n    /INFILE in.dat\n            ^\n"},
      {"no line number", 0, true, "    /INFILE in.dat\n            ^\n"},
      {"no place", 3, false, ""},
  };
  for (const auto& c : cases) {
    callMapped(
        [&](StateRecord*) {
          FILE* log = std::tmpfile();
          ASSERT_NE(log, nullptr);
          vhmsglog_new(&log);
          vhmsgctl_set_disposition(1);
          NameRecord file{8, "task.txt"};
          char text[] = "/INFILE\tin.dat";
          TaskTextLine line{};
          line.text = text;
          // sizeof counts the terminating NUL, so both capacity and length are 15 for 14 visible
          // positions.
          line.capacity = static_cast<int32_t>(sizeof(text));
          line.length = line.capacity;
          line.sourceType = kSourceInsertedFile;
          line.sequenceNumber = c.lineNumber;
          line.sourceName = &file;
          // Columns count from 1 and include both ends: "/INFILE" takes 1 to 7, the tab 8 and
          // "in.dat" 9 to 14. The echoed line is indented by four and shows the tab as one space,
          // so the caret follows 4 + 8 = 12 spaces.
          TokenLocation token{&line, 9, &line, 14};  // "in.dat", after the tab
          vhperr(84, 2, c.located ? &token : nullptr, 0);
          std::rewind(log);
          std::string printed;
          char chunk[600];
          while (std::fgets(chunk, sizeof(chunk), log) != nullptr) printed += chunk;
          FILE* standardError = stderr;
          // The log is pointed at standard error before the temporary file is closed, so the
          // invocation is not left holding a closed stream.
          vhmsglog_new(&standardError);
          std::fclose(log);
          size_t own = printed.find("Talvane");
          ASSERT_NE(own, std::string::npos) << c.name << "\n" << printed;
          // Everything ahead of the message's own prefix is the location text, so an empty string
          // here means that no location lines were printed.
          EXPECT_EQ(printed.substr(0, own), c.before) << c.name;
          EXPECT_NE(printed.find("(INMEM)", own), std::string::npos) << c.name;
          EXPECT_STREQ(text, "/INFILE\tin.dat") << c.name;  // the task text keeps its tab
        },
        StatePair{2, 2}, &handle_);
  }
}

TEST_F(MessageIssue, TooManyOrUnknownInsertsStopTheProcess) {
  // This style runs the test binary afresh for each death test instead of continuing in a plain
  // fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    std::function<void()> misuse;
    // A regular expression matched against the child's standard error, hence the escaped
    // parentheses in the table.
    const char* stop;
  };
  const Case cases[] = {
      {"a ninth insert",
       [] {
         MessageRecord* record = vhmsg_new_record(20, 2, 0);
         int value = 1;
         // A record holds eight inserts, so the first eight passes succeed and the ninth stops the
         // process.
         for (int i = 0; i < 9; ++i) vheiarg(record, kInsertInteger, &value, 4);
       },
       "\\(2 in VHEIARG\\)"},
      {"an unknown type", [] { vhmsg_new_record(20, 2, 1, 3, "x", 1); }, "\\(1 in VHEIARG\\)"},
      {"an unknown type by value",
       [] { vheitarg(vhmsg_new_record(20, 2, 0), 3, "x", 1); }, "\\(2 in VHEITARG\\)"},
      {"an integer of three bytes",
       [] {
         int value = 1;
         // Integers are accepted at 1, 2, 4 and 8 bytes in the storage test above; a length of 3
         // fits none of these.
         vhmsg_new_record(20, 2, 1, kInsertInteger, &value, 3);
       },
       "\\(1 in VHEITARG\\)"},
      {"nine inserts to vhperr",
       [] {
         int v = 1;
         // The stop text carries vhperr's own name, unlike the ninth insert added by hand, which
         // is refused in VHEIARG.
         vhperr(20, 2, nullptr, 9, 4, &v, 4, 4, &v, 4, 4, &v, 4, 4, &v, 4, 4, &v, 4, 4, &v, 4, 4,
                &v, 4, 4, &v, 4, 4, &v, 4);
       },
       "\\(191 in vhperr\\)"},
  };
  for (const auto& c : cases) {
    // The misuse runs in a child process, so the loop goes on and the parent's handle_ is
    // untouched.
    EXPECT_DEATH(
        callMapped([&](StateRecord*) { c.misuse(); }, StatePair{2, 2}, &handle_), c.stop)
        << c.name;
  }
}

}  // namespace

namespace {

class OnceOnly : public ::testing::Test {
 protected:
  void SetUp() override { setState(2, &handle_); }
  void TearDown() override { endAllInvocations(); }
  int handle_ = 0;
};

TEST_F(OnceOnly, AMessageWithTheSameTextsIsIssuedOncePerInvocationFamily) {
  callMapped(
      [](StateRecord*) {
        struct Case {
          const char* text;
          int number;
          bool issued;
        };
        // Number and exact text together decide what counts as a repeat. "ALPHA" differs by case,
        // "alph" by length and "alpha" under 20 by number, so these are issued; the second "alpha"
        // under 84 and under 20 are not.
        const Case cases[] = {{"alpha", 84, true},  {"alpha", 84, false}, {"ALPHA", 84, true},
                              {"alpha", 20, true},  {"alph", 84, true},   {"alpha", 20, false}};
        for (const auto& c : cases) {
          // Without the reset, the number left by an earlier case could make a suppressed message
          // look issued.
          vhrc_reset();
          vhperr_once(c.number, 2, nullptr, 1, kInsertText, c.text,
                      static_cast<int>(std::strlen(c.text)));
          EXPECT_EQ(vhrc_message_number() == c.number, c.issued) << c.text << " " << c.number;
        }
      },
      StatePair{2, 2}, &handle_);
}

TEST_F(OnceOnly, ADefinitionErrorAboutANameIsIssuedOncePerTaskIgnoringCase) {
  callMapped(
      [](StateRecord* state) {
        vhperr_set_message_mode(1);
        vhctx_set_run_mode(1, 2);  // the command path: errors do not end the call
        struct Case {
          const char* name;
          bool issued;
        };
        // Here case is ignored but the whole name counts: "AMOUNT" and "amount" repeat "Amount",
        // while "Amounts" is a new name.
        const Case cases[] = {{"Amount", true}, {"AMOUNT", false}, {"amount", false},
                              {"Amounts", true}};
        for (const auto& c : cases) {
          vhrc_reset();
          CountedText name{static_cast<int32_t>(std::strlen(c.name)), const_cast<char*>(c.name)};
          vhperr_issue_once_for_text(&name, 84);
          EXPECT_EQ(vhrc_severity() == 32, c.issued) << c.name;
        }
        state->task->definitionErrorProcessor->suppressAll();
        vhrc_reset();
        // A name not used before, so its silence can only come from suppressAll and not from an
        // earlier issue.
        CountedText fresh{5, const_cast<char*>("other")};
        vhperr_issue_once_for_text(&fresh, 84);
        EXPECT_EQ(vhrc_severity(), 1);
        vhctx_set_run_mode(5, 2);
      },
      StatePair{2, 2}, &handle_);
}

TEST_F(OnceOnly, TheRepetitionLimitPrintsThreeThenTheNoticeThenNothing) {
  callMapped(
      [](StateRecord*) {
        FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        // The first field is the limit and the second the running count. Of six messages, the
        // first three are printed, the fourth brings the notice, and the last two print nothing.
        MessageRepeatLimit limit{3, 0};
        for (int i = 0; i < 6; ++i) {
          MessageRecord* record = vhmsg_new_record(84, 2, 0);
          vhmsg_issue_limited(stream, 13, &limit, record);
          // Issuing does not take over the record, so each pass frees its own.
          vhmsg_free_chain(record);
        }
        std::rewind(stream);
        std::string lines;
        char line[600];
        while (std::fgets(line, sizeof(line), stream) != nullptr) lines += line;
        std::fclose(stream);
        // The count stops at 4, one past the limit, rather than reaching 6; that keeps the notice
        // from being repeated.
        EXPECT_EQ(limit.count, 4);
        size_t inmem = 0;
        for (size_t at = lines.find("(INMEM)"); at != std::string::npos;
             at = lines.find("(INMEM)", at + 1)) {
          ++inmem;
        }
        EXPECT_EQ(inmem, 3u) << lines;
        EXPECT_NE(lines.find("(MSGRL) the limit on the number of warning messages has been reached"), std::string::npos) << lines;
        EXPECT_NE(lines.find("(MSGSP) further warning messages will be suppressed"), std::string::npos) << lines;

        MessageRepeatLimit none{0, 0};
        FILE* sink = std::tmpfile();
        MessageRecord* record = vhmsg_new_record(84, 2, 0);
        vhmsg_issue_limited(sink, 13, &none, record);
        // A limit of 0 suppresses even the notice: the position in the new stream is still 0, so
        // not a byte was written.
        EXPECT_EQ(std::ftell(sink), 0);
        EXPECT_EQ(none.count, 0);
        vhmsg_free_chain(record);
        std::fclose(sink);
      },
      StatePair{2, 2}, &handle_);
}

}  // namespace
