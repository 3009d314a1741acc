// The registry of one invocation's temporary directories: the code that makes a directory
// registers it, code that must keep it clears its removal mark, and at the end removeAll takes
// every marked directory away with all its contents, recording per name whether that worked.
#pragma once

#include <map>
#include <string>

class MutexSystemObject;

struct TemporaryFileEntry {
  std::string name;
  bool isDirectory;
  bool removeAtEnd;
  bool removed;
  std::string errorText;  // why the removal failed
};

class TemporaryFileManager {
 public:
  TemporaryFileManager();
  // Deletes the entries; removes nothing from disk.
  ~TemporaryFileManager();
  TemporaryFileManager(const TemporaryFileManager&) = delete;
  TemporaryFileManager& operator=(const TemporaryFileManager&) = delete;

  // Registers a name once (twice, or an empty name, stops the process).
  bool registerEntry(const std::string& name, bool isDirectory);
  bool registerDirectory(const std::string& name) { return registerEntry(name, true); }
  // Single files are not supported: stops the process.
  bool registerFile(const std::string& name);
  // Marks or unmarks a registered name for removal at the end.
  bool setRemoveAtEnd(const std::string& name, bool flag);
  // Removes every marked directory tree, in name order; true when all went. A failure is kept
  // in its entry and the others are still removed. Holds the registry's lock throughout.
  bool removeAll();
  // The registry (the entries stay the manager's); read after removeAll.
  std::map<std::string, TemporaryFileEntry*> getEntries() const { return entries_; }

 private:
  std::map<std::string, TemporaryFileEntry*> entries_;  // owned entries
  MutexSystemObject* mutex_;                             // owned
};
