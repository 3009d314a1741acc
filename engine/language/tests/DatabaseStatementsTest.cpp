// /DBCONNECTION, /DBINPUT, /DBOUTPUT and /DBCOLUMNSEXTRACT: the messages of their task texts and
// the definition records they leave, and passwords that never reach a message or the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/definitions/ColumnExtractionRecords.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsecret.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/language/vhsadb.h"
#include "engine/language/vhsadcx.h"
#include "engine/language/vhsymb.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

// Parses database statements one kind at a time and compares the messages with the definition
// records they leave in the task. Each helper starts afresh and hands the text to the grammar and
// handler of its statement, after which the tests walk the task's connection, input and output
// lists. The tables show which faults still leave a record behind, and the record tests check
// defaults, symbols and the meaning of the numeric kinds. Column extraction goes through the whole
// definition call instead, since its columns are gathered across statements.
class DatabaseStatements : public StatementTest {
 protected:
  // The grammar and the handler belong together, here and in the two helpers below. The returned
  // list holds the message numbers in order and is empty for a text without faults.
  std::vector<int> connection(const std::string& text) {
    fresh();
    return parse(text, vhgrammar_dbconnection_init, vhsadbc);
  }
  std::vector<int> input(const std::string& text) {
    fresh();
    return parse(text, vhgrammar_dbinput_init, vhsadbi);
  }
  std::vector<int> output(const std::string& text) {
    fresh();
    return parse(text, vhgrammar_dboutput_init, vhsadbo);
  }
  // The symbol of the name and kind, or none.
  static void* symbol(const char* name, int32_t kind) {
    QualifiedNamePart part{static_cast<int32_t>(std::strlen(name)), name, 0, nullptr};
    SymbolEntry* entry = nullptr;
    // The entry is read only once the lookup has reported success, so a failed lookup gives null.
    return vhsymb_resolve(&part, kind, &entry) == kSymbolFound ? entry->data : nullptr;
  }
  static std::string str(const CountedText& t) {
    return t.data == nullptr ? std::string() : std::string(t.data, static_cast<size_t>(t.length));
  }
  static std::string revealed(const ProtectedSecret* secret) {
    char clear[64];
    // The buffer holds 64 bytes, enough for the short passwords used here; a negative result turns
    // into "?" and fails the comparison.
    const int32_t length = vh_secret_reveal(secret, clear, sizeof clear);
    return length < 0 ? "?" : std::string(clear, static_cast<size_t>(length));
  }
  static std::vector<std::string> columns(const ColumnName* c) {
    std::vector<std::string> names;
    // A null list gives an empty vector, so a missing column list and one without columns look the
    // same to the caller.
    for (; c != nullptr; c = c->nextColumn) names.push_back(str(c->name));
    return names;
  }
  DatabaseInputItem* lastInput() {
    // The tail is the source appended last, so after several statements this is the one from the
    // last of them. The casts hold only while that entry is a database source.
    InputEntry* entry = task_->inputList.tail;
    if (entry == nullptr) return nullptr;
    auto* spec = static_cast<SourceSpecification*>(entry->sourcePart);
    return static_cast<DatabaseInputItem*>(
        static_cast<OtherSourcePart*>(spec->specPart)->databaseSource);
  }
  DatabaseTargetItem* lastOutput() {
    OutputEntry* entry = task_->outputList.tail;
    if (entry == nullptr) return nullptr;
    // A non-null item does not promise a usable target: a statement in error leaves an item whose
    // own target is null.
    return static_cast<DatabaseTargetItem*>(
        static_cast<TargetBufferPart*>(entry->targetSpecification->specPart)->databaseTarget);
  }
};

TEST_F(DatabaseStatements, ConnectionTextsAndTheirMessages) {
  struct Case {
    const char* text;
    Messages messages;
    int connections;
  };
  // An unknown database system refuses the statement's head, so no connection is made. Every other
  // fault in the table leaves the connection in place and costs only the option concerned. The
  // last row also shows that system names may be shortened and that one text can hold several
  // statements.
  const Case cases[] = {
      {"/DBCONNECTION ORACLE orcl USER 'scott' 'tiger'", {}, 1},
      {"/DBCONNECTION MYSQL x", {1231}, 0},
      {"/DBCONNECTION ORACLE orcl USER u 'p'", {1255}, 1},
      {"/DBCONNECTION ORACLE orcl USER 'u'", {1303}, 1},
      {"/DBCONNECTION ORACLE", {1040}, 1},
      {"/DBCONNECTION ORACLE a.b", {472}, 1},
      {"/DBCONNECTION ORACLE o ALIAS a ALIAS b", {1459}, 1},
      {"/DBCONNECTION ORACLE o ALIAS a.b", {472}, 1},
      {"/DBCONNECTION ORACLE o ALIAS", {120}, 1},
      {"/DBCONNECTION ORACLE o USER 'a' 'b' USER 'c' 'd'", {1481}, 1},
      {"/DBCONNECTION ORACLE o AUTHENTICATION OS AUTH DBMS", {2986}, 1},
      {"/DBCONNECTION ORACLE o AUTHENTICATION KERBEROS", {2982}, 1},
      {"/DBCONNECTION ORACLE o extra", {132}, 1},
      {"/DBCONNECTION ORA a /DBCONNECTION SYB b /DBCONNECTION TERAD c", {}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(connection(c.text), c.messages) << c.text;
    int made = 0;
    // Counts by walking the chain, so a connection that was made but never linked would be missed
    // and fail the row.
    for (const ConnectionSpec* s = task_->connections; s != nullptr; s = s->nextConnection) ++made;
    EXPECT_EQ(made, c.connections) << c.text;
  }
}

TEST_F(DatabaseStatements, ConnectionRecordsAndTheirSymbols) {
  // The single message comes from the second ALIAS of the last statement; the three statements
  // before it must add none.
  ASSERT_EQ(connection("/DBCONNECTION ORACLE orcl USER 'scott' 'tiger'\n"
                       "/DBCONNECTION ODBC 'My Dsn' ALIAS src AUTHENTICATION OS\n"
                       "/DBCONNECTION DB2 db ENCRYPTEDPASSWORD 'u2' 'c2Nh'\n"
                       "/DBCONNECTION ORACLE d ALIAS first ALIAS second AUTH DBMS"),
            Messages{1459});
  const ConnectionSpec* oracle = task_->connections;
  ASSERT_NE(oracle, nullptr);
  // The kinds seen here are 2 for ORACLE, 5 for ODBC and 1 for DB2.
  EXPECT_EQ(oracle->dbmsKind, 2);
  // An unquoted name is folded to upper case, orcl to ORCL, while quoted text such as 'My Dsn' or
  // 'scott' is kept as written. Lookups therefore have to use the folded form.
  EXPECT_EQ(str(oracle->connectionName), "ORCL");
  EXPECT_EQ(str(oracle->alias), "");
  EXPECT_EQ(oracle->authenticationMethod, 0);
  ASSERT_NE(oracle->credentials, nullptr);
  EXPECT_EQ(str(oracle->credentials->userName), "scott");
  EXPECT_EQ(revealed(oracle->credentials->password), "tiger");
  EXPECT_EQ(oracle->credentials->passwordEncrypted, 0);
  // Without an alias the connection is found by its own name; with one, as for SRC below, by the
  // alias. Kind 4 is the kind for database connections.
  EXPECT_EQ(symbol("ORCL", 4), oracle);

  const ConnectionSpec* odbc = oracle->nextConnection;
  ASSERT_NE(odbc, nullptr);
  EXPECT_EQ(odbc->dbmsKind, 5);
  EXPECT_EQ(str(odbc->connectionName), "My Dsn");
  EXPECT_EQ(str(odbc->alias), "SRC");
  // AUTHENTICATION OS gives 3 and an absent option 0. No user was named, so there is no
  // credentials record, and readers must expect null here.
  EXPECT_EQ(odbc->authenticationMethod, 3);
  EXPECT_EQ(odbc->credentials, nullptr);
  EXPECT_EQ(symbol("SRC", 4), odbc);

  const ConnectionSpec* db2 = odbc->nextConnection;
  ASSERT_NE(db2, nullptr);
  EXPECT_EQ(db2->dbmsKind, 1);
  ASSERT_NE(db2->credentials, nullptr);
  EXPECT_EQ(db2->credentials->passwordEncrypted, 1);
  // Revealing undoes only the masking of the record. A password given as encrypted comes back
  // exactly as it was written, and the flag above tells the reader which sort it is.
  EXPECT_EQ(revealed(db2->credentials->password), "c2Nh");

  // The duplicate is reported and ignored; the options after it are still read.
  const ConnectionSpec* duplicate = db2->nextConnection;
  ASSERT_NE(duplicate, nullptr);
  EXPECT_EQ(str(duplicate->alias), "FIRST");
  EXPECT_EQ(symbol("FIRST", 4), duplicate);
  EXPECT_EQ(duplicate->nextConnection, nullptr);
  // The tail has to move with each new connection, or the next one would be linked behind the
  // wrong record.
  EXPECT_EQ(task_->connectionsTail, duplicate);
}

// Options after a refused head belong to no connection: they never change the one before.
TEST_F(DatabaseStatements, OptionsAfterARefusedHeadChangeNoConnection) {
  EXPECT_EQ(connection("/DBCONNECTION ORACLE a\n/DBCONNECTION MYSQL x ALIAS q AUTH OS"),
            Messages{1231});
  // The connection that stands is the first one; the alias q and the OS authentication of the
  // refused statement must not have landed on it.
  ASSERT_NE(task_->connections, nullptr);
  EXPECT_EQ(task_->connections->nextConnection, nullptr);
  EXPECT_EQ(str(task_->connections->alias), "");
  EXPECT_EQ(task_->connections->authenticationMethod, 0);
}

TEST_F(DatabaseStatements, PasswordsReachNeitherTheRecordsNorTheLog) {
  // The second USER is refused, so the first user's password stays in force, yet both passwords
  // have passed through the parser and either could leak.
  EXPECT_EQ(connection("/DBCONNECTION ORACLE o USER 'scott' 'Tiger77' USER 'x' 'Lion88'"),
            Messages{1481});
  std::stringstream log;
  // The log file's name ends in the harness's counter, so this reads the log that belongs to the
  // current count.
  log << std::ifstream(dir_ + "/log" + std::to_string(logs_)).rdbuf();
  // Checked first on purpose: an empty or unreadable log would let both searches for the passwords
  // succeed without proving anything.
  EXPECT_NE(log.str().find("MULTIPLEUSERNAMESPECIFIED"), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find("Tiger77"), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find("Lion88"), std::string::npos) << log.str();
  const ProtectedSecret* password = task_->connections->credentials->password;
  EXPECT_EQ(revealed(password), "Tiger77");
  // Guards the comparison below, which reads 7 bytes of the masked text.
  ASSERT_EQ(password->length, 7);
  EXPECT_NE(std::memcmp(password->masked, "Tiger77", 7), 0);
}

TEST_F(DatabaseStatements, InputTextsAndTheirMessages) {
  struct Case {
    const char* text;
    Messages messages;
    int sources;
  };
  // A source is missing only where the connection name itself is absent or qualified. That differs
  // from /DBCONNECTION, where a qualified name is reported and the record still made. Repeating
  // either EXTRACTAS or TREATAS gives the same number, 2541.
  const Case cases[] = {
      {"/DBINPUT src TABLE emp", {}, 1},
      {"/DBINPUT TABLE emp", {1457}, 0},
      {"/DBINPUT orcl SQL 'select 1' COLUMNS a", {1417}, 1},
      {"/DBINPUT o TABLE ''", {2108}, 1},
      {"/DBINPUT o SQL ''", {2097}, 1},
      {"/DBINPUT o TABLE e COLUMNS a COLUMNS b", {1497}, 1},
      {"/DBINPUT o TABLE e ALIAS x ALIAS y", {1459}, 1},
      {"/DBINPUT o TABLE e EXTRACTAS ENCODING UTF-8 EXTRACTAS ENCODING UTF-16", {2541}, 1},
      {"/DBINPUT o TABLE e TREATAS ASCII TREATAS ASCII", {2541}, 1},
      {"/DBINPUT o TABLE e EXTRACTAS ENCODING KLINGON", {120}, 1},
      {"/DBINPUT o.p TABLE e", {472}, 0},
      {"/DBINPUT o TABLE e ALIAS", {120}, 1},
      {"/DBINPUT o TABLE e COLUMNS", {1040}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(input(c.text), c.messages) << c.text;
    int made = 0;
    // The head and next links are followed here, while lastInput() relies on the tail.
    for (const InputEntry* e = task_->inputList.head; e != nullptr; e = e->next) ++made;
    EXPECT_EQ(made, c.sources) << c.text;
  }
}

TEST_F(DatabaseStatements, InputRecordsAndTheirSymbols) {
  // No /DBCONNECTION defines src, and still no message is expected: the source only notes the
  // connection's name and symbol kind.
  ASSERT_EQ(input("/DBINPUT src TABLE emp\n"
                  "/DBINPUT src TABLE emp ALIAS e COLUMNS id, \"Name\", x "
                  "EXTRACTAS ENCODING UTF-16LE TREATAS ASCII\n"
                  "/DBINPUT src FASTLOAD SQL 'select 1 from dual'\n"
                  "/DBINPUT src TABLE e2 EXTRACTAS ENCODING DYNAMIC"),
            Messages{});
  InputEntry* first = task_->inputList.head;
  ASSERT_NE(first, nullptr);
  auto* item = static_cast<DatabaseInputItem*>(static_cast<OtherSourcePart*>(
      static_cast<SourceSpecification*>(first->sourcePart)->specPart)->databaseSource);
  EXPECT_EQ(first->separatorMode, 2);
  EXPECT_EQ(item->fromDbInput, 1);
  // With no EXTRACTAS and no TREATAS both fields are 9. The other encodings met in this test are 3
  // for UTF-16LE and 21 for DYNAMIC.
  EXPECT_EQ(item->encoding, 9);
  EXPECT_EQ(item->treatAs, 9);
  EXPECT_EQ(item->source->sourceKind, 1);
  // The same kind that connections are entered under, which is what lets the stored name be looked
  // up later.
  EXPECT_EQ(item->source->connectionSymbolKind, 4);
  EXPECT_EQ(str(item->source->connectionName), "SRC");
  EXPECT_EQ(str(static_cast<TableSpec*>(item->source->detail)->tableName), "EMP");
  // The symbol's data is the input entry and not the database item inside it. A source without an
  // alias is known by its table name.
  EXPECT_EQ(symbol("EMP", 2), first);

  InputEntry* second = first->next;
  auto* aliased = static_cast<DatabaseInputItem*>(static_cast<OtherSourcePart*>(
      static_cast<SourceSpecification*>(second->sourcePart)->specPart)->databaseSource);
  EXPECT_EQ(str(aliased->alias), "E");
  // Only the quoted column keeps its case: id and x are folded to ID and X.
  EXPECT_EQ(columns(static_cast<TableSpec*>(aliased->source->detail)->columns),
            (std::vector<std::string>{"ID", "Name", "X"}));
  EXPECT_EQ(aliased->encoding, 3);
  EXPECT_EQ(aliased->treatAs, 8);
  // Both sources read emp; the alias gives the second a symbol of its own, so the two do not
  // clash.
  EXPECT_EQ(symbol("E", 2), second);

  InputEntry* sql = second->next;
  auto* query = static_cast<DatabaseInputItem*>(static_cast<OtherSourcePart*>(
      static_cast<SourceSpecification*>(sql->sourcePart)->specPart)->databaseSource);
  // The source kind decides what the untyped detail points to: a TableSpec for 1, an SqlText for
  // 2. It has to be checked before any cast.
  EXPECT_EQ(query->source->sourceKind, 2);
  EXPECT_EQ(query->source->fastLoad, 1);
  EXPECT_EQ(str(static_cast<SqlText*>(query->source->detail)->text), "select 1 from dual");
  EXPECT_EQ(lastInput()->encoding, 21);
}

// An empty table name is reported, but the source is still made (without a symbol).
TEST_F(DatabaseStatements, AnEmptyTableNameStillMakesTheSource) {
  EXPECT_EQ(input("/DBINPUT o TABLE ''"), Messages{2108});
  // Stops the test here if no source was made, since the next line follows the pointer.
  ASSERT_NE(lastInput(), nullptr);
  EXPECT_EQ(static_cast<TableSpec*>(lastInput()->source->detail)->tableName.length, 0);
}

TEST_F(DatabaseStatements, EbcdicFollowsTheCodePageVariable) {
  struct Case {
    const char* value;  // null: unset
    int32_t encoding;
  };
  // The value is matched without regard to case, and CP37 alone is enough for 11. The long value
  // begins with CP37USA and still gives 10, so a matching start does not suffice. Unset and
  // unrecognised values both fall back to 10.
  const Case cases[] = {{nullptr, 10}, {"CP37USA", 11}, {"cp37", 11}, {"CP500GLOBAL", 10},
                        {"CP37USAXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX", 10}};
  for (const Case& c : cases) {
    // The variable is set before the parse, because the encoding is settled while the statement is
    // read.
    if (c.value == nullptr) unsetenv("TLV_EBCDIC_CODEPAGE");
    else setenv("TLV_EBCDIC_CODEPAGE", c.value, 1);
    EXPECT_EQ(input("/DBINPUT o TABLE e EXTRACTAS ENCODING EBCDIC"), Messages{});
    EXPECT_EQ(lastInput()->encoding, c.encoding) << (c.value != nullptr ? c.value : "unset");
  }
  // The environment belongs to the whole process, so a value left behind would reach the tests
  // that run later.
  unsetenv("TLV_EBCDIC_CODEPAGE");
}

TEST_F(DatabaseStatements, OutputTextsAndTheirMessages) {
  struct Case {
    const char* text;
    Messages messages;
  };
  // A table target must have COLUMNS, and a load option out of order, SESSIONS before UTILITY,
  // gives the same 1343. A commit interval has to be a whole number above zero, or a known word.
  // The numbers for an empty table name and an empty SQL text are those of /DBINPUT.
  const Case cases[] = {
      {"/DBOUTPUT tgt TABLE emp COLUMNS id EQ f1, name EQ f2", {}},
      {"/DBOUTPUT orcl TABLE emp", {1343}},
      {"/DBOUTPUT o TABLE emp COLUMNS a EQ b COMMITINTERVAL 0 RECORDS", {2841}},
      {"/DBOUTPUT o TABLE emp COLUMNS a EQ b COMMITINTERVAL 2.5 RECORDS", {2841}},
      {"/DBOUTPUT o TABLE emp COLUMNS a EQ b COMMITINTERVAL SOMETIMES", {2841}},
      {"/DBOUTPUT o TABLE emp COLUMNS id f1", {101}},
      // The load-utility options have a fixed order.
      {"/DBOUTPUT t TABLE emp SESSIONS 4 UTILITY 'x' COLUMNS a EQ b", {1343}},
      {"/DBOUTPUT t TABLE emp SESSIONS 2.5 COLUMNS a EQ b", {235}},
      {"/DBOUTPUT t", {1457}},
      {"/DBOUTPUT t SQL '' a", {2097}},
      {"/DBOUTPUT t TABLE '' COLUMNS a EQ b", {2108}},
      {"/DBOUTPUT t SQL 'insert into x values (?, ?)' f1, SIDE2:f2, RECORDNUMBER", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(output(c.text), c.messages) << c.text;
}

TEST_F(DatabaseStatements, TableTargetRecords) {
  ASSERT_EQ(output("/DBOUTPUT tgt TABLE emp COLUMNS id EQ f1, name EQ 1 CHARACTER 10"),
            Messages{});
  DatabaseTargetItem* item = lastOutput();
  ASSERT_NE(item, nullptr);
  // The value when TREATAS is absent; a /DBINPUT source without it has 9, so the two defaults must
  // not be mixed up.
  EXPECT_EQ(item->treatAs, 7);
  DatabaseSourceSpec* spec = item->target;
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(str(spec->connectionName), "TGT");
  EXPECT_EQ(spec->connectionSymbolKind, 4);
  EXPECT_EQ(spec->abortOnError, 0);
  ASSERT_NE(spec->commitInterval, nullptr);
  // The commit record exists even when no interval was written, with kind 0. ENDOFTASK gives 1 and
  // a number of records 2.
  EXPECT_EQ(spec->commitInterval->commitKind, 0);
  auto* table = static_cast<TableSpec*>(spec->detail);
  EXPECT_EQ(str(table->tableName), "EMP");
  EXPECT_EQ(table->writeMode, 0);
  ASSERT_NE(table->utilityOptions, nullptr);
  // The options record is present for a table target without any load options; -1 marks a number
  // that was not given, and a null name a text that was not given.
  EXPECT_EQ(table->utilityOptions->sessions, -1);
  EXPECT_EQ(table->utilityOptions->errorLimit, -1);
  EXPECT_EQ(table->utilityOptions->utilityName.data, nullptr);
  EXPECT_EQ(table->utilityOptions->generateJobScript, 0);
  EXPECT_EQ(columns(table->columns), (std::vector<std::string>{"ID", "NAME"}));
  // Column i gets value i: F1 by name, then a character field written in place.
  OutputEntry* entry = task_->outputList.tail;
  // Columns and values are kept in two separate lists that are matched by position, so their order
  // and count must stay in step.
  EXPECT_EQ(entry->reformatItemCount, 2);
  auto* first = static_cast<LayoutItem*>(entry->reformat);
  ASSERT_NE(first, nullptr);
  // The item names no layout: the value names the field.
  EXPECT_EQ(first->itemName, nullptr);
  // Reference kind 2 means that the target is still a name to be looked up. The name keeps the
  // spelling of the text, f1, although the column names have been folded to upper case.
  EXPECT_EQ(static_cast<ValueNode*>(first->itemValue->node)->referenceKind, 2);
  const auto* name =
      static_cast<const NameReference*>(static_cast<ValueNode*>(first->itemValue->node)->target);
  EXPECT_EQ(std::string(name->text, static_cast<size_t>(name->length)), "f1");
  ASSERT_NE(first->next, nullptr);
  auto* placed = static_cast<ValueNode*>(first->next->itemValue->node);
  EXPECT_EQ(placed->referenceKind, 1);
  // Reference kind 1 points straight at a field definition. The field written in place was
  // appended to the task's layout fields, so it is the tail there.
  EXPECT_EQ(placed->target, task_->layoutFieldsTail);
  EXPECT_EQ(first->next->next, nullptr);
}

TEST_F(DatabaseStatements, TargetOptionsAndMatchActions) {
  ASSERT_EQ(output("/DBOUTPUT t FASTLOAD TABLE emp MATCH PRIMARYKEY WHENMATCHED UPDATE ALL "
                   "WHENNOTMATCHED INSERT ALL UTILITY 'fl' SESSIONS 4 SLEEP 2 TENACITY 3 "
                   "ERRLIMIT 9 WORKDATABASE 'wk' GENERATEJOBSCRIPT TREATAS OFF "
                   "COLUMNS a EQ b, c EQ d COMMITINTERVAL 12345678901 RECORDS ABORTIF ERROR\n"
                   "/DBOUTPUT t TABLE emp MATCH PRIMARYKEY WHENMATCHED UPDATE x, y "
                   "COLUMNS a EQ b COMMITINTERVAL ENDOFTASK"),
            Messages{});
  OutputEntry* first = task_->outputList.head;
  auto* item = static_cast<DatabaseTargetItem*>(
      static_cast<TargetBufferPart*>(first->targetSpecification->specPart)->databaseTarget);
  EXPECT_EQ(item->treatAs, 8);
  DatabaseSourceSpec* spec = item->target;
  EXPECT_EQ(spec->fastLoad, 1);
  EXPECT_EQ(spec->abortOnError, 1);
  EXPECT_EQ(spec->commitInterval->commitKind, 2);
  // The count needs 64 bits: 12345678901 is above 4294967295, the largest unsigned 32-bit value.
  EXPECT_EQ(spec->commitInterval->recordCount, 12345678901ull);
  auto* table = static_cast<TableSpec*>(spec->detail);
  // A MATCH phrase gives write mode 4; the plain table target above has 0.
  EXPECT_EQ(table->writeMode, 4);
  ASSERT_NE(table->matchSpec, nullptr);
  EXPECT_EQ(table->matchSpec->whenMatched->actionKind, 1);
  // ALL does not copy the columns: the action points at the table's own list, so a change to that
  // list changes both actions too.
  EXPECT_EQ(table->matchSpec->whenMatched->actionColumns, table->columns);
  EXPECT_EQ(table->matchSpec->whenNotMatched->actionKind, 1);
  EXPECT_EQ(table->matchSpec->whenNotMatched->actionColumns, table->columns);
  const LoadUtilityOptions* options = table->utilityOptions;
  EXPECT_EQ(str(options->utilityName), "fl");
  EXPECT_EQ(options->sessions, 4);
  EXPECT_EQ(options->sleep, 2);
  EXPECT_EQ(options->tenacity, 3);
  EXPECT_EQ(options->errorLimit, 9);
  EXPECT_EQ(str(options->workDatabase), "wk");
  EXPECT_EQ(options->generateJobScript, 1);

  // Taken from the tail, so this is the second statement, whose MATCH names its columns.
  DatabaseSourceSpec* listed = lastOutput()->target;
  EXPECT_EQ(listed->commitInterval->commitKind, 1);
  auto* update = static_cast<TableSpec*>(listed->detail)->matchSpec->whenMatched;
  // Action kind 2 has a column list of its own, separate from the COLUMNS phrase; 1 is ALL.
  EXPECT_EQ(update->actionKind, 2);
  EXPECT_EQ(columns(update->actionColumns), (std::vector<std::string>{"X", "Y"}));
  // An action that was not written still has its record, with kind 0, so the kind must be tested
  // and not the pointer.
  EXPECT_EQ(static_cast<TableSpec*>(listed->detail)->matchSpec->whenNotMatched->actionKind, 0);
}

TEST_F(DatabaseStatements, SqlTargetValues) {
  // An SQL target has no column list; its values simply follow the text in the order of the three
  // question marks.
  ASSERT_EQ(output("/DBOUTPUT t SQL 'insert into x values (?, ?, ?)' f1, SIDE2:f2, RECORDNUMBER"),
            Messages{});
  EXPECT_EQ(lastOutput()->target->sourceKind, 2);
  OutputEntry* entry = task_->outputList.tail;
  EXPECT_EQ(entry->reformatItemCount, 3);
  auto* value = static_cast<LayoutItem*>(entry->reformat);
  ASSERT_NE(value, nullptr);
  // A field without a prefix has side 0, and SIDE2: gives 2.
  EXPECT_EQ(static_cast<ValueNode*>(value->itemValue->node)->joinSide, 0);
  ASSERT_NE(value->next, nullptr);
  EXPECT_EQ(static_cast<ValueNode*>(value->next->itemValue->node)->joinSide, 2);
  ASSERT_NE(value->next->next, nullptr);
  // A record number is known by its value kind; the test does not look at the node, which serves
  // the two field values before it.
  EXPECT_EQ(value->next->next->itemValue->valueKind, 5);
}

// A target phrase in error still appends an entry, with an item that has no target.
TEST_F(DatabaseStatements, ATargetInErrorAppendsAnEntryWithoutTarget) {
  // The qualified connection name stops the target from being built, though the entry is already
  // counted among the outputs. Code that walks the output list has to allow for this null target.
  EXPECT_EQ(output("/DBOUTPUT t.u TABLE emp COLUMNS a EQ b"), Messages{472});
  ASSERT_NE(lastOutput(), nullptr);
  EXPECT_EQ(lastOutput()->target, nullptr);
}

// Uses the definition call rather than the single-statement helpers, so the faults appear as error
// numbers.
class DatabaseColumnExtraction : public TaskTextTest {};

TEST_F(DatabaseColumnExtraction, TableEntriesCollectTheirColumns) {
  // Without the word TABLE the statement is refused. The invocation is then ended, so that the
  // correct text below starts anew.
  EXPECT_NE(define("/DBCOLUMNSEXTRACT emp a"), 0);
  EXPECT_EQ(varn_get_error_number(), 2154);
  endAllInvocations();
  // The two statements spell the table emp and Emp; both fold to EMP, so the second adds its
  // column to the table already there.
  ASSERT_EQ(define("/DBCOLUMNSEXTRACT TABLE emp id EXTRACTAS INTEGER 4, name EXTRACTAS "
                   "CHARACTER 30 ENCODING UTF-16 ALIAS nm\n"
                   "/DBCOLUMNSEXTRACT TABLE Emp salary NULLABLE"),
            0)
      << varn_get_error_number();
  const ColumnExtractionTable* table = task()->columnExtractions;
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(std::string(table->tableName.data, 3), "EMP");
  // One table for both statements: a second entry would mean that the names had been compared
  // before folding.
  EXPECT_EQ(table->nextTable, nullptr);
  std::vector<std::string> names;
  for (const ColumnExtraction* c = table->firstColumn; c != nullptr; c = c->nextColumnExtraction)
    names.emplace_back(c->name.data, static_cast<size_t>(c->name.length));
  // The columns stand in the order of the text, across the two statements.
  EXPECT_EQ(names, (std::vector<std::string>{"ID", "NAME", "SALARY"}));
  EXPECT_EQ(table->lastColumn->nullability, 1);
  // A column without EXTRACTAS has no field, so this pointer may be null even for a column without
  // faults.
  EXPECT_EQ(table->lastColumn->extractedField, nullptr);
  int fields = 0;
  for (const FieldDefinition* f = task()->layoutFields; f != nullptr; f = f->layout.nextLayoutField)
    ++fields;
  // Three columns but two fields: id and name have an EXTRACTAS phrase, salary has none.
  EXPECT_EQ(fields, 2);
}

}  // namespace TALVANE_UNITY_ID
