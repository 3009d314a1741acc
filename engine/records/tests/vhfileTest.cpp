/*
 * Runs the engine's file layer against real files, /dev/full, /dev/null and a character device
 * made of plain functions. vhfile_open turns a definition into an EngineFile, vhfile_start_write
 * issues a request, and vhfwrtp or vhfwchk collects its outcome: 42 for written, 11 for a full
 * device. Byte positions count from 1 and are held as doubles. Clean-up closes the files on
 * registry list 0 and also deletes those on list 1. The last test checks how an output's
 * disposition is fitted to its kind of file.
 */
#include "engine/records/vhfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/api/vhcall.h"
#include "engine/api/vhlist.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/records/tests/EngineFileFixture.h"
#include "engine/sort/vhblockio.h"
#include "engine/records/vhfopath.h"
#include "engine/records/vhfreq.h"

namespace {

class EngineFiles : public EngineFileTest {
 protected:
  // Opens an existing file for writing as an output the run created (or not).
  EngineFile* openForWriting(const std::string& file, bool createdByRun) {
    writeFile(file, "");
    FileDefinition* definition = definitionOf(file);
    definition->access = kAccessWrite;
    definition->appendMode = 0;
    auto* opened = static_cast<EngineFile*>(vhfile_open(definition));
    if (createdByRun) {
      // The output open marks the files it creates; they go to the list clean-up deletes.
      vhregistry_remove(opened->registryIndex, opened->registryElement);
      // The index changes only after the removal, which needs the old one to name the list the
      // element is on. Staying on the old list as well would hand the file to both clean-ups.
      opened->registryIndex = 1;
      opened->registryElement = vhregistry_add(opened, 1);
    }
    return opened;
  }

  // Block number 0 asks for the next position. Returns the status of the checked request, 42 for a
  // complete write; a full device or a size limit raises a message instead.
  static int writeAndCheck(EngineFile* file, std::string& bytes) {
    FileRequest* request = vhfile_start_write(file, 0, bytes.size(), bytes.data(), 0);
    return vhfwrtp(request);
  }
};

TEST_F(EngineFiles, WritesGoToTheNextPositionOrToTheirBlock) {
  const std::string file = path("out");
  EngineFile* out = openForWriting(file, false);
  std::string first(600, 'a');
  std::string second(100, 'b');
  std::string third(50, 'c');
  EXPECT_EQ(writeAndCheck(out, first), 42);
  EXPECT_EQ(writeAndCheck(out, second), 42);
  // Positions count from 1, so 600 + 100 bytes leave the next one at 701.
  EXPECT_EQ(out->nextPosition, 701.0);
  // Block 3 of 512-byte units begins at byte 1025.
  FileRequest* placed = vhfile_start_write(out, 3, third.size(), third.data(), 0);
  EXPECT_EQ(placed->position, 1025.0);
  EXPECT_EQ(vhfwrtp(placed), 42);
  vhfile_close(out);
  const std::string written = readFile(file);
  // 1024 bytes lie before block 3 and 50 in it. Bytes 701 to 1024 were skipped by the placed write
  // and are not compared.
  ASSERT_EQ(written.size(), 1074u);
  EXPECT_EQ(written.substr(0, 700), first + second);
  EXPECT_EQ(written.substr(1024), third);
}

TEST_F(EngineFiles, FailingCallClosesItsFilesAndDeletesThoseItCreated) {
  EngineFile* created = openForWriting(path("created"), true);
  EngineFile* existing = openForWriting(path("existing"), false);
  std::string data(10, 'x');
  writeAndCheck(created, data);
  writeAndCheck(existing, data);
  // Two passes, because openForWriting moved only the created file to list 1; the existing one is
  // still on list 0.
  vhregistry_cleanup(0);
  vhregistry_cleanup(1);
  EXPECT_FALSE(exists(path("created")));
  EXPECT_EQ(readFile(path("existing")), data);
  EXPECT_EQ(created->state, 0);
  EXPECT_EQ(existing->state, 0);
}

TEST_F(EngineFiles, CleanUpGoesOnPastAFileItCannotDelete) {
  EngineFile* gone = openForWriting(path("gone"), true);
  EngineFile* kept = openForWriting(path("second"), true);
  unlink(path("gone").c_str());  // its unlink will fail with message 365
  vhregistry_cleanup(1);
  EXPECT_FALSE(exists(path("second")));
  // The file whose delete failed must end closed too, not only the other one.
  EXPECT_EQ(gone->state, 0);
  EXPECT_EQ(kept->state, 0);
}

TEST_F(EngineFiles, TheFailedCallCleanUpRemovesCreatedFiles) {
  EngineFile* created = openForWriting(path("new"), true);
  std::string data(10, 'n');
  writeAndCheck(created, data);
  vhmsg_queue(12, 1024, 0);
  int cleanupDone = 0;
  int severity = 0;
  int number = 0;
  CallResult result{};
  // This test cleans no registry list itself: the deletion has to come out of
  // vhcall_error_cleanup, run with a message queued beforehand.
  vhcall_error_cleanup(0, &cleanupDone, &severity, &number, &result);
  EXPECT_FALSE(exists(path("new")));
}

TEST_F(EngineFiles, CallersDescriptorIsNeverRegisteredNorClosed) {
  const std::string file = path("given");
  writeFile(file, "abc");
  const int descriptor = open(file.c_str(), O_RDONLY);
  ASSERT_GE(descriptor, 0);
  FileDefinition definition{};
  vhfiledef_from_descriptor(descriptor, nullptr, 0, 0, &definition);
  auto* opened = static_cast<EngineFile*>(vhfile_open(&definition));
  EXPECT_EQ(opened->descriptor, descriptor);
  EXPECT_EQ(opened->ownsDescriptor, 0);
  EXPECT_EQ(opened->registryElement, nullptr);
  vhregistry_cleanup(0);
  vhregistry_cleanup(1);
  vhfile_close(opened);
  // F_GETFD fails on a closed descriptor, so this shows that both clean-ups and vhfile_close left
  // it open; the test closes it itself.
  EXPECT_NE(fcntl(descriptor, F_GETFD), -1);
  close(descriptor);
}

// /dev/full opens like another device but fails each write with ENOSPC, which gives a full disk
// without filling one.
TEST_F(EngineFiles, FullDeviceIsAnsweredNoWithoutTerminalAndRaises201) {
  FileDefinition* definition = definitionOf("/dev/full");
  definition->access = kAccessWrite;
  auto* full = static_cast<EngineFile*>(vhfile_open(definition));
  EXPECT_EQ(full->fileType, kFileCharacterDevice);
  std::string data(4096, 'z');
  EXPECT_EQ(raisedMessageNumber([&] { writeAndCheck(full, data); }), 201);
  EXPECT_EQ(full->writeLimitStatus, 11);
  vhregistry_cleanup(0);
}

// The size limit is a real one: a child process lowers RLIMIT_FSIZE, writes past it and reports
// what it saw through its exit status.
// Disk-full writes of one device are started again in each file's write order: the checked
// request goes before the first write of another file or at or after its own position.
TEST_F(EngineFiles, DiskFullRetryKeepsEveryFilesWriteOrder) {
  // With "0" the two definitions lead to one device entry, which the retry needs to bring both
  // files' writes together. The files opened later still share it although the variable is unset
  // by then.
  setenv("VARNHOLT_IGNORE_CONTENTION", "0", 1);
  FileDefinition* first = definitionOf("/dev/full");
  first->access = kAccessWrite;
  FileDefinition* second = definitionOf("/dev/full");
  second->access = kAccessWrite;
  unsetenv("VARNHOLT_IGNORE_CONTENTION");
  auto* a = static_cast<EngineFile*>(vhfile_open(first));
  auto* b = static_cast<EngineFile*>(vhfile_open(second));
  ASSERT_EQ(a->device, b->device);
  std::string data(512, 'f');
  // All three writes are started before the first is checked. The last argument tags each one, so
  // the order of the restarted list can be read back as callerValue.
  FileRequest* a1 = vhfile_start_write(a, 0, data.size(), data.data(), 1);
  FileRequest* b1 = vhfile_start_write(b, 0, data.size(), data.data(), 2);
  FileRequest* a2 = vhfile_start_write(a, 0, data.size(), data.data(), 3);
  EXPECT_EQ(vhfwchk(a1), 11);
  vhfile_retry_writes(a1);
  std::vector<uint64_t> order;
  EngineList* started = vh_get_io_package();
  for (EngineListNode* node = vhlist_first(started); node != nullptr;
       node = vhlist_next(started, node)) {
    order.push_back(static_cast<FileRequest*>(node->item)->callerValue);
  }
  // a1 goes back before b1, the first write of another file, and so ahead of a2; 2, 3, 1 would
  // restart a's writes out of order.
  EXPECT_EQ(order, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(a1->status, 11);  // /dev/full is full again
  (void)b1;
  (void)a2;
  vhregistry_cleanup(0);
}

TEST_F(EngineFiles, FileSizeLimitRaises520AndTheCreatedFileIsRemoved) {
  const std::string file = path("limited");
  // An ordinary process cannot raise a lowered hard limit again, so the limit is confined to a
  // child.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    struct rlimit limit {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    EngineFile* out = openForWriting(file, true);
    std::string data(10000, 'q');
    const int raised = raisedMessageNumber([&] { writeAndCheck(out, data); });
    // Read before the clean-up, which deletes the file. Of the 10000 bytes, the 4096 up to the
    // limit must be left.
    const bool cutBack = readFile(file).size() == 4096;
    vhregistry_cleanup(0);
    vhregistry_cleanup(1);
    // Failures noted in the child's memory do not reach the parent, so the three findings are
    // folded into the exit status; _exit skips the test program's own exit handlers.
    _exit(raised == 520 && cutBack && !exists(file) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by SIGXFSZ, the default result of writing past the limit, would fail here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(EngineFiles, DirectIoPaddingIsCutOffAtClose) {
  const std::string file = path("direct");
  EngineFile* out = openForWriting(file, false);
  out->direct = 1;  // the descriptor is not really O_DIRECT; the padding rule is the same
  // The request is for 700 bytes but is rounded up to 1024, so the buffer reaches that far. The
  // difference, 324, is the padding that the close has to cut off again.
  std::vector<char> block(1024, 'd');
  FileRequest* request = vhfile_start_write(out, 0, 700, block.data(), 0);
  EXPECT_EQ(vhfwrtp(request), 42);
  EXPECT_EQ(out->directPadding, 324);
  vhfile_close(out);
  EXPECT_EQ(readFile(file), std::string(700, 'd'));
}

TEST_F(EngineFiles, DevNullIsRegularOnlyWithTheVariable) {
  FileDefinition* definition = definitionOf("/dev/null");
  definition->access = kAccessWrite;
  auto* device = static_cast<EngineFile*>(vhfile_open(definition));
  EXPECT_EQ(device->fileType, kFileCharacterDevice);
  vhfile_close(device);
  // The definition is built anew and the file opened while the variable is set, so both steps run
  // under it.
  setenv("VARNHOLT_DEV_NULL", "0", 1);
  definition = definitionOf("/dev/null");
  definition->access = kAccessWrite;
  device = static_cast<EngineFile*>(vhfile_open(definition));
  unsetenv("VARNHOLT_DEV_NULL");
  EXPECT_EQ(device->fileType, kFileRegular);
  vhfile_close(device);
}

TEST_F(EngineFiles, DeviceEntriesAreSharedOnlyWhenContentionIsNotIgnored) {
  FileDefinition* a = definitionOf(path("a"));
  FileDefinition* b = definitionOf(path("b"));
  // The same device number gives two entries here. The second half uses number 9, so it cannot
  // meet the entries made for 7.
  EXPECT_NE(vh_find_open_file(7, a), vh_find_open_file(7, b));
  setenv("VARNHOLT_IGNORE_CONTENTION", "0", 1);
  DeviceEntry* first = vh_find_open_file(9, a);
  EXPECT_EQ(vh_find_open_file(9, b), first);
  unsetenv("VARNHOLT_IGNORE_CONTENTION");
}

TEST_F(EngineFiles, StandardStreamsAreNamedByDescriptor) {
  struct Case {
    int descriptor;
    int selector;
    const char* name;
  };
  const Case cases[] = {{0, 1, "previous task"}, {1, 2, "following task"},
                        {2, 2, "file descriptor 2"}};
  for (const Case& c : cases) {
    FileDefinition definition{};
    // Without a path, pathLength holds the descriptor number itself. Descriptors 0 and 1 are named
    // after the neighbouring tasks, 2 by its number.
    definition.pathLength = c.descriptor;
    definition.standardStream = c.selector;
    StandardStreamFile* stream = vhfile_open_std(&definition);
    EXPECT_EQ(std::string(stream->name, stream->nameLength), c.name);
    EXPECT_EQ(definition.maxRecordLength, 32767);
    EXPECT_EQ(stream->direction, c.selector == 1 ? 1 : 2);
  }
}

TEST_F(EngineFiles, LongStreamPathIsRefusedNotCut) {
  // A 300-byte name whose first 255 bytes name an existing file must not open that file.
  const std::string prefix = path(std::string(255 - dir_.size() - 1, 'p'));
  writeFile(prefix, "x");
  std::string longName = prefix + std::string(45, 'q');
  FileDefinition definition{};
  definition.path = longName.data();
  definition.pathLength = static_cast<int32_t>(longName.size());
  definition.standardStream = 1;
  // Both ways of opening must refuse the name: this one by raising message 12, the trying one by
  // returning 184.
  EXPECT_EQ(raisedMessageNumber([&] { vhfile_open_std(&definition); }), 12);
  StandardStreamFile* stream = nullptr;
  EXPECT_EQ(vhfile_try_open_std(&definition, &stream), 184);
}

TEST_F(EngineFiles, MicroFocusHeaderGivesRecordLengths) {
  // Builds a 128-byte header with both lengths as big-endian 16-bit numbers: 4000 is 0x0FA0, so
  // byte 56 is 0x0F and byte 57 is 0xA0. Byte 1 decides the size of the record headers: 2 bytes
  // when it is 1, 4 when it is 0.
  auto header = [](int maximum, int minimum, unsigned char second) {
    std::string bytes(128, '\0');
    bytes[1] = static_cast<char>(second);
    bytes[56] = static_cast<char>(maximum >> 8);
    bytes[57] = static_cast<char>(maximum & 0xff);
    bytes[60] = static_cast<char>(minimum >> 8);
    bytes[61] = static_cast<char>(minimum & 0xff);
    return bytes;
  };
  struct Case {
    std::string bytes;
    int raised;
    int headerSize;
  };
  // Message 565 refuses a maximum below the minimum, 9 against 10, and a header one byte short;
  // raised 0 means no message.
  const Case cases[] = {
      {header(4000, 10, 1), 0, 2},
      {header(4000, 10, 0), 0, 4},
      {header(9, 10, 0), 565, 0},
      {header(4000, 10, 0).substr(0, 127), 565, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = path("mf" + std::to_string(n++));
    writeFile(file, c.bytes);
    FileDefinition* definition = definitionOf(file);
    EXPECT_EQ(raisedMessageNumber([&] { vhmfv_read_header(definition); }), c.raised) << file;
    if (c.raised != 0) continue;
    EXPECT_EQ(definition->maxRecordLength, 4000);
    EXPECT_EQ(definition->minRecordLength, 10);
    EXPECT_EQ(definition->recordHeaderSize, c.headerSize);
    EXPECT_EQ(definition->recordFormat, 8);
  }
}

TEST_F(EngineFiles, KernelReleasesCompareAsNumbers) {
  struct Case {
    const char* release;
    int ok;
  };
  // Compared as text, 2.4.3 would rank above 2.4.21 and 2.4.100 below it; as numbers 3 < 21 < 100.
  // A bare 2.4 is not accepted, while a suffix such as -45-generic does no harm.
  const Case cases[] = {{"2.4.21", 1}, {"2.4.3", 0},  {"2.4.100", 1},
                        {"10.1.0", 1}, {"6.8.0-45-generic", 1}, {"2.4", 0},
                        {"2.3.99", 0}, {"", 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(vh_kernel_release_at_least_2_4_21(c.release), c.ok) << c.release;
  }
}

// A character device of the tests' own: it keeps every transfer's length, so the test sees that
// the layer reads and writes whole blocks only.
struct FakeDevice {
  std::vector<uint64_t> writes;
  std::vector<uint64_t> reads;
  std::string written;
  int closes = 0;
};
// The handlers are plain function pointers and get no test object, so they find the device here.
// It must be set before the first transfer and stay set until the last close.
FakeDevice* g_device = nullptr;

// Takes the whole request at once and leaves what a finished transfer leaves: bytesDone, status 42
// and the file's position moved on.
void fakeWrite(FileRequest* request) {
  g_device->writes.push_back(request->length);
  g_device->written.append(request->data, request->length);
  request->bytesDone = request->length;
  request->status = 42;
  request->file->currentPosition += static_cast<double>(request->length);
}

void fakeRead(FileRequest* request) {
  g_device->reads.push_back(request->length);
  std::memset(request->data, 'r', request->length);
  request->bytesDone = request->length;
  request->status = 42;
  request->file->currentPosition += static_cast<double>(request->length);
}

int fakeClose(EngineFile*) {
  ++g_device->closes;
  return 0;
}

void fakeAbandon(EngineFile*, int) {}

TEST_F(EngineFiles, CharacterDeviceLayerMovesWholeBlocks) {
  FakeDevice device;
  g_device = &device;
  EngineFile file{};
  file.access = kAccessWrite;
  file.currentPosition = 1.0;
  file.readEndPosition = -1.0;
  file.writeLimitPosition = -1.0;
  file.read = fakeRead;
  file.write = fakeWrite;
  file.close = fakeClose;
  file.markClosing = fakeAbandon;
  // The fakes must be in place first: the layer puts its own handlers in front of them, so
  // file.write below goes to its buffer.
  vhblockio_new(32768, &file);
  std::string data(10000, 'w');
  double position = 1.0;
  for (int i = 0; i < 4; ++i) {
    FileRequest request{};
    request.file = &file;
    request.kind = kRequestWrite;
    request.data = data.data();
    request.length = data.size();
    request.position = position;
    file.write(&request);
    position += 10000;
    // The caller is told its bytes are done although they may only be buffered. Three writes make
    // 30000, less than a block; the fourth makes 40000, which sends 32768 and keeps 7232.
    EXPECT_EQ(request.bytesDone, 10000u);
    EXPECT_EQ(device.writes.size(), i < 3 ? 0u : 1u);
  }
  EXPECT_EQ(device.writes[0], 32768u);
  // Closing sends the remaining 7232 bytes, the one transfer shorter than a block, and then closes
  // the device once.
  EXPECT_EQ(file.close(&file), 0);
  EXPECT_EQ(device.writes, (std::vector<uint64_t>{32768, 7232}));
  EXPECT_EQ(device.written.size(), 40000u);
  EXPECT_EQ(device.closes, 1);

  EngineFile reader{};
  reader.access = kAccessRead;
  reader.currentPosition = 1.0;
  reader.readEndPosition = -1.0;
  reader.read = fakeRead;
  reader.write = fakeWrite;
  reader.close = fakeClose;
  reader.markClosing = fakeAbandon;
  vhblockio_new(32768, &reader);
  std::vector<char> target(100000);
  FileRequest request{};
  request.file = &reader;
  request.kind = kRequestRead;
  request.data = target.data();
  request.length = target.size();
  request.position = 1.0;
  reader.read(&request);
  EXPECT_EQ(request.bytesDone, 100000u);
  // Three blocks give 98304 bytes, too few for 100000, so a fourth is read; 131072 - 100000 =
  // 31072 bytes stay held in the buffer.
  EXPECT_EQ(device.reads, (std::vector<uint64_t>{32768, 32768, 32768, 32768}));
  EXPECT_EQ(static_cast<BlockIoState*>(reader.characterBuffer)->held, 31072);
  reader.close(&reader);
  g_device = nullptr;
}

}  // namespace

#include "engine/definitions/DefinitionRecords.h"

namespace {

class TargetSetUp : public EngineFileTest {};

TEST_F(TargetSetUp, DispositionsFollowTheKindOfFile) {
  struct Case {
    const char* what;
    int32_t organisation;
    int32_t fileType;
    int32_t descriptor;
    int32_t helperKind;
    int32_t disposition;
    int32_t dispositionAfter;
    char modeAfter;
    int32_t existsAfter;
  };
  // Disposition 2 survives for a regular file but becomes 1 for a FIFO. Helper kind 3 also ends at
  // 1, with the request moved into the mode character: 'a' for 2, 'x' for 0. Organisation 2 turns
  // 0 into 2.
  const Case cases[] = {
      {"regular file appended", 0, kFileRegular, -1, 4, 2, 2, 'u', 1},
      {"FIFO replaced", 0, kFileFifo, -1, 4, 2, 1, 'u', 1},
      {"character device replaced", 0, kFileCharacterDevice, -1, 4, 0, 1, 'u', 1},
      {"given descriptor is a new file", 0, kFileRegular, 5, 4, 1, 1, 'u', 0},
      {"helper program appends", 0, kFileRegular, -1, 3, 2, 1, 'a', 1},
      {"helper program must not exist", 0, kFileRegular, -1, 3, 0, 1, 'x', 1},
      {"keyed target appended", 2, kFileRegular, -1, 4, 0, 2, 'u', 1},
  };
  for (const Case& c : cases) {
    FileDescriptorRecord record{};
    record.descriptor = c.descriptor;
    record.fileType = c.fileType;
    FileDefinition definition{};
    definition.descriptorRecord = &record;
    definition.helper.helperKind = c.helperKind;
    definition.helper.modeCharacter = 'u';
    // Both flags start at 1, so a 0 afterwards shows that vhtlsoa cleared it, as it does for given
    // descriptor 5.
    definition.exists[0] = definition.exists[1] = 1;
    TargetFilePart part{};
    part.engineFile = &definition;
    part.organisation = c.organisation;
    part.disposition = c.disposition;
    // vhtlsoa is handed only the output entry and reaches the part, the definition and the
    // descriptor record through these pointers, so each case links a fresh chain.
    TargetSpecification spec{};
    spec.recordFormat = 1;
    spec.specKind = 1;
    spec.specPart = &part;
    OutputEntry output{};
    output.targetKind = 2;
    output.targetSpecification = &spec;
    vhtlsoa(&output);
    EXPECT_EQ(part.disposition, c.dispositionAfter) << c.what;
    EXPECT_EQ(definition.helper.modeCharacter, c.modeAfter) << c.what;
    EXPECT_EQ(definition.exists[1], c.existsAfter) << c.what;
    // Runs after the checks above, on the same records. appendMode becomes 2 whatever the
    // disposition was, except for organisation 2, where it stays 0.
    vhtarget_set_append(&output);
    EXPECT_EQ(definition.appendMode, c.organisation == 2 ? 0 : 2) << c.what;
  }
}

}  // namespace
