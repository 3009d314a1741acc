// The source and target statements inside whole task texts: through the definition call, where
// the first error ends the call, and on the command path, where every error of the text is
// reported once.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/language/tests/CommandPathFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/vhread.h"
#include "engine/language/vhtaskparse.h"
#include "include/talvane/varn.h"

namespace {

class SourceTargetDefinition : public TaskTextTest {};

TEST_F(SourceTargetDefinition, TaskTextsAndTheirErrorNumbers) {
  struct Case {
    const char* text;
    int returned;
    int errorNumber;
  };
  const Case cases[] = {
      {"/INFILE in 0", -1, 1270},
      {"/INFILE in 65536", -1, 1270},
      {"/INFILE in 65535", 0, 0},
      {"/INFILE in 100 200 300", -1, 1277},
      {"/INFILE in 0 BYTES", -1, 1242},
      {"/INFILE in FIXED VARIABLE", -1, 1087},
      {"/INFILE 5 OPEN INDEXED", -1, 1696},
      {"/FILE lookup LAYOUT lay", -1, 3362},
      {"/OUTFILE out 0", -1, 1270},
      {"/OUTFILE out 70000", -1, 1270},
      {"/OUTFILE - OPEN", -1, 1262},
      {"/OUTFILE out 1 2 3", -1, 1277},
      {"/OUTFILE out OVERWRITE RECORDNUMBER START 10 RECORDNUMBER", -1, 1087},
      {"/OUTFILE out FIXED", -1, 1243},
      {"/INBUFFER FIXED", -1, 1243},
      {"/INBUFFER 80 40 FIXED", -1, 1244},
      {"/INPROCEDURE FIXED 80", -1, 1253},
      {"/OUTBUFFER MFLINESEQUENTIAL", -1, 1261},
      {"/OUTPROCEDURE 'x' 'y'", -1, 1087},
      {"/OMIT a.b", -1, 1472},
      {"/INFILE in 80 /OUTFILE out 80 FIXED /OMIT small", 0, 0},
      {"/INPROCEDURE 80 /OUTPROCEDURE", 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(define(c.text), c.returned) << c.text;
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

TEST_F(SourceTargetDefinition, TwoRecordLengthsInEitherOrderGiveMaximumAndMinimum) {
  for (const char* text : {"/INFILE in 200 100 /OUTFILE out 100 200",
                           "/INFILE in 100 200 /OUTFILE out 200 100"}) {
    ASSERT_EQ(define(text), 0) << text;
    TaskDefinition* defined = task();
    ASSERT_NE(defined, nullptr);
    ASSERT_NE(defined->inputList.head, nullptr);
    EXPECT_EQ(defined->inputList.head->maxRecordLength, 200) << text;
    EXPECT_EQ(defined->inputList.head->minRecordLength, 100) << text;
    ASSERT_NE(defined->outputList.head, nullptr);
    EXPECT_EQ(defined->outputList.head->maxRecordLength, 200) << text;
    EXPECT_EQ(defined->outputList.head->minRecordLength, 100) << text;
    endAllInvocations();
  }
}

TEST_F(SourceTargetDefinition, TheNameMinusReadsStandardInputAndWritesStandardOutput) {
  ASSERT_EQ(define("/INFILE - /OUTFILE -"), 0);
  TaskDefinition* defined = task();
  auto* source = static_cast<FileSourcePart*>(
      static_cast<SourceSpecification*>(defined->inputList.head->sourcePart)->specPart);
  EXPECT_EQ(source->nameLength, 0);
  EXPECT_EQ(source->name, nullptr);
  auto* target =
      static_cast<TargetFilePart*>(defined->outputList.head->targetSpecification->specPart);
  EXPECT_EQ(target->nameLength, 1);
  EXPECT_EQ(target->name, nullptr);
}

using SourceTargetCommandPath = CommandPathTest;

TEST_F(SourceTargetCommandPath, EveryFaultOfTheTextIsReportedOnceAtItsToken) {
  const std::string text =
      "/INFILE in 0 FSKIPBLANK FSKIPBLANK FSKIPBLANK FIXED VARIABLE\n"
      "/OUTFILE out 1 2 3\n"
      "/OMIT a.b\n"
      "/OUTFILE second FIXED\n"
      "/INFILE third ENCLOSEDBY '(' , '))'\n";
  const std::string log = parse(text);
  struct Fault {
    const char* mnemonic;
    std::string token;  // the token the message points at
  };
  const Fault faults[] = {
      {"(PRLOR)", " 0 "},        // the record length 0
      {"(PDPAR)", "VARIABLE"},   // a second record format
      {"(PTMNO)", "3\n"},        // a third record length
      {"(IVQNM)", "a.b"},        // a qualified condition name
      {"(PFXFL)", "second"},     // fixed records without a length, at the file name
      {"(ENCLOSINGSC)", "'))'"},  // a closing string of two bytes, at that string
  };
  for (const Fault& f : faults) {
    EXPECT_EQ(count(log, f.mnemonic), 1) << f.mnemonic << "\n" << log;
    // The message line follows the task line that holds the token and the line whose caret
    // marks the token's column in it (both after four blanks).
    const size_t message = log.find(f.mnemonic);
    ASSERT_NE(message, std::string::npos) << f.mnemonic;
    const size_t caretEnd = log.rfind('\n', message);
    const size_t caretStart = log.rfind('\n', caretEnd - 1) + 1;
    const size_t caret = log.find('^', caretStart);
    ASSERT_LT(caret, caretEnd) << f.mnemonic;
    const size_t shownStart = log.rfind('\n', caretStart - 2) + 1;
    const size_t at = text.find(f.token) + (f.token[0] == ' ' ? 1 : 0);
    const size_t lineStart = text.rfind('\n', at - 1) + 1;
    const std::string line = text.substr(lineStart, text.find('\n', at) - lineStart);
    EXPECT_EQ(log.substr(shownStart, caretStart - 1 - shownStart), "    " + line) << f.mnemonic;
    EXPECT_EQ(caret - caretStart - 4, at - lineStart) << f.mnemonic << "\n" << log;
  }
}

}  // namespace
