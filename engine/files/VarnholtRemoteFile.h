// The engine's byte I/O object of a file on an FTP or Secure FTP server: it opens the remote
// file through the task's named server connection (connected on first use) and forwards the
// engine's open, read, write and close requests to it. Failures are reported as 2054 naming
// the file and the connection with the server's reason, or, for a mainframe VSAM copy that
// kept a job log, as 2847 naming the log followed by the job's messages (2940).
//
// Objects are registered with the invocation's object collector, which deletes them (and the
// remote file behind them) when the run context is torn down.
#pragma once

#include <cstdint>
#include <string>

#include "engine/api/VarnholtObjectIO.h"

class ByteStreamIO;
struct FileDefinition;
struct ServerConnectionReference;

class VarnholtRemoteFile : public VarnholtObjectIO {
 public:
  // A new object for path on the reference's server, registered with the collector. mode is a
  // remote file mode (RemoteServerConnectionInterface.h). Without a connection, or when the
  // server refuses the file object, the object has no remote file and every open fails.
  static VarnholtRemoteFile* create(ServerConnectionReference* reference, const std::string& path,
                                    int mode);
  VarnholtRemoteFile(const VarnholtRemoteFile&) = delete;
  VarnholtRemoteFile& operator=(const VarnholtRemoteFile&) = delete;
  ~VarnholtRemoteFile() override;

  void setupFileBlock(FileDefinition* definition) override;
  MessageRecord* reportError() override;
  int openInput() override;
  int isReady() override { return 1; }
  // 0 failed, 1 bytes came, 4 the end (no bytes).
  int read(void* destination, int wanted, int* received) override;
  int openOutput() override;
  int outputMode() override { return 2; }
  int write(const void* source, int count, int* written) override;
  // Writes the set's bytes: 4 done, 0 failure.
  int writeRecordSet(VarnholtRecordSet* set) override;
  int close() override;
  const char* describe(char* buffer, int size) override;
  int isRemote(void*, void*, void*) override { return 1; }
  // True when the server gave a text for the last failure.
  bool hasRemoteErrorText() override;

  void setSkipCount(double count);
  void setRecordCount(double count);
  double getRecordCount();
  void setPath(const std::string& path);
  const std::string& getPath() const { return path_; }
  // Whether the server gave a file object (the connection was had).
  bool hasRemoteFile() const { return remote_ != nullptr; }
  const std::string& getConnectionName() const { return connectionName_; }
  ServerConnectionReference* getConnectionReference() const { return reference_; }
  // The size the server reports; false when it reports none.
  bool getRemoteFileSize(double* size);
  // The same remote file: the same object, or the same path on a connection of the same name
  // (case ignored).
  bool isSameAs(const VarnholtRemoteFile& other) const;
  // The remote file's failure text, none when it reports none; *detail receives a job log's
  // name when the failure has one.
  bool lastErrorText(std::string& text, std::string* detail);

 private:
  VarnholtRemoteFile(ServerConnectionReference* reference, const std::string& path);

  std::string path_;
  std::string connectionName_;
  ServerConnectionReference* reference_;  // the task's
  ByteStreamIO* remote_;                  // owned; null when the open through the server failed
  char* staging_;                         // owned; the bytes of a record set on their way
  int64_t stagingSize_;
};

// The failure text of a remote-file object I/O (with a job log's name in *detail when it has
// one); false for another object I/O or when the remote file reports none.
bool vhremotefile_error_text(std::string* detail, VarnholtObjectIO* object, std::string& text);
