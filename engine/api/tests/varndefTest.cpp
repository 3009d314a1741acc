// Task definition, run and end calls: argument checks, sequence names, the end of an invocation,
// caller-built messages, the severity and type queries and the join side.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/api/varninternal.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhsymb.h"
#include "talvane/varn.h"

namespace {

// Fixture for calls that create or reuse engine invocations. A test starts with handle 0, and
// callMapped or setState opens an invocation, stores its handle and puts the state record where
// the tested call expects it. The public call then answers with a return value, and
// varn_get_error_number gives the number behind it. Invocations outlive a test body, so TearDown
// ends those still alive; otherwise a later check that none is live would see leftovers.
class TaskCalls : public ::testing::Test {
 protected:
  void TearDown() override { endAllInvocations(); }
};

// Complete outcome of a failing call: its return value, the number read straight afterwards, and
// the handle. A handle of 0 shows that the failed call left its caller no invocation to end.
struct Failure {
  int returned;
  int errorNumber;
  int handleAfter;
};

// Pins which check answers first. The last case has both an empty text and a log that cannot be
// opened, and expects 3171 rather than 1217, so the log is opened before the text length is looked
// at.
TEST_F(TaskCalls, DefinitionArgumentsAreCheckedBeforeTheText) {
  struct Case {
    const char* what;
    int (*call)(int* handle);
    Failure expected;
  };
  // The numbers tell the checks apart: 1217 for a missing or empty text, 1829 for a task file
  // name, 3171 for the log name, 2402 for a task that is well formed but cannot run yet.
  const Case cases[] = {
      {"empty text",
       [](int* h) { return varn_define_application("/COPY", 0, nullptr, 0, h); }, {-1, 1217, 0}},
      {"negative text length",
       [](int* h) { return varn_define_application("/COPY", -3, nullptr, 0, h); }, {-1, 1217, 0}},
      {"empty task file name",
       [](int* h) { return varn_load_application("t.tsk", 0, nullptr, 0, h); }, {-1, 1829, 0}},
      {"log in a missing directory",
       [](int* h) { return varn_define_application("/COPY", 5, "/nonexistent-dir/x.log", 22, h); },
       {-1, 3171, 0}},
      {"setup with an empty text",
       [](int* h) {
         // varn_setup takes the text length through a pointer, so an empty text needs a variable
         // holding 0 rather than a literal argument.
         int length = 0;
         return varn_setup("/COPY", &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, h);
       },
       {-1, 1217, 0}},
      {"setup of a task whose application cannot run yet",
       [](int* h) {
         const char text[] =
             "/INFILE /dev/null STREAM LF /COPY /OUTFILE /dev/zero MFLINESEQUENTIAL";
         // sizeof counts the closing NUL of the array, and the stated length must not include it.
         int length = static_cast<int>(sizeof text - 1);
         return varn_setup(text, &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, h);
       },
       {-1, 2402, 0}},
      {"log checked before the text length",
       [](int* h) { return varn_define_application("", 0, "/nonexistent-dir/x.log", 22, h); },
       {-1, 3171, 0}},
  };
  for (const Case& c : cases) {
    // Starting again from 0 gives the case a new invocation, so no state is carried over from the
    // case before.
    int handle = 0;
    EXPECT_EQ(c.call(&handle), c.expected.returned) << c.what;
    // The number belongs to the latest call, so it has to be read before another engine call is
    // made.
    EXPECT_EQ(varn_get_error_number(), c.expected.errorNumber) << c.what;
    EXPECT_EQ(handle, c.expected.handleAfter) << c.what;
  }
}

// A text the task language refuses is never taken as a defined task.
TEST_F(TaskCalls, RefusedTextsDefineNoTask) {
  int handle = 0;
  // The stated length 33 covers the whole text. The refusal therefore comes from /COPY and /MERGE
  // standing together, not from a text cut short.
  EXPECT_EQ(varn_define_application("/INFILE a /OUTFILE b /COPY /MERGE", 33, nullptr, 0, &handle),
            -1);
  EXPECT_EQ(varn_get_error_number(), 1088);
  EXPECT_EQ(handle, 0);
  // A task file that does not exist.
  EXPECT_EQ(varn_load_application("task.tsk", 8, nullptr, 0, &handle), -1);
  // Any non-zero number is accepted here, unlike in the neighbouring checks; what matters is that
  // the failure is numbered and that no handle is handed out.
  EXPECT_NE(varn_get_error_number(), 0);
  EXPECT_EQ(handle, 0);
}

// The three definitions share one handle: the first call turns 0 into a live invocation and the
// next two add to it, which is why the numbering goes on from 0000 to 0002 instead of starting
// over.
TEST_F(TaskCalls, SequencesAreNamedInDefinitionOrder) {
  int handle = 0;
  const char* expected[] = {"K_0000", "K_0001", "K_0002"};
  for (const char* name : expected) {
    int type = 2;
    // The name is six characters and is read back by length, so the test does not depend on a
    // closing NUL being written.
    char out[7] = "######";
    EXPECT_EQ(varn_define_sequence(&type, "def", out, &handle), 0);
    EXPECT_EQ(std::string(out, 6), name);
  }
  callMapped(
      [](StateRecord* state) {
        // Defining a sequence moves the invocation to state 1, where further definitions are still
        // taken.
        EXPECT_EQ(state->state, 1);
        // Each name is a collating-sequence name of the task: a caller sequence's descriptor
        // standing for its special key.
        QualifiedNamePart name{6, "K_0001", 0, nullptr};
        SymbolEntry* entry = nullptr;
        // ASSERT rather than EXPECT, because entry is dereferenced on the next line and would
        // still be null if the name were not found.
        ASSERT_EQ(vhsymb_resolve(&name, 3, &entry), kSymbolFound);
        auto* descriptor = static_cast<CollatingSequenceDescriptor*>(entry->data);
        EXPECT_EQ(descriptor->descriptorKind, 1);
        EXPECT_EQ(descriptor->words[1], 1);
        auto* key = static_cast<SpecialKey*>(descriptor->extra);
        EXPECT_EQ(std::string(key->sequenceName, 6), "K_0001");
        // The call was given type 2 and the key holds 1: the stored type is one below the
        // caller's.
        EXPECT_EQ(key->sequenceType, 1);
        // The same name looked up under kind 0 is not found, so names of different kinds do not
        // collide in the symbol table.
        EXPECT_EQ(vhsymb_resolve(&name, 0, &entry), kSymbolNotFound);
      },
      StatePair{0, 7}, &handle);
  // Still allowed in state 1: the text itself is what is refused.
  EXPECT_EQ(varn_define_application("/COPY /MERGE", 12, nullptr, 0, &handle), -1);
  EXPECT_EQ(varn_get_error_number(), 1088);
}

// The number in the name follows the count of special keys already in the task. With 9999 keys
// present the next name is K_9999, the last that fits four digits; one more would need five digits
// in a six-character name.
TEST_F(TaskCalls, SequencesPastFourDigitsAreRefusedRatherThanNamedAlike) {
  int handle = 0;
  callMapped(
      [](StateRecord* state) {
        TaskDefinition* task = state->task;
        // Linking keys straight into the task's list puts it in the state that 9999 earlier
        // definitions would leave.
        for (int i = 0; i < 9999; ++i) {
          SpecialKey* key = nullptr;
          vh_new_special_key(&key);
          key->next = task->specialKeys;
          task->specialKeys = key;
          // Keys are pushed at the head, so the first one pushed stays last. The tail is therefore
          // set once and not moved again.
          if (task->specialKeysTail == nullptr) task->specialKeysTail = key;
        }
      },
      StatePair{0, 7}, &handle);
  int type = 1;
  char out[6];
  EXPECT_EQ(varn_define_sequence(&type, nullptr, out, &handle), 0);
  EXPECT_EQ(std::string(out, 6), "K_9999");
  // Refilling the buffer makes a write by the refused call visible: the six dots must survive it.
  std::memcpy(out, "......", 6);
  EXPECT_EQ(varn_define_sequence(&type, nullptr, out, &handle), -1);
  EXPECT_EQ(varn_get_error_number(), 1277);
  EXPECT_EQ(std::string(out, 6), "......");
}

// A caller's missing text, name or answer variable is a numbered refusal of the call, never a
// read or write through the null pointer.
TEST_F(TaskCalls, MissingCallerPointersAreRefusedWithTheirNumber) {
  struct Case {
    const char* what;
    int (*call)(int* handle);
    int errorNumber;
  };
  const Case cases[] = {
      {"no text", [](int* h) { return varn_define_application(nullptr, 5, nullptr, 0, h); }, 1217},
      {"no task file name",
       [](int* h) { return varn_load_application(nullptr, 5, nullptr, 0, h); }, 1829},
      {"task file name length beyond any text",
       [](int* h) { return varn_load_application("t.tsk", 2147483647, nullptr, 0, h); }, 1829},
      {"no log name", [](int* h) { return varn_define_application("/COPY", 5, nullptr, 6, h); },
       3171},
      {"no setup text",
       [](int* h) {
         int length = 5;
         return varn_setup(nullptr, &length, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, h);
       },
       1217},
      {"no sequence type",
       [](int* h) {
         char name[6];
         return varn_define_sequence(nullptr, nullptr, name, h);
       },
       1415},
      {"no place for the sequence name",
       [](int* h) {
         // A valid type gets the call past the type check, so the null name pointer is what it
         // answers for.
         int type = 1;
         return varn_define_sequence(&type, nullptr, nullptr, h);
       },
       2010},
      {"no severity variable",
       [](int* h) {
         // The severity query takes its handle by value and cannot open an invocation itself, so
         // one is put in state 2 first.
         setState(2, h);
         return varn_get_highest_severity(nullptr, *h);
       },
       2010},
  };
  for (const Case& c : cases) {
    int handle = 0;
    EXPECT_EQ(c.call(&handle), -1) << c.what;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.what;
    // Some cases leave an invocation alive, such as the severity query, so it is ended before the
    // next case starts.
    endAllInvocations();
  }
  // Building a message needs no handle from the caller. Both the length variable and the buffer
  // are required, and a null for either gives 2010.
  varn_message_descriptor d{};
  d.number = 42;
  int length = 10;
  char buffer[16];
  EXPECT_EQ(varn_build_message(&d, buffer, nullptr, nullptr), -1);
  EXPECT_EQ(varn_get_error_number(), 2010);
  EXPECT_EQ(varn_build_message(&d, nullptr, &length, nullptr), -1);
  EXPECT_EQ(varn_get_error_number(), 2010);
}

// The type is checked before an invocation is handed out, so the handle stays 0. Both borders are
// covered: 0 lies just below the range and 4 just above it.
TEST_F(TaskCalls, SequenceTypesOutsideOneToThreeFail) {
  for (int type : {0, 4, -1}) {
    int handle = 0;
    char out[6];
    EXPECT_EQ(varn_define_sequence(&type, nullptr, out, &handle), -1) << type;
    EXPECT_EQ(varn_get_error_number(), 1415);
    EXPECT_EQ(handle, 0);
  }
}

TEST_F(TaskCalls, ClearFreesAndAFurtherEndFails) {
  int handle = 0;
  setState(2, &handle);
  ASSERT_NE(handle, 0);
  // varn_clear takes the handle by value and varn_end zeroes the variable it is given. The copy
  // keeps the old number, so that the second end names an invocation that is gone (1006) rather
  // than asking for a new one.
  int kept = handle;
  EXPECT_EQ(varn_clear(kept), 0);
  EXPECT_EQ(varn_get_error_number(), 0);
  EXPECT_EQ(varn_end(&kept), -1);
  EXPECT_EQ(varn_get_error_number(), 1006);

  int fresh = 0;  // a new invocation is in state 0, which varn_end does not accept
  EXPECT_EQ(varn_end(&fresh), -1);
  EXPECT_EQ(varn_get_error_number(), 1389);
  EXPECT_EQ(fresh, 0);

  int live = 0;
  // State 7 is one that varn_end accepts, in contrast to the new invocation above; on success the
  // caller's handle is set to 0.
  setState(7, &live);
  EXPECT_EQ(varn_end(&live), 0);
  EXPECT_EQ(live, 0);
}

// The answer of varn_end is its own call's: a warning standing in the invocation's return record
// when it ends is returned with its number, not lost to the freeing of the slot.
TEST_F(TaskCalls, EndReturnsTheWarningItsOwnCallFound) {
  int handle = 0;
  callMapped(
      [](StateRecord* state) {
        state->state = 7;
        vhctx()->sharedReturnRecords = 1;  // the record is kept across calls, as when shared
        // The message is reported as 1928 and read by the caller as 2928. The public number is the
        // message's own plus 1000, just as message 389 is read as 1389.
        vhperr(1928, 2, nullptr, 0);
      },
      StatePair{0, 7}, &handle);
  ASSERT_NE(handle, 0);
  int kept = handle;
  // A warning does not make the call fail. The return value is 0 and the handle is cleared, so the
  // number is the one sign of it.
  EXPECT_EQ(varn_end(&handle), 0);
  EXPECT_EQ(varn_get_error_number(), 2928);
  EXPECT_EQ(handle, 0);
  // The check needs the old handle value, since varn_end has already set handle to 0.
  EXPECT_FALSE(vhinvocation_is_valid(kept));
}

// Two different refusals: in state 2 the state is right but the run cannot be dispatched (1269),
// while in state 0 the state check itself refuses (1389).
TEST_F(TaskCalls, RunsAreRefusedUntilTheyCanBeDispatched) {
  int handle = 0;
  setState(2, &handle);
  EXPECT_EQ(varn_run(handle), -1);
  EXPECT_EQ(varn_get_error_number(), 1269);
  int other = 0;
  setState(0, &other);
  EXPECT_EQ(varn_run(other), -1);
  EXPECT_EQ(varn_get_error_number(), 1389);
}

// Builds a descriptor whose unused inserts are zero and whose next pointer is null, so it ends a
// chain. The inserts keep the caller's pointers, so the values they point to must outlive the
// descriptor.
varn_message_descriptor describe(int number, std::vector<varn_message_insert> inserts) {
  varn_message_descriptor d{};
  d.number = number;
  d.insert_count = static_cast<int>(inserts.size());
  // Copying stops at the eight slots of the array, while insert_count keeps the full size of the
  // list. A longer list would thus give a count above the slots filled.
  for (size_t i = 0; i < inserts.size() && i < 8; ++i) d.inserts[i] = inserts[i];
  return d;
}

// The length variable works both ways: on entry the size of the buffer, on return the characters
// written without the NUL. The last argument receives the length of the uncut message, which lets
// a caller find the size it needs.
TEST_F(TaskCalls, BuiltMessagesAreCutToTheBuffer) {
  std::string insert(40, 'x');
  varn_message_descriptor d = describe(12, {{2, insert.data(), 40}});  // unable to open "%.*s"
  char whole[1024];
  int length = sizeof(whole);
  int full = -1;
  ASSERT_EQ(varn_build_message(&d, whole, &length, &full), 0);
  std::string text(whole, length);
  EXPECT_EQ(full, length);
  EXPECT_NE(text.find("(EOPEN) unable to open \"" + insert + "\""), std::string::npos) << text;

  char cut[16];
  std::memset(cut, '#', sizeof(cut));
  length = 10;
  full = -1;
  // A buffer of 10 takes nine characters and the NUL. Position 10 still holds its '#', so nothing
  // was written past the stated size, although the array itself is larger.
  ASSERT_EQ(varn_build_message(&d, cut, &length, &full), 0);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(std::string(cut, 9), text.substr(0, 9));
  EXPECT_EQ(cut[9], '\0');
  EXPECT_EQ(cut[10], '#');
  EXPECT_EQ(full, static_cast<int>(text.size()));

  // With size 0 there is no room even for the NUL, so the buffer stays untouched, yet the call
  // succeeds and still reports the full length.
  length = 0;
  cut[0] = '#';
  ASSERT_EQ(varn_build_message(&d, cut, &length, &full), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(cut[0], '#');
  EXPECT_EQ(full, static_cast<int>(text.size()));

  length = 10;
  // No descriptor at all is an empty message, not an error.
  ASSERT_EQ(varn_build_message(nullptr, cut, &length, &full), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(full, 0);
  int handle = 0;
  EXPECT_FALSE(vhinvocation_find_live(&handle)) << "the message's own invocation is ended";
}

TEST_F(TaskCalls, BuiltMessageChainsFollowEachOther) {
  int32_t value = 77;
  // Inserts are taken in the order the text prints them: the record length first, then the name of
  // the record.
  varn_message_descriptor second = describe(25, {{4, &value, 4}, {2, "R1", 2}});
  varn_message_descriptor first = describe(59, {});
  first.next = &second;
  char buffer[1024];
  int length = sizeof(buffer);
  ASSERT_EQ(varn_build_message(&first, buffer, &length, nullptr), 0);
  std::string text(buffer, length);
  // Both texts are searched in one buffer and their positions compared, which shows that the head
  // of the chain is written before the message it points to.
  size_t completed = text.find("(COMPL)");
  size_t record = text.find("the record length (77) for record R1 is invalid");
  ASSERT_NE(completed, std::string::npos) << text;
  ASSERT_NE(record, std::string::npos) << text;
  EXPECT_LT(completed, record);
}

// Two numbers divide the faults: 1119 where the insert's type fits but its byte length does not,
// and 1246 for a wrong count, an unknown or misplaced type, or a missing value.
TEST_F(TaskCalls, FaultyMessageDescriptorsGiveNumberedErrors) {
  int32_t number = 5;
  int64_t wide = 5;
  float single = 2.5f;
  struct Case {
    const char* what;
    varn_message_descriptor descriptor;
    int errorNumber;
  };
  varn_message_descriptor nine = describe(41, {});
  // The count is set by hand and the slots stay zero. Nine is one more than the array holds, so it
  // has to be refused before a ninth slot is read.
  nine.insert_count = 9;
  varn_message_descriptor negative = describe(41, {});
  negative.insert_count = -1;
  const Case cases[] = {
      {"nine inserts", nine, 1246},
      {"negative insert count", negative, 1246},
      {"unknown insert type", describe(41, {{3, "a", 1}}), 1246},
      {"integer of three bytes", describe(25, {{4, &number, 3}, {2, "R", 1}}), 1119},
      {"system error of zero bytes", describe(12, {{2, "f", 1}, {8, &number, 0}}), 1119},
      {"text where a number is expected", describe(25, {{2, "77", 2}, {2, "R", 1}}), 1246},
      {"number where a text is expected", describe(12, {{4, &number, 4}}), 1246},
      {"text of positive length without bytes", describe(12, {{2, nullptr, 4}}), 1246},
      {"integer without a value", describe(25, {{4, nullptr, 4}, {2, "R", 1}}), 1246},
      // Lines after the text (system error, file status, text line) come after every insert
      // the text prints.
      {"text after a system error", describe(12, {{8, &number, 4}, {2, "f", 1}}), 1246},
      {"integer after a text line", describe(25, {{1024, "line", 4}, {4, &number, 4}}), 1246},
      {"bytes after a file status", describe(12, {{32, &number, 2}, {256, "f", 1}}), 1246},
      {"double of four bytes", describe(12, {{512, &single, 4}}), 1119},
  };
  for (const Case& c : cases) {
    char buffer[256];
    int length = sizeof(buffer);
    EXPECT_EQ(varn_build_message(&c.descriptor, buffer, &length, nullptr), -1) << c.what;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.what;
  }
  // Eight-byte integers are accepted.
  varn_message_descriptor ok = describe(25, {{4, &wide, 8}, {2, "R", 1}});
  char buffer[256];
  int length = sizeof(buffer);
  EXPECT_EQ(varn_build_message(&ok, buffer, &length, nullptr), 0);
  // Neither the refused calls nor the accepted one leaves behind the invocation in which the
  // message was built.
  int handle = 0;
  EXPECT_FALSE(vhinvocation_find_live(&handle));
}

TEST_F(TaskCalls, HighestSeverityOverTheInvocation) {
  struct Case {
    int severity;  // of a message reported in an earlier call; 0 for none
    int expected;
  };
  // The answer lies one below the severity reported: 2 is answered as 1, and 1 as 0. An invocation
  // with a severity 1 message thus looks the same as one without messages.
  const Case cases[] = {{0, 0}, {1, 0}, {2, 1}};
  for (const Case& c : cases) {
    int handle = 0;
    int severity = c.severity;
    callMapped(
        [severity](StateRecord*) {
          if (severity != 0) vhperr(13, severity, nullptr, 0);
        },
        StatePair{0, 7}, &handle);
    // Starting from -1 shows that the call writes its answer even when the answer is 0.
    int answer = -1;
    EXPECT_EQ(varn_get_highest_severity(&answer, handle), 0);
    EXPECT_EQ(answer, c.expected) << c.severity;
    varn_clear(handle);
  }
}

TEST_F(TaskCalls, ApplicationTypeIsCheckedAgainstTheMask) {
  struct Case {
    int taskType;
    int mask;
    int returned;
  };
  // Task type t is accepted when bit t-1 of the mask is set: type 3 needs 4, so the mask 1 | 2 | 8
  // refuses it. Types 0 and 5 have no bit among the four and fail even against 15.
  const Case cases[] = {
      {1, 1, 0}, {2, 2, 0}, {3, 4, 0}, {4, 8, 0}, {3, 1 | 2 | 8, -1},
      {1, 15, 0}, {4, 7, -1}, {5, 15, -1}, {0, 15, -1},
  };
  for (const Case& c : cases) {
    int handle = 0;
    int type = c.taskType;
    callMapped([type](StateRecord* s) { s->state = 2; s->task->taskType = type; }, StatePair{0, 7},
               &handle);
    EXPECT_EQ(varn_verify_application_type(c.mask, handle), c.returned) << c.taskType << " " << c.mask;
    if (c.returned == -1) {
      EXPECT_EQ(varn_get_error_number(), 2402);
    } else {
      varn_clear(handle);
    }
  }
}

TEST_F(TaskCalls, JoinSideNeedsAJoinWithSources) {
  struct Case {
    bool withTask;
    int type;  // the task's type, or the run's application type without a task
    int side;
    int errorNumber;
  };
  // With a task its own type decides, and without one the run's application type does. Type 4 is
  // the join; types 1 and 2 give 2109 whichever way they are found, while a join fails later, with
  // a number that depends on whether a task is there.
  const Case cases[] = {
      {true, 1, 1, 2109},
      {true, 4, 1, 1869},  // a join task without sources
      {false, 4, 1, 2210},
      {false, 4, 0, 2210},
      {false, 2, 1, 2109},
  };
  for (const Case& c : cases) {
    int handle = 0;
    Case k = c;
    callMapped(
        [k](StateRecord* s) {
          s->state = 2;
          if (k.withTask) {
            s->task->taskType = k.type;
          } else {
            // Removing the task is what makes the call turn to applicationType; with a task
            // present its taskType would be used.
            s->task = nullptr;
            s->applicationType = k.type;
          }
        },
        StatePair{0, 7}, &handle);
    EXPECT_EQ(varn_select_join_side(c.side, handle), -1);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.type << " " << c.side;
  }
}

}  // namespace

namespace {

TEST_F(TaskCalls, InternalEntriesKeepTheirStateRanges) {
  struct Case {
    const char* what;
    int state;
    int (*call)(int handle);
    int returned;
    int errorNumber;
  };
  // State ranges shown by the cases: prepare and run take 2 to 3, probe takes 4, statistics takes
  // 5 to 7. A state outside the range gives 1389; prepare in state 2 passes that check and then
  // fails with 1269.
  const Case cases[] = {
      {"prepare refuses what it cannot validate", 2,
       [](int h) { return varn_prepare_internal(h); }, -1, 1269},
      {"prepare outside 2-3", 4, [](int h) { return varn_prepare_internal(h); }, -1, 1389},
      {"run outside 2-3", 1, [](int h) { return varn_run_internal(h, nullptr); }, -1, 1389},
      {"probe in state 4", 4,
       [](int h) {
         ProbeBlock block{&block, &block};
         // Both members start out non-null, pointing at the block itself, so finding them null
         // afterwards proves that the probe wrote them.
         int r = varn_probe_internal(h, &block);
         EXPECT_EQ(block.recordProcedures, nullptr);
         EXPECT_EQ(block.plannedRun, nullptr);
         return r;
       },
       0, 0},
      {"probe outside 4", 6,
       [](int h) {
         ProbeBlock block{};
         return varn_probe_internal(h, &block);
       },
       -1, 1389},
      {"statistics of a run without them", 7,
       [](int h) {
         // The variable starts with its own address for the same purpose: the call must store a
         // null when the run has no statistics.
         void* statistics = &statistics;
         int r = varn_statistic_internal(&statistics, h);
         EXPECT_EQ(statistics, nullptr);
         return r;
       },
       0, 0},
      {"statistics outside 5-7", 2,
       [](int h) {
         void* statistics = nullptr;
         return varn_statistic_internal(&statistics, h);
       },
       -1, 1389},
  };
  for (const Case& c : cases) {
    int handle = 0;
    setState(c.state, &handle);
    EXPECT_EQ(c.call(handle), c.returned) << c.what;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.what;
    int left = handle;
    // After a success the invocation must still be there to end. After a refusal the test makes no
    // claim about it and leaves the rest to TearDown.
    if (c.returned == 0) {
      EXPECT_EQ(varn_end_internal(&left), 0) << c.what;
    }
  }
  int gone = 0;
  setState(3, &gone);
  // The first end zeroes gone, so the copy is needed to show that the same invocation cannot be
  // ended twice.
  int kept = gone;
  EXPECT_EQ(varn_end_internal(&gone), 0);
  EXPECT_EQ(gone, 0);
  EXPECT_EQ(varn_end_internal(&kept), -1);
}

}  // namespace

namespace {

TEST_F(TaskCalls, ANamedLogReceivesTheDefinitionsMessages) {
  char path[] = "/tmp/varndefXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // mkstemp is used for a unique name; its descriptor is closed because the engine opens the log
  // by name.
  close(fd);
  int handle = 0;
  EXPECT_EQ(varn_define_application("/COPY /MERGE", 12, path, static_cast<int>(std::strlen(path)),
                                    &handle),
            -1);
  EXPECT_EQ(varn_get_error_number(), 1088);
  // The file is read while the test still runs, so the messages must have reached it by the time
  // the failing call returns.
  std::FILE* log = std::fopen(path, "r");
  ASSERT_NE(log, nullptr);
  char line[512] = {};
  std::string text;
  while (std::fgets(line, sizeof(line), log) != nullptr) text += line;
  std::fclose(log);
  std::remove(path);
  EXPECT_NE(text.find("(PDPQL) option duplicates or contradicts a prior option"), std::string::npos)
      << text;
}

// A log or task file name with a NUL inside its stated length is refused with the name's
// message; the file named by the text before the NUL is neither made nor read.
TEST_F(TaskCalls, NamesWithANulInsideAreRefused) {
  char directory[] = "/tmp/varndefXXXXXX";
  ASSERT_NE(mkdtemp(directory), nullptr);
  std::string cut = std::string(directory) + "/log";
  // The explicit count of 7 keeps the NUL and the letters after it; built from the literal alone,
  // the string would end at once and add nothing.
  std::string name = cut + std::string("\0hidden", 7);
  int handle = 0;
  EXPECT_EQ(varn_define_application("/COPY", 5, name.data(), static_cast<int>(name.size()),
                                    &handle),
            -1);
  EXPECT_EQ(varn_get_error_number(), 3171);
  EXPECT_EQ(access(cut.c_str(), F_OK), -1);  // no file "log" was made

  // The same trick with a .tsk ending behind the NUL: the full name ends like a task file, but a C
  // string call would see just the part before it.
  std::string task = cut + std::string("\0.tsk", 5);
  handle = 0;
  EXPECT_EQ(varn_load_application(task.data(), static_cast<int>(task.size()), nullptr, 0, &handle),
            -1);
  EXPECT_EQ(varn_get_error_number(), 1829);
  // rmdir removes an empty directory only, which fits a test in which no file may have been made.
  rmdir(directory);
}

}  // namespace
