// The statement /DBCONNECTION; see vhsadb.h. Rule numbers are those of grammars/dbconnection.y.
//
// The options of a statement apply to the connection that statement made: the head's rule
// keeps it for the option rules that follow (none after a head in error, so options written
// after a refused head change no connection), and the statement's own rule enters it in the
// symbol table. A second credentials, alias or method is reported and ignored; the first stays.
#include "engine/language/vhsadb.h"

#include "engine/api/vherrframe.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/api/vhmem.h"
#include "engine/language/vhsacon.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"

namespace {

constexpr int kMsgNoName = 120;              // PNMIV
constexpr int kDbConnectionMsgQualifiedName = 472;  // IVQNM
constexpr int kMsgExpectingName = 1040;      // PEXNAME
constexpr int kMsgNoDbmsKind = 1231;         // PEXDBTYPE
constexpr int kMsgNoUserName = 1255;         // PEXUSERNAME
constexpr int kMsgNoPassword = 1303;         // PEXPSW
constexpr int kMsgSecondAlias = 1459;        // MULTIPLEALIAS
constexpr int kMsgSecondCredentials = 1481;  // MULTIPLEUSERNAMESPECIFIED
constexpr int kMsgBadMethod = 2982;          // PEXAUTHM
constexpr int kMsgSecondMethod = 2986;       // MULAUTHM

constexpr int32_t kSymbolDatabaseConnection = 4;
constexpr int32_t kTokenUser = 684;
constexpr int32_t kTokenEncryptedPassword = 454;
constexpr int32_t kDbConnectionSecretPhrase = 34;  // first: a ProtectedSecret
constexpr int32_t kCredentialsPhrase = 35;   // first: a ConnectionCredentials

// The connection of the statement being parsed; none after a head in error. Statements are
// parsed on the thread of their invocation.
thread_local ConnectionSpec* tStatementConnection = nullptr;

bool isStringOrWord(const ParserValue* value) {
  return value->kind == kValueString || value->kind == kValueWord;
}

int pass(const ParserValue* top, ParserValue* result) {
  *result = *top;
  return kAnswerContinue;
}

// A database kind of the statement's head: the task language's code.
constexpr int32_t kDbmsKinds[] = {2, 5, 3, 1, 4};  // ORACLE, ODBC, SYBASE, DB2, TERADATA

void appendConnection(TaskDefinition* task, ConnectionSpec* spec) {
  if (task->connectionsTail == nullptr) task->connections = spec;
  else task->connectionsTail->nextConnection = spec;
  task->connectionsTail = spec;
}

// The option rules: each applies its value to the statement's connection.
int applyOption(int rule, const ParserValue* top, const SourceLocation* at,
                const int* reportErrors, ParserValue* result) {
  vhsa_set_none(result);
  ConnectionSpec* spec = tStatementConnection;
  if (spec == nullptr) return kAnswerContinue;
  switch (rule) {
    case 21: {  // credentials_option
      if (top->kind != kCredentialsPhrase) return kAnswerContinue;
      if (spec->credentials != nullptr) {
        vhsa_report(kMsgSecondCredentials, reportErrors, at);
        return kAnswerError;
      }
      spec->credentials = static_cast<ConnectionCredentials*>(top->first.pointer);
      return kAnswerContinue;
    }
    case 22: {  // alias_option
      if (top->kind != kValueWord) return kAnswerContinue;
      if (spec->alias.length > 0) {
        vhsa_report(kMsgSecondAlias, reportErrors, at);
        return kAnswerError;
      }
      spec->alias = vhsa_counted_text(top);
      spec->aliasLocation = vhsa_position(at);
      return kAnswerContinue;
    }
    default: {  // 23 authentication_option
      if (top->kind != kPhraseCode) return kAnswerContinue;
      if (spec->authenticationMethod != 0) {
        vhsa_report(kMsgSecondMethod, reportErrors, at);
        return kAnswerError;
      }
      spec->authenticationMethod = top->first.integer;
      spec->authenticationLocation = vhsa_position(at);
      return kAnswerContinue;
    }
  }
}

}  // namespace

int vhsadbc(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 38) vhinterr("vhsadbc", 20);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) {
    if (rule == 1) tStatementConnection = nullptr;
    return answer;
  }
  switch (rule) {
    case 6: {  // connection_head connection_option_list: enter the connection
      vhsa_set_none(result);
      const ConnectionSpec* spec = tStatementConnection;
      if (spec == nullptr) return kAnswerContinue;
      const CountedText& key = spec->alias.length > 0 ? spec->alias : spec->connectionName;
      if (key.length <= 0) return kAnswerContinue;
      int32_t level = 1;
      vhsymb_define(key.length, key.data, const_cast<ConnectionSpec*>(spec),
                    kSymbolDatabaseConnection, &level);
      return kAnswerContinue;
    }
    case 7: {  // connection_head: dbms_kind connection_name
      vhsa_set_none(result);
      ConnectionSpec* spec = nullptr;
      vh_new_connection_spec(&spec);
      spec->dbmsKind = (top - 1)->first.integer;
      if (isStringOrWord(top)) {
        spec->connectionName = vhsa_counted_text(top);
        spec->nameLocation = vhsa_position(at);
      }
      appendConnection(task, spec);
      tStatementConnection = spec;
      return kAnswerContinue;
    }
    case 8:  // connection_head: error
      tStatementConnection = nullptr;
      return vhsa_error_rule(kMsgNoDbmsKind, reportErrors, at, result);
    case 9: case 10: case 11: case 12: case 13:
      return vhsa_answer_code(result, kDbmsKinds[rule - 9]);
    case 14:  // connection_name: STRING
      return pass(top, result);
    case 15:  // connection_name: WORD; a qualified name is reported and stores no name
      if (top->kind != kValueWord) {
        vhsa_report(kDbConnectionMsgQualifiedName, reportErrors, at);
        return pass(top, result);
      }
      vhsadb_upper_case(top);
      return pass(top, result);
    case 16:
      return vhsa_error_rule(kMsgExpectingName, reportErrors, at, result);
    case 17: case 18: case 19: case 20:  // the option lists
      vhsa_set_none(result);
      return kAnswerContinue;
    case 21: case 22: case 23:
      return applyOption(rule, top, at, reportErrors, result);
    case 24:  // AUTHENTICATION authentication_method
      return pass(top, result);
    case 25: return vhsa_answer_code(result, 1);  // AUTODETECT
    case 26: return vhsa_answer_code(result, 2);  // DBMS
    case 27: return vhsa_answer_code(result, 3);  // OS
    case 28: return vhsa_error_rule(kMsgBadMethod, reportErrors, at, result);
    case 29: {  // credentials_keyword user_name password
      auto* credentials =
          static_cast<ConnectionCredentials*>(vhgtmps(sizeof(ConnectionCredentials)));
      *credentials = ConnectionCredentials{};
      const ParserValue* user = top - 1;
      if (user->kind == kValueString) {
        credentials->userName = vhsa_counted_text(user);
        credentials->userLocation = vhsa_position(at - 1);
      }
      if (top->kind == kDbConnectionSecretPhrase) {
        credentials->password = static_cast<ProtectedSecret*>(top->first.pointer);
        credentials->passwordLocation = vhsa_position(at);
      }
      credentials->passwordEncrypted = (top - 2)->first.integer == kTokenEncryptedPassword;
      return vhsa_answer_phrase(result, kCredentialsPhrase, credentials);
    }
    case 30: return vhsa_answer_code(result, kTokenUser);
    case 31: return vhsa_answer_code(result, kTokenEncryptedPassword);
    case 32: return pass(top, result);  // user_name: STRING
    case 33: return vhsa_error_rule(kMsgNoUserName, reportErrors, at, result);
    case 34:  // password: STRING, masked at once
      return vhsa_answer_phrase(result, kDbConnectionSecretPhrase, vhsacon_protect_secret(top, at));
    case 35: return vhsa_error_rule(kMsgNoPassword, reportErrors, at, result);
    case 36: return pass(top, result);  // ALIAS alias_name
    case 37:  // alias_name: WORD
      if (top->kind != kValueWord)
        return vhsa_fault(kDbConnectionMsgQualifiedName, reportErrors, at, result);
      vhsadb_upper_case(top);
      return pass(top, result);
    default:  // 38 alias_name: error
      return vhsa_error_rule(kMsgNoName, reportErrors, at, result);
  }
}
