// The database statements: /DBCONNECTION (a database connection: the kind of database system,
// the name it is reached by, the user's credentials, an alias and the authentication method),
// /DBINPUT (a database source: a table of a named connection, or the result of an SQL query sent
// through one) and /DBOUTPUT (a database target: a table with its write mode and load options
// and the mapping of its columns to values of the output record, or an SQL statement with the
// values of its parameters). Nothing touches a database here: the statements build the task's
// definition records, which the database validation before the run resolves and connects.
//
// The actions follow the driver's protocol: 1 from the start rule, 3 after a fault they reported
// or a duplicate, 2 otherwise; a rule number outside the grammar is internal error 20 with the
// action's name as trace id.
#pragma once

#include "engine/language/vhparse.h"

// The grammars (built from grammars/dbconnection.y, dbinput.y and dboutput.y).
void vhgrammar_dbconnection_init(GrammarDescriptor* descriptor);
void vhgrammar_dbinput_init(GrammarDescriptor* descriptor);
void vhgrammar_dboutput_init(GrammarDescriptor* descriptor);

// /DBCONNECTION: one ConnectionSpec per statement (none when the statement does not start with
// a database kind), appended to the task's connections and entered in the symbol table (kind 4)
// under its alias or its name. The password is kept masked and hidden in the task text.
int vhsadbc(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
// /DBINPUT: at most one database source per statement, appended to the task's inputs and
// entered in the symbol table (kind 2) under its alias, or its table's name.
int vhsadbi(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);
// /DBOUTPUT: one database target per statement, appended to the task's outputs as soon as its
// target phrase is read; the rest of the statement completes it.
int vhsadbo(void* target, int rule, ParserValue* valueTop, SourceLocation* locationTop,
            int* reportErrors, ParserValue* result, void* reader, void* lexerState);

// ---- Phrases /DBINPUT and /DBOUTPUT share -----------------------------------------------------

struct DatabaseSourceSpec;
struct TableSpec;

// Phrase kinds of the shared phrases: a DatabaseSourceSpec, and a ColumnName.
constexpr int kDbSourcePhrase = 36;
constexpr int kDbColumnPhrase = 38;

constexpr int kMsgEmptySql = 2097;        // SQLTXTIV
constexpr int kMsgEmptyTableName = 2108;  // TBLNMZRO

// Upper-cases a word in place with the locale's character classes, unless the lexer obtained
// it by substitution: names of databases, tables, columns and aliases are kept in upper case.
void vhsadb_upper_case(const ParserValue* word);
// db_object_name: WORD. The word as a text value (kind 4), upper-cased in place with the
// locale's character classes unless the lexer obtained it by substitution; a qualified name
// gives 472, no value and the error answer.
int vhsadb_object_name(ParserValue* top, const SourceLocation* at, const int* reportErrors,
                       ParserValue* result);
// A new table source or target: a TableSpec with the name when it is a text (2108 when it is
// empty) and its place, inside a new DatabaseSourceSpec of kind 1 with the TABLE keyword's place.
DatabaseSourceSpec* vhsadb_table_spec(const ParserValue* name, const SourceLocation* nameAt,
                                      const SourceLocation* keywordAt, const int* reportErrors,
                                      TableSpec** table);
// sql_text: SQL STRING. A new SqlText (2097 when the string is empty) inside a new
// DatabaseSourceSpec of kind 2, as the phrase's value.
int vhsadb_sql_text(const ParserValue* string, const SourceLocation* at,
                    const SourceLocation* keywordAt, const int* reportErrors,
                    ParserValue* result);
// The DatabaseSourceSpec a source or SQL phrase holds, or none.
DatabaseSourceSpec* vhsadb_source_of(const ParserValue* value);

// The column-name list rules: a ColumnName of a db_object_name, a ring of one, a name appended
// behind the ring's last, and the ring opened when the list ends (the value: the first name).
constexpr int kColumnName = 0;
constexpr int kColumnRingFirst = 1;
constexpr int kColumnRingAppend = 2;
constexpr int kColumnRingOpen = 3;
int vhsadb_column_ring(int step, ParserValue* top, const SourceLocation* at, ParserValue* result);
