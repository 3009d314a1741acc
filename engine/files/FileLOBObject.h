// Large objects kept in files. A large-object field of a record holds a locator: a file name
// relative to the object's directory, or an absolute path. FileLOBObject is the abstract file
// kind; LocalFileLOBObject a file of the local file system. Files on FTP and SFTP servers
// (RemoteFileLOBObject) come with the engine's remote files and stop with the not-built message.
//
// Generated locators are the name prefix followed by exactly ten decimal digits. Temporary
// large-object directories are named base + "tlvlob_" + thread id + "_" + n and made with an
// exclusive mkdir, so that two processes sharing a temporary folder never adopt each other's
// directory; they are registered with the invocation's temporary-file manager for deletion.
#pragma once

#include <cstdint>
#include <string>

#include "common/Generic/System/LOBObject.h"

struct TaskDefinition;

class FileLOBObject : public LOBObject {
 public:
  ~FileLOBObject() override;

  // ---- LOBObject, under the file kinds' own names ----
  int getLastError(std::string& text, int& code) const override;
  void setReference(const char* reference, std::uint32_t length) override {
    setLocator(reference, length);
  }
  void reservedOperation1() override;
  EncodingEnum getEncoding() const override { return encoding_; }
  void reservedOperation2() override;
  void setEncoding(EncodingEnum encoding) override { encoding_ = encoding; }
  std::uint32_t getTransferSize() const override { return getChunkSize(); }
  bool isFileObject() const override { return isFileBased(); }
  bool isSameKind(const LOBObject* other) const override;
  bool hasExplicitEncoding() const override;
  bool hasSameEncoding(const LOBObject* other) const override;
  bool reservedOperation3() const override;
  bool getKindFlag() const override { return isCopyAlways(); }
  void setKindFlag(bool flag) override { setCopyAlways(flag); }
  bool makeReference(std::string& reference, long number) override {
    return generateLocator(reference, number);
  }
  bool kindSpecificOperation1() const override { return generatesNames(); }
  bool kindSpecificOperation2(const LOBObject* other) const override;
  bool differsFrom(const LOBObject* other) const override { return isInOtherDirectory(other); }
  std::string getFullReference() const override { return getFullPath(); }
  std::string getShortName() const override { return getFileName(); }
  bool isSameStorage(const LOBObject* other) const override { return isSameFile(other); }
  void setLastError(const char* text, int code) override;
  void getTransferBuffer(void*& address, std::uint32_t& size) override {
    getBuffer(address, size);
  }

  // ---- The file kinds' operations ----
  // Trims blanks and tabs, keeps the locator's length and makes the full path.
  virtual void setLocator(const char* locator, std::uint32_t length);
  static constexpr std::uint32_t getChunkSize() { return 32768; }
  bool isFileBased() const { return true; }
  bool isCopyAlways() const { return copyAlways_; }
  void setCopyAlways(bool copyAlways) { copyAlways_ = copyAlways; }
  // A new locator: the prefix and the number (the next of the object's counter when not above
  // 0) as ten digits; false, the text unchanged, for a number of more than ten digits.
  bool generateLocator(std::string& text, long number);
  bool generatesNames() const { return generateNames_; }
  // Readies this object to receive copies of the source's files; true when it will copy.
  virtual bool prepareAsCopyTarget(const LOBObject* source) = 0;
  // True when the other is a file object whose directory text differs.
  bool isInOtherDirectory(const LOBObject* other) const;
  std::string getFullPath() const { return fullPath_; }
  std::string getFileName() const;
  virtual bool isSameFile(const LOBObject* other) const = 0;
  // The buffer of getChunkSize bytes, made on first use.
  void getBuffer(void*& address, std::uint32_t& size);
  virtual bool generatedNamesDirectoryExists() const = 0;
  virtual bool differsInLocation(const LOBObject* other) const = 0;

  // Trims the text and ends it with "/".
  void setDirectory(const std::string& directory);
  const std::string& getDirectory() const { return directory_; }
  // Keeps the prefix trimmed, with "_" appended unless it is empty or ends in "/".
  void setNamePrefix(const std::string& prefix);
  const std::string& getNamePrefix() const { return namePrefix_; }
  // A temporary object lives in an engine temporary directory and always overwrites.
  void setTemporary(bool temporary);
  bool isTemporary() const { return temporary_; }
  void setOverwrite(int overwrite) { overwrite_ = overwrite; }
  int getOverwrite() const { return overwrite_; }
  void setGenerateNames(bool generate, const std::string& prefix);
  int32_t getLocatorLength() const;
  int32_t getFullLocatorLength() const;
  // The full length of a generated locator is below 256.
  bool fitsPathLimit() const { return getFullLocatorLength() < 256; }
  // The directory generated names go to.
  std::string getGeneratedNamesDirectory() const;

  // A LocalFileLOBObject for a directory (set when not empty); a server connection gives a file
  // on a server, which is not built.
  static FileLOBObject* create(const std::string& directory, const void* serverConnection);

 protected:
  FileLOBObject() = default;
  FileLOBObject(const FileLOBObject& other);
  // The File rule of copying through the buffer: source opened, read, written here, closed.
  bool copyThroughBuffer(LOBObject* source);
  // The File rule of location: generated names against those that are not, else directories.
  bool differsByDirectory(const FileLOBObject* source) const;

  std::string directory_;
  std::string fullPath_;
  int32_t locatorLength_ = 0;
  bool temporary_ = false;
  int32_t overwrite_ = 0;
  std::string lastErrorText_;
  int32_t lastErrorNumber_ = 0;
  std::string namePrefix_;
  bool copyAlways_ = false;
  double nameCounter_ = 0;
  EncodingEnum encoding_ = static_cast<EncodingEnum>(9);
  bool generateNames_ = false;
  unsigned char* buffer_ = nullptr;  // owned
  int32_t bufferSize_ = 0;
};

// A file of the local file system.
class LocalFileLOBObject : public FileLOBObject {
 public:
  LocalFileLOBObject() = default;
  ~LocalFileLOBObject() override;

  bool open(int mode) override;
  bool close() override;
  bool isOpen() const override { return descriptor_ >= 0; }
  bool read(void* buffer, std::uint32_t size, std::uint32_t& count) override;
  bool write(const void* buffer, std::uint32_t size, std::uint32_t& count) override;
  LOBObject* clone() const override;
  bool copyFrom(LOBObject* source) override;
  bool prepareAsCopyTarget(const LOBObject* source) override;
  bool isSameFile(const LOBObject* other) const override;
  bool generatedNamesDirectoryExists() const override;
  bool differsInLocation(const LOBObject* other) const override;

 private:
  LocalFileLOBObject(const LocalFileLOBObject& other);
  void setSystemError(int error);

  int descriptor_ = -1;
  bool linkAllowed_ = true;
};

// A fresh temporary large-object directory for the task (ending in "/"); message 8 at severity
// 1024 when it cannot be made.
std::string vhfilelobobject_temporary_directory(const TaskDefinition* task);
// Plain forms for the procedural modules; each stops with an internal error for a large object
// that is not a file.
LOBObject* vhfilelobobject_clone(const LOBObject* object);
void vhfilelobobject_set_overwrite(LOBObject* object, int overwrite);
bool vhfilelobobject_is_temporary(const LOBObject* object);
int32_t vhfilelobobject_locator_length(const LOBObject* object);
// n plus the length of the first object's directory.
int32_t vhfilelobobject_expanded_length(const LOBObject* first, int32_t n, const LOBObject* second);
// Whether the target's files live elsewhere than the source's.
bool vhfilelobobject_location_differs(const LOBObject* source, const LOBObject* target);
// A large object of local files whose directory is the given text (none or empty: locators are
// paths of their own, relative to the working directory), of the encoding when one is given
// (else none), registered with the invocation's object collector.
FileLOBObject* filelobobject_from_bytes(const char* directory, int32_t length,
                                        const EncodingEnum* encoding);
