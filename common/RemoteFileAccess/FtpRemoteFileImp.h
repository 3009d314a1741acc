// One file on an FTP server as a byte stream, through one data transfer at a time. Mainframe
// paths are mapped to the names the server expects (MainframePaths.h); records are retrieved
// with or without their descriptor words (SITE RDW / NORDW). In VSAM mode a read first runs a
// LISTCAT and a REPRO job through the server's JES interface (FtpJobControl.h) that copy the
// data set into a temporary sequential one, which is then retrieved and, at the close, deleted;
// every job text and output goes to an access log that is kept when the read fails.
#pragma once

#include <string>

#include "common/RemoteFileAccess/ByteStreamIO.h"

class FtpServerConnectionImp;
class FtpWrapperObject;
struct FtpDataHandle;

class FtpRemoteFileImp : public virtual ByteStreamIO {
 public:
  // mode 0-3 (RemoteServerConnectionInterface.h); sharedAccessLog a descriptor the file then
  // owns, or -1. A null wrapper is a broken invariant.
  FtpRemoteFileImp(const std::string& path, FtpServerConnectionImp* connection,
                   FtpWrapperObject* wrapper, int mode, int sharedAccessLog);
  FtpRemoteFileImp(const FtpRemoteFileImp&) = delete;
  FtpRemoteFileImp& operator=(const FtpRemoteFileImp&) = delete;
  // Closes the shared access log; neither ends a transfer nor removes a VSAM copy.
  ~FtpRemoteFileImp() override;

  bool openForReading() override;
  bool openForWriting() override;
  bool read(void* buffer, int length, int* count) override;
  bool write(const void* buffer, int length, int* count) override;
  bool close() override { return closeTransfer(true); }
  const std::string* getLastErrorText(bool* hasError, std::string* logFileName) override;
  void setPath(const std::string& path) override;
  bool copyToLocalFile(const std::string&) override { return false; }
  bool pathExists(const std::string&) override { return false; }
  bool makeDirectory(const std::string& path) override;
  void setSkipCount(double count) override { skipCount_ = count; }
  void setRecordCount(double count) override { recordCount_ = count; }
  bool reservedOperation() override { return false; }
  double getRecordCount() override { return recordCount_; }

  const std::string& getRemoteName() const { return remoteName_; }
  const std::string& getDataSetName() const { return dataSetName_; }
  const std::string& getTemporaryDataSet() const { return temporaryDataSet_; }
  const std::string& getAccessLogFileName() const { return accessLogFileName_; }

 private:
  bool openTransfer(const char* path, int kind, char type);
  bool closeTransfer(bool full);
  void recordLastResponse();
  // The VSAM copy (FtpRemoteFileImpVsam.cpp).
  bool prepareVsamCopy();
  bool submitJob(const std::string& jobName, const std::string& jcl, std::string& output);
  bool collectJobOutput(const std::string& jobName, std::string& output, bool& again);
  bool writeAccessLog(const std::string& text);
  void deleteVsamCopy();
  void removeAccessLogFile();

  FtpWrapperObject* wrapper_;  // the connection's
  std::string name_;           // the path as given
  std::string remoteName_;     // used in FTP commands
  std::string dataSetName_;    // used in job texts
  std::string accessLogFileName_;
  bool errorReported_;         // the access log was named with an error: it stays
  int mode_;
  FtpDataHandle* data_;        // the open transfer, or null
  FtpServerConnectionImp* connection_;  // not owned
  std::string errorText_;
  std::string jclMessages_;
  std::string temporaryDataSet_;
  char transferType_;          // 'I' or 'A'
  int sharedAccessLog_;        // owned descriptor, or -1
  bool writingStarted_;
  bool readingStarted_;
  bool openFailed_;            // the last open failed: reads report it
  double skipCount_;
  double recordCount_;
};
