// Small definition records made by their own allocators and filled by the statement that
// needs them; the statements' modules give the meaning of their further words.
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

// The server-connection reference of SERVERCONNECTION: a name resolved against the task's
// connections (vhsvcref.h).
struct ServerConnectionReference {
  int64_t nameLength;
  const char* name;
  int32_t resolutionState;  // 0 not resolved yet, 1 resolved, 2 not found
  void* connection;         // RemoteServerConnectionInterface, once connected
  TextPosition location;
  void* definition;         // ServerConnectionDefinition, in state 1
};

// An item of /COLLATINGSEQUENCE or of a sequence specification.
struct SequenceItem {
  uintptr_t words[4];
  SequenceItem* next;
};

// One heading text of a report column.
struct HeadingText {
  int32_t length;
  const char* text;
  HeadingText* next;
};

struct ColumnName;
struct CommitInterval;
struct LoadUtilityOptions;
struct MatchSpec;

// Table, SQL query or SAP function of a database source or target.
struct DatabaseSourceSpec {
  int32_t sourceKind;  // 1 table (TableSpec), 2 SQL query (SqlText), 3 SAP function
  TextPosition keywordLocation;
  void* detail;            // TableSpec or SqlText
  CommitInterval* commitInterval;  // targets
  int32_t abortOnError;
  TextPosition abortOnErrorLocation;
  int32_t fastLoad;
  TextPosition fastLoadLocation;
  CountedText connectionName;
  int32_t connectionSymbolKind;  // 4 database connection, 6 SAP connection
  TextPosition connectionLocation;
  int32_t defaultedWord;  // 1 when made
  // Set by the validation before the run.
  struct ConnectionSpec* connection;  // the connection the name resolved to
  int32_t sourceOrTargetNumber;       // the source's place in the task's list, from 1
};

// The table of a database source or target.
struct TableSpec {
  CountedText tableName;
  TextPosition tableNameLocation;
  int32_t writeMode;  // targets: 0 not given, 2 INSERT, 3 TRUNCATEANDINSERT, 4 MATCH PRIMARYKEY
  TextPosition writeModeLocation;
  LoadUtilityOptions* utilityOptions;  // targets
  ColumnName* columns;                 // the COLUMNS list in order; none when not given
  MatchSpec* matchSpec;                // targets with MATCH PRIMARYKEY
};

// One column name of a COLUMNS list or of an UPDATE column list.
struct ColumnName {
  CountedText name;
  TextPosition nameLocation;
  ColumnName* nextColumn;
};

// COMMITINTERVAL of a database target.
struct CommitInterval {
  int32_t commitKind;    // 0 not given, 1 ENDOFTASK, 2 every recordCount records
  uint64_t recordCount;
};

// WHENMATCHED of MATCH PRIMARYKEY.
struct UpdateAction {
  int32_t actionKind;        // 0 nothing given, 1 UPDATE ALL, 2 UPDATE of the listed columns
  ColumnName* actionColumns; // the listed columns; for UPDATE ALL the table's columns
};

// WHENNOTMATCHED of MATCH PRIMARYKEY.
struct InsertAction {
  int32_t actionKind;        // 0 nothing given, 1 INSERT ALL
  ColumnName* actionColumns; // for INSERT ALL the table's columns
};

// MATCH PRIMARYKEY of a table target: both actions are always there.
struct MatchSpec {
  UpdateAction* whenMatched;
  InsertAction* whenNotMatched;
};

// The bulk-load utility's options of a table target (every table target has them).
struct LoadUtilityOptions {
  CountedText utilityName;   // no text when not given
  int32_t sessions;          // -1 when not given, as the three below
  int32_t sleep;
  int32_t tenacity;
  int32_t errorLimit;
  CountedText workDatabase;  // no text when not given
  int32_t generateJobScript; // 1 with GENERATEJOBSCRIPT
};

// The SQL statement of a database source or target.
struct SqlText {
  CountedText text;
  TextPosition textLocation;
};

// A database target: hangs in the databaseTarget of the target's other-target part.
struct DatabaseTargetItem {
  DatabaseSourceSpec* target;
  void* outputSpec;  // set by the validation before the run
  int32_t treatAs;  // 7 by default, 8 with TREATAS OFF
};

struct ProtectedSecret;

// User name and password of a connection (USER or ENCRYPTEDPASSWORD). The password is kept
// masked (vhsecret.h) as the task wrote it, so no dump of the records and no message shows it.
struct ConnectionCredentials {
  TextPosition userLocation;
  CountedText userName;
  TextPosition passwordLocation;
  ProtectedSecret* password;  // none when the password was not a string
  int32_t passwordEncrypted;  // 1 with ENCRYPTEDPASSWORD, 0 with USER
};

// Connection of /DBCONNECTION or /SAPCONNECTION.
struct ConnectionSpec {
  int32_t reserved;
  int32_t dbmsKind;  // 1 DB2, 2 Oracle, 3 Sybase, 4 Teradata, 5 ODBC, 6 SAP
  TextPosition nameLocation;
  CountedText connectionName;  // the name by which the database is reached
  TextPosition aliasLocation;
  CountedText alias;
  TextPosition authenticationLocation;
  int32_t authenticationMethod;  // 0 not given, 1 AUTODETECT, 2 DBMS, 3 OS
  ConnectionCredentials* credentials;
  void* sapOptions;  // SAP: the CountedText of the client
  ConnectionSpec* nextConnection;
  // Kept by the validation before the run (one connection per statement, shared by every
  // source and target that names it).
  int32_t connectState;  // 0 not tried, 1 connected, 2 failed
  void* connection;      // the HalvornEngineDatabaseConnection, in state 1; the run's
};

// One item of /DBINPUT or /SAPINPUT.
struct DatabaseInputItem {
  CountedText alias;
  TextPosition aliasLocation;
  DatabaseSourceSpec* source;
  void* inputSpec;   // the TDatabaseInputSpec, made by the validation before the run
  int32_t encoding;  // 9 not given
  int32_t treatAs;   // 9 not given
  int32_t fromDbInput;
};

// The task's /DOCUMENTATION record.
struct DocumentationRecord {
  void* documentationLines;            // the first LayoutItem of the text, in order
  TextPosition documentationLocation;  // where the statement stands
};

// The edit-mask record of an edit-mask parse.
struct MaskHolder {
  int32_t maskClass;   // 1 "9", 2 "Z", 3 "*", 4 floating sign, 5 floating "S"; 0 none
  int32_t secondWord;  // -1 when made
  struct MaskNode* elements;
};

// A node of an edit-mask list. Kinds: 1 literal text, 2 "9", 3 "Z", 4 "*" positions, 5 a sign
// printed once, 6 a floating sign, 7 one "S", 8 a floating "S", 9 the implied decimal point.
struct MaskNode {
  int32_t kind;
  int32_t count;     // positions; the text length (1); the sign code (5)
  int32_t signCode;  // 6: 1 "+", 2 "-", 3 "C", 4 "D", 5 "P"
  const char* text;  // 1: the literal's bytes
  MaskNode* next;
};

// A pair of words of /LOGOPTIONS.
struct LogOptionPair {
  int32_t first;
  int32_t second;
};

// Page and column settings of /REPORT.
struct ReportSettings {
  int32_t pageLength;        // -1
  int32_t pageStart;         // -1
  int32_t columnHeadings;    // 0
  int32_t columnSpacing[2];  // -1, -1
  int32_t detail;            // 0
};

// The scale value record of /OUTFILE.
struct ScaleValue {
  double scale;  // 1.0
  int32_t word;
};

// Extraction record of EXTRACT.
struct ExtractionSpec {
  void* pointers[4];
  int32_t encoding;  // 8 when made
};

// A summary item of /SUMMARIZE, kept as a ring.
struct SummaryItem {
  void* field;
  int32_t words[2];  // 2 and 1 when made
  SummaryItem* next;
};

// A collating-sequence specification.
struct SequenceSpec {
  uintptr_t words[4];
  SequenceSpec* next;
};

// The record-number record of an output that names RECORDNUMBER: the first number and whether
// numbering restarts in each partition.
struct RecordNumberRecord {
  double start;
  int32_t eachPartition;
};

// The range of SUBSTRING: a 1-based start and a length (0: to the end).
struct SubstringRange {
  int32_t start;
  int32_t length;
};

// An element of a format of constant texts: kind 1 stands for the value's text, any other kind
// is a constant text of its length.
struct FormatElement {
  int32_t kind;
  int32_t length;
  const char* text;
  FormatElement* next;
};

// The format settings of a value shown within constant texts (format kind 5).
struct TextFormat {
  int32_t formatKind;  // 5
  FormatElement* elements;
};
