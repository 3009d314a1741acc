// References to server connections; see vhsvcref.h.
#include "engine/definitions/vhsvcref.h"

#include <cstring>
#include <string>

#include "common/Generic/Utilities/BasicExceptionMessage.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/Generic/Utilities/PasswordScrambling.h"
#include "common/Generic/Utilities/CountedTextString.h"
#include "common/RemoteFileAccess/RemoteConnectionFactories.h"
#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/ConnectionRecords.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhsecret.h"
#include "engine/execution/RunContext.h"
#include "engine/language/vhrsymbl.h"
#include "engine/language/vhscan.h"
#include "engine/language/vhsymref.h"

namespace {

// Turns a connection name from the task into a usable server connection in stages: a reference is
// looked up once, its definition supplies host and authentication, and the connection object is
// made and connected on first demand. The outcome of each stage is kept in the reference, so the
// host query, the connection request and the data-set test can each be called first and run the
// earlier stages themselves. Copies within the permanent area share what has been found, while
// clones in the general area get their own texts and must connect for themselves.
constexpr std::int32_t kSymbolServerConnection = 5;
constexpr int kStateUnresolved = 0;
constexpr int kStateResolved = 1;
constexpr int kStateNotFound = 2;

CountedText duplicate(const CountedText& text) {
  if (text.data == nullptr || text.length <= 0) return CountedText{0, nullptr};
  // The length is widened before the terminator's byte is added, so the largest 32-bit length does
  // not overflow.
  auto* copy = static_cast<char*>(vhgtmef(static_cast<std::int64_t>(text.length) + 1));
  std::memcpy(copy, text.data, static_cast<size_t>(text.length));
  copy[text.length] = '\0';
  return CountedText{text.length, copy};
}

// The secret as the connection takes it: a password scrambled (whether the task gave it in
// clear or scrambled), a key-set name in plain. The clear text lives only on the stack.
std::string connectionSecret(const AuthenticationItem* authentication) {
  const ProtectedSecret* secret = authentication->secret;
  if (secret == nullptr || secret->length <= 0) {
    // With method 1 the connection expects a scrambled text, so even a missing password is passed
    // in scrambled form.
    return authentication->method == 1 ? scramble_string(std::string()) : std::string();
  }
  std::string clear(static_cast<size_t>(secret->length), '\0');
  vh_secret_reveal(secret, clear.data(), secret->length);
  std::string result =
      authentication->method == 1 && authentication->encrypted == 0 ? scramble_string(clear) : clear;
  // Writing through a volatile pointer keeps the compiler from dropping these stores to a string
  // that is about to be destroyed.
  volatile char* wipe = clear.data();
  for (size_t i = 0; i < clear.size(); ++i) wipe[i] = 0;
  return result;
}

// Reports a connection's messages through a validation reporter, the warning first.
void reportMessage(BasicExceptionMessage* message) {
  if (message == nullptr) return;
  TValidationExceptionReporter reporter;
  reporter.notifyException(message, true);  // the connection keeps the message
}

}  // namespace

ServerConnectionReference* server_connection_reference_new(const char* name, std::int64_t length,
                                                           const TokenLocation* location) {
  ServerConnectionReference* reference = vhserverref_new();
  reference->nameLength = length;
  reference->name = name;
  if (location != nullptr) {
    reference->location = TextPosition{location->startLine, location->startColumn};
  }
  return reference;
}

ServerConnectionDefinition* vhserverdef_new() { return vh_new_server_connection_definition(); }

AuthenticationItem* vhserverauth_new() { return vh_new_authentication_item(); }

ServerConnectionReference* vhserverref_new() {
  auto* reference =
      static_cast<ServerConnectionReference*>(vhgtmps(sizeof(ServerConnectionReference)));
  reference->resolutionState = kStateUnresolved;
  return reference;
}

ServerConnectionReference* server_connection_reference_copy(
    const ServerConnectionReference* reference) {
  // The two share only what is set at this moment. A copy taken while unresolved does its own
  // lookup later and makes its own connection.
  ServerConnectionReference* copy = vhserverref_new();
  *copy = *reference;
  return copy;
}

ServerConnectionReference* vhserverref_clone(const ServerConnectionReference* reference) {
  auto* clone =
      static_cast<ServerConnectionReference*>(vhgtmef(sizeof(ServerConnectionReference)));
  // Fields are filled one by one over a cleared record instead of assigning the whole structure,
  // so the connection pointer stays null and cannot be shared with the source.
  std::memset(static_cast<void*>(clone), 0, sizeof(ServerConnectionReference));
  const CountedText name = duplicate(
      CountedText{static_cast<std::int32_t>(reference->nameLength), const_cast<char*>(reference->name)});
  clone->name = name.data;
  clone->nameLength = name.length;
  clone->resolutionState = reference->resolutionState;
  // A not-found state is carried over without a definition, so the clone answers 0 without a new
  // lookup.
  if (reference->resolutionState != kStateResolved || reference->definition == nullptr) {
    return clone;
  }
  const auto* from = static_cast<const ServerConnectionDefinition*>(reference->definition);
  auto* definition =
      static_cast<ServerConnectionDefinition*>(vhgtmef(sizeof(ServerConnectionDefinition)));
  std::memset(static_cast<void*>(definition), 0, sizeof(ServerConnectionDefinition));
  definition->protocol = from->protocol;
  definition->host = duplicate(from->host);
  definition->alias = duplicate(from->alias);
  definition->jobCardHost = duplicate(from->jobCardHost);
  if (from->authentication != nullptr) {
    auto* authentication = static_cast<AuthenticationItem*>(vhgtmef(sizeof(AuthenticationItem)));
    std::memset(static_cast<void*>(authentication), 0, sizeof(AuthenticationItem));
    authentication->userName = duplicate(from->authentication->userName);
    authentication->method = from->authentication->method;
    authentication->encrypted = from->authentication->encrypted;
    // The secret is copied in its masked form, byte for byte, so cloning does not need to reveal
    // it. A secret of length 0 keeps a null masked pointer.
    if (const ProtectedSecret* secret = from->authentication->secret; secret != nullptr) {
      auto* copy = static_cast<ProtectedSecret*>(vhgtmef(sizeof(ProtectedSecret)));
      copy->length = secret->length;
      copy->masked = nullptr;
      if (secret->length > 0) {
        copy->masked = static_cast<unsigned char*>(vhgtmef(secret->length));
        std::memcpy(copy->masked, secret->masked, static_cast<size_t>(secret->length));
      }
      authentication->secret = copy;
    }
    definition->authentication = authentication;
  }
  clone->definition = definition;
  return clone;
}

int vhserverref_resolve(ServerConnectionReference* reference) {
  if (reference->resolutionState == kStateResolved) return 1;
  if (reference->resolutionState == kStateNotFound) return 0;
  NameReference name{reference->nameLength, reference->name, 0, nullptr};
  void* definition = nullptr;
  if (vhrsymbl(&name, kSymbolServerConnection, &definition) == 1 && definition != nullptr) {
    reference->definition = definition;
    reference->resolutionState = kStateResolved;
    return 1;
  }
  // The failure is remembered, so later calls return above before the lookup and its message can
  // be repeated.
  reference->resolutionState = kStateNotFound;
  return 0;
}

int vhserverref_get_host(ServerConnectionReference* reference, char* buffer, int* length) {
  if (vhserverref_resolve(reference) == 0) return 0;
  const auto* definition = static_cast<const ServerConnectionDefinition*>(reference->definition);
  // On entry *length is the room in the buffer, on return the bytes copied. With room for 8 and a
  // host of 12 bytes, 8 are copied and *length stays 8, so the caller cannot tell a cut host from
  // one that fits exactly; with room for 20 it becomes 12.
  const int n = *length < definition->host.length ? *length : definition->host.length;
  if (n > 0) std::memmove(buffer, definition->host.data, static_cast<size_t>(n));
  *length = n;
  return 1;
}

RemoteServerConnectionInterface* vhserverdef_create_connection(
    const ServerConnectionDefinition* definition) {
  const std::string host = countedtext_to_string(definition->host);
  const std::string jobCard = countedtext_to_string(definition->jobCardHost);
  std::string user;
  std::string secret;
  // Password is the method assumed when the definition has no authentication; user and secret then
  // stay empty.
  int method = 1;
  if (const AuthenticationItem* authentication = definition->authentication;
      authentication != nullptr) {
    user = countedtext_to_string(authentication->userName);
    method = authentication->method;
    secret = connectionSecret(authentication);
  }
  switch (definition->protocol) {
    case 0: {
      // The factory takes these by position: host, user, secret, job-card host. The method is not
      // passed on for this protocol, and the Secure FTP case below leaves out the job-card host.
      const std::string texts[4] = {host, user, secret, jobCard};
      return newFtpServerConnection(texts);
    }
    case 1:
      return newSecureFtpServerConnection(host, user, method, secret);
    default:
      return nullptr;
  }
}

bool vhserverref_get_connection(ServerConnectionReference* reference) {
  if (vhserverref_resolve(reference) == 0) return false;
  // A stored connection is returned as it is, without testing whether it is still up.
  if (reference->connection != nullptr) return true;
  RemoteServerConnectionInterface* connection = vhserverdef_create_connection(
      static_cast<const ServerConnectionDefinition*>(reference->definition));
  if (connection == nullptr) return false;
  // The collector takes the object before connect is tried, so a failed connection also has an
  // owner and stays alive while its messages are read below.
  runcontext_get_object_collector()->add(connection);
  const int result = connection->connect();
  // 0 is a plain success and 1 a success with a warning; another result is a failure. The
  // reference is set only on success, so after a failure the next request makes a new object and
  // tries again.
  if (result == 0 || result == 1) {
    reference->connection = connection;
    if (result == 1) reportMessage(connection->getLastWarningMessage());
    return true;
  }
  reportMessage(connection->getLastWarningMessage());
  reportMessage(connection->getLastErrorMessage());
  return false;
}

bool server_connection_is_mainframe_dataset(const ServerConnectionReference* reference,
                                            const char* name, std::int64_t length) {
  // The test is read-only to its caller, but resolving and connecting store their results in the
  // reference, hence the cast.
  auto* live = const_cast<ServerConnectionReference*>(reference);
  if (!vhserverref_get_connection(live)) return false;
  return static_cast<RemoteServerConnectionInterface*>(live->connection)
      ->isMvsDataSet(std::string(name, static_cast<size_t>(length)));
}
