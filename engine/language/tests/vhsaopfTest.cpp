// The target statement /OUTFILE: what each option stores in the target, and the message every
// faulty operand gives.
#include "engine/language/vhsaopf.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/language/tests/StatementHarness.h"

namespace {

// Parses /OUTFILE statements and checks both the messages and the records they fill. Data runs
// from the operand text through outfile() into an entry at the tail of the task's output list;
// general settings are read from the entry itself, record layout from its target specification,
// and file options from the file part below that. The loops call fresh() before each row, while
// the test for appended targets parses two statements into one task to see their order.
class OutfileStatement : public StatementTest {
 protected:
  Messages outfile(const std::string& operands) {
    return parse("/OUTFILE " + operands, vhgrammar_outfile_init, vhsaopf);
  }
  OutputEntry* lastTarget() { return task_->outputList.tail; }
  static TargetSpecification* spec(OutputEntry* e) { return e->targetSpecification; }
  // The cast is unchecked, so this fits only entries whose specPart is a TargetFilePart, as the
  // ones /OUTFILE makes here are.
  static TargetFilePart* file(OutputEntry* e) {
    return static_cast<TargetFilePart*>(e->targetSpecification->specPart);
  }
};

TEST_F(OutfileStatement, FaultyOperandsGiveTheirMessages) {
  struct Case {
    const char* operands;
    Messages messages;
  };
  // The rows pin down limits and neighbouring cases. A record length of 65535 passes, while 0 and
  // 70000 give 270. Repeated or clashing options mostly give 87, but a second ADDROUT or a second
  // size gives 226. The same wrong operand can give different numbers by option: 5 gives 1040
  // after SERVERCONNECTION, 120 after PARTITION and 968 after CUSTOMSTREAM.
  const Case cases[] = {
      {"out 0", {270}},
      {"out 70000", {270}},
      {"out 65535", {}},
      {"out 1 2 3", {277}},
      {"out 1.5", {235}},
      {"- OPEN", {262}},
      {"x OPEN", {262}},
      {"- INDEXED", {696}},
      {"3 OPEN MFLINESEQUENTIAL", {696}},
      {"out MFLINESEQUENTIAL VSAM", {816}},
      {"out FIXED", {243}},
      {"out OVERWRITE RECORDNUMBER START 10 RECORDNUMBER", {87}},
      {"out APPEND OVERWRITE", {87}},
      {"out FIXED STLF", {87}},
      {"out SEQ IND", {87}},
      {"out ALIGNED2 ALIGNED4", {87}},
      {"out RDW4 RDW4", {87}},
      {"out XML XML", {87}},
      {"out ',' ';'", {87}},
      {"out COMPRESSED UNCOMPRESSED", {87}},
      {"out SERVERCONNECTION a SERVERCONNECTION b", {87}},
      {"out PARTITION p PARTITION q", {87}},
      {"out BLOCKSIZE 10 BLOCKSIZE 20", {87}},
      {"out BLOCKSIZE x", {235}},
      {"out BLOCKSIZE 0", {344}},
      {"out ADDROUT RFA ADDROUT RIDX", {226}},
      {"out ADDROUT x", {55}},
      {"out 2 K 3 K", {226}},
      {"out 0 BYTES", {242}},
      {"out 5 PARSECS", {238}},
      {"out CUSTOMSTREAM 'abc'", {964}},
      {"out CUSTOMSTREAM 5", {968}},
      {"out RECORDNUMBER START x", {235}},
      {"out RECORDNUMBER START 1.5", {235}},
      {"out SERVERCONNECTION a.b", {472}},
      {"out SERVERCONNECTION 5", {1040}},
      {"out PARTITION a.b", {472}},
      {"out PARTITION 5", {120}},
      {"out ENCODING NOSUCH", {120}},
      {"out junk", {262}},
  };
  for (const Case& c : cases) {
    fresh();
    EXPECT_EQ(outfile(c.operands), c.messages) << c.operands;
    EXPECT_NE(lastTarget(), nullptr) << "the target stays in the list: " << c.operands;
  }
}

TEST_F(OutfileStatement, RecordLengthsInEitherOrderGiveMaximumAndMinimum) {
  for (const char* operands : {"out 100 80", "out 80 100"}) {
    fresh();
    ASSERT_EQ(outfile(operands), Messages{}) << operands;
    EXPECT_EQ(lastTarget()->maxRecordLength, 100) << operands;
    EXPECT_EQ(lastTarget()->minRecordLength, 80) << operands;
    // Each length keeps the place of its own number in the text, so the two columns must differ.
    EXPECT_NE(lastTarget()->maxRecordLengthLocation.column,
              lastTarget()->minRecordLengthLocation.column)
        << operands;
  }
}

TEST_F(OutfileStatement, NamesDescriptorsAndFollowingTasks) {
  struct Case {
    const char* operands;
    int nameLength;
    std::string name;
    std::string following;
  };
  // nameLength has more than one meaning. For a path it is the length, 12 for /tmp/out.dat; for
  // "-" and "3 OPEN" it is the descriptor, 1 and 3, with no name; for FOLLOWINGTASK it is -1 and
  // the word is kept in followingTaskName. Code that reads name has to allow for these cases.
  const Case cases[] = {
      {"/tmp/out.dat", 12, "/tmp/out.dat", ""},
      {"-", 1, "", ""},
      {"3 OPEN", 3, "", ""},
      {"next FOLLOWINGTASK", -1, "", "next"},
  };
  for (const Case& c : cases) {
    fresh();
    ASSERT_EQ(outfile(c.operands), Messages{}) << c.operands;
    TargetFilePart* f = file(lastTarget());
    EXPECT_EQ(f->nameLength, c.nameLength) << c.operands;
    EXPECT_EQ(text(f->name, f->nameLength), c.name) << c.operands;
    EXPECT_EQ(text(f->followingTaskName, f->followingTaskNameLength), c.following)
        << c.operands;
  }
}

TEST_F(OutfileStatement, SizesAreStoredInBytesOrRecords) {
  struct Case {
    const char* operands;
    double size;
    int unit;
  };
  // Byte units count in powers of 1024: 2 GIGABYTES is 2 * 1024 * 1024 * 1024 = 2147483648, and
  // 1.5 K is 1.5 * 1024 = 1536. RECORDS are kept as a plain count under unit 2. In the last row
  // the first size stays, 2 * 1024 = 2048, and 3 MEG does not replace it.
  const Case cases[] = {
      {"out 2 GIGABYTES", 2147483648.0, 0},
      {"out 7 RECORDS", 7.0, 2},
      {"out 1.5 K", 1536.0, 0},
      {"out 2 K 3 MEG", 2048.0, 0},
  };
  for (const Case& c : cases) {
    fresh();
    // The messages are not compared here, since the last row repeats the size, which is a fault.
    outfile(c.operands);
    EXPECT_EQ(lastTarget()->dataSize, c.size) << c.operands;
    EXPECT_EQ(lastTarget()->dataSizeUnit, c.unit) << c.operands;
  }
}

TEST_F(OutfileStatement, AWholeStatementFillsEveryOptionItNames) {
  ASSERT_EQ(outfile("out VSAM 80 STREAM CRLF UNALIGNED RDW4 OVERWRITE BLOCKSIZE 512 "
                    "ADDROUT RIDX ';' RECORDNUMBER START 10 EACHPARTITION COMPRESSED GZIP HIGHC "
                    "SERVERCONNECTION \"srv\" HEADER PARTITION parts BOM ENCODING UTF-16LE"),
            Messages{});
  OutputEntry* o = lastTarget();
  EXPECT_EQ(o->maxRecordLength, 80);
  EXPECT_EQ(o->separatorMode, 1);
  EXPECT_EQ(text(o->fieldSeparator->bytes, o->fieldSeparator->length), ";");
  EXPECT_EQ(o->fieldSeparator->encoding, 8);
  // addressOutput is a pointer, so it is checked for null before the value behind it is read.
  ASSERT_NE(o->addressOutput, nullptr);
  EXPECT_EQ(*o->addressOutput, 1);
  auto* numbering = static_cast<RecordNumberRecord*>(o->recordNumber);
  ASSERT_NE(numbering, nullptr);
  EXPECT_EQ(numbering->start, 10.0);
  EXPECT_EQ(numbering->eachPartition, 1);
  TargetSpecification* s = spec(o);
  EXPECT_EQ(s->recordFormat, 5u);
  EXPECT_EQ(text(s->recordTerminator->bytes, s->recordTerminator->length), "\r\n");
  EXPECT_EQ(s->alignment, 1);
  EXPECT_EQ(s->rdwSize, 4);
  TargetFilePart* f = file(o);
  EXPECT_EQ(f->organisation, 2);
  EXPECT_EQ(f->disposition, 1);
  EXPECT_EQ(f->blockSize, 512);
  EXPECT_EQ(f->compression, 5);
  EXPECT_EQ(f->highCompression, 1);
  ASSERT_NE(f->serverConnection, nullptr);
  EXPECT_NE(f->headerRecord, nullptr);
  auto* partition = static_cast<NameReference*>(f->partitionScheme);
  ASSERT_NE(partition, nullptr);
  EXPECT_EQ(text(partition->text, static_cast<int>(partition->length)), "parts");
  EXPECT_EQ(f->byteOrderMark, 1);
  EXPECT_EQ(f->encoding, 3);
  // The first flag tells that ENCODING was given, the second that it applies to the target.
  EXPECT_EQ(f->encodingFlags[0], 1);
  EXPECT_EQ(f->encodingFlags[1], 1);
}

TEST_F(OutfileStatement, RecordNumberingStartsAtOneUnlessGiven) {
  ASSERT_EQ(outfile("out RECORDNUMBER"), Messages{});
  auto* numbering = static_cast<RecordNumberRecord*>(lastTarget()->recordNumber);
  ASSERT_NE(numbering, nullptr);
  EXPECT_EQ(numbering->start, 1.0);
  EXPECT_EQ(numbering->eachPartition, 0);
}

TEST_F(OutfileStatement, EncodingsAndWhetherTheyApply) {
  struct Case {
    const char* operands;
    int encoding;
    int given;
    int applies;
  };
  // The two flags can differ. MIXEDENCODINGS, and UTF-8 on an XML target, are stored as given but
  // do not apply. Without ENCODING the value is 9 and both flags stay 0.
  const Case cases[] = {
      {"out", 9, 0, 0},
      {"out ENCODING EBCDIC", 10, 1, 1},
      {"out ENCODING CP285", 19, 1, 1},
      {"out ENCODING SOURCEENCODING", 1000, 1, 1},
      {"out ENCODING MIXEDENCODINGS", 1001, 1, 0},
      {"out XML ENCODING UTF-8", 0, 1, 0},
  };
  // EBCDIC depends on this variable, so it is cleared first; otherwise the 10 expected below would
  // hinge on the environment the tests are started in.
  unsetenv("TLV_EBCDIC_CODEPAGE");
  for (const Case& c : cases) {
    fresh();
    ASSERT_EQ(outfile(c.operands), Messages{}) << c.operands;
    TargetFilePart* f = file(lastTarget());
    EXPECT_EQ(f->encoding, c.encoding) << c.operands;
    EXPECT_EQ(f->encodingFlags[0], c.given) << c.operands;
    EXPECT_EQ(f->encodingFlags[1], c.applies) << c.operands;
  }
  // With CP37 named in the environment the same word gives 11 instead of 10, so the variable has
  // to be set before the statement is parsed.
  setenv("TLV_EBCDIC_CODEPAGE", "CP37", 1);
  fresh();
  ASSERT_EQ(outfile("out ENCODING EBCDIC"), Messages{});
  EXPECT_EQ(file(lastTarget())->encoding, 11);
  // The environment belongs to the whole process, so the setting is removed before later tests
  // run.
  unsetenv("TLV_EBCDIC_CODEPAGE");
}

TEST_F(OutfileStatement, KeywordsAreNamesWhereNoKeywordIsExpected) {
  // Both words are options elsewhere in the statement, but straight after SERVERCONNECTION or
  // PARTITION they must be taken as names and raise no message.
  ASSERT_EQ(outfile("out SERVERCONNECTION fixed PARTITION indexed"), Messages{});
  auto* partition = static_cast<NameReference*>(file(lastTarget())->partitionScheme);
  ASSERT_NE(partition, nullptr);
  EXPECT_EQ(text(partition->text, static_cast<int>(partition->length)), "indexed");
}

TEST_F(OutfileStatement, TargetsAreAppendedInOrderAndHiddenWhenTheTaskSaysSo) {
  // Set before parsing, because the new entry takes its hidden mark from the list.
  task_->outputList.hideFromSetTarget = 1;
  // One text holds two statements, so both targets end up in the same list: head is the first and
  // its next is the second.
  ASSERT_EQ(outfile("first /OUTFILE second"), Messages{});
  OutputEntry* first = task_->outputList.head;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(text(file(first)->name, file(first)->nameLength), "first");
  EXPECT_EQ(text(file(first->next)->name, file(first->next)->nameLength), "second");
  EXPECT_EQ(first->hiddenFromSetTarget, 1);
}

}  // namespace
