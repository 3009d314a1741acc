// Output entries and file targets: the completion defaults and checks, the partition names, the
// conflicts between outputs and inputs, and the opening of files with their disposition, written
// and compared byte for byte on real files.
#include "engine/records/vhods.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/Generic/System/SystemInformationSystemObject.h"
#include "engine/api/vhcallerspec.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/PartitionSchemeFuntions.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/tests/CheckMessages.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/records/EngineFile.h"
#include "engine/records/tests/OutputRecords.h"
#include "engine/records/vhofxsi.h"
#include "engine/records/vhoupfn.h"
#include "engine/sort/vhrunblk.h"

namespace TALVANE_UNITY_ID {

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file.
// Tests that must tell the two apart ask access() instead.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The file is truncated first, and the temporary stream is flushed and closed at the end of the
// statement, so the bytes are in place before the next engine call looks at the file.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Builds tasks, outputs and inputs through the engine's own constructors, so that a test sets just
// the fields it is about. Entries point into names_ for their file names, so they must not be used
// after the fixture is gone.
class OutputTargetTest : public CheckMessagesTest {
 protected:
  // Only taskType is set here: 1 is a sort, 2 a merge, 3 a copy. fileInput reads inputList.head
  // before anything has been put there, so this relies on vhgtmps handing out zeroed memory.
  TaskDefinition* newTask(int32_t type) {
    auto* task = static_cast<TaskDefinition*>(vhgtmps(sizeof(TaskDefinition)));
    task->taskType = type;
    return task;
  }
  // Disposition 0 is the default, which refuses an existing file; 1 replaces it and 2 appends to
  // it. Nothing is opened until the entry goes through vhopf_check.
  OutputEntry* fileOutput(const std::string& name, int32_t disposition = 0) {
    OutputEntry* entry = nullptr;
    vh_new_file_output(&entry, nullptr);
    TargetFilePart* file = vhopf_get_file(entry);
    names_.push_back(name);
    // The entry gets a pointer and a length, not a string of its own, so the pointer has to be
    // taken from the stored copy and not from the parameter, which may be a temporary of the
    // caller.
    file->name = names_.back().data();
    file->nameLength = static_cast<int32_t>(name.size());
    file->disposition = disposition;
    return entry;
  }
  InputEntry* fileInput(TaskDefinition* task, const std::string& name, int32_t alignment = 0,
                        int32_t rdw = 0) {
    InputEntry* input = nullptr;
    vh_new_file_input(&input, nullptr);
    auto* spec = static_cast<SourceSpecification*>(input->sourcePart);
    spec->alignment = alignment;
    spec->rdwSize = rdw;
    auto* file = static_cast<FileSourcePart*>(spec->specPart);
    names_.push_back(name);
    file->name = names_.back().data();
    file->nameLength = static_cast<int32_t>(name.size());
    // Inputs are pushed at the front, so the list runs opposite to the order of the calls: the
    // input added last is the first one a check meets.
    input->next = task->inputList.head;
    task->inputList.head = input;
    return input;
  }
  // Opens the target of a checked entry, writes the fixed records into it and closes it.
  void writeRecords(OutputEntry* entry, const std::vector<std::string>& records) {
    OutputFileControl control{};
    // Zero would be a valid descriptor number, so the zeroed control has to be marked as having no
    // open file before vhofxsi gets it.
    control.descriptor = -1;
    control.definition = static_cast<FileDefinition*>(vhopf_get_file(entry)->engineFile);
    // A fatal assertion in a helper returns from the helper only; the calling test goes on and
    // then fails at its own comparison of the file.
    ASSERT_NE(control.definition, nullptr);
    vhofxsi(&control);
    StoredSource source = StoredSource::fixed(records);
    FixedOutputFormat fmt{};
    fmt.recordLength = source.info.recordLength;
    fmt.unblocked = 1;
    fmt.alignment = 1;
    OutputStatistics stats{};
    RecLevelProcInfo target{};
    target.code = kLevelOutputFixed;
    target.format = &fmt;
    target.counters = &stats;
    RecordInstance record{};
    size_t first = 0;
    while (first < source.pointers.size()) {
      OutputBuffer& b = control.buffer;
      char* cursor = b.start + b.length;
      // The count goes in as the number of records still to write and comes back as the number
      // converted, which is what moves first forward. The loop ends only because each round takes
      // at least one record, so the buffer must have room for one after every flush.
      int32_t count = static_cast<int32_t>(source.pointers.size() - first);
      vhftofr(&source.info, &target, &record, nullptr, source.pointers.data() + first, nullptr,
              b.capacity - b.length, &count, &cursor, nullptr);
      // The conversion moves the cursor past the bytes it stored, and the buffer learns its new
      // length only from here. The next round starts at start + length, so bytes that a flush
      // leaves in the buffer stay ahead of the new ones.
      b.length = cursor - b.start;
      first += static_cast<size_t>(count);
      vhofflush(&control, 0);
    }
    // With 1 this is the last flush, which also writes a remainder shorter than a block. Without
    // it the tail of the output would be missing.
    vhofflush(&control, 1);
    vhofclose(&control);
  }
  // A deque keeps its elements where they are when it grows at the end. In a vector, growth would
  // move the strings, and short names, whose characters usually lie inside the string object,
  // would leave the entries with dangling pointers.
  std::deque<std::string> names_;
};

// Each case runs the whole path from the check to the closed file. The old content of 1000 bytes
// is no multiple of 512, so appending to it has to continue inside a block: 1000 = 512 + 488.
TEST_F(OutputTargetTest, TheDispositionDecidesWhatBecomesOfAnExistingFile) {
  const std::string old(1000, 'o');
  const std::vector<std::string> records = {"0123456789", "abcdefghij", "ABCDEFGHIJ"};
  const std::string written = records[0] + records[1] + records[2];
  struct Case {
    const char* name;
    const char* existing;  // null: no file
    int32_t disposition;
    Messages messages;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a new file", nullptr, 0, {}, written},
      {"an existing file is not superseded", old.c_str(), 0, {130}, old},
      {"replaced", old.c_str(), 1, {}, written},
      {"appended after its 1000 bytes", old.c_str(), 2, {}, old + written},
      {"appended after whole blocks", "", 2, {}, written},
      {"appended to a new file", nullptr, 2, {}, written},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ + "/out.dat";
    // The cases share one path, so the result of the case before has to go; otherwise a case meant
    // to have no file would find one.
    unlink(path.c_str());
    if (c.existing != nullptr) writeFile(path, c.existing);
    TaskDefinition* task = newTask(1);
    OutputEntry* entry = fileOutput(path, c.disposition);
    const int opened = vhopf_check(entry, task);
    EXPECT_EQ(messages(), c.messages);
    // A refused entry is not written at all, and the comparison below then shows that the check
    // alone left the old bytes as they were.
    if (opened == 1) writeRecords(entry, records);
    EXPECT_EQ(readFile(path), c.expected);
  }
  // Appending across more than one buffer of blocks keeps every byte in order.
  const std::string path = dir_ + "/big.dat";
  // One byte more than 512, so the appended data starts just past a block boundary and every later
  // block is shifted by one byte.
  const std::string start(513, 's');
  writeFile(path, start);
  std::vector<std::string> many;
  std::string expected = start;
  for (int i = 0; i < 400000; ++i) {
    // Counting from 1000000 keeps each record at seven digits, as the fixed format needs one
    // length for all. The 400000 records make 2800000 bytes, more than a buffer of 2097152 bytes
    // holds.
    many.push_back(std::to_string(1000000 + i));
    expected += many.back();
  }
  OutputEntry* entry = fileOutput(path, 2);
  ASSERT_EQ(vhopf_check(entry, newTask(1)), 1);
  writeRecords(entry, many);
  // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of nearly three
  // million bytes.
  EXPECT_TRUE(readFile(path) == expected);
}

TEST_F(OutputTargetTest, AnIndexedTargetMustExist) {
  OutputEntry* entry = fileOutput(dir_ + "/keyed", 1);
  // Organisation 2 makes the target an indexed one. With disposition 1 an ordinary missing file
  // would simply be created, as the replacing tests show; here the check answers 0 with message
  // 306.
  vhopf_get_file(entry)->organisation = 2;
  EXPECT_EQ(vhopf_check(entry, newTask(1)), 0);
  EXPECT_EQ(messages(), (Messages{306}));
}

TEST_F(OutputTargetTest, TheMessageNamesTheFileThatIsNotSuperseded) {
  const std::string path = dir_ + "/F";
  writeFile(path, "keep");
  EXPECT_EQ(vhopf_check(fileOutput(path), newTask(1)), 0);
  EXPECT_NE(logText().find("the output file \"" + path + "\" already exists; it is not superseded"),
            std::string::npos);
  EXPECT_EQ(readFile(path), "keep");
}

TEST_F(OutputTargetTest, AFileInADirectoryThatCannotBeWrittenIsRefused) {
  if (geteuid() == 0) GTEST_SKIP() << "access rights do not bind the superuser";
  const std::string locked = dir_ + "/locked";
  // Mode 0555 gives no one the right to write, and the umask can only take rights away. The
  // refusal comes from the check itself, before any record is written.
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  EXPECT_EQ(vhopf_check(fileOutput(locked + "/out"), newTask(1)), 0);
  EXPECT_EQ(messages(), (Messages{342}));
}

// The function returns two lengths and copies nothing: the extension begins where the stem ends
// and includes its dot. For "a/b.c.txt" they are 5 and 4. In "data.d/out" the dot belongs to a
// directory, so the stem is all 10 characters and the extension is 0.
TEST_F(OutputTargetTest, PartitionNamesSplitAtTheLastDotOfTheLastPathPart) {
  struct Case {
    std::string name, stem, extension;
  };
  const std::vector<Case> cases = {
      {"out.dat", "out", ".dat"},
      {"data.d/out", "data.d/out", ""},
      {"a/b.c.txt", "a/b.c", ".txt"},
      {"noext", "noext", ""},
  };
  for (const Case& c : cases) {
    int32_t stem = 0, extension = 0;
    vhopf_partition_names(c.name.data(), static_cast<int32_t>(c.name.size()), &stem, &extension);
    EXPECT_EQ(c.name.substr(0, static_cast<size_t>(stem)), c.stem) << c.name;
    EXPECT_EQ(c.name.substr(static_cast<size_t>(stem), static_cast<size_t>(extension)),
              c.extension)
        << c.name;
  }
}

// A value of 0 means not given and is filled in; a given value is kept, even when it is refused
// with a message. An addrout target takes 1 and 2 as its defaults and ignores the inputs.
TEST_F(OutputTargetTest, AlignmentAndRecordWordSizeComeFromTheFirstInputThatHasThem) {
  struct Case {
    const char* name;
    bool addrout;
    uint32_t format;
    int32_t alignment, rdw;
    int32_t expectAlignment, expectRdw;
    Messages messages;
  };
  const std::vector<Case> cases = {
      {"from the inputs", false, 2, 0, 0, 4, 4, {}},
      {"an addrout target", true, 2, 0, 0, 1, 2, {}},
      {"given values stay", false, 2, 2, 4, 2, 4, {}},
      {"alignment refused for stream", false, 4, 2, 0, 2, 0, {539}},
      {"word size refused for fixed", false, 1, 0, 4, 4, 4, {540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TaskDefinition* task = newTask(1);
    // Added before "first" and therefore behind it in the list. The check has to pass over the
    // zeros of the head entry to find the 4 and 4 here.
    fileInput(task, "second", 4, 4);
    fileInput(task, "first", 0, 0);
    OutputEntry* entry = fileOutput(dir_ + "/x");
    int32_t addrout = 1;
    if (c.addrout) entry->addressOutput = &addrout;
    TargetSpecification* spec = vhods_get_target(entry);
    spec->recordFormat = c.format;
    spec->alignment = c.alignment;
    spec->rdwSize = c.rdw;
    vhods_check(entry, task);
    EXPECT_EQ(spec->alignment, c.expectAlignment);
    EXPECT_EQ(spec->rdwSize, c.expectRdw);
    EXPECT_EQ(messages(), c.messages);
  }
}

// The input is spelled with "/./", so comparing the names as text would miss that it is the
// target. Only the merge, type 2, is faulted.
TEST_F(OutputTargetTest, AMergeMayNotWriteOneOfItsInputsButASortIsNotChecked) {
  const std::string path = dir_ + "/in.dat";
  writeFile(path, "x");
  for (int32_t type : {2, 1}) {
    TaskDefinition* task = newTask(type);
    fileInput(task, dir_ + "/other");
    fileInput(task, dir_ + "/./in.dat");
    vhoutput_conflicts(fileOutput(path, 1), task);
    // The merge runs first, so the empty list expected for the sort also depends on messages()
    // returning just what was issued since it was last called.
    EXPECT_EQ(messages(), type == 2 ? Messages{301} : Messages{}) << type;
  }
  // Checked only to learn whether the task passes: the fault is counted and nothing issued.
  TaskDefinition* task = newTask(2);
  fileInput(task, dir_ + "/./in.dat");
  int faults = 0;
  // While a counter is set, faults are added to it in place of being issued. The call returns the
  // counter that was in force before, which must be put back: this one is a local variable, and a
  // later fault would otherwise be counted into dead stack memory.
  int* before = vhperr_count_faults(&faults);
  vhoutput_conflicts(fileOutput(path, 1), task);
  vhperr_count_faults(before);
  EXPECT_EQ(faults, 1);
  EXPECT_EQ(messages(), Messages{});
}

// A hard link counts as the same file although its name has nothing in common with the input's. A
// target that does not exist cannot be an input.
TEST_F(OutputTargetTest, ATargetIsASourceWhenItIsTheSameFileUnderAnyName) {
  const std::string path = dir_ + "/in.dat";
  writeFile(path, "x");
  writeFile(dir_ + "/other", "x");
  ASSERT_EQ(link(path.c_str(), (dir_ + "/linked").c_str()), 0);
  const struct {
    const char* target;
    int isInput;
  } cases[] = {{"/in.dat", 1}, {"/./in.dat", 1}, {"/linked", 1}, {"/other2", 0}, {"/missing", 0}};
  for (const auto& c : cases) {
    TaskDefinition* task = newTask(2);
    // A missing input must not match a missing target. The target "/other2" is also a prefix of
    // this name and an extension of "/other", so a comparison of name beginnings would give a
    // false match. The real input sits in the middle of the list.
    fileInput(task, dir_ + "/other2-does-not-exist");
    fileInput(task, path);
    fileInput(task, dir_ + "/other");
    OutputEntry* entry = fileOutput(dir_ + c.target, 1);
    EXPECT_EQ(vh_output_is_input(task->inputList.head, vhopf_get_file(entry)), c.isInput)
        << c.target;
  }
}

// Both numbers have to agree, since inode numbers are unique only within one device. A definition
// without a descriptor record equals no opened file.
TEST_F(OutputTargetTest, TwoDefinitionsAreOneFileByDeviceAndInode) {
  const std::string path = dir_ + "/in.dat";
  writeFile(path, "x");
  writeFile(dir_ + "/other", "x");
  ASSERT_EQ(link(path.c_str(), (dir_ + "/linked").c_str()), 0);
  // Descriptor records as opening fills them, from the file system's status of each name.
  auto described = [](const std::string& name, FileDescriptorRecord* record) {
    struct stat status {};
    EXPECT_EQ(stat(name.c_str(), &status), 0) << name;
    *record = FileDescriptorRecord{};
    record->device = status.st_dev;
    record->inode = status.st_ino;
  };
  FileDescriptorRecord records[3];
  described(path, &records[0]);
  described(dir_ + "/linked", &records[1]);
  described(dir_ + "/other", &records[2]);
  FileDefinition in{};
  FileDefinition linked{};
  FileDefinition other{};
  FileDefinition unopened{};
  in.descriptorRecord = &records[0];
  linked.descriptorRecord = &records[1];
  other.descriptorRecord = &records[2];
  EXPECT_EQ(vhfiles_same(&in, &linked), 1);
  EXPECT_EQ(vhfiles_same(&in, &in), 1);
  EXPECT_EQ(vhfiles_same(&in, &other), 0);
  EXPECT_EQ(vhfiles_same(&in, &unopened), 0);
  // The same inode number on another device is another file.
  records[2].inode = records[0].inode;
  records[2].device = records[0].device + 1;
  EXPECT_EQ(vhfiles_same(&in, &other), 0);
}

TEST(LocalHost, TheMachinesOwnNameIsLocalAndAnotherAddressIsNot) {
  std::unique_ptr<SystemInformationSystemObject> system(SystemInformationSystemObject::create());
  std::string node;
  ASSERT_TRUE(system->getHostName(node));
  // Recognising the machine's own name depends on the resolver, so a host that cannot look up its
  // own name is skipped and not failed.
  if (system->lookUpHost(node) == nullptr) GTEST_SKIP() << "the node name does not resolve here";
  EXPECT_EQ(vh_is_local_host(node.data(), static_cast<int32_t>(node.size())), 1);
  // An address of the documentation range is never this machine.
  EXPECT_EQ(vh_is_local_host("192.0.2.1", 9), 0);
  EXPECT_EQ(vh_is_local_host("", 0), 0);
}

TEST_F(OutputTargetTest, ABufferTargetNeedsABuffer) {
  OutputEntry* entry = nullptr;
  vh_new_procedure_output(&entry);
  // raisedBy gives the number of the message that ended the call, or 0 if it returned normally.
  // The specification is still as constructed here, with no buffer set.
  EXPECT_EQ(raisedBy([&] { vhobf_check(entry, newTask(1), 3); }), 2271);
  char buffer[4];
  int32_t length = 4;
  CallerTargetSpecification* spec = vhtgt_caller_spec(entry);
  spec->kind = 1;
  spec->buffer = {buffer, 4, &length};
  EXPECT_EQ(raisedBy([&] { vhobf_check(entry, newTask(1), 3); }), 0);
}

// The setting is multiplied by 1024 and rounded down to whole blocks, but not below one block. "9"
// with 4096 is 9216 bytes and becomes 8192; "1" with 4096 is 1024 bytes and becomes 4096; "0"
// gives one block of 512. Unset, the size passed in is used.
TEST_F(OutputTargetTest, TheOutputBufferSizeIsWholeBlocksOfTheGivenKibibytes) {
  struct Case {
    const char* value;
    int32_t block;
    int32_t expected;
  };
  const std::vector<Case> cases = {
      {nullptr, 512, 2097152}, {"1", 4096, 4096}, {"3", 2048, 2048}, {"9", 4096, 8192},
      {"0", 512, 512},
  };
  for (const Case& c : cases) {
    if (c.value != nullptr) {
      setenv("VARNHOLT_OBUFF_SIZE", c.value, 1);
    } else {
      unsetenv("VARNHOLT_OBUFF_SIZE");
    }
    EXPECT_EQ(vh_output_buffer_size(2097152, c.block), c.expected) << (c.value ? c.value : "unset");
  }
  // The environment belongs to the whole process, so a value left behind would change the buffers
  // of the tests that run after this one.
  unsetenv("VARNHOLT_OBUFF_SIZE");
}

// The parts are compared as numbers, so 2.10.0 lies above 2.4.21 although it sorts before it as
// text. "10.1" is decided by its first part; "2.4" needs the third part, which it lacks, and
// fails. A suffix such as "-18-amd64" does no harm.
TEST_F(OutputTargetTest, DirectIoNeedsAKernelReleaseNotBelow2421) {
  struct Case {
    const char* release;
    int expected;
  };
  const std::vector<Case> cases = {
      {"2.6.18", 1}, {"6.1.0-18-amd64", 1}, {"2.4.21", 1}, {"2.4.20", 0},
      {"2.10.0", 1}, {"10.1", 1},  {"2.4", 0},   {"", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vh_kernel_release_at_least_2_4_21(c.release), c.expected) << c.release;
  }
}

TEST_F(OutputTargetTest, TheSizeEstimateBlendsTheMinimumAndMaximum) {
  VariableOutputFormat variable{};
  variable.maximumLength = 1000;
  variable.minimumLength = 10;
  RecLevelProcInfo level{};
  level.code = kLevelOutputVariable;
  level.format = &variable;
  // The middle of the two lengths: (1000 + 10) / 2 = 505.
  EXPECT_EQ(vhofest_record_length(&level), 505);
  FixedOutputFormat fixed{};
  fixed.recordLength = 10;
  fixed.alignment = 8;
  RecLevelProcInfo fixedLevel{};
  fixedLevel.code = kLevelOutputFixed;
  fixedLevel.format = &fixed;
  // The length of 10 is rounded up to the next multiple of the alignment 8.
  EXPECT_EQ(vhofest_record_length(&fixedLevel), 16);
  FileDefinition created{};
  created.deleteAtEnd = 1;
  const OutputSizeEstimate e = vhofest(&fixedLevel, &created, 0, 1024, 512);
  // 1024 times the aligned length of 16 is 16384 bytes, which is 32 units of 512.
  EXPECT_EQ(e.wanted, 32);
  EXPECT_EQ(e.there, 0);
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

TEST_F(OutputTargetTest, APartitionedTargetOpensOneFilePerPartitionName) {
  const std::string name = dir_ + "/out.dat";
  OutputEntry* entry = fileOutput(name, 1);
  TargetFilePart* file = vhopf_get_file(entry);
  PartitionScheme* scheme = nullptr;
  vh_new_partition_scheme(&scheme);
  vh_new_partition_size_option(&scheme->sizeOption);
  // Kind 2 restricts by the number of partitions, so the count of 3 alone decides how many files
  // are opened.
  scheme->sizeOption->sizeKind = 2;
  scheme->sizeOption->sizeValue.count = 3;
  // The statement leaves the scheme's name; the run resolves it to the scheme.
  file->partitionScheme = scheme;
  file->partitionDefinition = scheme;
  // One partition file exists already. The check passes only because disposition 1 of the whole
  // target holds for its partitions too; under the default this file would be refused.
  writeFile(dir_ + "/out_2.dat", "old");
  EXPECT_EQ(vhopf_check(entry, newTask(1)), 1);
  std::vector<std::string> names;
  for (OutputEntry* p = file->firstPartition; p != nullptr; p = p->next) {
    const TargetFilePart* part = vhopf_get_file(p);
    names.push_back(std::string(part->name, static_cast<size_t>(part->nameLength)));
    EXPECT_NE(part->engineFile, nullptr);
  }
  // The partition number goes between stem and extension, counted from 1 and in list order, so
  // "out.dat" gives "out_2.dat" for the second.
  EXPECT_EQ(names, (std::vector<std::string>{dir_ + "/out_1.dat", dir_ + "/out_2.dat",
                                             dir_ + "/out_3.dat"}));
  // The partitioned entry has no file of its own: it shares the engine file of its first
  // partition.
  EXPECT_EQ(file->engineFile, vhopf_get_file(file->firstPartition)->engineFile);
  EXPECT_EQ(file->partitionRole, 1);
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

TEST_F(OutputTargetTest, APartitionSchemeMustSuitItsTask) {
  struct Case {
    const char* name;
    // 0 is random, 1 is field based, 2 is by conditions.
    int32_t distribution;
    int32_t restriction;  // 0 none, 1 size, 2 count
    double amount;        // random: data per round
    int32_t taskType, summarized, inputReformat, groupKeys;
    Messages messages;
  };
  const std::vector<Case> cases = {
      {"field based in a copy", 1, 0, 0, 3, 0, 0, 0, {2403}},
      {"field based, summarized, reformatted input", 1, 0, 0, 1, 1, 1, 0, {2381, 2453}},
      {"field based by count with group keys", 1, 2, 0, 2, 0, 0, 1, {}},
      {"field based with group keys", 1, 0, 0, 2, 0, 0, 1, {2451}},
      {"random without restriction", 0, 0, 0, 1, 0, 0, 0, {2406}},
      {"random by size with an amount", 0, 1, 5, 1, 0, 0, 0, {2405}},
      {"random by count", 0, 2, 0, 1, 0, 0, 0, {}},
      {"by conditions and count", 2, 2, 0, 1, 0, 0, 0, {2408}},
      {"by conditions and size", 2, 1, 0, 1, 0, 0, 0, {2412}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OutputEntry* entry = fileOutput(dir_ + "/p.dat");
    PartitionScheme* scheme = nullptr;
    vh_new_partition_scheme(&scheme);
    scheme->distribution = c.distribution;
    // Without a restriction the size option stays null, which is how the check sees that none was
    // given.
    if (c.restriction != 0) {
      vh_new_partition_size_option(&scheme->sizeOption);
      scheme->sizeOption->sizeKind = c.restriction;
    }
    RandomChunkSize* amount = nullptr;
    if (c.distribution == 0) {
      vh_new_random_chunk_size(&amount);
      amount->chunkSize = c.amount;
      scheme->distributionDetails = amount;
    }
    vhopf_get_file(entry)->partitionScheme = scheme;
    vhopf_get_file(entry)->partitionDefinition = scheme;
    // Faults do not end the check: the summarized case with reformatted input reports 2381 and
    // 2453 in one call. Group keys are refused with 2451 for a field based scheme, but accepted
    // once it is restricted by count.
    vhopf_check_scheme(entry, c.taskType, c.summarized, c.inputReformat, c.groupKeys);
    EXPECT_EQ(messages(), c.messages);
    // The check also completes the scheme: an amount of 0 with a restriction by count is replaced
    // by 1, in unit 2.
    if (c.distribution == 0 && c.restriction == 2) {
      EXPECT_EQ(amount->chunkSize, 1);  // one record per round
      EXPECT_EQ(amount->chunkUnit, 2);
    }
  }
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

// "12" is 8 + 4 and "4" is the bit itself, so both allow direct I/O, while "3" is 2 + 1 and does
// not. Unset acts as if the bit were on. "7" has the bit, but append mode 2 rules direct I/O out.
TEST_F(OutputTargetTest, OutputsUseDirectIoOnlyWithBit4OfTheSetting) {
  const std::string path = dir_ + "/direct.dat";
  struct Case {
    const char* value;  // null: unset
    int32_t appendMode;
    int expected;
  };
  const std::vector<Case> cases = {
      {nullptr, 0, 1}, {"12", 0, 1}, {"4", 0, 1}, {"3", 0, 0}, {"7", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
    if (c.value != nullptr) {
      setenv("VARNHOLT_DIRECT", c.value, 1);
    } else {
      unsetenv("VARNHOLT_DIRECT");
    }
    OutputEntry* entry = fileOutput(path);
    // Every round uses the same path with the default disposition, so this holds only because a
    // check leaves no file under the target's own name.
    ASSERT_EQ(vhopf_check(entry, newTask(1)), 1);
    auto* def = static_cast<FileDefinition*>(vhopf_get_file(entry)->engineFile);
    def->descriptorRecord->fileType = 0;  // a regular file once created
    def->directWanted = 1;
    def->appendMode = c.appendMode;
    PerTargetRecord target{entry, nullptr};
    RunOutputDescription outputs{};
    outputs.outputKind = kRunOutputFiles;
    outputs.outputSet.outputs = &target;
    vh_outputs_check_direct_io(&outputs);
    EXPECT_EQ(def->direct, c.expected);
  }
  unsetenv("VARNHOLT_DIRECT");
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

// A new or replaced target is written under a temporary name in its folder: while the output
// runs the old file stands as it was. An output that completes replaces it whole (keeping the
// old file's mode); one that does not (a failed run) leaves the old file, or no file, and takes
// its temporary file away.
TEST_F(OutputTargetTest, ATargetIsWrittenAsideAndReplacesTheOldFileOnlyWhenComplete) {
  struct Case {
    const char* name;
    bool existing;
    int completed;
  };
  const Case cases[] = {{"replaced, complete", true, 1},
                        {"replaced, failed", true, 0},
                        {"new, complete", false, 1},
                        {"new, failed", false, 0}};
  const std::string path = dir_ + "/aside.dat";
  // The temporary files of the target in its folder.
  auto temporaries = [&] {
    int count = 0;
    DIR* folder = opendir(dir_.c_str());
    while (const dirent* entry = folder != nullptr ? readdir(folder) : nullptr) {
      // The 11 characters are the whole of ".aside.dat.", with the dot at its end; what follows in
      // a temporary name is left open.
      count += std::strncmp(entry->d_name, ".aside.dat.", 11) == 0 ? 1 : 0;
    }
    if (folder != nullptr) closedir(folder);
    return count;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(path.c_str());
    if (c.existing) {
      writeFile(path, "the old records");
      // Set explicitly because the mode of a newly created file depends on the umask. The
      // replacement must carry 0640 over from the old file.
      chmod(path.c_str(), 0640);
    }
    OutputEntry* entry = fileOutput(path, 1);
    ASSERT_EQ(vhopf_check(entry, newTask(1)), 1);
    OutputFileControl control{};
    control.descriptor = -1;
    control.definition = static_cast<FileDefinition*>(vhopf_get_file(entry)->engineFile);
    vhofxsi(&control);
    std::memcpy(control.buffer.base, "new", 3);
    control.buffer.length = 3;
    // The three bytes are now on their way to the temporary file, and the checks that follow look
    // at the folder between the last flush and the close, when the target itself must still be
    // unchanged.
    vhofflush(&control, 1);
    EXPECT_EQ(temporaries(), 1);
    if (c.existing) EXPECT_EQ(readFile(path), "the old records");
    if (!c.existing) EXPECT_NE(access(path.c_str(), F_OK), 0);
    // The second argument decides the outcome: 1 puts the temporary file in the target's place, 0
    // discards it. Either way no temporary file may remain.
    vhofclose(&control, c.completed);
    EXPECT_EQ(temporaries(), 0);
    if (c.completed != 0) {
      EXPECT_EQ(readFile(path), "new");
      struct stat status {};
      ASSERT_EQ(stat(path.c_str(), &status), 0);
      if (c.existing) EXPECT_EQ(status.st_mode & 0777, 0640u);
    } else if (c.existing) {
      EXPECT_EQ(readFile(path), "the old records");
    } else {
      EXPECT_NE(access(path.c_str(), F_OK), 0);
    }
  }
}

TEST_F(OutputTargetTest, AFullDeviceEndsTheWriteWithMessage201) {
  // On Linux, writing to this device fails as if the disk were full. It exists already, so the
  // default disposition would refuse it before any write.
  OutputEntry* entry = fileOutput("/dev/full", 1);
  ASSERT_EQ(vhopf_check(entry, newTask(1)), 1);
  OutputFileControl control{};
  control.descriptor = -1;
  control.definition = static_cast<FileDefinition*>(vhopf_get_file(entry)->engineFile);
  vhofxsi(&control);
  std::memset(control.buffer.base, 'x', 1024);
  control.buffer.length = 1024;
  // Without a terminal the operator's question is answered "no".
  EXPECT_EQ(raisedBy([&] { vhofflush(&control, 1); }), 201);
  vhofclose(&control);
}

}  // namespace TALVANE_UNITY_ID

namespace TALVANE_UNITY_ID {

// Opening with an expected size leaves a space request pending on the control, and vhofxchk
// settles it across the outputs of the description. The request must be gone afterwards and the
// file's size recorded.
TEST_F(OutputTargetTest, SpaceForTheExpectedOutputIsAskedForAtOnce) {
  OutputEntry* entry = fileOutput(dir_ + "/space.dat");
  ASSERT_EQ(vhopf_check(entry, newTask(1)), 1);
  FixedOutputFormat fixed{};
  fixed.recordLength = 100;
  fixed.alignment = 1;
  RecLevelProcInfo level{};
  level.code = kLevelOutputFixed;
  level.format = &fixed;
  OutputFileControl control{};
  control.descriptor = -1;
  control.levelInfo = &level;
  control.definition = static_cast<FileDefinition*>(vhopf_get_file(entry)->engineFile);
  control.definition->expectedSize = 51200;  // 100 blocks of 512 bytes
  vhofxsi(&control);
  ASSERT_NE(control.pendingSpaceRequest, nullptr);
  OutputFileControl* controls[1] = {&control};
  OutputDescription description{1, 1, controls};
  vhofxchk(control.pendingSpaceRequest, &description);
  EXPECT_EQ(control.pendingSpaceRequest, nullptr);
  // The product is compared, so the result does not depend on the block unit chosen for the file:
  // 100 blocks of 512 and 50 of 1024 both make 51200.
  EXPECT_EQ(control.sizeInBlocks * control.blockUnit, 51200);
  vhofclose(&control);
}

}  // namespace TALVANE_UNITY_ID
