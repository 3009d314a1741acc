// Text files read through a task's server connection (/SERVERCONNECTION): a data dictionary named
// with SERVERCONNECTION, or read while such a dictionary is being linked, is fetched whole from
// its FTP or Secure FTP server and split into the line lists the task-text reader reads.
#pragma once

#include <cstdint>

#include "engine/language/vhfilelines.h"

class ByteStreamIO;
class RemoteServerConnectionInterface;
struct NameRecord;
struct ServerConnectionReference;
struct TextLineBuffer;

// The remote file object of the line lists over a connected server connection.
class ServerTextFile : public RemoteTextFile {
 public:
  explicit ServerTextFile(RemoteServerConnectionInterface* connection) : connection_(connection) {}
  ServerTextFile(const ServerTextFile&) = delete;
  ServerTextFile& operator=(const ServerTextFile&) = delete;
  ~ServerTextFile() override;
  int open(const char* path) override;
  int read(char* buffer, int32_t room, int32_t* got) override;
  void close() override;

 private:
  RemoteServerConnectionInterface* connection_;  // the reference's; not owned
  ByteStreamIO* stream_ = nullptr;               // owned
};

// Reads the named file through the reference's connection (made and connected on first use,
// its failures reported as the connection reports them) into line nodes with a UTF-8 byte-order
// mark dropped: 42 when read, 184 when the connection cannot be had or the file not opened, 81 on
// a read error.
int vhtextfile_read_server_lines(ServerConnectionReference* reference, const NameRecord* file,
                                 TextLineBuffer** first);
