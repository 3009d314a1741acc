// Connections named by a task: servers reached by FTP or Secure FTP (/SERVERCONNECTION) and SAP
// systems (/SAPCONNECTION), with the user's credentials. Secrets are kept masked (vhsecret.h).
// Records come cleared from the invocation's permanent area; texts are the lexer's, not copied.
#pragma once

struct InputEntry;

#include <cstdint>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/definitions/DefinitionRecords.h"

struct ProtectedSecret;

struct AuthenticationItem {
  CountedText userName;
  TextPosition userLocation;
  int32_t method;            // 0 none, 1 password, 2 key based; 1 when made
  ProtectedSecret* secret;   // the password or the key set name
  TextPosition secretLocation;
  int32_t encrypted;         // 1 for ENCRYPTEDPASSWORD: the secret is stored scrambled
};

// The user's credentials of a server connection.
using ServerUserAuthentication = AuthenticationItem;

struct ServerConnectionDefinition {
  int32_t protocol;          // 0 FTP, 1 Secure FTP; 2 when made
  CountedText host;
  TextPosition hostLocation;
  AuthenticationItem* authentication;
  CountedText alias;
  TextPosition aliasLocation;
  CountedText jobCardHost;
  TextPosition jobCardLocation;
  ServerConnectionDefinition* next;
};

struct SapConnectionSpec {
  int32_t kind;              // 6
  CountedText destination;
  CountedText client;
  CountedText alias;
  AuthenticationItem* logon;
  SapConnectionSpec* next;
  // The connection record the database sources share, made by the first that names it.
  struct ConnectionSpec* databaseConnection;
};

ServerConnectionDefinition* vh_new_server_connection_definition();
AuthenticationItem* vh_new_authentication_item();

// The function module call of /SAPINPUT and the source it makes.
struct NameReference;
struct ValueSpec;

struct SapTableCell {
  ValueSpec* value;
  SapTableCell* next;
};

struct SapTableRow {
  SapTableCell* cells;
  int32_t cellCount;
  SapTableRow* next;
};

struct ImportParameterSpec {
  int32_t kind;              // 1 value, 2 table, 3 field
  NameReference* name;
  TextPosition location;
  ValueSpec* value;          // kind 1 and 3 (the field's reference)
  SapTableRow* rows;         // kind 2
  ImportParameterSpec* next;
};

struct SapExtractParameter {
  NameReference* name;
  TextPosition location;
  SapExtractParameter* next;
};

struct FunctionModuleSpec {
  int32_t callMode;          // 0 CALLONCE, 1 CALLREPEATEDLY
  CountedText functionName;
  TextPosition functionLocation;
  NameReference* parameterFile;  // kept only with CALLREPEATEDLY
  int32_t parameterFileLocated;  // 1 once the parameter file's source was found
  InputEntry* parameterFileFirst;  // the source's first and last file entries
  InputEntry* parameterFileLast;
  ImportParameterSpec* importFirst;
  ImportParameterSpec* importLast;
  SapExtractParameter* extractFirst;
  SapExtractParameter* extractLast;
};

struct SapSourceSpec {
  int32_t kind;              // 3
  TextPosition rfmLocation;
  FunctionModuleSpec* function;
  CountedText connectionName;
  int32_t referenceKind;     // 6: a SAP connection
};

struct SapInputSpec {
  CountedText alias;
  SapSourceSpec* source;
  int32_t extractEncoding;   // 9 not given
  int32_t treatAs;           // 8 TREATAS ASCII, 9 not given
};
