// Text files read through a server connection; see ServerTextFile.h.
#include "engine/language/ServerTextFile.h"

#include <string>

#include "common/RemoteFileAccess/ByteStreamIO.h"
#include "common/RemoteFileAccess/RemoteServerConnectionInterface.h"
#include "engine/language/vhread.h"
#include "engine/definitions/SmallRecords.h"
#include "engine/definitions/vhsvcref.h"

// Adapts a stream of a server connection to the open, read and close calls of the line reader, and
// uses it to fetch one file. The adapter owns one stream at a time: a new open deletes the old
// one, while close keeps the object until then or until destruction.
ServerTextFile::~ServerTextFile() { delete stream_; }

int ServerTextFile::open(const char* path) {
  delete stream_;
  int status = 0;
  stream_ = connection_->openRemoteFile(path, kRemoteModeStream, &status);
  // If the stream cannot be opened for reading it stays in stream_, where the destructor or the
  // next open deletes it.
  if (stream_ == nullptr || !stream_->openForReading()) return kTextFileOpenFailed;
  return kTextFileDone;
}

int ServerTextFile::read(char* buffer, int32_t room, int32_t* got) {
  *got = 0;
  int count = 0;
  if (stream_ == nullptr || !stream_->read(buffer, room, &count)) return -1;
  *got = count;
  return count > 0 ? 1 : 0;
}

void ServerTextFile::close() {
  if (stream_ != nullptr) stream_->close();
}

int vhtextfile_read_server_lines(ServerConnectionReference* reference, const NameRecord* file,
                                 TextLineBuffer** first) {
  *first = nullptr;
  if (!vhserverref_get_connection(reference)) return kTextFileOpenFailed;
  ServerTextFile remote(static_cast<RemoteServerConnectionInterface*>(reference->connection));
  // The name is counted text, and the copy supplies the terminating zero that open needs.
  const std::string path(file->text, static_cast<size_t>(file->length));
  if (remote.open(path.c_str()) != kTextFileDone) return kTextFileOpenFailed;
  const int status = vhtextfile_read_remote_lines(&remote, first, 1);
  remote.close();
  return status;
}
