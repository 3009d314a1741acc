// A connection to a file server named by a task (FTP or Secure FTP): connected on first use,
// it opens remote files as byte streams and sizes and deletes them. A connection holds at most
// one error message and one warning message, which callers read without clearing; the
// connection deletes both when it is destroyed.
#pragma once

#include <string>

class BasicExceptionMessage;
class ByteStreamIO;

// Remote file modes of openRemoteFile.
inline constexpr int kRemoteModeStream = 0;      // bytes as they are
inline constexpr int kRemoteModeRdw = 1;         // mainframe records with their descriptor words
inline constexpr int kRemoteModeVsam = 2;        // a VSAM data set copied through JES
inline constexpr int kRemoteModeText = 3;        // ASCII transfer, otherwise as mode 0

class RemoteServerConnectionInterface {
 public:
  virtual ~RemoteServerConnectionInterface() = default;

  // 0 connected; 1 connected with a warning held; 2 failed with an error held.
  virtual int connect() = 0;
  // Moves a whole file in image mode (FTP only).
  virtual bool transferFile(const std::string& first, const std::string& second) = 0;
  // A new remote file, not yet open, owned by the caller. *status := 1 when a warning was held
  // on the way (the caller presets 0).
  virtual ByteStreamIO* openRemoteFile(const std::string& path, int mode, int* status) = 0;
  virtual bool getRemoteFileSize(const std::string& path, double* size) = 0;
  // False with message 365 held as the error.
  virtual bool deleteRemoteFile(const std::string& path) = 0;
  virtual bool makeRemoteDirectory(const std::string& path) = 0;
  virtual bool isConnected() = 0;
  // Reserved; answers false.
  virtual bool reservedOperation() = 0;
  // Whether the path names a data set of a mainframe (MVS) server.
  virtual bool isMvsDataSet(const std::string& path) = 0;
  // The server's system type; false when unknown.
  virtual bool getSystemType(std::string& text) = 0;
  virtual BasicExceptionMessage* getLastErrorMessage() = 0;
  virtual BasicExceptionMessage* getLastWarningMessage() = 0;
};
