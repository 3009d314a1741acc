/*
 * Exercises the tracked allocator and the registry of lists that can own its blocks. The allocator
 * tests share a fixture that starts tracking before each test and ends it afterwards, and they
 * check the reports written to stdout or stderr. The list tests work on global handles and
 * counters, so they clear the registry with list_kill_all at both ends, and the wrap test also
 * puts the counters back. Result codes are checked as well as the data, since they tell an unset
 * cursor, an empty list and an unknown handle apart from success.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/qrnmsg.h"

namespace TALVANE_UNITY_ID {

class TrackedMemory : public testing::Test {
 protected:
  void SetUp() override { MEM_init_check(); }
  void TearDown() override {
    // Whatever MEM_end_check prints is captured and dropped, so it stays out of the test log.
    testing::internal::CaptureStdout();
    MEM_end_check();
    testing::internal::GetCapturedStdout();
  }
};

TEST_F(TrackedMemory, FillPatternsAndMisuseReports) {
  auto* p = static_cast<unsigned char*>(MEM_malloc(4));
  ASSERT_NE(p, nullptr);
  // Fresh memory holds the fill value 0xA3 in each byte; only MEM_calloc gives zeros.
  EXPECT_EQ(std::vector<unsigned char>(p, p + 4), std::vector<unsigned char>(4, 0xA3));
  MEM_free(p);
  testing::internal::CaptureStdout();
  MEM_free(p);  // the block's record says it is freed: nothing is freed again
  int local = 0;
  MEM_free(&local);
  std::string out = testing::internal::GetCapturedStdout();
  char want[256];
  // The addresses are formatted with %p here too, so the comparison does not depend on how the
  // platform writes a pointer.
  std::snprintf(want, sizeof want,
                "MEM: attempt to MEM_free a block at %p that has already been freed\n"
                "MEM: attempt to MEM_free a block at %p that was not previously allocated\n",
                static_cast<void*>(p), static_cast<void*>(&local));
  EXPECT_EQ(out, want);
}

TEST_F(TrackedMemory, LeaksAndReallocation) {
  void* first = MEM_malloc(10);
  void* second = MEM_malloc(20);
  MEM_free(first);
  // Only the block of 20 bytes is outstanding now, so the report must have exactly one line and
  // not mention the freed one.
  testing::internal::CaptureStdout();
  MEM_report_leaks();
  char want[128];
  std::snprintf(want, sizeof want, "MEM: Memory block not yet freed at %p length 20\n", second);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), want);

  auto* block = static_cast<unsigned char*>(MEM_malloc(10));
  for (int i = 0; i < 10; ++i) block[i] = static_cast<unsigned char>(i);
  // Growing from 10 to 40 keeps bytes 0 to 9 and gives the 30 new ones the fill value; shrinking
  // to 4 keeps 0, 1, 2, 3. After each call only the returned pointer may be used.
  auto* grown = static_cast<unsigned char*>(MEM_realloc(block, 40));
  ASSERT_NE(grown, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(grown[i], i);
  for (int i = 10; i < 40; ++i) EXPECT_EQ(grown[i], 0xA3);
  auto* shrunk = static_cast<unsigned char*>(MEM_realloc(grown, 4));
  EXPECT_EQ(std::vector<unsigned char>(shrunk, shrunk + 4), (std::vector<unsigned char>{0, 1, 2, 3}));
  EXPECT_EQ(MEM_realloc(shrunk, 0), nullptr) << "a size of 0 frees the block";
  MEM_free(second);
}

TEST_F(TrackedMemory, CallocRefusesAnOverflowingProduct) {
  // 65536 * 65536 is 2^32, more than a 32-bit int holds, and -1 is no count. Both calls give null
  // and leave the counter alone; the good one for 3 * 5 = 15 bytes adds 1.
  int before = ms_num_times_malloced;
  testing::internal::CaptureStderr();
  EXPECT_EQ(MEM_calloc(65536, 65536), nullptr);
  EXPECT_EQ(MEM_calloc(-1, 8), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("MEM: (1032)"), std::string::npos) << err;
  EXPECT_EQ(ms_num_times_malloced, before);
  auto* z = static_cast<unsigned char*>(MEM_calloc(3, 5));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(z, z + 15), std::vector<unsigned char>(15, 0));
  EXPECT_EQ(ms_num_times_malloced, before + 1);
  MEM_free(z);
}

TEST_F(TrackedMemory, BlocksOnLists) {
  void* block = reinterpret_cast<void*>(1);
  EXPECT_EQ(MEM_malloc_list(8, &block, 32000), -2) << "no such list";
  ASSERT_NE(block, nullptr);
  MEM_free(block);  // it is on no list: still the caller's
  short list = list_gethandle();
  void* a;
  void* b;
  EXPECT_EQ(MEM_malloc_list(8, &a, list), 0);
  EXPECT_EQ(MEM_malloc_list(8, &b, list), 0);
  EXPECT_EQ(varn_list_size(list), 2);
  // Killing the list releases its two blocks, so they need no MEM_free. The size of -1 shows that
  // the handle is no longer known.
  EXPECT_EQ(MEM_free_list(list), 0);
  EXPECT_EQ(varn_list_size(list), -1);
  testing::internal::CaptureStdout();
  MEM_report_leaks();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "killing the list freed its blocks";
}

TEST(Lists, QueuesStacksAndCursors) {
  list_kill_all();
  short first = list_gethandle(), second = list_gethandle();
  EXPECT_EQ(second, first + 1);
  char a = 'a', b = 'b', c = 'c';
  void* got;
  // Adding with list_enque and taking with list_deque keeps the order; list_push with list_pop
  // reverses it. Both loops end when the empty list gives a result other than 0.
  for (char* x : {&a, &b, &c}) list_enque(first, x);
  std::string order;
  while (list_deque(first, &got) == 0) order += *static_cast<char*>(got);
  EXPECT_EQ(order, "abc");
  for (char* x : {&a, &b, &c}) list_push(first, x);
  order.clear();
  while (list_pop(first, &got) == 0) order += *static_cast<char*>(got);
  EXPECT_EQ(order, "cba");
  EXPECT_EQ(list_pop(first, &got), 10);

  // Cursor rules.
  list_add_at_tail(first, &a);
  list_add_at_tail(first, &b);
  EXPECT_EQ(list_position_next(first), 0);
  EXPECT_EQ(list_look_curr_data(first, &got), 0);
  EXPECT_EQ(got, &a) << "a fresh cursor moves to the head";
  EXPECT_EQ(list_position_next(first), 0);
  EXPECT_EQ(list_position_next(first), 9) << "at the tail";
  EXPECT_EQ(list_look_curr_data(first, &got), 0);
  EXPECT_EQ(got, &b);
  list_position_first(first);
  // The step itself returns 0 although it unsets the cursor; only the next look reports 9.
  EXPECT_EQ(list_position_prev(first), 0);
  EXPECT_EQ(list_look_curr_data(first, &got), 9) << "stepping back from the head leaves no current element";
  list_position_last(first);
  // The cursor stands on b, so the list becomes a, c, b.
  EXPECT_EQ(list_add_before_cur_pos(first, &c), 0);
  EXPECT_EQ(list_look_curr_data(first, &got), 0);
  EXPECT_EQ(got, &c) << "inserted between, it becomes current";
  EXPECT_EQ(list_del_at_cur_pos(first, &got), 0);
  EXPECT_EQ(list_look_curr_data(first, &got), 0);
  EXPECT_EQ(got, &a) << "the current moves to the previous element";
  while (list_pop(first, &got) == 0) {
  }

  list_add_at_tail(first, &a);
  list_position_first(first);
  list_del_from_end(first, &got);
  list_add_at_tail(first, &b);
  EXPECT_EQ(list_look_curr_data(first, &got), 9) << "the emptied list's cursor stays unset";

  // The callback returns 0 for a match. list_search itself gives 0 for found, 1 for not found and
  // 10 for an unknown list, while adding to an unknown list gives 11.
  auto match = [](void* want, void*, void* data) { return *static_cast<char*>(data) == *static_cast<char*>(want) ? 0 : 1; };
  EXPECT_EQ(list_search(first, &b, nullptr, match, &got), 0);
  EXPECT_EQ(got, &b);
  EXPECT_EQ(list_search(first, &c, nullptr, match, &got), 1);
  EXPECT_EQ(list_search(30000, &c, nullptr, match, &got), 10);
  EXPECT_EQ(list_add_at_head(30000, &a), 11);
  while (list_pop(first, &got) == 0) {  // the data here are not the allocator's: taken off first
  }
  EXPECT_EQ(list_search(first, &c, nullptr, match, &got), 1);

  EXPECT_EQ(list_kill(second), 0);
  EXPECT_EQ(list_kill(first), 0);
  short third = list_gethandle();
  EXPECT_EQ(third, second + 1) << "the last list's handle is not given again";
  list_kill_all();
  EXPECT_EQ(list_numlists(), 0);
}

TEST(Lists, HandlesPastTheTopContinueWithReuse) {
  list_kill_all();
  // One below the largest short, so the next handle is 32767. The one after cannot be 32768 and
  // has to come from the low range, and h3 must differ from h2, which is still in use.
  list_handle_ctr = 32766;
  handle_wrapped = 0;
  short h1 = list_gethandle();
  EXPECT_EQ(h1, 32767);
  short h2 = list_gethandle();
  EXPECT_GE(h2, 1);
  EXPECT_LE(h2, 32759) << "never negative";
  short h3 = list_gethandle();
  EXPECT_NE(h3, h2);
  EXPECT_GE(h3, 1);
  list_kill_all();
  // Other tests expect consecutive handles, so the counter and the wrap mark are put back.
  list_handle_ctr = 0;
  handle_wrapped = 0;
}

}  // namespace TALVANE_UNITY_ID
