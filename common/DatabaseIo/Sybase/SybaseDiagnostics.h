// Checks the status of one Open Client call and, on failure, turns the messages that
// Client-Library, CS-Library and the server have queued into one ExceptionWithStatus 2163
// ("SYBASE_ERROR"). Built on the stack for one operation; it keeps the handles of one connection
// and owns none of them. Reading messages empties the client's queues.
#pragma once

#include <cstdint>
#include <string>

class StatusMessage;
class SybaseServiceWrapper;

class SybaseDiagnostics {
 public:
  SybaseDiagnostics(void* connection, void* context, SybaseServiceWrapper* wrapper)
      : connection_(connection), context_(context), wrapper_(wrapper) {}

  // Returns for 1 (success), -204 (end of data) and -205 (end of results); throws 2163 with
  // the collected message text for every other code.
  void checkReturnCode(int32_t code);
  // The first client, the first CS-Library and the first meaningful server message, joined
  // without separators (each may be empty); all three queues are emptied.
  std::string collectMessageText();
  // The same; isError tells whether any of them is an error: a client or CS-Library message,
  // or a server message of error severity (above 10). Prints and warnings are not.
  std::string collectMessageText(bool& isError);
  std::string getClientMessageText();
  std::string getCsLibraryMessageText();
  // The first server message other than 0 and 5701, one trailing newline removed.
  std::string getServerMessageText();
  std::string getServerMessageText(int32_t& severity);
  // One clear call each; a failing clear throws 2166 naming the library.
  void clearClientMessages();
  void clearCsLibraryMessages();
  void clearServerMessages();
  // Returns for 1; -1 throws 2150; anything else throws the given message.
  static void checkDiagnosticResult(int32_t code, const StatusMessage& message);

 private:
  std::string readFirstMessage(bool csLibrary);

  void* connection_;               // not owned
  void* context_;                  // not owned
  SybaseServiceWrapper* wrapper_;  // not owned
};
