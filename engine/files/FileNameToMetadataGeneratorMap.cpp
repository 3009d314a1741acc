// The layout descriptions of an invocation by file name; see FileNameToMetadataGeneratorMap.h.
#include "engine/files/FileNameToMetadataGeneratorMap.h"

#include "common/Generic/Utilities/ObjectCollector.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/execution/RunContext.h"
#include "engine/files/RecordLayoutTLVOptionsGenerator.h"

// Keeps two tables per invocation, both keyed by file name: one of description generators, one of
// file definitions. Each table is made on the first get, handed to a collector of the thread's
// RunContext and remembered there, so later calls find the same one. Registering a description
// looks the name up, calls make only for a new name, gives the result to the collector and then
// enters it. The tables hold plain pointers and delete nothing.
FileNameToMetadataGeneratorMap* FileNameToMetadataGeneratorMap::get() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr || run->collector == nullptr) vhinterr("FNTMGMAP", 1);
  if (run->metadataGenerators == nullptr) {
    auto* map = new FileNameToMetadataGeneratorMap();
    run->collector->add(map);
    run->metadataGenerators = map;
  }
  return run->metadataGenerators;
}

RecordLayoutMetadataGenerator* FileNameToMetadataGeneratorMap::find(
    const std::string& fileName) const {
  const auto at = generators_.find(fileName);
  return at != generators_.end() ? at->second : nullptr;
}

void FileNameToMetadataGeneratorMap::insert(const std::string& fileName,
                                            RecordLayoutMetadataGenerator* generator) {
  // Replaces an earlier entry for the same name; the first description stays only because
  // vhorfmi_register_description looks the name up before it inserts.
  generators_[fileName] = generator;
}

FileNameToFileAttributeMap* FileNameToFileAttributeMap::get() {
  RunContext* run = vhctx()->runContext;
  if (run == nullptr || run->definitionCollector == nullptr) vhinterr("FNTFAMAP", 1);
  if (run->fileAttributes == nullptr) {
    auto* map = new FileNameToFileAttributeMap();
    run->definitionCollector->add(map);
    run->fileAttributes = map;
  }
  return run->fileAttributes;
}

// The answer is separate from *file because both a name registered without a definition and an
// unknown name set *file to null; only the return value tells them apart.
bool FileNameToFileAttributeMap::find(const std::string& fileName, void** file) const {
  const auto at = files_.find(fileName);
  *file = at != files_.end() ? at->second : nullptr;
  return at != files_.end();
}

void FileNameToFileAttributeMap::insert(const std::string& fileName, void* file) {
  files_[fileName] = file;
}

RecordLayoutMetadataGenerator* vhorfmi_register_description(
    const std::string& fileName, const std::function<RecordLayoutMetadataGenerator*()>& make) {
  FileNameToMetadataGeneratorMap* map = FileNameToMetadataGeneratorMap::get();
  if (map->find(fileName) != nullptr) return nullptr;
  RecordLayoutMetadataGenerator* generator = make();
  // Nothing is entered when make fails, so a later call with the same name calls make again. The
  // caller gets null here as well as for a file already described.
  if (generator == nullptr) return nullptr;
  vhctx()->runContext->collector->add(generator);
  map->insert(fileName, generator);
  return generator;
}
