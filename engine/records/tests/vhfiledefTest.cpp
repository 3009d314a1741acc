/*
 * Checks how a file definition is completed from a name, a descriptor or the environment, and how
 * input size decides the block size. The definition tests make files in the fixture's directory
 * and read back the fields the engine filled in. TMPDIR and VARNHOLT_MAX_IO_SIZE belong to the
 * whole process, so the fixture puts back the first and removes the second after each test. The
 * block-size test links a definition into an input description by hand and passes that to
 * vh_init_block_sizes.
 */
#include "engine/records/vhfiledef.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "engine/records/tests/EngineFileFixture.h"

namespace {

class FileDefinitions : public EngineFileTest {
 protected:
  void TearDown() override {
    restore("TMPDIR", savedTmp_);
    unsetenv("VARNHOLT_MAX_IO_SIZE");
    EngineFileTest::TearDown();
  }
  void SetUp() override {
    EngineFileTest::SetUp();
    const char* tmp = std::getenv("TMPDIR");
    hadTmp_ = tmp != nullptr;
    // Copied at once, because later setenv and unsetenv calls may overwrite the storage getenv
    // returned.
    if (hadTmp_) savedTmp_ = tmp;
  }
  // The choice between setting and removing rests on hadTmp_, which records TMPDIR alone, so name
  // has to be TMPDIR. A variable that was set but empty comes back empty, not unset.
  void restore(const char* name, const std::string& value) {
    if (hadTmp_) {
      setenv(name, value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

  // Builds a work-directory name: the path it got and whether it is a directory.
  std::pair<std::string, int> workDirectory(const std::string& name) {
    int32_t isDirectory = 0;
    void* made = nullptr;
    vhfiledef_build(kFileDefWorkDirectory, name.data(), static_cast<int32_t>(name.size()),
                    name.data(), static_cast<int32_t>(name.size()), -1, nullptr, &isDirectory,
                    &made);
    // The flag tells which record type made points to, so it must be checked before the cast.
    if (isDirectory != 0) {
      auto* directory = static_cast<DirectoryDefinition*>(made);
      EXPECT_EQ(directory->kind, 22);
      return {std::string(directory->path, directory->pathLength), 1};
    }
    auto* file = static_cast<FileDefinition*>(made);
    return {std::string(file->path, file->pathLength), 0};
  }

  bool hadTmp_ = false;
  std::string savedTmp_;
};

TEST_F(FileDefinitions, WorkDirectoryNamesArePlacedAndCompleted) {
  unsetenv("TMPDIR");
  EXPECT_EQ(workDirectory("wk"), std::make_pair(std::string("/usr/tmp/wk"), 0));
  setenv("TMPDIR", dir_.c_str(), 1);
  EXPECT_EQ(workDirectory("wk"), std::make_pair(dir_ + "/wk", 0));
  // A name with a "/" stays where it is; an existing directory gets its trailing "/".
  EXPECT_EQ(workDirectory("./wk"), std::make_pair(std::string("./wk"), 0));
  EXPECT_EQ(workDirectory(dir_), std::make_pair(dir_ + "/", 1));
  EXPECT_EQ(workDirectory(dir_ + "/"), std::make_pair(dir_ + "/", 1));
}

TEST_F(FileDefinitions, LargestTransferFollowsMaxIoSize) {
  struct Case {
    const char* value;  // null: unset
    int32_t largest;
  };
  // The value counts units of 1048576 bytes: "2" gives 2 x 1048576 = 2097152. Zero and negative
  // values are raised to one unit, while an unset or non-numeric value gives four units, 4194304.
  const Case cases[] = {{nullptr, 4194304}, {"0", 1048576}, {"-3", 1048576},
                        {"2", 2097152},     {"abc", 4194304}};
  const std::string file = path("f");
  writeFile(file, "123");
  for (const Case& c : cases) {
    if (c.value != nullptr) {
      setenv("VARNHOLT_MAX_IO_SIZE", c.value, 1);
    } else {
      unsetenv("VARNHOLT_MAX_IO_SIZE");
    }
    EXPECT_EQ(definitionOf(file)->largestTransfer, c.largest) << (c.value ? c.value : "unset");
  }
}

TEST_F(FileDefinitions, NamedFileIsCompletedFromTheFileSystem) {
  const std::string file = path("data");
  writeFile(file, std::string(1000, 'x'));
  FileDefinition* existing = definitionOf(file);
  EXPECT_EQ(existing->kind, 11);
  EXPECT_EQ(existing->exists[0], 1);
  EXPECT_EQ(existing->size, 1000.0);
  EXPECT_EQ(existing->readableSize, 1000.0);
  EXPECT_EQ(existing->access, kAccessRead | kAccessWrite);
  EXPECT_EQ(existing->descriptorRecord->fileType, kFileRegular);
  // Completing by name does not open the file, so there is no descriptor yet.
  EXPECT_EQ(existing->descriptorRecord->descriptor, -1);
  EXPECT_EQ(existing->helper.helperKind, 4);
  EXPECT_EQ(existing->appendMode, 1);
  EXPECT_EQ(existing->inputType, 100);
  EXPECT_EQ(std::string(existing->parentDirectory->path), dir_ + "/");

  FileDefinition* missing = definitionOf(path("none"));
  // A missing file still gives a completed definition, so exists[0], not completed, shows whether
  // the file is there.
  EXPECT_EQ(missing->exists[0], 0);
  EXPECT_EQ(missing->completed, 1);
  EXPECT_EQ(vhpath_exists(file.data(), static_cast<int32_t>(file.size())), 1);
  const std::string none = path("none");
  EXPECT_EQ(vhpath_exists(none.data(), static_cast<int32_t>(none.size())), 0);
}

TEST_F(FileDefinitions, DescriptorDefinitionsTakeAccessAndName) {
  const std::string file = path("d");
  writeFile(file, "abcd");
  // Both descriptors are on the same file and differ in open mode alone, so the access found must
  // come from the descriptor.
  const int reading = open(file.c_str(), O_RDONLY);
  const int writing = open(file.c_str(), O_WRONLY);
  ASSERT_GE(reading, 0);
  ASSERT_GE(writing, 0);
  FileDefinition definition{};
  vhfiledef_from_descriptor(reading, nullptr, 0, 0, &definition);
  EXPECT_EQ(definition.access, kAccessRead);
  EXPECT_EQ(definition.size, 4.0);
  EXPECT_EQ(definition.descriptorRecord->descriptor, reading);
  EXPECT_EQ(std::string(definition.path, definition.pathLength),
            "file descriptor " + std::to_string(reading));
  // The same record is filled again, so the read access of the first call has to be replaced, not
  // added to.
  vhfiledef_from_descriptor(writing, nullptr, 0, 1, &definition);
  EXPECT_EQ(definition.access, kAccessWrite);
  EXPECT_EQ(raisedMessageNumber([&] { vhfiledef_from_descriptor(9999, nullptr, 0, 0, &definition); }),
            139);
  close(reading);
  close(writing);
}

}  // namespace

#include <unistd.h>

#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/vhfinst.h"
#include "engine/records/vhblksz.h"
#include "engine/sort/vhrunblk.h"

namespace {

class BlockUnits : public EngineFileTest {};

TEST_F(BlockUnits, LargeInputsWantDirectIoUnlessTheRunIsSmall) {
  struct Case {
    size_t inputBytes;
    int64_t expectedSize;
    bool direct;
  };
  // Direct I/O depends on both numbers: 5000 input bytes qualify and 100 do not, and an expected
  // size of 1048576 rules it out even for 5000. An expected size of 0 does not count as a small
  // run.
  const Case cases[] = {{5000, 0, true},           {5000, 20000000, true},
                        {5000, 1048576, false},    {100, 0, false}};
  const int32_t page = static_cast<int32_t>(sysconf(_SC_PAGESIZE));
  for (const Case& c : cases) {
    // Without renew() the later cases would keep the sizes of the first.
    renew();
    const std::string file = path("in");
    writeFile(file, std::string(c.inputBytes, 'x'));
    FileSourcePart part{};
    part.engineFile = definitionOf(file);
    SourceSpecification spec{};
    spec.specKind = 1;
    spec.specPart = &part;
    InputEntry entry{};
    entry.sourceKind = 2;
    entry.sourcePart = &spec;
    PerSourceRecord source{&entry, 0, nullptr};
    RunInputDescription inputs{};
    inputs.inputKind = kRunInputFiles;
    inputs.files.files = &source;
    vh_init_block_sizes(&inputs, nullptr, nullptr, c.expectedSize);
    const auto* definition = static_cast<FileDefinition*>(part.engineFile);
    EXPECT_EQ(vh_block_size(), c.direct ? page : 512) << c.inputBytes << " " << c.expectedSize;
    EXPECT_EQ(vh_buffer_alignment(), c.direct ? page : 512);
    EXPECT_EQ(definition->directWanted, c.direct ? 1 : 0);
    // Set once per invocation.
    vh_init_block_sizes(nullptr, nullptr, nullptr, 1);
    EXPECT_EQ(vh_block_size(), c.direct ? page : 512);
  }
}

}  // namespace
