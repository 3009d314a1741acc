// The layout descriptions an invocation writes, by file name: a description file gets one
// generator per invocation, so that two targets naming the same description file write it once
// (the first target's description).
#pragma once

#include <functional>
#include <map>
#include <string>

class RecordLayoutMetadataGenerator;

class FileNameToMetadataGeneratorMap {
 public:
  // The map of the calling thread's invocation, made on first use and owned by the invocation's
  // main object collector.
  static FileNameToMetadataGeneratorMap* get();

  // The generator entered under the file name, or null.
  RecordLayoutMetadataGenerator* find(const std::string& fileName) const;
  // Enters the generator under the file name (the map does not own it).
  void insert(const std::string& fileName, RecordLayoutMetadataGenerator* generator);

 private:
  std::map<std::string, RecordLayoutMetadataGenerator*> generators_;
};

// The files of an invocation that layouts export their descriptions to, by name: several layouts
// naming one file share its file definition; a name whose file could not be made stays
// registered without one, so that it is reported once.
class FileNameToFileAttributeMap {
 public:
  // The map of the calling thread's invocation, made on first use and owned by the invocation's
  // definition collector.
  static FileNameToFileAttributeMap* get();

  // Whether the name is registered; *file is its file definition (null: none could be made).
  bool find(const std::string& fileName, void** file) const;
  void insert(const std::string& fileName, void* file);

 private:
  std::map<std::string, void*> files_;
};

// Registers the description file of a layout for the invocation: when no generator has the
// file yet, make's generator is registered with the invocation's main object collector, entered
// under the file's name and answered; when an earlier target has the file, null (make is not
// called), so that the file is described once, as the first target described it.
RecordLayoutMetadataGenerator* vhorfmi_register_description(
    const std::string& fileName, const std::function<RecordLayoutMetadataGenerator*()>& make);
