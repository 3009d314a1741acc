// /SERVERCONNECTION, /SAPCONNECTION, /SAPINPUT, /PARTITION and /XMLEXTRACT inside whole task
// texts through the definition call, and the records they leave.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/api/tests/CallHarness.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/language/vhsacon.h"
#include "engine/language/vhsaspi.h"
#include "engine/language/vhsymref.h"
#include "engine/language/tests/CommandPathFixture.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/files/vhXmlInput.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhsymb.h"
#include "engine/definitions/vhsecret.h"
#include "include/talvane/varn.h"

namespace {

// Runs whole task texts through the definition call, then checks the error number or walks the
// records hung from the task. The table-driven tests define a text, read the error number and end
// the invocations before the next row, while the record tests follow the chains in statement
// order. One group instead parses a single statement with its grammar and handler to see raw
// message numbers and symbols, and the last captures the log of the command path. Text lists and
// parameter chains are also compared directly on hand-built nodes.
class ConnectionStatements : public TaskTextTest {};
class ServerConnectionStatement : public StatementTest {};

// The text is counted, so its length is used rather than a terminator; null data reads as an empty
// string.
std::string text(const CountedText& t) {
  return t.data == nullptr ? std::string() : std::string(t.data, static_cast<size_t>(t.length));
}

// A negative length means the secret could not be revealed. It is tested before the cast, since -1
// as a size_t would ask for a huge string; the "?" then fails the comparison visibly.
std::string revealed(const ProtectedSecret* secret) {
  char clear[64];
  const int32_t length = vh_secret_reveal(secret, clear, sizeof clear);
  return length < 0 ? "?" : std::string(clear, static_cast<size_t>(length));
}

TEST_F(ConnectionStatements, TaskTextsAndTheirErrorNumbers) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // USER with nothing after it and USER with a name but no password have different numbers, 2255
  // and 2303, for both statement kinds. The numbers are those of the definition call: an empty
  // alias gives 1120 here, while the same text parsed as a single statement below reports 120.
  const Case cases[] = {
      {"/SAPCONNECTION dest CLIENT 800", 3737},
      {"/SAPCONNECTION dest USER 'u' 'p'", 3737},
      {"/SAPCONNECTION dest CLIENT '800' USER 'u'", 2303},
      {"/SAPCONNECTION dest CLIENT '800' USER", 2255},
      {"/SAPCONNECTION dest CLIENT '800' USER 'u' 'p' ALIAS a.b", 1472},
      {"/SAPCONNECTION dest CLIENT '800' ENCRYPTEDPASSWORD 'u' 'p' ALIAS sap", 0},
      {"/SERVERCONNECTION h FTP USER 'u' NONE", 3897},
      {"/SERVERCONNECTION h SFTP USER 'u' PUBLICKEY", 3901},
      {"/SERVERCONNECTION h SFTP USER 'u' PUBLICKEY ''", 3901},
      {"/SERVERCONNECTION h SFTP USER 'u' NONE 'x'", 1132},
      {"/SERVERCONNECTION h FTP USER 'u'", 2303},
      {"/SERVERCONNECTION h FTP USER", 2255},
      {"/SERVERCONNECTION h SFTP USER 'u' 'p' MAINFRAMEJOBCARD mvs", 3913},
      {"/SERVERCONNECTION h TELNET", 3073},
      {"/SERVERCONNECTION 'host.example' FTP USER 'u' 'p' ALIAS srv", 0},
      {"/SERVERCONNECTION 'host.example' FTP USER 'u' 'p' ALIAS ''", 1120},
  };
  for (const Case& c : cases) {
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    // The error number is read first; ending the invocations then keeps one row's definition from
    // staying open under the next.
    endAllInvocations();
  }
}

TEST_F(ConnectionStatements, ConnectionRecordsKeepTheirSecretsMasked) {
  // The literals join into one text, so the space at the end of each piece is what separates it
  // from the next. The two server connections share one chain in the order written; the SAP
  // connection goes on a list of its own.
  ASSERT_EQ(define("/SERVERCONNECTION 'host.example' SFTP ENCRYPTEDPASSWORD 'me' PUBLICKEY 'keyset' "
                   "ALIAS srv "
                   "/SERVERCONNECTION mvs FTP USER 'op' 'Secret1' MAINFRAMEJOBCARD jobs "
                   "/SAPCONNECTION dest CLIENT '800' USER 'sapuser' 'Secret2'"),
            0);
  TaskDefinition* t = task();
  const ServerConnectionDefinition* sftp = t->serverConnections;
  ASSERT_NE(sftp, nullptr);
  // Protocol is 1 for SFTP and 0 for FTP.
  EXPECT_EQ(sftp->protocol, 1);
  EXPECT_EQ(text(sftp->host), "host.example");
  EXPECT_EQ(text(sftp->alias), "srv");
  ASSERT_NE(sftp->authentication, nullptr);
  // Method 2 is PUBLICKEY and 1, checked below, is a plain password. The encrypted flag comes from
  // the keyword ENCRYPTEDPASSWORD and is independent of the method.
  EXPECT_EQ(sftp->authentication->method, 2);
  EXPECT_EQ(sftp->authentication->encrypted, 1);
  // The key set is kept as a secret just like a password, so it has to be revealed before it can
  // be compared.
  EXPECT_EQ(revealed(sftp->authentication->secret), "keyset");

  const ServerConnectionDefinition* ftp = sftp->next;
  ASSERT_NE(ftp, nullptr);
  EXPECT_EQ(ftp->protocol, 0);
  // A job card is accepted on FTP; the same option on SFTP is error 3913 in the table above.
  EXPECT_EQ(text(ftp->jobCardHost), "jobs");
  ASSERT_NE(ftp->authentication, nullptr);
  EXPECT_EQ(ftp->authentication->method, 1);
  EXPECT_EQ(text(ftp->authentication->userName), "op");
  const ProtectedSecret* password = ftp->authentication->secret;
  EXPECT_EQ(revealed(password), "Secret1");
  // This must stop the test on a mismatch, because the comparison below reads exactly 7 bytes, the
  // length of "Secret1".
  ASSERT_EQ(password->length, 7);
  EXPECT_NE(std::memcmp(password->masked, "Secret1", 7), 0);

  const SapConnectionSpec* sap = t->sapConnections;
  ASSERT_NE(sap, nullptr);
  EXPECT_EQ(text(sap->destination), "dest");
  EXPECT_EQ(text(sap->client), "800");
  ASSERT_NE(sap->logon, nullptr);
  EXPECT_EQ(revealed(sap->logon->secret), "Secret2");
}

// A refused connection statement reports its message, with the line it stands on, without the
// password anywhere in the message text the caller reads or the command program prints.
TEST_F(ServerConnectionStatement, AnEmptyAliasLeavesTheConnectionUnderItsHost) {
  struct Case {
    const char* text;
    std::vector<int> messages;
    const char* name;  // the name the connection is found under
  };
  // The empty alias is reported but does not discard the connection, which stays reachable by its
  // host. With a real alias, the connection is looked up by that instead.
  const Case cases[] = {
      {"/SERVERCONNECTION 'host.example' FTP USER 'u' 'p' ALIAS ''", {120}, "host.example"},
      {"/SERVERCONNECTION 'host.example' FTP USER 'u' 'p' ALIAS srv", {}, "srv"},
  };
  for (const Case& c : cases) {
    // Comes before each parse, so that a row's lookup is about its own text and not the one
    // before.
    fresh();
    EXPECT_EQ(parse(c.text, vhgrammar_serverconnection_init, vhsasvc), c.messages) << c.text;
    // A name of one part: counted length without the terminator, text, and no further part.
    QualifiedNamePart name{static_cast<int32_t>(std::strlen(c.name)), c.name, 0, nullptr};
    SymbolEntry* entry = nullptr;
    // Kind 5 is the symbol kind a server connection is found under.
    EXPECT_EQ(vhsymb_resolve(&name, 5, &entry), kSymbolFound) << c.text;
  }
}

TEST_F(ConnectionStatements, MessagesDoNotShowThePassword) {
  // The fault lies in the last option, after the password has been read, so the message is made at
  // a point where the password could slip into it.
  define("/SERVERCONNECTION h SFTP USER 'u' 'Hidden99' MAINFRAMEJOBCARD mvs");
  EXPECT_EQ(varn_get_error_number(), 3913);
  char message[2048] = {0};
  // The length goes in by address. Passing 2047 for a zeroed buffer of 2048 leaves a final zero
  // byte, which the conversion to std::string below relies on.
  int length = sizeof message - 1;
  varn_get_error_message(message, &length);
  EXPECT_EQ(std::string(message).find("Hidden99"), std::string::npos) << message;

}

TEST_F(ConnectionStatements, PartitionAndXmlExtractTexts) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // Zero is refused both as a count and as a size, each with its own number. RANDOM 10 fails for
  // want of a unit, whereas RANDOM 5 RECORDS is accepted in the next test. DATETIME needs its
  // format in parentheses, and a qualified name gives 1472 for a partition as well as for an XML
  // element.
  const Case cases[] = {
      {"/PARTITION p RANDOM PARTITIONCOUNT 0", 3410},
      {"/PARTITION p PARTITIONCOUNT 2", 3407},
      {"/PARTITION p BYFIELD PARTITIONSIZE 0 RECORDS", 3386},
      {"/PARTITION p RANDOM 10", 1238},
      {"/PARTITION p.q RANDOM", 1472},
      {"/PARTITION p RANDOM PARTITIONCOUNT 4", 0},
      {"/XMLEXTRACT x { a, b { c DATETIME (YEAR), d } NORMALIZE }", 0},
      {"/XMLEXTRACT x { a DATETIME YEAR }", 1105},
      {"/XMLEXTRACT x { a PD }", 1132},
      {"/XMLEXTRACT x { a.b, c }", 1472},
  };
  for (const Case& c : cases) {
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

TEST_F(ConnectionStatements, PartitionSchemes) {
  // The three schemes cover the three distributions and, between them, a size given by amount, by
  // count and not at all.
  ASSERT_EQ(define("/PARTITION p BYFIELD PARTITIONSIZE 1 GIGABYTES "
                   "/PARTITION q BYCONDITION a, b UNSELECTEDRECORDS rest/file.dat NOEMPTY "
                   "/PARTITION r RANDOM 5 RECORDS PARTITIONCOUNT 4"),
            0);
  const PartitionScheme* p = task()->partitionSchemes;
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(text(p->schemeName), "p");
  // Distribution is 1 for BYFIELD, 2 for BYCONDITION and 0 for RANDOM.
  EXPECT_EQ(p->distribution, 1);
  ASSERT_EQ(p->sizeOption->sizeKind, 1);
  // Byte units are multiplied out while parsing: 1 GIGABYTES becomes 1024 * 1024 * 1024 =
  // 1073741824 with unit 0. A size in records keeps its number and has unit 2, as in the third
  // scheme.
  EXPECT_EQ(p->sizeOption->sizeValue.size->chunkSize, 1073741824.0);
  EXPECT_EQ(p->sizeOption->sizeValue.size->chunkUnit, 0);

  const PartitionScheme* q = p->nextScheme;
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->distribution, 2);
  // The details pointer is untyped, and the distribution decides what it holds:
  // ConditionDistribution for 2, RandomChunkSize for 0. A cast that does not match the
  // distribution would read the wrong record.
  const auto* conditions = static_cast<const ConditionDistribution*>(q->distributionDetails);
  EXPECT_EQ(conditions->keepEmpty, 0);
  ASSERT_NE(conditions->conditionList->head, nullptr);
  EXPECT_EQ(std::string(conditions->conditionList->head->name, 1), "a");
  // The second condition is already the tail, so nothing stands between a and b.
  EXPECT_EQ(conditions->conditionList->head->next, conditions->conditionList->tail);
  EXPECT_EQ(conditions->unselectedRecords->targetNamed, 1);
  EXPECT_EQ(std::string(conditions->unselectedRecords->name,
                        static_cast<size_t>(conditions->unselectedRecords->nameLength)),
            "rest/file.dat");
  // Kind 0 means that neither a partition size nor a count was written; 1 selects the size member
  // of sizeValue and 2 the count.
  EXPECT_EQ(q->sizeOption->sizeKind, 0);

  const PartitionScheme* r = q->nextScheme;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->distribution, 0);
  // Two numbers must not be confused here: 5 RECORDS is the chunk dealt out at random and belongs
  // to the distribution, while PARTITIONCOUNT 4 belongs to the size option.
  const auto* chunk = static_cast<const RandomChunkSize*>(r->distributionDetails);
  EXPECT_EQ(chunk->chunkSize, 5.0);
  EXPECT_EQ(chunk->chunkUnit, 2);
  EXPECT_EQ(r->sizeOption->sizeKind, 2);
  EXPECT_EQ(r->sizeOption->sizeValue.count, 4);
}

TEST_F(ConnectionStatements, XmlExtractTree) {
  ASSERT_EQ(define("/XMLEXTRACT x { a ALIAS first NOTNULLABLE, b { c EN, d } NORMALIZE }"), 0);
  const auto* spec = static_cast<const XmlExtractSpec*>(task()->xmlExtractions);
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(text(spec->name), "x");
  const XmlExtractElement* a = spec->elements;
  EXPECT_EQ(text(a->name), "a");
  EXPECT_EQ(text(a->alias), "first");
  EXPECT_EQ(a->nullability, 2);
  // No type is written for this element, and it gets 2; EN on the nested element gives 5.
  EXPECT_EQ(a->dataType, 2);
  // Code that walks siblings has to stop when it is back at the first element, since no null ends
  // the chain.
  const XmlExtractElement* b = a->sibling;
  EXPECT_EQ(text(b->name), "b");
  EXPECT_EQ(b->normalize, 1);
  EXPECT_EQ(b->sibling, a);  // siblings form a ring
  // Nested elements hang from their parent and do not appear among its siblings.
  const XmlExtractElement* c = b->children;
  EXPECT_EQ(text(c->name), "c");
  EXPECT_EQ(c->dataType, 5);
  EXPECT_EQ(text(c->sibling->name), "d");
}

TEST_F(ConnectionStatements, SapInputTexts) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // Names must be unique within the PARAMETERIN list and within the PARAMETEREXTRACT list, but one
  // name may stand in both, as the row with x shows. The rows of a TABLE need equal cell counts,
  // so (1, 2), (3) is refused. A parameter file has to be named by /INFILE: the same alias given
  // by /FILE ends in 3818.
  const Case cases[] = {
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETERIN x VALUE 1 PARAMETERIN x VALUE 2", 3794},
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETEREXTRACT y PARAMETEREXTRACT y", 3792},
      // Names are compared ignoring case, and with every parameter of the list.
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETERIN Date VALUE 1 PARAMETERIN x VALUE 2 "
       "PARAMETERIN DATE VALUE 3",
       3794},
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETEREXTRACT Rows PARAMETEREXTRACT y "
       "PARAMETEREXTRACT rOWS",
       3792},
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETERIN x VALUE 1 PARAMETEREXTRACT x", 0},
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETERIN t TABLE (1, 2), (3)", 3801},
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETERIN t TABLE (1, 2", 1100},
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETERIN b VALUE B\"\"", 1207},
      // Called repeatedly, the function module takes its parameters from a source's file.
      {"/SAPINPUT sap RFM CALLREPEATEDLY fn PARAMETEREXTRACT t", 3826},
      {"/FILE p.txt ALIAS pf /SAPINPUT sap RFM CALLREPEATEDLY fn PARAMETERFILE pf "
       "PARAMETEREXTRACT t",
       3818},
      {"/INFILE p.txt ALIAS pf /SAPINPUT sap RFM CALLREPEATEDLY fn PARAMETERFILE pf "
       "PARAMETEREXTRACT t",
       0},
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETEREXTRACT t", 0},
      {"/SAPINPUT sap RFM CALLONCE fn PARAMETERIN t TABLE (1, a), (-3, SIDE1) "
       "PARAMETEREXTRACT out EXTRACTAS TREATAS ASCII ALIAS src",
       0},
  };
  for (const Case& c : cases) {
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

TEST(SapParameterNames, TextListsAreEqualWhenEveryTextIsIgnoringCase) {
  // a.b against A.B; a one-text list against a longer one with the same start.
  NameReference b{1, "b", 0, nullptr};
  // Each node points to the next, so the last part of a name is declared first; ab reads as a.b.
  NameReference ab{1, "a", 0, &b};
  NameReference upperB{1, "B", 0, nullptr};
  NameReference upperAB{1, "A", 0, &upperB};
  NameReference a{1, "a", 0, nullptr};
  NameReference otherC{1, "c", 0, nullptr};
  NameReference ac{1, "a", 0, &otherC};
  struct Case {
    const NameReference* first;
    const NameReference* second;
    bool equal;
  };
  // The short list is tried on both sides, so a comparison that stops as soon as either list ends
  // would be caught. Two null lists are equal, but null never equals a list with a text in it.
  const Case cases[] = {
      {&ab, &upperAB, true}, {&a, &ab, false}, {&ab, &a, false},
      {&ab, &ac, false},     {nullptr, nullptr, true}, {&a, nullptr, false},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(vhtextlist_equal_ignoring_case(row.first, row.second), row.equal)
        << (row.first != nullptr ? row.first->text : "-") << " / "
        << (row.second != nullptr ? row.second->text : "-");
  }
  // The chain is a, then A.B. Looking for a.b has to pass the first parameter and match the
  // second; a.c matches neither, and a null chain holds nothing.
  SapExtractParameter second{&upperAB, {}, nullptr};
  SapExtractParameter first{&a, {}, &second};
  EXPECT_TRUE(vhtextlist_in_chain(&ab, &first));
  EXPECT_FALSE(vhtextlist_in_chain(&ac, &first));
  EXPECT_FALSE(vhtextlist_in_chain(&a, nullptr));
}

TEST_F(ConnectionStatements, SapInputSource) {
  ASSERT_EQ(define("/INFILE params.txt ALIAS pf "
                   "/SAPINPUT sap RFM CALLREPEATEDLY 'Z_READ' PARAMETERFILE pf "
                   "PARAMETERIN a VALUE 'x' PARAMETERIN t TABLE (1, f), (2, g) "
                   "PARAMETERIN c FIELD SIDE2 PARAMETEREXTRACT out1 PARAMETEREXTRACT out2 "
                   "EXTRACTAS ENCODING UTF-8 ALIAS src"),
            0);
  // The /INFILE entry heads the input list and the SAP source follows it, in statement order.
  const InputEntry* parameters = task()->inputList.head;
  ASSERT_NE(parameters, nullptr);
  const InputEntry* entry = parameters->next;
  ASSERT_NE(entry, nullptr);
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  // The SAP source travels in the member databaseSource, which /DBINPUT uses for a record of
  // another type. The pointers on this path are untyped, so the cast is right only for an entry
  // known to come from /SAPINPUT.
  const auto* input = static_cast<const SapInputSpec*>(
      static_cast<const OtherSourcePart*>(spec->specPart)->databaseSource);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(text(input->alias), "src");
  // UTF-8 is encoding 0, so zero is a real value here and not a sign of an absent option. TREATAS
  // was not written and gives 9.
  EXPECT_EQ(input->extractEncoding, 0);
  EXPECT_EQ(input->treatAs, 9);
  EXPECT_EQ(text(input->source->connectionName), "sap");
  const FunctionModuleSpec* function = input->source->function;
  EXPECT_EQ(function->callMode, 1);
  EXPECT_EQ(text(function->functionName), "Z_READ");
  EXPECT_NE(function->parameterFile, nullptr);
  // The alias pf has been resolved to its input entry. First and last are the same entry because
  // one file carries that alias.
  EXPECT_EQ(function->parameterFileLocated, 1);
  EXPECT_EQ(function->parameterFileFirst, parameters);
  EXPECT_EQ(function->parameterFileLast, parameters);
  const ImportParameterSpec* a = function->importFirst;
  ASSERT_NE(a, nullptr);
  // The kind tells how the parameter gets its value: 1 for VALUE, 2 for TABLE and 3 for FIELD.
  EXPECT_EQ(a->kind, 1);
  const ImportParameterSpec* t = a->next;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->kind, 2);
  ASSERT_NE(t->rows, nullptr);
  // The rows (1, f) and (2, g) have two cells each, and null ends the row chain.
  EXPECT_EQ(t->rows->cellCount, 2);
  ASSERT_NE(t->rows->next, nullptr);
  EXPECT_EQ(t->rows->next->next, nullptr);
  const ImportParameterSpec* c = t->next;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->kind, 3);
  // The last pointer has to follow every append, or the next parameter would be linked in the
  // wrong place.
  EXPECT_EQ(function->importLast, c);
  ASSERT_NE(function->extractFirst, nullptr);
  EXPECT_EQ(function->extractFirst->next, function->extractLast);
}

class ConnectionCommandPath : public CommandPathTest {};

// On the command path the message log quotes the statement's line: the password is not in it.
TEST_F(ConnectionCommandPath, TheQuotedLineHidesThePassword) {
  const std::string log =
      parse("/SERVERCONNECTION h SFTP USER 'u' 'Hidden99' MAINFRAMEJOBCARD mvs");
  // Exactly one: a message written twice would also fail.
  EXPECT_EQ(count(log, "SFTPDSJC"), 1) << log;
  EXPECT_EQ(log.find("Hidden99"), std::string::npos) << log;
  // The mask proves that the line was quoted at all; without this check, a log that left the line
  // out would pass the one above.
  EXPECT_NE(log.find("'********'"), std::string::npos) << log;
}

}  // namespace
