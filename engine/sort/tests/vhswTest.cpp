// Sortwork files, extents and their reading; the file input's units and positions; the planning
// series.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmsglog.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/sort/tests/SortCoreRun.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhrsa.h"
#include "engine/sort/vhmrgset.h"
#include "engine/sort/vhsrcin.h"
#include "engine/sort/vhsrtpln.h"
#include "engine/sort/vhswdir.h"
#include "engine/sort/vhswio.h"
#include "engine/records/vhblksz.h"

namespace {

using namespace sortcore_test;

// Fixture that gives each test its own temporary directory and one sortwork set. The directory
// blocks in work_ point into the strings of paths_ and at each other, so both vectors are members
// and must stay unchanged while set_ is in use.
class Sortwork : public InvocationTest {
 protected:
  void SetUp() override {
    InvocationTest::SetUp();
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tlv_sw_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The environment belongs to the whole process: a value from the shell, or one left by a test
    // that stopped at an ASSERT, would change the transfer sizes or the grouping of devices seen
    // here.
    unsetenv("VARNHOLT_MAX_IO_SIZE");
    unsetenv("VARNHOLT_IGNORE_CONTENTION");
  }
  void TearDown() override {
    // The base fixture is torn down while the directory still exists; the removal comes last and
    // also takes the files a test left there.
    InvocationTest::TearDown();
    shell("rm -rf '" + dir_ + "'");
  }
  // A sortwork set over the given directories.
  SortworkDirectorySet* init(std::vector<std::string> paths) {
    // The paths are stored and work_ gets its full size before any address is taken, since a later
    // reallocation would leave the path and next pointers dangling. Three paths give a chain 0 to
    // 1 to 2, and the last next is null.
    paths_ = std::move(paths);
    work_.assign(paths_.size(), WorkspaceDirectory{});
    for (size_t i = 0; i < paths_.size(); ++i) {
      work_[i].path = paths_[i].data();
      work_[i].pathLength = static_cast<int32_t>(paths_[i].size());
      work_[i].next = i + 1 < paths_.size() ? &work_[i + 1] : nullptr;
    }
    // With no paths the directory pointer is passed as null, because data() of an empty vector
    // need not be null.
    const SortworkSettings settings{0, work_.empty() ? nullptr : work_.data(), 0, 2};
    vhswini(&settings, nullptr, nullptr, &set_);
    return set_.directories;
  }
  std::string dir_;
  std::vector<std::string> paths_;
  std::vector<WorkspaceDirectory> work_;
  SortworkSet set_{};
};

TEST_F(Sortwork, FileNamesCarryProcessInvocationAndTheFirstFreeSequence) {
  SortworkDirectorySet* d = init({dir_});
  char first[64];
  // The invocation as 4 digits, "****" when it has more.
  char invocation[8];
  int handle = vhinvocation_current();
  if (handle <= 9999) {
    std::snprintf(invocation, sizeof invocation, "%04d", handle);
  } else {
    std::snprintf(invocation, sizeof invocation, "****");
  }
  std::snprintf(first, sizeof first, "T$%08X_%s_0000.TMP", static_cast<unsigned>(getpid()),
                invocation);
  // The first name is taken already: the next sequence number is used.
  writeFile(dir_ + "/" + first, "x");
  // The set was initialised before the clashing file was written, so the clash is met here, when
  // the file is made, and not in init.
  ASSERT_EQ(vhsw_add_files(&set_), 1);
  std::string name = d->files->name;
  // A name is 24 characters: 2 for T$, 8 hex digits, an underscore, 4 for the invocation, an
  // underscore, 4 for the sequence and 4 for .TMP. The first 19 end after three digits of the
  // sequence, which are 000 for both 0000 and 0001; the check below covers the last digit.
  EXPECT_EQ(name.substr(name.size() - 24, 19), std::string(first).substr(0, 19));
  EXPECT_EQ(name.substr(name.size() - 8), "0001.TMP");
  EXPECT_EQ(name.substr(0, dir_.size() + 1), dir_ + "/");
  vhsw_close_files(d);
  struct stat st {};
  EXPECT_NE(stat(name.c_str(), &st), 0) << "a made file is removed";
  EXPECT_EQ(stat((dir_ + "/" + first).c_str(), &st), 0) << "a file of another run stays";
}

TEST_F(Sortwork, APlaceWithoutAFreeNameIsDroppedWithWarningsAndTheNextOneServes) {
  // Every name of the first directory is taken: making its file fails with 352, which becomes
  // warning 350 followed by 352 as a warning; the run goes on with the second directory.
  const std::string full = dir_ + "/full";
  const std::string free = dir_ + "/free";
  mkdir(full.c_str(), 0700);
  mkdir(free.c_str(), 0700);
  char invocation[8];
  const int handle = vhinvocation_current();
  // With a handle above 9999 the format has no conversion, and printf formatting ignores the
  // surplus argument.
  std::snprintf(invocation, sizeof invocation, handle <= 9999 ? "%04d" : "****", handle);
  // The sequence has four digits, so 0000 to 9999 uses up the names for this process and
  // invocation. Each file is closed at once, or the loop would run out of descriptors.
  for (int sequence = 0; sequence < 10000; ++sequence) {
    char name[64];
    std::snprintf(name, sizeof name, "/T$%08X_%s_%04d.TMP", static_cast<unsigned>(getpid()),
                  invocation, sequence);
    close(open((full + name).c_str(), O_CREAT | O_WRONLY, 0600));
  }
  // The message mode, run mode and log are set before the files are added, so that the warnings
  // raised there reach the log; it is closed again before it is read.
  vhperr_set_message_mode(1);
  vhctx_set_run_mode(4, 2);
  const std::string log = dir_ + "/messages.log";
  vhmsglog_open_for_text_task(log.data(), static_cast<int>(log.size()));
  SortworkDirectorySet* d = init({full, free});
  EXPECT_EQ(vhsw_add_files(&set_), 1);
  vhmsglog_close();
  ASSERT_NE(d->files, nullptr);
  EXPECT_EQ(std::string(d->files->name).substr(0, free.size() + 1), free + "/");
  // 350 carries the failure's own message as its second line.
  EXPECT_EQ(messageNumbersInLog(log), std::vector<int>{350});
  const std::string text = readFile(log);
  // The search below starts at the first line break, so the text of 352 counts only when it stands
  // after the first line of the message.
  const size_t second = text.find('\n');
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_NE(text.find("(UCUN) unable to create a uniquely named work file in " + full + "/", second),
            std::string::npos)
      << text;
  vhsw_close_files(d);
}

TEST_F(Sortwork, FinishedExtensionsAreBookedOldestFirst) {
  SortworkDirectorySet* d = init({dir_});
  ASSERT_EQ(vhsw_add_files(&set_), 1);
  SortworkFile* file = d->files;
  const uint64_t before = file->allocated;
  // The need goes down by the blocks granted, not by those asked for: 20 less 4 is 16, then less 6
  // is 10, although the second extension asked for 8.
  set_.sortworkNeed = 20;
  // Two extensions in flight: 4 blocks granted whole, then 6 of 8 (the file's size limit).
  auto pending = [&](int64_t asked, uint64_t granted, uint32_t status) {
    auto* e = static_cast<PendingExtension*>(vhgtmef(sizeof(PendingExtension)));
    *e = PendingExtension{nullptr, file, asked, granted, status};
    // Walks to the null link at the end and appends there, so the head of the list stays the
    // oldest extension. Starting from the address of the head makes the empty list work without a
    // special case.
    PendingExtension** at = &file->pendingExtensions;
    while (*at != nullptr) at = &(*at)->next;
    *at = e;
    return e;
  };
  PendingExtension* first = pending(4, 4, 42);
  PendingExtension* second = pending(8, 6, kSwSizeLimit);
  // The refused booking must change nothing: the counts checked after the first one is booked
  // include only its 4 blocks, and the second is still pending.
  EXPECT_EQ(raisedMessageNumber([&] { vhsw_extension_done(second, &set_); }), 371)
      << "the younger one cannot be booked first";
  EXPECT_EQ(raisedMessageNumber([&] { vhsw_extension_done(first, &set_); }), 0);
  EXPECT_EQ(file->allocated, before + 4);
  EXPECT_EQ(set_.sortworkNeed, 16);
  EXPECT_EQ(file->pendingExtensions, second);
  EXPECT_EQ(d->firstRetired, nullptr);
  EXPECT_EQ(raisedMessageNumber([&] { vhsw_extension_done(second, &set_); }), 0);
  EXPECT_EQ(file->allocated, before + 10);
  EXPECT_EQ(set_.sortworkNeed, 10);
  EXPECT_EQ(file->status, kSwSizeLimit);
  EXPECT_EQ(d->firstRetired, file) << "a file that could not grow as asked is retired";
  // Collecting books whatever is still pending, here nothing.
  vhsw_collect_extensions(&set_);
  EXPECT_EQ(file->pendingExtensions, nullptr);
  vhsw_close_files(d);
}

TEST_F(Sortwork, StringsThatNeedMoreThanTheFreeBlocksExtendTheFiles) {
  SortworkDirectorySet* d = init({dir_});
  const int64_t b = vh_block_size();
  // A string on sortwork in two extents of 3 and 2 blocks, and one in memory using 1.5 blocks.
  SortworkExtent second{nullptr, nullptr, 10, 2, 10, 2, 0, nullptr};
  // The second extent is declared ahead of the first because the first links to it.
  SortworkExtent first{nullptr, nullptr, 1, 3, 1, 3, 0, &second};
  SortworkString onSortwork{2, &first, &second};
  std::vector<unsigned char> bytes(static_cast<size_t>(2 * b));
  RecordStorageArea area{};
  area.areaStart = bytes.data();
  // The cursor stands one and a half blocks past the start of the area; this distance is the
  // memory in use that the need is worked out from.
  area.recordCursor = bytes.data() + b + b / 2;
  SortString memory{};
  StringPiece inMemory{kPieceInMemory, &area, nullptr, 10, &memory, nullptr};
  memory.pieceCount = memory.inMemoryPieces = 1;
  memory.firstPiece = &inMemory;
  SortString written{};
  StringPiece onDisk{kPieceOnSortwork, nullptr, &onSortwork, 20, &written, nullptr};
  written.pieceCount = 1;
  written.firstPiece = &onDisk;
  // Chaining the two strings makes a single call add up both needs, 5 and 2.
  written.next = &memory;
  // 5 blocks on sortwork and 2 for the 1.5 blocks in memory (its half block of waste is less than
  // a block); without free space the files are extended by all 7.
  EXPECT_EQ(vh_strings_sortwork_need(&written, &set_), 7);
  // The files may grow by more than was asked, so only a lower bound of 7 free blocks is checked.
  EXPECT_GE(d->freeBlocks, 7.0);
  EXPECT_EQ(set_.sortworkNeed, 0);
  // With the space there already nothing more is asked.
  const double free = d->freeBlocks;
  // The result is the whole need and not the shortfall: it is 7 again although no extension takes
  // place.
  EXPECT_EQ(vh_strings_sortwork_need(&written, &set_), 7);
  EXPECT_EQ(d->freeBlocks, free);
  vhsw_close_files(d);
}

// Blocks 1 to 4 and 8 to 9 stay apart until 5 to 7 closes the gap, which leaves one run of 4 + 3 +
// 2 = 9 blocks. Then 15 to 19 joins the run at 20 from below, giving 10 blocks from 15; blocks 10
// to 14 are not free, so two runs remain.
TEST_F(Sortwork, FreeRunsMergeWithTheirNeighbours) {
  FreeExtent* list = nullptr;
  vhswcat(1, 4, &list);
  vhswcat(8, 2, &list);
  vhswcat(5, 3, &list);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->firstBlock, 1u);
  EXPECT_EQ(list->count, 9u);
  EXPECT_EQ(list->next, nullptr);
  vhswcat(20, 5, &list);
  vhswcat(15, 5, &list);
  ASSERT_NE(list->next, nullptr);
  EXPECT_EQ(list->next->firstBlock, 15u);
  EXPECT_EQ(list->next->count, 10u);
}

TEST_F(Sortwork, ExtentsArePaddedToBlocksAndReadBackWithoutThePadding) {
  SortworkDirectorySet* d = init({dir_});
  // With its padding the longer write is 1536 bytes, so the extra 512 bytes keep even the padded
  // length inside the buffer.
  std::vector<unsigned char> data(1512 + 512);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
  // 1000 bytes take 2 blocks: the write is 1024 bytes with 24 of padding.
  SortworkString* small = nullptr;
  vhsw_write_string_bytes(data.data(), 1000, d, &small);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->first->blocks, 2u);
  EXPECT_EQ(small->first->padding, 24);
  // 1512 bytes in 3 blocks, read with 1200 bytes of room: 1024, then 488 of 512.
  SortworkString* s = nullptr;
  vhsw_write_string_bytes(data.data(), 1512, d, &s);
  ASSERT_EQ(s->first->blocks, 3u);
  std::vector<unsigned char> back(2000);
  SortworkRequest request{};
  int64_t bytes = 0;
  // A chunk is made of whole blocks: 1200 bytes of room hold two of 512, and the third has to wait
  // for the next read.
  vhsw_read_chunk(back.data(), 1200, s, &bytes, &request);
  EXPECT_EQ(bytes, 1024);
  EXPECT_EQ(request.length, 1024);
  EXPECT_EQ(vhswrdp(d, &s, &request, 0), 42);
  ASSERT_NE(s, nullptr);
  // The last block is transferred whole, so the buffer needs room for 512 bytes here, while the
  // count reported leaves out the 24 of padding.
  vhsw_read_chunk(back.data() + 1024, 1200, s, &bytes, &request);
  EXPECT_EQ(bytes, 488);
  EXPECT_EQ(request.length, 512);
  // Taken after the first chunk was completed: the later rise by 3 shows that the extent's blocks
  // come back together with its last chunk, not chunk by chunk.
  double freeBefore = d->freeBlocks;
  vhswrdp(d, &s, &request, 0);
  EXPECT_EQ(s, nullptr) << "the string is freed with its last extent";
  EXPECT_EQ(d->freeBlocks, freeBefore + 3) << "its blocks are given back";
  EXPECT_EQ(std::memcmp(back.data(), data.data(), 1512), 0);
  vhsw_discard_string(d, &small);
  vhsw_close_files(d);
}

// Passing the string that the first write made appends to it. Each write is 2 blocks, so two of
// them make one extent of 4; with the limit at 5 a third would make 6, and it starts a second
// extent instead.
TEST_F(Sortwork, ExtentsWrittenBackToBackBecomeOne) {
  SortworkDirectorySet* d = init({dir_});
  std::vector<unsigned char> data(4096, 'x');
  SortworkString* s = nullptr;
  vhsw_write_string_bytes(data.data(), 1024, d, &s);
  vhsw_write_string_bytes(data.data(), 1024, d, &s);
  EXPECT_EQ(s->extentCount, 1);
  EXPECT_EQ(s->first->blocks, 4u);
  // Not beyond the largest merged extent.
  vhsw_set_max_extent(5, d);
  vhsw_write_string_bytes(data.data(), 1024, d, &s);
  EXPECT_EQ(s->extentCount, 2);
  vhsw_discard_string(d, &s);
  vhsw_close_files(d);
}

TEST_F(Sortwork, DirectoriesAndTransferSizes) {
  struct Case {
    const char* maxIo;
    int32_t transfer;
  };
  // Unset gives 4 MiB and "2" gives 2 MiB, while "0" gives 1 MiB and not a transfer size of zero.
  const Case cases[] = {{nullptr, 4194304}, {"0", 1048576}, {"2", 2097152}};
  for (const Case& c : cases) {
    if (c.maxIo != nullptr) {
      setenv("VARNHOLT_MAX_IO_SIZE", c.maxIo, 1);
    } else {
      unsetenv("VARNHOLT_MAX_IO_SIZE");
    }
    // The variable has to be set before init, as the transfer size is already fixed in the
    // directories it returns.
    SortworkDirectorySet* d = init({dir_});
    EXPECT_EQ(d->directories->largestTransfer, c.transfer) << (c.maxIo ? c.maxIo : "unset");
  }
  unsetenv("VARNHOLT_MAX_IO_SIZE");
  // The same directory named twice is one place; two directories on one file system are two
  // devices unless contention is ignored.
  std::string a = dir_ + "/a";
  std::string b = dir_ + "/b";
  mkdir(a.c_str(), 0700);
  mkdir(b.c_str(), 0700);
  SortworkDirectorySet* d = init({a, a, b});
  vhsw_build_devices(d);
  int devices = 0;
  int places = 0;
  for (SortworkDevice* v = d->devices->lists[0]; v != nullptr; v = v->next) {
    ++devices;
    for (SortworkPlace* p = v->places; p != nullptr; p = p->next) ++places;
  }
  EXPECT_EQ(devices, 3);
  // Setting the variable to "0" is enough to ignore contention. The set is initialised again
  // because init replaces the paths that the earlier directories point to.
  setenv("VARNHOLT_IGNORE_CONTENTION", "0", 1);
  d = init({a, a, b});
  vhsw_build_devices(d);
  devices = 0;
  places = 0;
  for (SortworkDevice* v = d->devices->lists[0]; v != nullptr; v = v->next) {
    ++devices;
    for (SortworkPlace* p = v->places; p != nullptr; p = p->next) ++places;
  }
  EXPECT_EQ(devices, 1);
  EXPECT_EQ(places, 2);
  unsetenv("VARNHOLT_IGNORE_CONTENTION");
}

// 1536 bytes are exactly 3 units, and one byte more needs a fourth that holds just that byte.
TEST_F(Sortwork, AFileInputOfKBlocksIsReadInKUnits) {
  for (int64_t size : {int64_t{3 * 512}, int64_t{3 * 512 + 1}}) {
    std::string input = dir_ + "/in";
    writeFile(input, std::string(static_cast<size_t>(size), 'r'));
    const char* names[] = {input.c_str()};
    FileInputList* list = vh_new_file_input_list(names, 1);
    vhsinit(list);
    EXPECT_EQ(list->entries[0].totalUnits, size == 1536 ? 3 : 4);
    std::vector<unsigned char> buffer(512);
    int64_t total = 0;
    int64_t bytes = 0;
    int result = 0;
    int reads = 0;
    while ((result = vhsingt(list, buffer.data(), 512, &bytes)) == 42) {
      total += bytes;
      ++reads;
    }
    // The read that reports the end also delivers bytes, so it is counted after the loop. For 1536
    // bytes the third read, though full, already reports the end, and no empty fourth read
    // follows.
    total += bytes;
    ++reads;
    EXPECT_EQ(result, kAllInputEnded);
    EXPECT_EQ(total, size);
    EXPECT_EQ(reads, size == 1536 ? 3 : 4);
  }
}

TEST_F(Sortwork, InputPositionMovesBackAcrossSectors) {
  InputPosition p{5, 101};
  vh_input_position_back(&p, 50);
  EXPECT_EQ(p.sector, 5);
  EXPECT_EQ(p.offset, 51);
  p = InputPosition{5, 101};
  vh_input_position_back(&p, 150);
  // 101 - 150 is -49, so the position borrows one sector of 512 bytes: sector 4, offset 463.
  EXPECT_EQ(p.sector, 4);
  EXPECT_EQ(p.offset, 463);
  EXPECT_EQ(vh_carry_offset(100, 512), 512);
}

TEST_F(Sortwork, PlanningSeries) {
  EXPECT_EQ(vh_plan_log2(1), 0);
  EXPECT_NEAR(vh_plan_log2(2), 0.99979, 1e-4);
  // The logarithm is an approximation, exact at 1 but slightly low at 2. This check pins that
  // down: putting the library's log2 in its place would fail here.
  EXPECT_NE(vh_plan_log2(2), 1.0);
  for (int n : {0, 1, 5, 20}) EXPECT_EQ(vh_plan_pow2(n), std::ldexp(1.0, n));
  EXPECT_NEAR(vh_plan_pow2(-1.5), 0.7071, 1e-3);
}

TEST_F(Sortwork, EstimateNeedsBlocksOnlyWhenStringsGoToSortwork) {
  // A double, so that the expected value below is not cut to whole blocks by integer division.
  const double b = std::max<int32_t>(vh_block_size(), 512);
  // The two plans differ only in their second value, 1 against 2, and that alone decides whether
  // blocks are needed.
  ProcessPlan inMemory{1, 1, 0, 1, 1, 0};
  ProcessPlan spilled{1, 2, 0, 1, 1, 0};
  EXPECT_EQ(vhsw_estimate_blocks(&inMemory, 100000), 0);
  // The size counts units of 1024 bytes: with 512-byte blocks, 100000 of them need 200000 blocks.
  EXPECT_EQ(vhsw_estimate_blocks(&spilled, 100000), 100000 * 1024 / b);
  EXPECT_EQ(vhsw_estimate_blocks(&spilled, 0), 0);
}

}  // namespace
