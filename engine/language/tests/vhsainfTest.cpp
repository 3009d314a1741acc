// The source statements /INFILE and /FILE: what each option stores in the source, and the
// message every faulty option gives at its token.
#include "engine/language/vhsainf.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/vhinfopt.h"

namespace {

// Parses /INFILE and /FILE statements and compares the complete list of messages, then reads back
// what the options stored. The data sits in three layers: the input entry, its source
// specification, and the file part inside that, reached through lastSource, spec and file. /INFILE
// entries go to the task's input list, whereas /FILE entries go to a separate list of file
// definitions. Tests that try several statements call fresh between them so that each starts with
// a new task.
class InfileStatement : public StatementTest {
 protected:
  Messages infile(const std::string& operands) {
    return parse("/INFILE " + operands, vhgrammar_infile_init, vhsainf);
  }
  InputEntry* lastSource() { return task_->inputList.tail; }
  static SourceSpecification* spec(InputEntry* e) {
    return static_cast<SourceSpecification*>(e->sourcePart);
  }
  // Both casts rely on the entry being a file source, as the entries made by /INFILE and /FILE are
  // here.
  static FileSourcePart* file(InputEntry* e) {
    return static_cast<FileSourcePart*>(spec(e)->specPart);
  }
};

TEST_F(InfileStatement, FaultyOptionsGiveTheirMessages) {
  struct Case {
    const char* operands;
    // An empty list means that the operands are accepted.
    Messages messages;
  };
  // Record lengths run from 1 to 65535, so 0 and 65536 give 270. Two options that exclude each
  // other, or BLOCKSIZE written twice, give 87, but a second data size or FSKIPRECORD gives 226.
  // MFLINESEQUENTIAL has its own numbers for its conflicts: 539, 540 and 816.
  const Case cases[] = {
      {"in 0", {270}},
      {"in 65536", {270}},
      {"in 65535", {}},
      {"in 100 200 300", {277}},
      {"in 12.5", {235}},
      {"in 0 BYTES", {242}},
      {"in 0 RECORDS", {242}},
      {"in 10 PARSECS", {238}},
      {"in 1 K 2 K", {226}},
      {"in FIXED VARIABLE", {87}},
      {"in STREAM STLF", {87}},
      {"in SEQUENTIAL VSAM", {87}},
      {"in ALIGNED2 UNALIGNED", {87}},
      {"in COMPRESSED UNCOMPRESSED", {87}},
      {"in BLOCKSIZE 10 BLOCKSIZE 20", {87}},
      {"in BLOCKSIZE 1.5", {235}},
      {"in BLOCKSIZE 0", {344}},
      {"in FSTOPAFTER 0", {271}},
      {"in FSKIPRECORD 0", {274}},
      {"in FSKIPRECORD 2.5", {235}},
      {"in FSKIPRECORD 3 FSKIPRECORD 4", {226}},
      {"in CUSTOMSTREAM 'abc'", {964}},
      {"in CUSTOMSTREAM FIXED", {968}},
      {"in FIELDSEPARATOR NONE ','", {87}},
      {"in FIELDSEPARATOR FIXED", {589}},
      {"in ENCLOSEDBY ''", {937}},
      {"in ENCLOSEDBY '((' ", {937}},
      {"in ENCLOSEDBY '(', ''", {937}},
      {"in ENCLOSEDBY 5", {939}},
      {"in SERVERCONNECTION a.b", {472}},
      {"in SERVERCONNECTION 5", {1040}},
      {"in ALIAS a.b", {472}},
      {"in HEADER 5", {120}},
      {"in ENCODING FIXED", {120}},
      {"in LAYOUT lay", {2362}},
      {"in XML LAYOUT lay.out", {472}},
      {"in XML LAYOUT lay ALIAS a.b", {472}},
      {"in MFLINESEQUENTIAL ALIGNED2", {539}},
      {"in MFLINESEQUENTIAL RDW4", {540}},
      {"in MFLINESEQUENTIAL INDEXED", {816}},
      {"- INDEXED", {696}},
      {"5 OPEN VSAM", {696}},
      {"5 OPEN MFLINESEQUENTIAL", {696}},
      {"five OPEN", {250}},
      {"99999999999 OPEN", {250}},
      {"in XML BOM 5", {132}},
      {"", {220}},
  };
  for (const Case& c : cases) {
    fresh();
    // The whole list is compared, so a further message caused by the first fault would fail the
    // row too.
    EXPECT_EQ(infile(c.operands), c.messages) << c.operands;
  }
}

TEST_F(InfileStatement, TwoRecordLengthsInEitherOrderGiveMaximumAndMinimum) {
  struct Case {
    const char* operands;
    int maximumColumn;  // where the 200 stands in "/INFILE <operands>"
  };
  // Columns count from 1. "/INFILE " fills 8, so "in" starts at 9 and the next operand at 12; a
  // third operand after "100 " starts at 16.
  for (const Case& c : {Case{"in 200 100", 12}, Case{"in 100 200", 16}}) {
    fresh();
    ASSERT_EQ(infile(c.operands), Messages{}) << c.operands;
    EXPECT_EQ(lastSource()->maxRecordLength, 200) << c.operands;
    EXPECT_EQ(lastSource()->minRecordLength, 100) << c.operands;
    // The location follows the larger length, not the one written first.
    EXPECT_EQ(lastSource()->recordLengthLocation.column, c.maximumColumn) << c.operands;
    EXPECT_EQ(lastSource()->location.column, 9) << c.operands;
  }
}

TEST_F(InfileStatement, FileNamesDescriptorsAndPreviousTasks) {
  struct Case {
    const char* operands;
    // Not always a length: "5 OPEN" stores the descriptor number 5 without a name, "-" stores 0,
    // and a previous task stores -1.
    int nameLength;
    std::string name;
    std::string previousTask;
  };
  const Case cases[] = {
      {"/data/in.txt", 12, "/data/in.txt", ""},
      {"-", 0, "", ""},
      {"5 OPEN", 5, "", ""},
      {"prev PREVIOUSTASK", -1, "", "prev"},
  };
  for (const Case& c : cases) {
    fresh();
    ASSERT_EQ(infile(c.operands), Messages{}) << c.operands;
    FileSourcePart* part = file(lastSource());
    EXPECT_EQ(part->nameLength, c.nameLength) << c.operands;
    EXPECT_EQ(text(part->name, part->nameLength), c.name) << c.operands;
    EXPECT_EQ(text(part->previousTaskName, part->previousTaskNameLength), c.previousTask)
        << c.operands;
  }
}

TEST_F(InfileStatement, RecordFormatsAndTerminators) {
  struct Case {
    const char* operands;
    uint32_t format;
    std::string terminator;
  };
  // STREAM alone is format 4 with no terminator; naming a terminator turns it into format 5. STLF
  // does so in one word, with the same line feed.
  const Case cases[] = {
      {"in", 6, ""},
      {"in FIX", 1, ""},
      {"in STREAM", 4, ""},
      {"in STREAM CRLF", 5, "\r\n"},
      {"in STREAM CR", 5, "\r"},
      {"in STLF", 5, "\n"},
      {"in CUSTOMSTREAM '|;'", 5, "|;"},
      {"in MAINFRAMEVS", 16, ""},
      {"in MAINFRAMEU", 11, ""},
  };
  for (const Case& c : cases) {
    fresh();
    ASSERT_EQ(infile(c.operands), Messages{}) << c.operands;
    SourceSpecification* s = spec(lastSource());
    EXPECT_EQ(s->recordFormat, c.format) << c.operands;
    const ByteText* t = s->recordTerminator;
    // A null terminator reads as an empty string, so the rows with "" cover formats that have
    // none.
    EXPECT_EQ(t == nullptr ? std::string() : text(t->bytes, t->length), c.terminator)
        << c.operands;
  }
}

TEST_F(InfileStatement, DataSizesAreStoredInBytesOrRecords) {
  struct Case {
    const char* operands;
    // A double, so that fractions such as 1.5 K and sizes beyond 32 bits fit.
    double size;
    int unit;
  };
  // Units are powers of 1024: 1.5 K is 1.5 * 1024 = 1536 bytes, and 2 MEGABYTES is 2 * 1048576 =
  // 2097152. RECORDS stores the count as written, with unit 2.
  const Case cases[] = {
      {"in 2 MEGABYTES", 2097152.0, 0},
      {"in 1000 RECORDS", 1000.0, 2},
      {"in 1.5 K", 1536.0, 0},
      {"in 3 BYTES", 3.0, 0},
      {"in 99999999999 BYTES", 99999999999.0, 0},
      {"in 4 TERAB", 4 * 1099511627776.0, 0},
      {"in 10 MEG 20 K", 10485760.0, 0},  // the second size is ignored
  };
  for (const Case& c : cases) {
    fresh();
    // The messages are not checked here because the last row is faulty on purpose: a second size
    // gives a message, but the first must remain.
    infile(c.operands);
    EXPECT_EQ(lastSource()->dataSize, c.size) << c.operands;
    EXPECT_EQ(lastSource()->dataSizeUnit, c.unit) << c.operands;
  }
}

TEST_F(InfileStatement, AWholeStatementFillsEveryOptionItNames) {
  ASSERT_EQ(infile("data EXPANDWILDCARDS ALIAS src 200 STREAM LF FIELDSEPARATOR ',' "
                   "FSKIPRECORD 3 FSTOPAFTER 9 FSKIPBLANK ALIGNED4 RDW4 SEQ COMP BLOCKSIZE 4096 "
                   "SERVERCONNECTION \"host\" HEADER hdr ENCODING UTF-8"),
            Messages{});
  InputEntry* entry = lastSource();
  ASSERT_NE(entry, nullptr);
  // A finished source is in the input list and no longer the current one.
  EXPECT_EQ(task_->currentInput, nullptr);
  EXPECT_EQ(entry->expandWildcards, 1);
  EXPECT_EQ(entry->maxRecordLength, 200);
  EXPECT_EQ(entry->separatorMode, 1);
  EXPECT_EQ(text(entry->fieldSeparator->bytes, entry->fieldSeparator->length), ",");
  SourceSpecification* s = spec(entry);
  EXPECT_EQ(s->recordFormat, 5u);
  EXPECT_EQ(s->skipRecords, 3.0);
  EXPECT_EQ(s->stopAfter, 9.0);
  EXPECT_EQ(s->skipBlank, 1);
  EXPECT_EQ(s->alignment, 4);
  EXPECT_EQ(s->rdwSize, 4);
  FileSourcePart* f = file(entry);
  EXPECT_EQ(text(f->name, f->nameLength), "data");
  EXPECT_EQ(f->organisation, 0);
  EXPECT_EQ(f->compression, 2);
  EXPECT_EQ(f->blockSize, 4096);
  ASSERT_NE(f->serverConnection, nullptr);
  EXPECT_EQ(text(f->headerLayout.data, f->headerLayout.length), "hdr");
  EXPECT_EQ(f->encoding, 0);
  // UTF-8 is stored as 0, so this flag is what shows that an encoding was written.
  EXPECT_EQ(f->encodingGiven, 1);

  // The alias was written as src but is looked up in upper case.
  QualifiedNamePart alias{3, "SRC", 0, nullptr};
  SymbolEntry* symbol = nullptr;
  ASSERT_EQ(vhsymb_resolve(&alias, 2, &symbol), kSymbolFound);
  // The symbol must lead to this very entry, not to a copy.
  EXPECT_EQ(symbol->data, entry);
}

TEST_F(InfileStatement, EnclosingPairsAreSortedAndHeldOnce) {
  // Four options leave three pairs: the repeated '[', ']' is dropped, and a single string such as
  // '(' serves as both opening and closing character.
  ASSERT_EQ(infile("in ENCLOSEDBY '[', ']' ENCLOSEDBY '\"' ENCLOSEDBY '[', ']' ENCLOSEDBY '('"),
            Messages{});
  std::string pairs;
  for (TextListNode* n = lastSource()->enclosingCharacters; n != nullptr; n = n->next) {
    pairs += std::string(1, n->text[0]) + n->secondText[0] + " ";
  }
  // Ordered by the opening character's code, not as written: the quotation mark (34), then ( (40),
  // then [ (91).
  EXPECT_EQ(pairs, "\"\" (( [] ");
}

// Each character of a pair keeps the column of its own string, not of the comma before it.
TEST_F(InfileStatement, EnclosingCharactersKeepWhereTheirStringsStand) {
  struct Case {
    const char* operands;
    int openingColumn;  // 1-based columns of the quotes, within "/INFILE " + operands
    int closingColumn;
  };
  const Case cases[] = {
      {"in ENCLOSEDBY '(' , ')'", 23, 29},
      {"in ENCLOSEDBY '<',')'", 23, 27},
      {"in ENCLOSEDBY '|'", 23, 23},
  };
  for (const Case& c : cases) {
    fresh();
    ASSERT_EQ(infile(c.operands), Messages{}) << c.operands;
    const TextListNode* pair = lastSource()->enclosingCharacters;
    ASSERT_NE(pair, nullptr) << c.operands;
    // This local string hides the text helper inside the loop, so the helper cannot be called
    // here.
    const std::string text = std::string("/INFILE ") + c.operands;
    // The column is that of the quote counted from 1; used as an index from 0, the same number
    // lands on the character after the quote. Column 23 is the quote, and text[23] is the opening
    // character.
    EXPECT_EQ(text[pair->textLocation.column], pair->text[0]) << c.operands;
    EXPECT_EQ(text[pair->secondLocation.column], pair->secondText[0]) << c.operands;
    EXPECT_EQ(pair->textLocation.column, c.openingColumn) << c.operands;
    EXPECT_EQ(pair->secondLocation.column, c.closingColumn) << c.operands;
  }
}

TEST_F(InfileStatement, SeparatorForms) {
  struct Case {
    const char* operands;
    // 0 when no separator is written, 1 when one is, 2 for NONE.
    int mode;
    std::string separator;
    int encoding;
  };
  // UNIXSORTDEFAULT stores the same blank as writing nothing, so only the mode tells the two
  // apart. The U prefix changes the encoding from 8 to 0.
  const Case cases[] = {
      {"in", 0, " ", 8},
      {"in ';'", 1, ";", 8},
      {"in FIELDSEPARATOR U'|'", 1, "|", 0},
      {"in FIELDSEPARATOR UNIXSORTDEFAULT", 1, " ", 8},
  };
  for (const Case& c : cases) {
    fresh();
    ASSERT_EQ(infile(c.operands), Messages{}) << c.operands;
    EXPECT_EQ(lastSource()->separatorMode, c.mode) << c.operands;
    const SeparatorText* s = lastSource()->fieldSeparator;
    EXPECT_EQ(text(s->bytes, s->length), c.separator) << c.operands;
    EXPECT_EQ(s->encoding, c.encoding) << c.operands;
  }
  // NONE is tested apart from the table because its separator is null, and the loop above reads
  // through that pointer.
  fresh();
  ASSERT_EQ(infile("in FIELDSEPARATOR NONE"), Messages{});
  EXPECT_EQ(lastSource()->separatorMode, 2);
  EXPECT_EQ(lastSource()->fieldSeparator, nullptr);
}

TEST_F(InfileStatement, EbcdicFollowsTheCodePageVariable) {
  struct Case {
    const char* codePage;
    int encoding;
  };
  // Case does not matter, and the shortened cp3 is accepted for CP37USA. The overlong value gives
  // 10 although it begins with the same letters.
  const Case cases[] = {{nullptr, 10}, {"CP37USA", 11}, {"cp3", 11}, {"CP500GLOBAL", 10},
                        {"CP37USAXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 10}};
  for (const Case& c : cases) {
    // This must come before infile, since the encoding is already stored when parsing ends.
    if (c.codePage == nullptr) unsetenv("TLV_EBCDIC_CODEPAGE");
    else setenv("TLV_EBCDIC_CODEPAGE", c.codePage, 1);
    fresh();
    ASSERT_EQ(infile("in ENCODING EBCDIC"), Messages{});
    EXPECT_EQ(file(lastSource())->encoding, c.encoding) << (c.codePage ? c.codePage : "unset");
  }
  // Leaves no setting behind for other tests in the same process.
  unsetenv("TLV_EBCDIC_CODEPAGE");
}

TEST_F(InfileStatement, XmlAndLayouts) {
  ASSERT_EQ(infile("in 80 XML BOM LAYOUT lay EXTERNAL ALIAS other"), Messages{});
  InputEntry* entry = lastSource();
  // The 80 in the statement does not survive: with XML the stored maximum is 65535.
  EXPECT_EQ(entry->maxRecordLength, 65535);
  FileSourcePart* f = file(entry);
  EXPECT_EQ(f->byteOrderMark, 1);
  // BOM alone sets this flag; the statement has no ENCODING.
  EXPECT_EQ(f->encodingGiven, 1);
  auto* xml = static_cast<XmlSourceRecord*>(f->xmlSource);
  ASSERT_NE(xml, nullptr);
  EXPECT_EQ(text(xml->layoutName, xml->layoutNameLength), "lay");
  // After XML LAYOUT the ALIAS is kept in the XML record.
  EXPECT_EQ(text(xml->alias, xml->aliasLength), "other");
  EXPECT_EQ(xml->external, 1);

  fresh();
  // Without XML the layout goes into sourceLayout instead. HEADER is written too, as LAYOUT on its
  // own is refused with 2362.
  ASSERT_EQ(infile("in HEADER hdr LAYOUT lay"), Messages{});
  auto* layout = static_cast<SourceLayoutReference*>(file(lastSource())->sourceLayout);
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(text(layout->alias, layout->aliasLength), "lay");
}

TEST_F(InfileStatement, AFaultySourceIsStillLinked) {
  // The table above has these two options the other way round; the message is 539 in both orders.
  EXPECT_EQ(infile("in ALIGNED2 MFLINESEQUENTIAL"), Messages{539});
  ASSERT_NE(lastSource(), nullptr);
  // The refused format is still recorded, so later code can meet an entry whose options conflict.
  EXPECT_EQ(spec(lastSource())->recordFormat, 12u);
  EXPECT_EQ(task_->currentInput, nullptr);
}

TEST_F(InfileStatement, SourcesAreNumberedAndFileDefinitionsAreNot) {
  // One parse call reads both statements, and the numbers count from 0 in the order written.
  EXPECT_EQ(parse("/INFILE a /INFILE b", vhgrammar_infile_init, vhsainf), Messages{});
  ASSERT_NE(task_->inputList.head, nullptr);
  EXPECT_EQ(task_->inputList.head->number, 0);
  EXPECT_EQ(task_->inputList.tail->number, 1);
  fresh();
  EXPECT_EQ(parse("/FILE lookup ALIAS lk", vhgrammar_file_init, vhsafil), Messages{});
  // /FILE must not add to the sources, or it would take a source number.
  EXPECT_EQ(task_->inputList.head, nullptr);
  ASSERT_NE(task_->fileDefinitions, nullptr);
  // Head and tail are the same record, so exactly one definition was added.
  EXPECT_EQ(task_->fileDefinitions, task_->fileDefinitionsTail);
  FileSourcePart* f = file(task_->fileDefinitions);
  EXPECT_EQ(text(f->name, f->nameLength), "lookup");
}

// 270 belongs to the first 0 and 87 to VARIABLE after FIXED. The second 0 is just as wrong as the
// first, so 270 appearing twice would mean that the quiet stretch was lost.
TEST_F(InfileStatement, ErrorsStayQuietUntilThreeTokensAreRead) {
  // The second fault follows the first at once and is not reported; the third comes after
  // three good tokens.
  EXPECT_EQ(infile("in 0 0 100 FIXED VARIABLE"), (Messages{270, 87}));
}

}  // namespace
