// The statements /SERVERCONNECTION and /SAPCONNECTION; see vhsacon.h. Rule numbers are those of
// grammars/serverconnection.y and grammars/sapconnection.y. A password or key set name is masked
// as soon as its string is read and the lexer's copy of it is wiped; no message carries it.
#include "engine/language/vhsacon.h"

#include <algorithm>

#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsecret.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsaval.h"
#include "engine/language/vhsymb.h"

namespace {

// Turns /SERVERCONNECTION and /SAPCONNECTION into connection records of the task, with vhsasvc and
// vhsaspc as the parser's actions. Small phrases leave a name, a code or a masked secret on the
// parser's stack; the credential rules (16 and 15) gather them into an AuthenticationItem, and
// rule 6 of either grammar builds the record, appends it to the task's list and enters it in the
// symbol table. Secrets are masked when their string is reduced, and later rules see just the
// ProtectedSecret pointer, told apart by its phrase kind.
constexpr std::int32_t kSymbolServerConnection = 5;
constexpr std::int32_t kSymbolSapConnection = 6;
constexpr std::int32_t kSecretPhrase = 34;  // first: a ProtectedSecret
// Says that no authentication option was written; 0 is taken by NONE, so an absent option needs a
// number of its own.
constexpr std::int32_t kNoMethod = -1;

// Hides a secret's characters in the reader's copy of its line, between the string's quotes, so
// that a message quoting the line does not show it.
void hideInLine(const SourceLocation* at) {
  TaskTextLine* line = at->startLine;
  if (line == nullptr || line != at->endLine || line->text == nullptr) return;
  // Columns count from 1, the text from 0. For 'ab' in columns 6 to 9 the scan covers indexes 5 to
  // 8, finds quotes at 5 and 8, and overwrites 6 and 7. The minimum keeps the scan inside the
  // line.
  const std::int32_t first = at->startColumn - 1;
  const std::int32_t last = std::min(at->endColumn - 1, line->length - 1);
  std::int32_t open = -1;
  std::int32_t close = -1;
  for (std::int32_t i = first; i >= 0 && i <= last; ++i) {
    if (line->text[i] == '\'' || line->text[i] == '"') {
      // open keeps the first quote and close the last, so quotes inside the string are overwritten
      // too. A lone quote gives open equal to close and changes nothing.
      if (open < 0) open = i;
      close = i;
    }
  }
  for (std::int32_t i = open + 1; open >= 0 && i < close; ++i) line->text[i] = '*';
}

// A secret string as a phrase value.
int secret(const ParserValue* string, const SourceLocation* at, ParserValue* result) {
  ProtectedSecret* masked = vhsacon_protect_secret(string, at);
  vhsa_set_pointer(result, masked);
  // Comes after vhsa_set_pointer so that the phrase ends with this kind, the one secretOf looks
  // for. Clearing second and third keeps leftovers of the string's value out of the phrase.
  result->kind = kSecretPhrase;
  result->second.pointer = nullptr;
  result->third = nullptr;
  return kAnswerContinue;
}

ProtectedSecret* secretOf(const ParserValue* value) {
  return value->kind == kSecretPhrase ? static_cast<ProtectedSecret*>(value->first.pointer)
                                      : nullptr;
}

// An alias replaces the name as the key rather than adding a second one, so the host or
// destination is then not defined here. With neither, the record stays in its list without a
// symbol.
void define(const CountedText& alias, const CountedText& name, void* data, std::int32_t kind) {
  const CountedText& key = alias.length > 0 ? alias : name;
  if (key.length <= 0) return;
  std::int32_t level = 1;
  vhsymb_define(key.length, key.data, data, kind, &level);
}

}  // namespace

// The cast drops const because vh_secret_protect wipes the text it is given; the phrase's string
// must not be read for its characters after this call.
ProtectedSecret* vhsacon_protect_secret(const ParserValue* string, const SourceLocation* at) {
  ProtectedSecret* masked =
      vh_secret_protect(const_cast<char*>(vhsa_text(string)), vhsa_length(string));
  hideInLine(at);
  return masked;
}

// Stack places follow the rule's right-hand side: rule 6 has five symbols, so the server name is
// top - 4 and the job card top, with at running in parallel for positions.
int vhsasvc(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 32) vhinterr("vhsasvc", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case 6: {  // server_name server_protocol credentials alias job_card
      vhsa_set_none(result);
      const ParserValue* host = top - 4;
      const ParserValue* protocol = top - 3;
      if (host->kind != kValueString && host->kind != kValueWord) return kAnswerContinue;
      ServerConnectionDefinition* definition = vh_new_server_connection_definition();
      definition->protocol = protocol->first.integer;
      definition->host = vhsa_name_text(host);
      definition->hostLocation = vhsa_position(at - 4);
      if (vhsa_has_pointer(top - 2)) {
        definition->authentication = static_cast<AuthenticationItem*>((top - 2)->first.pointer);
      }
      definition->alias = vhsa_name_text(top - 1);
      definition->aliasLocation = vhsa_position(at - 1);
      definition->jobCardHost = vhsa_name_text(top);
      definition->jobCardLocation = vhsa_position(at);
      if (task->serverConnectionsTail == nullptr) task->serverConnections = definition;
      else task->serverConnectionsTail->next = definition;
      task->serverConnectionsTail = definition;
      define(definition->alias, definition->host, definition, kSymbolServerConnection);
      // FTP (0) accepts password logon, method 1, and refuses methods 0 and 2; absent credentials
      // pass. The record is already listed and defined at this point.
      if (definition->protocol == 0 && definition->authentication != nullptr &&
          definition->authentication->method != 1) {
        vhsa_report(2897, reportErrors, at - 2);
        return kAnswerError;
      }
      // A job card host goes with FTP; on an SFTP connection (1) it is message 2913.
      if (definition->protocol == 1 && definition->jobCardHost.length > 0) {
        vhsa_report(2913, reportErrors, at);
        return kAnswerError;
      }
      return kAnswerContinue;
    }
    case 7: return vhsa_error_rule(2073, reportErrors, at, result);
    case 8: return vhsa_answer_code(result, 0);   // FTP
    case 9: return vhsa_answer_code(result, 1);   // SFTP
    case 10: case 12: case 14: case 17: case 24:  // empty options
      vhsa_set_none(result);
      // Gives -1 rather than no value, so rule 16 can read the integer without testing the kind
      // and still tell absence from NONE.
      if (rule == 17) return vhsa_answer_code(result, kNoMethod);
      return kAnswerContinue;
    case 11: case 13: case 15: case 29: case 32:  // pass on
      *result = *top;
      return kAnswerContinue;
    case 16: {  // credential_kind credential_name authentication_option credential_secret_option
      vhsa_set_none(result);
      const ParserValue* name = top - 2;
      if (name->kind != kValueString) return kAnswerContinue;
      AuthenticationItem* item = vh_new_authentication_item();
      item->userName = vhsa_name_text(name);
      item->userLocation = vhsa_position(at - 2);
      item->encrypted = (top - 3)->first.integer;
      ProtectedSecret* given = secretOf(top);
      const std::int32_t method = (top - 1)->first.integer;
      vhsa_set_pointer(result, item);
      // The option decides whether a secret has to be there: with no option one is needed
      // (password, method 1), NONE forbids one, and PUBLICKEY needs one that is not empty. The
      // three messages point at the name, the secret and the option in turn.
      if (method == kNoMethod) {
        if (given == nullptr) {
          vhsa_report(1303, reportErrors, at - 2);
          return kAnswerError;
        }
        item->method = 1;
      } else if (method == 0) {
        item->method = 0;
        if (given != nullptr) {
          vhsa_report(132, reportErrors, at);
          return kAnswerError;
        }
      } else {
        item->method = 2;
        if (given == nullptr || given->length == 0) {
          vhsa_report(2901, reportErrors, at - 1);
          return kAnswerError;
        }
      }
      item->secret = given;
      if (given != nullptr) item->secretLocation = vhsa_position(at);
      return kAnswerContinue;
    }
    case 18: return vhsa_answer_code(result, 0);      // NONE
    case 19: return vhsa_answer_code(result, 2);      // PUBLICKEY
    case 20: return vhsa_answer_code(result, 0);      // USER
    case 21: return vhsa_answer_code(result, 1);      // ENCRYPTEDPASSWORD
    case 22: *result = *top; return kAnswerContinue;  // credential_name: STRING
    case 23: return vhsa_error_rule(1255, reportErrors, at, result);
    // Masked as soon as the string is reduced, before rule 16 can refuse the credentials and
    // report a position on that line.
    case 25: return secret(top, at, result);          // credential_secret_option: STRING
    case 26: *result = *top; return kAnswerContinue;  // server_name: STRING
    case 27: return vhsa_simple_name(top, at, reportErrors, result);
    case 28: return vhsa_error_rule(1040, reportErrors, at, result);
    case 30: return vhsa_simple_name(top, at, reportErrors, result);
    default: return vhsa_error_rule(120, reportErrors, at, result);  // 31
  }
}

// Same scheme as vhsasvc with its own rule numbers: rule 6 has four symbols here, so the name is
// at top - 3 and the alias at top.
int vhsaspc(void* target, int rule, ParserValue* top, SourceLocation* at, int* reportErrors,
            ParserValue* result, void*, void*) {
  auto* task = static_cast<TaskDefinition*>(target);
  if (rule < 1 || rule > 27) vhinterr("vhsaspc", 1);
  int answer = kAnswerContinue;
  if (vhsa_frame_rule(rule, top, at, reportErrors, result, &answer)) return answer;
  switch (rule) {
    case 6: {  // sap_connection_name sap_client sap_credentials_option sap_alias_option
      vhsa_set_none(result);
      const ParserValue* name = top - 3;
      const ParserValue* client = top - 2;
      // Both are needed: the name may be a string or a word, the client number must be a string.
      // If either was refused, no record is made.
      if ((name->kind != kValueString && name->kind != kValueWord) ||
          client->kind != kValueString) {
        return kAnswerContinue;
      }
      auto* spec = static_cast<SapConnectionSpec*>(vhgtmps(sizeof(SapConnectionSpec)));
      spec->kind = 6;
      spec->destination = vhsa_name_text(name);
      spec->client = vhsa_name_text(client);
      spec->alias = vhsa_name_text(top);
      if (vhsa_has_pointer(top - 1)) {
        spec->logon = static_cast<AuthenticationItem*>((top - 1)->first.pointer);
      }
      if (task->sapConnectionsTail == nullptr) task->sapConnections = spec;
      else task->sapConnectionsTail->next = spec;
      task->sapConnectionsTail = spec;
      define(spec->alias, spec->destination, spec, kSymbolSapConnection);
      return kAnswerContinue;
    }
    case 7: return vhsa_error_rule(132, reportErrors, at, result);
    case 8: *result = *top; return kAnswerContinue;  // CLIENT sap_client_number
    case 9: return vhsa_error_rule(2737, reportErrors, at, result);
    case 10: *result = *top; return kAnswerContinue;  // sap_client_number: STRING
    case 11: case 13: vhsa_set_none(result); return kAnswerContinue;
    case 12: case 14: case 25: *result = *top; return kAnswerContinue;
    case 15: {  // credential_kind credential_name credential_secret
      vhsa_set_none(result);
      // User and secret stand or fall together: if one was refused, the phrase has no value, and
      // rule 6 builds the connection without a logon.
      if ((top - 1)->kind != kValueString || secretOf(top) == nullptr) return kAnswerContinue;
      AuthenticationItem* item = vh_new_authentication_item();
      item->userName = vhsa_name_text(top - 1);
      item->userLocation = vhsa_position(at - 1);
      item->secret = secretOf(top);
      item->secretLocation = vhsa_position(at);
      // No authentication option stands in this rule, so the credential kind is at top - 2, not
      // top - 3 as in rule 16, and method is not assigned here.
      item->encrypted = (top - 2)->first.integer;
      vhsa_set_pointer(result, item);
      return kAnswerContinue;
    }
    case 16: return vhsa_answer_code(result, 0);      // USER
    case 17: return vhsa_answer_code(result, 1);      // ENCRYPTEDPASSWORD
    case 18: *result = *top; return kAnswerContinue;  // credential_name: STRING
    case 19: return vhsa_error_rule(1255, reportErrors, at, result);
    case 20: return secret(top, at, result);          // credential_secret: STRING
    case 21: return vhsa_error_rule(1303, reportErrors, at, result);
    case 22: *result = *top; return kAnswerContinue;  // sap_connection_name: STRING
    case 23: return vhsa_simple_name(top, at, reportErrors, result);
    case 24: return vhsa_error_rule(1040, reportErrors, at, result);
    case 26: return vhsa_simple_name(top, at, reportErrors, result);
    default: return vhsa_error_rule(120, reportErrors, at, result);  // 27
  }
}
