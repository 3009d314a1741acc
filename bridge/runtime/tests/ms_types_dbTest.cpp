/*
 * Covers the lookups of node, job, resource, media and jukebox types, then the suppression of
 * repeated datagram messages. Constant tables are searched by number or name, while the run-time
 * lists are global pointers to packed, zero-separated names that the test fills itself. The repeat
 * lists are process-wide too and depend on the time, so their fixture empties them and replaces
 * the clock around each case.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/ms_proc.h"
#include "bridge/runtime/ms_types_db.h"
#include "bridge/runtime/ms_udp.h"

namespace TALVANE_UNITY_ID {

TEST(TypeTables, ConstantTablesAndPredicates) {
  EXPECT_STREQ(ms_get_nodetype_name(17), "UNIX_VIA_TCPIP_LINUX");
  EXPECT_STREQ(ms_get_nodetype_name(0), "UNKNOWN");
  EXPECT_STREQ(ms_get_nodetype_name(24), "UNKNOWN");
  EXPECT_EQ(ms_get_nodetype("NAS_VIA_NDMP"), 18);
  EXPECT_EQ(ms_get_nodetype(nullptr), 0);
  ASSERT_NE(jobtype_info_find(48), nullptr);
  EXPECT_STREQ(jobtype_info_find(48)->name, "VMWARE_IV_RRP");
  // The row index is not the job number: number 48 sits in row 50, so callers have to go through
  // the search.
  EXPECT_EQ(jobtype_info_find(48), &jobtype_tab[50]);
  const resourcetype_info* keyring = resourcetype_info_find_from_name("KEYRING");
  ASSERT_NE(keyring, nullptr);
  EXPECT_EQ(keyring->number, 13);
  EXPECT_STREQ(keyring->display_name, "Key_Ring");
  EXPECT_EQ(resourcetype_info_find_from_name("keyring"), nullptr);
  EXPECT_EQ(nodetype_info_get_count() + jobtype_info_get_count() + resourcetype_info_get_count(), 23 + 51 + 13);
  EXPECT_EQ(is_via_ipx_by_index(3), 1);
  EXPECT_NE(is_novell_server_by_index(3), 0);
  EXPECT_NE(is_unix_server_by_index(17), 0);
  EXPECT_EQ(is_via_tcpip_by_index(18), 0);
  EXPECT_EQ(is_via_viapi_by_index(23), 1);
  EXPECT_EQ(is_unix_server_by_index(99), 0);
  EXPECT_STREQ(ms_get_jobtype(20), "backup_SAP");
  // This lookup has no name for 48 although jobtype_info_find knows the number; the two are not
  // interchangeable.
  EXPECT_EQ(ms_get_jobtype(48), nullptr);
}

TEST(TypeTables, RunTimeListsAndHelpers) {
  char media[] = "LTO\0DLT";  // with its closing zero: 8 bytes
  // The globals point into local arrays of this test, so ms_reset_db_info_buffer has to run before
  // they go out of scope.
  db_media_type_buf = media;
  db_media_type_buf_len = 8;
  db_total_media_type = 2;
  // The length counts the closing zero, and the result is the position in the list starting at 1;
  // 0 means not found.
  EXPECT_EQ(is_media_type("DLT", 4), 2);
  EXPECT_EQ(is_media_type("LT", 3), 0);
  // RES_MEDIATYPE is accepted without being in the list, and still is after the reset below.
  EXPECT_EQ(is_media_type("RES_MEDIATYPE", 14), 1);
  EXPECT_EQ(is_media_type("DLT", 15), 0);
  const char* name = nullptr;
  EXPECT_EQ(get_media_type(2, &name), 2);
  EXPECT_STREQ(name, "DLT");
  EXPECT_EQ(get_media_type(3, &name), 0);
  char nodes[] = "UNIX_VIA_TCPIP\0NOVELL_VIA_TCPIP\0NOVELL_VIA_IPX";
  db_node_type_buf = nodes;
  db_node_type_buf_len = sizeof nodes;
  EXPECT_EQ(is_via_ipx_by_nodetype("NOVELL_VIA_IPX"), 1);
  EXPECT_NE(is_novell_server_by_nodetype("NOVELL_VIA_TCPIP"), 0);
  EXPECT_EQ(is_novell_server_by_nodetype("UNIX_VIA_TCPIP"), 0);
  char jukes[] = "JB1\0JB2";
  // A record is a name, five numbers and a text, split at colons. The text is the rest of the
  // record, so "second:text" keeps its own colon.
  char info[] = "JB1:1:2:3:4:5:first text\0JB2:6:7:8:9:10:second:text";
  db_jukebox_type_buf = jukes;
  db_jukebox_type_buf_len = sizeof jukes;
  db_total_jukebox_type = 2;
  db_jukebox_type_info_buf = info;
  db_jukebox_type_info_buf_len = sizeof info;
  short f[5];
  const char* text = nullptr;
  EXPECT_EQ(get_jukebox_type_info("JB2", 4, &f[0], &f[1], &f[2], &f[3], &f[4], &text), 2);
  EXPECT_EQ(std::vector<short>(f, f + 5), (std::vector<short>{6, 7, 8, 9, 10}));
  EXPECT_STREQ(text, "second:text");
  EXPECT_EQ(get_jukebox_type_info("JB3", 4, &f[0], &f[1], &f[2], &f[3], &f[4], &text), 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(ms_reset_db_info_buffer(), 0);
  EXPECT_EQ(db_media_type_buf, nullptr);
  EXPECT_EQ(is_media_type("DLT", 4), 0);
  EXPECT_EQ(is_media_type("RES_MEDIATYPE", 14), 1);

  EXPECT_EQ(db_atoi("12:7", 4, ':'), 12);
  EXPECT_EQ(db_atoi("123456", 6, ':'), 0);
  EXPECT_EQ(db_atoi(nullptr, 3, ':'), 0);
  EXPECT_EQ(ms_count_element("a,b,c", ','), 3);
  // A trailing separator does not open another element.
  EXPECT_EQ(ms_count_element("a,b,c,", ','), 3);
  EXPECT_EQ(ms_count_element("", ','), 0);
  const char* element = nullptr;
  EXPECT_EQ(is_substring_exist("b", 1, "a,b,c", 5, ',', &element), 2);
  // The pointer leads into the searched list and is not cut at the separator, hence "b,c".
  EXPECT_STREQ(element, "b,c");
  // The array must be writable: iscomment cuts the text in place to the given length.
  char comment[64] = "a comment";
  EXPECT_EQ(iscomment(comment, 1), 1);
  EXPECT_STREQ(comment, "a");
}

time_t g_now = 1000000;
time_t testNow() { return g_now; }

// Repeat windows on a clock the test moves.
class RepeatLists : public testing::Test {
 protected:
  // The lists outlive a test case, so they are emptied before and after it.
  void SetUp() override {
    tessrt::setClock(testNow);
    g_now = 1000000;
    free_UDP_job_list();
  }
  void TearDown() override {
    free_UDP_job_list();
    tessrt::setClock(nullptr);
  }
  // Reports whether the message would go out now. Asking also records the message and changes its
  // repeat count, so the order of calls matters.
  static bool sent(int job, short number, short length) {
    short send = 0;
    EXPECT_EQ(UDP_msg_process(job, number, length, &send), 0);
    return send == 1;
  }
};

TEST_F(RepeatLists, RepetitionsAreHeldBackWithinTheWindow) {
  EXPECT_TRUE(sent(0, 42, 80));
  int held = 0;
  for (int i = 0; i < 1001; ++i) held += !sent(0, 42, 80);
  EXPECT_EQ(held, 1001);
  EXPECT_TRUE(sent(0, 42, 80)) << "the 1002nd repetition goes out and starts a new count";
  EXPECT_FALSE(sent(0, 42, 80));
  EXPECT_TRUE(sent(0, 42, 81)) << "another length is another message";
  g_now += 60;
  EXPECT_FALSE(sent(0, 42, 80)) << "60 s after the last sent one is still within the window";
  g_now += 1;
  EXPECT_TRUE(sent(0, 42, 80));
  // The total of suppressed messages survives a new count: 1001 from the loop, one after the
  // restart and one at 60 s.
  EXPECT_EQ(is_UDP_job_exist(0)->skipped, 1001 + 1 + 1);
}

TEST_F(RepeatLists, FullListsGiveUpTheirOldest) {
  for (short n = 1; n <= 100; ++n) ASSERT_TRUE(sent(0, n, 10));
  EXPECT_TRUE(sent(0, 101, 10));
  EXPECT_EQ(is_UDP_job_exist(0)->msg_count, 100);
  // Messages 1 to 100 fill the list; number 101 pushes out number 1, which leaves 2 as the oldest.
  EXPECT_EQ(is_UDP_job_exist(0)->first->msgnum, 2);
  EXPECT_TRUE(sent(0, 1, 10)) << "the evicted message counts as new";
  // Job 7 has a limit of 20 where job 0 has 100, so the 21st message evicts one.
  for (short n = 1; n <= 21; ++n) ASSERT_TRUE(sent(7, n, 10));
  EXPECT_EQ(is_UDP_job_exist(7)->msg_count, 20);
  // Jobs 0 and 7 and these 99 make 101, one more than the 100 jobs kept.
  for (int job = 100; job < 199; ++job) ASSERT_TRUE(sent(job, 1, 1));
  EXPECT_EQ(is_UDP_jobs_full(), 1);
  EXPECT_EQ(is_UDP_job_exist(0), nullptr) << "the job entered first gave way";
  EXPECT_NE(is_UDP_job_exist(7), nullptr);
}

}  // namespace TALVANE_UNITY_ID
