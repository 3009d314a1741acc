// Reads a text file of key=value lines one entry at a time; no sections, comments or escapes.
#pragma once

#include <fstream>
#include <memory>
#include <string>

class ConfigurationFileReader {
 public:
  explicit ConfigurationFileReader(const std::string& fileName);
  ConfigurationFileReader(const ConfigurationFileReader&) = delete;
  ConfigurationFileReader& operator=(const ConfigurationFileReader&) = delete;

  // Opens the file; false when it cannot be read.
  bool open();
  // The next line holding "=": key before the first "=", value after it, both without
  // surrounding blanks and tabs. False at the end of the file, on a read error or at a line of
  // 1024 bytes or more.
  bool readEntry(std::string& key, std::string& value);
  void close();
  // Whether an entry has this key and value, both compared without regard to case.
  bool hasEntry(const std::string& key, const std::string& value);

 private:
  std::string fileName_;
  std::unique_ptr<std::ifstream> stream_;  // null while never opened
};
