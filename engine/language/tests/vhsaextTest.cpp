// /EXTRACTAS through the definition call: the error numbers of its task texts, and the column
// extractions and layout fields it leaves on the task.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/definitions/ColumnExtractionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/language/vhsaext.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

// Drives /EXTRACTAS by two routes: define takes a whole task text and gives one error number,
// while parse runs the statement's own grammar and gives a list of message numbers. After either
// call the tests walk the records left on the task: the chain of tables from columnExtractions,
// the chain of columns in each table, and the layout field a column may point to. Field and column
// point at each other, so both directions are checked. Where a test loops over texts, each
// definition is inspected first and then closed with endAllInvocations.
class ExtractAs : public TaskTextTest {};
class ExtractAsStatement : public StatementTest {};

// Copies by the stored length, so the text needs no terminating zero. Null data gives an empty
// string, which lets an alias that was not written compare equal to "".
std::string textOf(const CountedText& t) {
  return t.data == nullptr ? std::string() : std::string(t.data, static_cast<size_t>(t.length));
}

// Follows the chain from firstColumn, so the result is in chain order. The entry must not be null,
// and the vector holds pointers to the task's own records, not copies.
std::vector<const ColumnExtraction*> columnsOf(const ColumnExtractionTable* entry) {
  std::vector<const ColumnExtraction*> columns;
  for (const ColumnExtraction* c = entry->firstColumn; c != nullptr; c = c->nextColumnExtraction) {
    columns.push_back(c);
  }
  return columns;
}

TEST_F(ExtractAs, TaskTextsAndTheirErrorNumbers) {
  struct Case {
    const char* text;
    // 0 means that the text is accepted.
    int errorNumber;
  };
  // Neighbouring rows mark the limits of a rule. EBCDIC beside ENCODING UTF-8 gives 3426, yet
  // beside ENCODING EBCDIC it passes, so only a contradiction is refused. ENCODING on PD and
  // TREATAS on INTEGER both give 3424, while CHARACTER takes either.
  const Case cases[] = {
      {"/EXTRACTAS SOURCE src id EXTRACTAS INTEGER 4, name EXTRACTAS CHARACTER 30 "
       "ENCODING UTF-16 ALIAS nm", 0},
      {"/EXTRACTAS TABLE emp a", 3205},
      {"/EX SOURCE s a", 0},
      {"/EXTRACTAS SOURCE s id EXTRACTAS PD 5 ENCODING UTF-8", 3424},
      {"/EXTRACTAS SOURCE s n EXTRACTAS CHARACTER 10 EBCDIC ENCODING UTF-8", 3426},
      {"/EXTRACTAS SOURCE s n EXTRACTAS CHARACTER 10 EBCDIC ENCODING EBCDIC", 0},
      {"/EXTRACTAS SOURCE s f EXTRACTAS 0 BITS", 1119},
      {"/EXTRACTAS SOURCE s f EXTRACTAS BITS 12", 0},
      {"/EXTRACTAS SOURCE s id EXTRACTAS INTEGER 4 EXTRACTAS INTEGER 8", 2462},
      {"/EXTRACTAS SOURCE s c EXTRACTAS CHARACTER 5 TREATAS ASCII", 0},
      {"/EXTRACTAS SOURCE s i EXTRACTAS INTEGER 2 TREATAS ASCII", 3424},
      {"/EXTRACTAS SOURCE s c ALIAS a ALIAS b", 2459},
      {"/EXTRACTAS SOURCE s c ALIAS", 1120},
      {"/EXTRACTAS SOURCE s c NULLABLE NOTNULLABLE", 2454},
      {"/EXTRACTAS SOURCE s c EXTRACTAS", 1132},
      {"/EXTRACTAS SOURCE s c EXTRACTAS CHARACTER 5 ENCODING KLINGON", 1120},
      {"/EXTRACTAS SOURCE s c ALIAS a.b", 1472},
      {"/EXTRACTAS SOURCE s.t c", 1472},
  };
  for (const Case& c : cases) {
    define(c.text);
    // The number is read back through varn_get_error_number rather than from define's result, and
    // before the invocation is ended.
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

TEST_F(ExtractAs, ColumnsGetTheirTypesEncodingsAndFieldsAtTheTailOfTheLayout) {
  // The /FIELDS statement puts one field in the layout beforehand, so the test can tell appending
  // from replacing. Five of the six columns have EXTRACTAS; the last has a name only.
  ASSERT_EQ(define("/FIELDS k 1 CHARACTER 2 "
                   "/EXTRACTAS SOURCE src id EXTRACTAS INTEGER 4, "
                   "name EXTRACTAS CHARACTER 30 ENCODING UTF-16 ALIAS nm, "
                   "wide EXTRACTAS CHARACTER 8 ENCODING UTF-32 NULLABLE, "
                   "flags EXTRACTAS BITS 12 NOTNULLABLE, "
                   "c EXTRACTAS CHARACTER 5 TREATAS ASCII, 'Mixed Case'"),
            0);
  const TaskDefinition* t = task();
  const ColumnExtractionTable* entry = t->columnExtractions;
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->nextTable, nullptr);
  // An unquoted name is stored in upper case; the quoted 'Mixed Case' below keeps its spelling.
  EXPECT_EQ(textOf(entry->tableName), "SRC");
  const std::vector<const ColumnExtraction*> columns = columnsOf(entry);
  ASSERT_EQ(columns.size(), 6u);
  // The tail pointer must name the record at which the walk ended.
  EXPECT_EQ(entry->lastColumn, columns.back());

  struct Expected {
    const char* name;
    int subKind;      // -1: no field
    int dataType;
    int length;       // bit count for a bit part
    // 9 where no ENCODING is written, 2 for UTF-16 and 5 for UTF-32. The bit part's 0 is not
    // compared.
    int encoding;
    const char* alias;
    // 0 when neither word is written, 1 for NULLABLE, 2 for NOTNULLABLE.
    int nullability;
    // 8 after TREATAS ASCII, 9 without the clause.
    int treatAs;
  };
  // Rows stand in the order of the columns in the text, because the loop uses one index for both.
  const Expected expected[] = {
      {"ID", 1, 8, 4, 9, "", 0, 9},
      {"NAME", 1, 0, 30, 2, "NM", 0, 9},
      {"WIDE", 1, 0, 8, 5, "", 1, 9},
      {"FLAGS", 0, 0, 12, 0, "", 2, 9},
      {"C", 1, 0, 5, 9, "", 0, 8},
      {"Mixed Case", -1, 0, 0, 0, "", 0, 9},
  };
  // A cursor in the layout chain that moves separately from the column index. It starts on k and
  // goes on to ID, NAME, WIDE, FLAGS and C.
  const FieldDefinition* field = t->layoutFields;
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(textOf(field->name), "k");  // the /FIELDS field stays first
  for (size_t i = 0; i < columns.size(); ++i) {
    const Expected& e = expected[i];
    const ColumnExtraction* column = columns[i];
    EXPECT_EQ(textOf(column->name), e.name);
    EXPECT_EQ(textOf(column->alias), e.alias) << e.name;
    EXPECT_EQ(column->nullability, e.nullability) << e.name;
    EXPECT_EQ(column->treatAs, e.treatAs) << e.name;
    if (e.subKind < 0) {
      EXPECT_EQ(column->extractedField, nullptr) << e.name;
      // A column without EXTRACTAS makes no layout field, so the cursor must stay where it is.
      continue;
    }
    field = field->layout.nextLayoutField;
    ASSERT_NE(field, nullptr) << e.name;
    EXPECT_EQ(column->extractedField, field) << e.name;
    EXPECT_EQ(field->layout.extractionColumn, column) << e.name;
    EXPECT_EQ(field->kind, 2) << e.name;
    EXPECT_EQ(textOf(field->name), e.name);
    const PositionPart* part = field->layout.positionPart;
    // This has to stop the test on a mismatch, since subKind decides whether the bit or the
    // positional member is read next.
    ASSERT_EQ(part->subKind, e.subKind) << e.name;
    if (e.subKind == 0) {
      EXPECT_EQ(part->bit.bitCount, e.length) << e.name;
    } else {
      EXPECT_EQ(part->positional.dataType, e.dataType) << e.name;
      EXPECT_EQ(part->positional.length, e.length) << e.name;
      EXPECT_EQ(part->positional.encoding, e.encoding) << e.name;
      // Settings exist exactly when the encoding is not 9: NAME and WIDE have them, ID and C do
      // not.
      EXPECT_EQ(part->positional.formatSettings != nullptr, e.encoding != 9) << e.name;
    }
  }
  // The cursor now rests on C's field, so this also shows that nothing was appended after it.
  EXPECT_EQ(field, t->layoutFieldsTail);
}

TEST_F(ExtractAsStatement, FirstExtractionOfAColumnStaysAfterADuplicate) {
  // The doubled EXTRACTAS is message 1462 here, where define reports 2462 for the same fault.
  EXPECT_EQ(parse("/EXTRACTAS SOURCE s id EXTRACTAS INTEGER 4 EXTRACTAS INTEGER 8, x",
                  vhgrammar_extractas_init, vhsaext),
            std::vector<int>{1462});
  const ColumnExtractionTable* entry = task_->columnExtractions;
  ASSERT_NE(entry, nullptr);
  const ColumnExtraction* column = entry->firstColumn;
  ASSERT_NE(column->extractedField, nullptr);
  // The length is 4 from the first EXTRACTAS, not 8 from the second.
  EXPECT_EQ(column->extractedField->layout.positionPart->positional.length, 4);
  // The refused second type left no stray field in the layout, and x asks for none.
  EXPECT_EQ(column->extractedField->layout.nextLayoutField, nullptr);
  // Parsing goes on after the fault, so x is still recorded.
  ASSERT_NE(column->nextColumnExtraction, nullptr);
  EXPECT_EQ(textOf(column->nextColumnExtraction->name), "X");
}

TEST_F(ExtractAs, StatementsNamingOneSourceInAnyCaseExtendOneEntry) {
  // Three statements name two sources: the quoted 'Src' joins the entry made for src, although
  // OTHER was added in between.
  ASSERT_EQ(define("/EXTRACTAS SOURCE src id EXTRACTAS INTEGER 4 "
                   "/EXTRACTAS SOURCE other x "
                   "/EXTRACTAS SOURCE 'Src' salary NULLABLE, bonus"),
            0);
  const ColumnExtractionTable* entry = task()->columnExtractions;
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->nextTable, nullptr);
  EXPECT_EQ(textOf(entry->nextTable->tableName), "OTHER");
  EXPECT_EQ(entry->nextTable->nextTable, nullptr);
  const std::vector<const ColumnExtraction*> columns = columnsOf(entry);
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(textOf(columns[0]->name), "ID");
  EXPECT_EQ(textOf(columns[1]->name), "SALARY");
  EXPECT_EQ(columns[1]->nullability, 1);
  EXPECT_EQ(columns[1]->extractedField, nullptr);
  EXPECT_EQ(textOf(columns[2]->name), "BONUS");
  // The third statement must move the tail of the first table, not that of the table added last.
  EXPECT_EQ(entry->lastColumn, columns[2]);
}

TEST_F(ExtractAs, EbcdicEncodingFollowsTheCodePageVariable) {
  struct Case {
    const char* codePage;  // TLV_EBCDIC_CODEPAGE, or none
    int encoding;
  };
  // The value matches in either case of letters, as cp37usa gives 11. With no variable, another
  // code page or an overlong value the result is 10.
  const Case cases[] = {
      {nullptr, 10},
      {"cp37usa", 11},
      {"CP37USA                                  ", 10},  // longer than the value can be
      {"CP500GLOBAL", 10},
  };
  for (const Case& c : cases) {
    if (c.codePage == nullptr) {
      // Needed because the environment running the tests may already have the variable.
      unsetenv("TLV_EBCDIC_CODEPAGE");
    } else {
      setenv("TLV_EBCDIC_CODEPAGE", c.codePage, 1);
    }
    // The variable must be set before this call, as the field already holds the chosen encoding
    // when define returns.
    ASSERT_EQ(define("/EXTRACTAS SOURCE s n EXTRACTAS CHARACTER 4 ENCODING EBCDIC"), 0);
    const FieldDefinition* field = task()->columnExtractions->firstColumn->extractedField;
    EXPECT_EQ(field->layout.positionPart->positional.encoding, c.encoding)
        << (c.codePage == nullptr ? "(unset)" : c.codePage);
    endAllInvocations();
  }
  // The environment belongs to the whole process, so a value left here would reach later tests.
  unsetenv("TLV_EBCDIC_CODEPAGE");
}

}  // namespace TALVANE_UNITY_ID
