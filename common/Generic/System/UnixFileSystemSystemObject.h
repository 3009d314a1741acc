// File-system operations with the POSIX calls; no state besides the last error.
#pragma once

#include "common/Generic/System/FileSystemSystemObject.h"
#include "common/Generic/System/UnixSystemObject.h"

// Implements the file-system interface on path names: a method makes its POSIX call and, when that
// fails, mostly returns false with the error kept in the base object. The methods can be called in
// whatever order, as none prepares anything for another. checkAsUser differs in that false is also
// its ordinary "no", so the last error is not always fresh after it.
class UnixFileSystemSystemObject : public UnixSystemObject,
                                   public virtual FileSystemSystemObject {
 public:
  UnixFileSystemSystemObject() = default;

  bool createFifo(const std::string& name) override;
  bool createDirectory(const std::string& name) override;
  bool copyFile(const std::string& source, const std::string& target, bool overwrite) override;
  bool renameFile(const std::string& from, const std::string& to) override;
  bool removeFile(const std::string& name) override;
  bool getModificationTime(const std::string& name, DateTime& time) override;
  bool getRealPath(const std::string& name, std::string& real) override;
  // A null user asks on behalf of the calling process.
  bool checkAsUser(const std::string& name, UserAccountSystemObject* user,
                   bool existsOnly) override;
  bool listDirectory(const std::string& directory, std::list<std::string>& names) override;
  bool isDirectory(const std::string& name, bool& directory) override;
  // Removes the directory itself too, once removeTreeBelow has emptied it; a symbolic link is
  // refused.
  bool removeTree(const std::string& directory) override;
  bool getFileSize(const std::string& name, double& size) override;
  bool createHardLink(const std::string& existing, const std::string& name,
                      bool replace) override;
  bool changeOwner(const std::string& name, UserAccountSystemObject* user) override;
  bool makePrivate(const std::string& name) override;

 private:
  // Removes the tree under directory (with a trailing "/"); entry holds the last name built.
  bool removeTreeBelow(const std::string& directory, std::string& entry);
};
