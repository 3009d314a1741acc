// The small option statements, /COLLATINGSEQUENCE and /LOGOPTIONS inside whole task texts
// through the definition call (the first error ends the call), and the settings they leave in
// the task.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhaltseq.h"
#include "engine/definitions/vhckalt.h"
#include "engine/definitions/vhckref.h"
#include "include/talvane/varn.h"

namespace {

// Feeds task texts to define(), inherited from the base fixture, and then checks either the error
// number of the call or the records hanging off the task definition that task() returns. A table
// covers accepted and refused spellings; the other tests follow the lists and settings that a
// successful definition leaves. A test that defines more than one text calls endAllInvocations()
// in between and fetches its records again through task(), because pointers into the earlier
// definition must not be used after that. Environment variables are process-wide state, so tests
// set them before defining and they are removed afterwards.
class OptionStatements : public TaskTextTest {
 protected:
  // The variables are removed after every test, not just the workspace one, because a value set
  // with setenv outlives the test that set it. Removing a name that is not set does no harm.
  void TearDown() override {
    TaskTextTest::TearDown();
    unsetenv("SORTWORK0");
    unsetenv("SORTWORK1");
  }
};

// Many rows form pairs that differ in one detail, so a wrong number points at the exact check that
// moved.
TEST_F(OptionStatements, TaskTextsAndTheirErrorNumbers) {
  struct Case {
    const char* text;
    // Zero means that the text leaves no error number at all.
    int errorNumber;
  };
  // A number without a unit (1238) and a unit without a number (1236) are told apart, while a size
  // of zero and one that is too large share 1258: 1e308 terabytes in bytes is past the largest
  // double, about 1.8e308. The number 1087 recurs across statements for options that repeat or
  // contradict each other, such as HIGH LOW.
  const Case cases[] = {
      {"/MEMORY 512", 1238},
      {"/MEMORY 0 BYTES", 1258},
      {"/MEMORY 2.5 GIGABYTES", 0},
      {"/MEMORY GIGABYTES", 1236},
      {"/MEMORY 1e308 TERABYTES", 1258},
      {"/MERGE 0", 1256},
      {"/MERGE 1.5", 1235},
      {"/MERGE", 0},
      {"/MERGE 4 5", 1132},
      {"/SUMMARIZE TOTAL", 1120},
      {"/SUMMARIZE", 0},
      {"/SUMMARIZE TOTAL a.b", 1120},
      {"/SUMMARIZE COUNT a", 1431},
      {"/PADRECORD 'ab'", 1127},
      {"/PADRECORD '*'", 0},
      {"/PADRECORD 5", 1127},
      {"/WORKSPACE 11", 1367},
      {"/WORKSPACE 123", 1367},
      {"/WORKSPACE /tmp /WORKSPACE 1", 1087},
      {"/WORKSPACE /tmp /WORKSPACE /var/tmp", 0},
      {"/NULLIF NUMBER EMPTY, ALL EMPTY", 1087},
      {"/NULLIF CHARACTER EMPTY, NUMBER EMPTY", 0},
      {"/NULLIF CHARACTER", 1132},
      {"/NULLIF NUMBER EMPTY /NULLIF NUMBER EMPTY", 1087},
      {"/OUTRECORDCOUNT 1.5", 1235},
      {"/OUTRECORDCOUNT 10", 0},
      {"/WARNINGS x", 1235},
      {"/WARNINGS 7", 0},
      {"/LOGOPTIONS WARNINGS ALL DISPLAYRECORD ON", 0},
      {"/LOGOPTIONS WARNINGS 10", 0},
      {"/LOGOPTIONS WARNINGS 1.5", 1235},
      {"/LOGOPTIONS NOSUCH", 1132},
      {"/LOGOPTIONS DOCUMENTATION 'a', 2 NEWLINE, 'b' DOCUMENTATION 'c'", 1088},
      {"/LOGOPTIONS DOCUMENTATION 'a', 5", 1973},
      {"/LOGOPTIONS TIMEMASK (YEAR-MM0-DD0", 1100},
      {"/LOGOPTIONS STATUS ON TIMESTAMP (HH0:MI0) TASKID VERSION FULLPATH SHOWOPTIONS", 0},
      {"/COLLATINGSEQUENCE s ASCII EBCDIC", 1203},
      {"/COLLATINGSEQUENCE s 'a', 'z'-'a'", 1085},
      {"/COLLATINGSEQUENCE s 'ab'-'c'", 1085},
      {"/COLLATINGSEQUENCE s 'abc'", 1091},
      {"/COLLATINGSEQUENCE s ASCII MODIFICATION 'a' 'A'", 1094},
      {"/COLLATINGSEQUENCE s ASCII MODIFICATION 'a' EQ 'A'", 0},
      {"/COLLATINGSEQUENCE s HIGH LOW", 1087},
      {"/COLLATINGSEQUENCE a.b ASCII", 1472},
      {"/COLLATINGSEQUENCE DEFAULT ASCII /COLLATINGSEQUENCE DEFAULT EBCDIC", 1088},
      {"/COLLATINGSEQUENCE s ASCII NULLCHAR NONPRINTABLE LOW FOLDED", 0},
  };
  for (const Case& c : cases) {
    // The return value is not looked at here; the error number is read straight after the call and
    // before the invocation is ended, so each row stands on its own.
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

TEST_F(OptionStatements, SettingsTheStatementsLeave) {
  ASSERT_EQ(define("/MEMORY 2 GIGABYTES /MERGE 4 /NULLIF CHARACTER EMPTY, LOB EMPTY "
                   "/OUTRECORDCOUNT 12345678901234 /PADRECORD '#' /WARNINGS 3"),
            0);
  TaskDefinition* t = task();
  // Units are binary: 2 * 1024 * 1024 * 1024 = 2147483648, one more than a signed 32-bit integer
  // can hold.
  EXPECT_EQ(t->memoryLimit, 2147483648.0);
  EXPECT_EQ(t->mergeStreamCount, 4);
  // The two data types named in /NULLIF each add a bit to one mask, 4 | 8 = 12. The test does not
  // show which bit belongs to which type.
  EXPECT_EQ(t->nullIfEmpty, 4 | 8);
  // The count needs more than 32 bits but lies below 2 to the 53rd, so a double holds it exactly.
  EXPECT_EQ(t->outputRecordCount, 12345678901234.0);
  EXPECT_EQ(t->recordPadGiven, 1);
  EXPECT_EQ(t->recordPad, '#');
  EXPECT_EQ(t->warningLimit, 3);
}

TEST_F(OptionStatements, SummarizeKeepsItsEntriesInWrittenOrder) {
  ASSERT_EQ(define("/SUMMARIZE TOTAL amount, MAXIMUM price, ANY code"), 0);
  auto* entry = static_cast<SummaryFieldEntry*>(task()->summarizedFields);
  // Each name is paired with the code of its function: TOTAL is 2, MAXIMUM is 4 and ANY is 14. The
  // codes do not rise with the position, so a list in another order fails.
  const std::vector<std::pair<std::string, int>> expected = {
      {"amount", 2}, {"price", 4}, {"code", 14}};
  for (const auto& [name, function] : expected) {
    // A fatal check, because the lines below dereference the entry; a list that is too short ends
    // the test here.
    ASSERT_NE(entry, nullptr) << name;
    // No field called amount, price or code is defined in the text, yet the definition succeeds:
    // the entry keeps the name as written, with reference kind 2. The text is read by its length
    // and not up to a NUL.
    const auto* reference = static_cast<const NameReference*>(entry->field);
    EXPECT_EQ(std::string(reference->text, static_cast<size_t>(reference->length)), name);
    EXPECT_EQ(entry->function, function);
    EXPECT_EQ(entry->referenceKind, 2);
    entry = entry->next;
  }
  // After three steps the list must be at its end, which rules out extra entries.
  EXPECT_EQ(entry, nullptr);

  endAllInvocations();
  ASSERT_EQ(define("/SUMMARIZE"), 0);
  // The entries walked above belonged to the ended invocation, so the list is fetched again from
  // the new task.
  entry = static_cast<SummaryFieldEntry*>(task()->summarizedFields);
  ASSERT_NE(entry, nullptr);
  // A bare /SUMMARIZE leaves one entry without field or function, not an empty list, so a null
  // list can still mean that the statement was not given.
  EXPECT_EQ(entry->referenceKind, 1);
  EXPECT_EQ(entry->field, nullptr);
  EXPECT_EQ(entry->function, 0);
  EXPECT_EQ(entry->next, nullptr);
}

TEST_F(OptionStatements, WorkspaceCountReadsTheSortworkVariables) {
  // Only the first of the two variables is set, so a count of 2 finds just one directory.
  setenv("SORTWORK0", "/tmp", 1);
  unsetenv("SORTWORK1");
  EXPECT_EQ(define("/WORKSPACE 2"), 0);
  // The definition succeeds and still leaves a number, so a nonzero error number alone does not
  // prove that a call failed.
  EXPECT_EQ(varn_get_error_number(), 1499);
  TaskDefinition* t = task();
  // The count stays as written, 2, although the list below holds a single directory; code that
  // walks the directories must follow the list and not the count.
  EXPECT_EQ(t->sortworkDirectoryCount, 2);
  ASSERT_NE(t->workspaceDirectories, nullptr);
  EXPECT_EQ(std::string(t->workspaceDirectories->path,
                        static_cast<size_t>(t->workspaceDirectories->pathLength)),
            "/tmp");
  EXPECT_EQ(t->workspaceDirectories->next, nullptr);

  // A directory made of digits is a count, not a directory; after a count no directory follows.
  endAllInvocations();
  // A count of 0 is enough to shut out a later directory. The reverse order, a directory and then
  // a count, gives the same number in the table of texts above.
  EXPECT_EQ(define("/WORKSPACE 0 /WORKSPACE /tmp"), -1);
  EXPECT_EQ(varn_get_error_number(), 1087);
}

TEST_F(OptionStatements, CollatingSequenceRecords) {
  ASSERT_EQ(define("/COLLATINGSEQUENCE s 'a'-'c', 'xy', 'z' MODIFICATION 'a' EQ 'A', 'b' LT 'B' "
                   "NULLCHAR '~' HIGH FOLDED "
                   "/COLLATINGSEQUENCE DEFAULT EBCDIC"),
            0);
  TaskDefinition* t = task();
  // The sequences are chained in written order: s comes first and the DEFAULT one is s->next.
  AlternateSequence* s = t->alternateSequences;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(std::string(s->name, static_cast<size_t>(s->nameLength)), "s");
  // Base code 0 goes with a sequence that lists its own characters; the EBCDIC one further down
  // has 2.
  EXPECT_EQ(s->baseCode, 0);
  EXPECT_EQ(s->highLow, 1);
  const SequenceCharacter* c = s->baseCharacters;
  ASSERT_NE(c, nullptr);
  // The kind tells which members count: 2 is a range from bytes[0] to the member to, 1 is a pair
  // held in bytes[0] and bytes[1], and 0 is a single character.
  EXPECT_EQ(c->kind, 2);
  EXPECT_EQ(c->bytes[0], 'a');
  EXPECT_EQ(c->to, 'c');
  // The assignment inside the check steps to the next item and stops the test if there is none,
  // before anything is dereferenced.
  ASSERT_NE(c = c->next, nullptr);
  EXPECT_EQ(c->kind, 1);
  EXPECT_EQ(c->bytes[1], 'y');
  ASSERT_NE(c = c->next, nullptr);
  EXPECT_EQ(c->kind, 0);
  EXPECT_EQ(c->next, nullptr);

  // Changes are chained in written order, one each for MODIFICATION (0), NULLCHAR (1) and FOLDED
  // (2). The two modifications share the first change as its elements, and HIGH adds no change of
  // its own.
  const CollatingChange* change = s->changes;
  ASSERT_NE(change, nullptr);
  EXPECT_EQ(change->kind, 0);
  ASSERT_NE(change->elements, nullptr);
  EXPECT_EQ(change->elements->relation, 0);
  ASSERT_NE(change->elements->next, nullptr);
  EXPECT_EQ(change->elements->next->first[0], 'b');
  EXPECT_EQ(change->elements->next->relation, 1);
  EXPECT_EQ(change->elements->next->second[0], 'B');
  EXPECT_EQ(change->elements->next->next, nullptr);
  ASSERT_NE(change = change->next, nullptr);
  EXPECT_EQ(change->kind, 1);
  ASSERT_NE(change->characters, nullptr);
  EXPECT_EQ(change->characters->bytes[0], '~');
  ASSERT_NE(change = change->next, nullptr);
  EXPECT_EQ(change->kind, 2);
  EXPECT_EQ(change->next, nullptr);

  ASSERT_NE(s->next, nullptr);
  // The default is the same record that stands in the list, not a copy, so a change to one is seen
  // through the other.
  EXPECT_EQ(t->defaultSequence, s->next);
  EXPECT_EQ(s->next->baseCode, 2);

  // Keys and fields name a sequence by its descriptor; the DEFAULT one is the task's own.
  ASSERT_NE(t->wholeRecordCollation, nullptr);
  EXPECT_EQ(t->wholeRecordCollation->extra, s->next);
  EXPECT_EQ(t->wholeRecordCollation->sequenceKind, 2);
  const CollatingSequenceDescriptor* named = s->descriptor;  // entered under the name "s"
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->descriptorKind, 0);
  EXPECT_EQ(named->sequenceKind, 0);  // its own characters
  // The descriptor's pointers are untyped: slot 0 leads to the base characters and slot 1 to the
  // modification groups, and the casts must match. Here a range and a pair both use first and
  // second, so 'a' to 'c' and 'xy' can be told apart by kind alone.
  const auto* entry = static_cast<const CollatingBaseEntry*>(named->pointers[0]);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, 2);
  EXPECT_EQ(entry->first, 'a');
  EXPECT_EQ(entry->second, 'c');
  ASSERT_NE(entry = entry->next, nullptr);
  EXPECT_EQ(entry->kind, 1);
  EXPECT_EQ(entry->first, 'x');
  EXPECT_EQ(entry->second, 'y');
  ASSERT_NE(entry = entry->next, nullptr);
  EXPECT_EQ(entry->kind, 0);
  EXPECT_EQ(entry->first, 'z');
  EXPECT_EQ(entry->next, nullptr);
  // The descriptor numbers relations differently from the parsed elements: EQ is 0 there and 1
  // here, LT is 1 there and 6 here. A value must not be carried from one record to the other
  // unchanged.
  const auto* group = static_cast<const CollatingModificationGroup*>(named->pointers[1]);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->kind, 0);
  const CollatingModification* m = group->modifications;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->moved[0], 'a');
  EXPECT_EQ(m->reference[0], 'A');
  EXPECT_EQ(m->relation, 1);  // EQ
  ASSERT_NE(m = m->next, nullptr);
  EXPECT_EQ(m->moved[0], 'b');
  EXPECT_EQ(m->relation, 6);  // LT
  EXPECT_EQ(m->next, nullptr);
  ASSERT_NE(group = group->next, nullptr);
  EXPECT_EQ(group->kind, 1);
  ASSERT_NE(group = group->next, nullptr);
  EXPECT_EQ(group->kind, 2);
  EXPECT_EQ(group->next, nullptr);
}

TEST_F(OptionStatements, LogOptionSettings) {
  ASSERT_EQ(define("/LOGOPTIONS STATISTICS OFF WARNINGS ALL DISPLAYRECORD OFF "
                   "TASKID METADATAID SHOWOPTIONS DOCUMENTATION 'one', 2 NEWLINE, 'two'"),
            0);
  TaskDefinition* t = task();
  EXPECT_EQ(t->statisticsSetting, 2);
  EXPECT_EQ(t->statisticsDetail, 2);
  // ALL is stored as -2 in the same member that /WARNINGS fills with its count, so readers must
  // test for the negative value before they treat it as a limit.
  EXPECT_EQ(t->warningLimit, -2);
  EXPECT_EQ(t->displayRecord, 2);
  EXPECT_EQ(t->taskIdSetting, 1);
  EXPECT_EQ(t->taskIdMetadataId, 1);
  EXPECT_EQ(t->taskIdShowOptions, 1);
  ASSERT_NE(t->documentation, nullptr);
  std::vector<std::string> lines;
  for (auto* item = static_cast<LayoutItem*>(t->documentation->documentationLines); item != nullptr;
       item = item->next) {
    // The list mixes texts with line breaks. A text keeps its address and length as two integer
    // words, hence the cast back to a pointer.
    if (item->itemValue->valueKind == 1) {
      const auto* constant = static_cast<const ConditionOperand*>(item->itemValue->node);
      lines.emplace_back(reinterpret_cast<const char*>(constant->valueWords[0]),
                         constant->valueWords[1]);
    } else {
      const auto* line = static_cast<const LineItem*>(item->itemValue->node);
      // The entry "2 NEWLINE" is one item with a count of 2, not two items, which is why the
      // expected list has three members.
      lines.push_back("newline x" + std::to_string(line->lineCount));
    }
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"one", "newline x2", "two"}));

  endAllInvocations();
  ASSERT_EQ(define("/LOGOPTIONS STATISTICS SOURCEANDTARGET VERSION (YEAR) FULLPATH"), 0);
  // The old pointer went with the ended invocation.
  t = task();
  EXPECT_EQ(t->statisticsSetting, 1);
  EXPECT_EQ(t->statisticsDetail, 1);
  EXPECT_EQ(t->statisticsFullPath, 1);
  EXPECT_EQ(t->statisticsVersion, 1);
  // The mask after VERSION is checked only for being there, not for its elements.
  EXPECT_NE(t->statisticsVersionMask, nullptr);
}

// After /RUNTIMEVARIABLES the texts that follow have their variable references replaced, token
// by token or, with ALL, in the text read at once; an unknown name stays as written.
TEST_F(OptionStatements, RuntimeVariablesAreSubstitutedInTheTextsThatFollow) {
  // One variable is set and the other is certainly absent, so that both the replaced and the
  // untouched case are under the test's control.
  setenv("TLV_RTV_DIR", "/data", 1);
  unsetenv("TLV_RTV_NONE");
  struct Case {
    const char* text;
    const char* name;
  } cases[] = {
      {"/RUNTIMEVARIABLES /INFILE '%TLV_RTV_DIR%/in.dat' 10 /OUTFILE out.dat", "'/data/in.dat'"},
      {"/RUNTIMEVARIABLES ALL /INFILE '${TLV_RTV_DIR}/in.dat' 10 /OUTFILE out.dat",
       "'/data/in.dat'"},
      {"/RUNTIMEVARIABLES /INFILE '$TLV_RTV_NONE/in.dat' 10 /OUTFILE out.dat",
       "'$TLV_RTV_NONE/in.dat'"},
      {"/INFILE '%TLV_RTV_DIR%/in.dat' 10 /OUTFILE out.dat", "'%TLV_RTV_DIR%/in.dat'"},
  };
  // The expected names include their quotes, as the parsed file name does. The last row has no
  // /RUNTIMEVARIABLES and shows that a reference then stays as written.
  for (const Case& c : cases) {
    ASSERT_EQ(define(c.text), 0) << c.text;
    const InputEntry* entry = task()->inputList.head;
    ASSERT_NE(entry, nullptr) << c.text;
    // The source parts are untyped pointers; these casts hold because each text names a plain file
    // as its input.
    const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
    const auto* file = static_cast<const FileSourcePart*>(spec->specPart);
    EXPECT_EQ(std::string(file->name, static_cast<size_t>(file->nameLength)), c.name) << c.text;
    endAllInvocations();
  }
  // The fixture's TearDown does not cover this variable.
  unsetenv("TLV_RTV_DIR");
}

}  // namespace
