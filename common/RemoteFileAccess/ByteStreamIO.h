// The byte stream of one file on a remote server: opened for reading or for writing, read and
// written sequentially, closed. Errors are kept as one text that the caller asks for after a
// failed operation. The FTP and SFTP remote files implement it; the engine's remote-file object
// I/O drives it.
#pragma once

#include <string>

class ByteStreamIO {
 public:
  virtual ~ByteStreamIO() = default;

  // Opens the file for reading from its start.
  virtual bool openForReading() = 0;
  // Opens the file for writing, created or truncated.
  virtual bool openForWriting() = 0;
  // Reads up to length bytes; *count 0 at the end of the data. False on failure.
  virtual bool read(void* buffer, int length, int* count) = 0;
  // Writes length bytes; *count the bytes taken. False on failure.
  virtual bool write(const void* buffer, int length, int* count) = 0;
  // Ends the transfer; false when the server reported a failure.
  virtual bool close() = 0;
  // The reason of the last failure (empty: none); *hasError tells which. A mainframe copy that
  // keeps an access log names it in *logFileName.
  virtual const std::string* getLastErrorText(bool* hasError, std::string* logFileName) = 0;
  // Names another file of the same server.
  virtual void setPath(const std::string& path) = 0;
  // Copies the whole remote file into a local file.
  virtual bool copyToLocalFile(const std::string& localPath) = 0;
  // Whether the path exists on the server.
  virtual bool pathExists(const std::string& path) = 0;
  // Makes a directory on the server.
  virtual bool makeDirectory(const std::string& path) = 0;
  // Records to skip and to copy when a mainframe VSAM data set is copied for reading.
  virtual void setSkipCount(double count) = 0;
  virtual void setRecordCount(double count) = 0;
  // Reserved; answers false.
  virtual bool reservedOperation() = 0;
  virtual double getRecordCount() = 0;
};
