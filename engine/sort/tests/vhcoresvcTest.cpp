// Small service routines of the sort core.
#include "engine/sort/vhcoresvc.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/api/tests/FreshProcess.h"
#include "engine/api/tests/InvocationFixture.h"
#include "engine/api/tests/MessageCapture.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhthread.h"
#include "engine/records/EngineFile.h"
#include "engine/sort/vhcntlst.h"
#include "engine/tasks/vhppctl.h"
#include "engine/records/vhrecproc.h"
#include "engine/tasks/vhrpini.h"
#include "engine/records/vhrtsvc.h"

namespace {

// Checks small routines one by one, mostly by fixed inputs and their exact results. Failures are
// seen in two ways: a raised message is caught and its number compared, while an internal error
// ends the process and is matched in a death test. Some routines depend on state of the whole
// process, such as the environment, the stored master thread or the process role, so those tests
// set that state themselves.
class CoreServices : public InvocationTest {};

TEST_F(CoreServices, ExtendedNumericDisplayLengths) {
  // Sign byte 0 (minus), three integer digits, two fraction digits.
  const unsigned char value[] = {0, 0, 3, '1', '2', '3', '4', '5'};
  // The value reads -123.45: one sign, three and two digits and the point make 7. The last
  // argument is a character counted twice where it occurs, so '-' and '.' each raise the length to
  // 8.
  EXPECT_EQ(vhxtenln(value, 8, -1, -1, ".", ' '), 1 + 3 + 2 + 1);
  EXPECT_EQ(vhxtenln(value, 8, -1, -1, ".", '-'), 2 + 3 + 2 + 1);
  EXPECT_EQ(vhxtenln(value, 8, -1, -1, ".", '.'), 1 + 3 + 2 + 2);  // the point shown twice
  const unsigned char plus[] = {1, 0, 3, '1', '2', '3'};
  EXPECT_EQ(vhxtenln(plus, 6, -1, -1, ".", ' '), 3);
  EXPECT_EQ(vhxtenln(plus, 6, 5, 0, ".", ' '), 5);
  // Two bytes cannot even hold the sign byte and the digit count in front of the digits.
  EXPECT_DEATH(vhxtenln(plus, 2, -1, -1, ".", ' '), "VHXTENLN");
}

TEST_F(CoreServices, CollatingWeightsCarry) {
  unsigned char w[2] = {0x01, 0xFE};
  EXPECT_EQ(vh_collating_weight_next(w), 0xFF);
  // The low byte wraps from 0xFF to 0x00 and carries into the high byte; the call then answers the
  // new high byte, 0x02, instead of the low one.
  EXPECT_EQ(vh_collating_weight_next(w), 0x02);
  EXPECT_EQ(w[0], 0x02);
  EXPECT_EQ(w[1], 0x00);
  // Both bytes are at their highest, so the carry has nowhere to go and message 177 is raised.
  unsigned char top[2] = {0xFF, 0xFF};
  EXPECT_EQ(raisedMessageNumber([&] { vh_collating_weight_next(top); }), 177);
}

TEST_F(CoreServices, SizesAndTheInsertVariable) {
  // With 1 as the second argument the size is 4 * 512 = 2048, with 2 it is 3 * 4 = 12, and a size
  // of -1 comes back unscaled.
  EXPECT_EQ(vh_scale_size(3, 1, 4, 512), 2048);
  EXPECT_EQ(vh_scale_size(3, 2, 4, 512), 12);
  EXPECT_EQ(vh_scale_size(3, 1, -1, 512), -1);
  char text[255];
  unsetenv("VARNHOLT_INSERT");
  EXPECT_EQ(vhinsert_env(text), 0);
  setenv("VARNHOLT_INSERT", "/tmp/insert.task", 1);
  EXPECT_EQ(vhinsert_env(text), 1);
  EXPECT_STREQ(text, "/tmp/insert.task");
  unsetenv("VARNHOLT_INSERT");
  EXPECT_EQ(vh_feature_on(), 1);
}

TEST_F(CoreServices, TheThreadThatStoresItselfIsTheMaster) {
  ThreadHolder* stored = nullptr;
  int masterThere = 0;
  std::thread other([&] {
    stored = vhstmpid();
    masterThere = vhismast();
  });
  // The join must come before the checks, since the other thread writes stored and masterThere
  // without a lock. Its holder stays stored after the thread has ended.
  other.join();
  EXPECT_EQ(masterThere, 1);
  EXPECT_EQ(vhgtmpid(), stored);
  EXPECT_EQ(vhismast(), 0);  // this thread is not the master any more
  // Storing again moves the role back to this thread.
  vhstmpid();
  EXPECT_EQ(vhismast(), 1);
}

TEST_F(CoreServices, WorkersThatAreProcessesHaveNoMasterThread) {
  vhsetppa(8);
  // Each death test runs its call in a child process, so the test goes on to the next one.
  EXPECT_DEATH(vhstmpid(), "3 in VHSTMPID");
  EXPECT_DEATH(vhgtmpid(), "3 in VHGTMPID");
  EXPECT_DEATH(vhismast(), "2 in VHISMAST");
}

TEST_F(CoreServices, TheSignalLineNamesTheSignalAndTheRoutine) {
  testing::internal::CaptureStderr();
  vh_signal_internal_error_line("VHTRPHDL", 11);
  // Without a routine name the line says UNSPECIFIED.
  vh_signal_internal_error_line(nullptr, 6);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Talvane : (INERR) an internal error has occurred (11 in VHTRPHDL)\n"
            "Talvane : (INERR) an internal error has occurred (6 in UNSPECIFIED)\n");
}

class StreamClose : public CoreServices {
 protected:
  StandardStreamFile* streamFile(FILE* stream, const char* name) {
    // The block is first given the default value of the type, so the fields not set below do not
    // depend on what the memory held. The name is not copied: the caller's text must outlive the
    // file.
    auto* file = static_cast<StandardStreamFile*>(vhgtmef(sizeof(StandardStreamFile)));
    *file = StandardStreamFile{};
    file->kind = 2222;
    file->name = const_cast<char*>(name);
    file->nameLength = static_cast<int32_t>(std::strlen(name));
    file->stream = stream;
    file->openedByName = 1;
    file->direction = 2;
    return file;
  }
};

TEST_F(StreamClose, AWrittenStreamIsFlushedAndClosed) {
  const std::string path = ::testing::TempDir() + "stream_close.txt";
  FILE* stream = std::fopen(path.c_str(), "w");
  ASSERT_NE(stream, nullptr);
  // The few bytes stay in the stream's buffer, as nothing here flushes them; they are in the file
  // afterwards only if the close wrote them.
  std::fputs("kept\n", stream);
  vhfile_close_stream(streamFile(stream, path.c_str()));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "kept\n");
  std::remove(path.c_str());
}

TEST_F(StreamClose, AFailedCloseRaisesItsMessage) {
  // Writes to this device fail for lack of space. The short text is only buffered by fputs, so the
  // error first appears when the close flushes it.
  FILE* stream = std::fopen("/dev/full", "w");
  ASSERT_NE(stream, nullptr);
  std::fputs("lost", stream);
  EXPECT_EQ(raisedMessageNumber([&] { vhfile_close_stream(streamFile(stream, "/dev/full")); }),
            7);
}

TEST_F(CoreServices, AClearedListIsEmpty) {
  CountedList* list = vh_new_counted_list_block();
  int node[2] = {0, 0};
  vh_list_append(list, node);
  vh_counted_list_clear(list);
  EXPECT_EQ(vh_list_count(list), 0);
  EXPECT_EQ(vh_list_take_first(list), nullptr);
  // Clearing empties the list but leaves its block in place, which is freed here.
  vh_list_free(&list);
}

// The process role is read once per process: each role is looked at in a fresh process.
TEST(InputRecordRoutine, TagRecordsOrWholeRecordsByTheRoleOfTheProcess) {
  expectInFreshProcess([] {
    unsetenv("MPP_TYPE");
    // With 0 as the first argument the answer is VHBKTAI, also in the role set below. With 1, the
    // role decides, and only for Phase1Processor does the second argument choose between two
    // routines.
    EXPECT_EQ(vh_choose_input_record_routine(0, 0), reinterpret_cast<void*>(&VHBKTAI));
    EXPECT_EQ(vh_choose_input_record_routine(1, 0), reinterpret_cast<void*>(&vhbkrfm));
    EXPECT_EQ(vh_choose_input_record_routine(1, 1), reinterpret_cast<void*>(&vhbkrfm));
  });
  expectInFreshProcess([] {
    setenv("MPP_TYPE", "Phase1Processor", 1);
    EXPECT_EQ(vh_choose_input_record_routine(0, 1), reinterpret_cast<void*>(&VHBKTAI));
    EXPECT_EQ(vh_choose_input_record_routine(1, 0),
              reinterpret_cast<void*>(&vh_level_proc_mpp_write_a));
    EXPECT_EQ(vh_choose_input_record_routine(1, 1),
              reinterpret_cast<void*>(&vh_level_proc_mpp_write_b));
  });
  expectInFreshProcess([] {
    // A role other than Phase1Processor gives the same routine as no role.
    setenv("MPP_TYPE", "Sorter", 1);
    EXPECT_EQ(vh_choose_input_record_routine(1, 1), reinterpret_cast<void*>(&vhbkrfm));
  });
}

}  // namespace
