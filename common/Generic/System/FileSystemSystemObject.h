// Operations on names in the file system: directories, named pipes, copies, renames, links,
// removal of files and whole trees, listings, status queries, owners and permissions, and
// whether a name exists as seen by another user.
#pragma once

#include <list>
#include <string>

#include "common/Generic/System/SystemObject.h"

class DateTime;
class UserAccountSystemObject;

class FileSystemSystemObject : public virtual SystemObject {
 public:
  static FileSystemSystemObject* create();

  virtual bool createFifo(const std::string& name) = 0;
  // Also true when the name exists already.
  virtual bool createDirectory(const std::string& name) = 0;
  // Without overwrite an existing target is a failure.
  virtual bool copyFile(const std::string& source, const std::string& target, bool overwrite) = 0;
  virtual bool renameFile(const std::string& from, const std::string& to) = 0;
  virtual bool removeFile(const std::string& name) = 0;
  virtual bool getModificationTime(const std::string& name, DateTime& time) = 0;
  // Canonical absolute name; on failure the name itself.
  virtual bool getRealPath(const std::string& name, std::string& real) = 0;
  // Whether the name exists (existsOnly) or is an existing non-directory, as the user sees it
  // (the calling process when user is null).
  virtual bool checkAsUser(const std::string& name, UserAccountSystemObject* user,
                           bool existsOnly) = 0;
  // Appends the entries other than "." and ".." to names.
  virtual bool listDirectory(const std::string& directory, std::list<std::string>& names) = 0;
  virtual bool isDirectory(const std::string& name, bool& directory) = 0;
  // Removes the directory and everything under it; symbolic links are removed, never followed.
  virtual bool removeTree(const std::string& directory) = 0;
  virtual bool getFileSize(const std::string& name, double& size) = 0;
  virtual bool createHardLink(const std::string& existing, const std::string& name,
                              bool replace) = 0;
  virtual bool changeOwner(const std::string& name, UserAccountSystemObject* user) = 0;
  // Mode 0700.
  virtual bool makePrivate(const std::string& name) = 0;
};
