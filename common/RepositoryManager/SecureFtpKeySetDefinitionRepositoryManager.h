// The key-set file of the process's user (~/.talvane/key_set_definitions, or its temporary
// companion key_set_definitions_temp): reads it, looks key sets up by name, adds, deletes and
// replaces them. Every operation reads or writes the whole file under an fcntl lock (shared for
// reading, exclusive for writing) and holds at most one message about its failure.
//
// File format, big-endian: version (int32, 0), count N (int32), then N records of four strings
// (name, public key file, private key file, pass phrase), each a 4-byte length and the bytes of
// the scrambled UTF-8 value. A save writes a new file beside the old one and renames it over,
// so a failed save leaves the old file whole.
#pragma once

#include <string>
#include <vector>

#include "common/RepositoryManager/SecureFtpKeySetDefinition.h"

class BasicExceptionMessage;

// The name reserved for a key set handed over through the temporary key-set file.
extern const char* const kInternalKeySetName;

class SecureFtpKeySetDefinitionRepositoryManager {
 public:
  // Mode 0 the key-set file, 1 the temporary key-set file.
  explicit SecureFtpKeySetDefinitionRepositoryManager(int mode);
  SecureFtpKeySetDefinitionRepositoryManager(const SecureFtpKeySetDefinitionRepositoryManager&) =
      delete;
  SecureFtpKeySetDefinitionRepositoryManager& operator=(
      const SecureFtpKeySetDefinitionRepositoryManager&) = delete;
  virtual ~SecureFtpKeySetDefinitionRepositoryManager();

  // Copies the key set of that name (names compare byte for byte); false with 2892 held.
  bool findKeySet(const std::string& name, SecureFtpKeySetDefinition& keySet);
  // Adds a complete key set; a name already stored gives 2869.
  bool addKeySet(const SecureFtpKeySetDefinition& keySet);
  // Removes the key set of that name; an absent name gives 2855.
  bool deleteKeySet(const std::string& name);
  // Every key set, in file order.
  bool getKeySets(std::vector<SecureFtpKeySetDefinition>& keySets);
  // Replaces every key set.
  bool setKeySets(const std::vector<SecureFtpKeySetDefinition>& keySets);
  // Removes the file when it exists.
  bool removeRepositoryFile();
  // The held message or null; the manager keeps it.
  BasicExceptionMessage* getLastError() const { return error_; }

  // The file's path; false with 2864 held.
  bool getRepositoryFileName(std::string& path);

 private:
  bool load();
  bool save();
  // Opens for reading (shared lock) or writing (exclusive lock, not truncated): the descriptor,
  // or -1 with 2848 held. Waits up to 20 seconds for a lock held elsewhere.
  int openRepositoryFile(const std::string& path, bool forWriting);
  void setError(BasicExceptionMessage* message);
  void clearError();

  std::vector<SecureFtpKeySetDefinition> keySets_;  // in file order
  BasicExceptionMessage* error_;                    // owned; null when none
  int mode_;
};
