/*
 * Checks the message data types along the three ways they travel: as tokens on the wire, as copies
 * in memory and as folders in a string tree. Creators return the bytes written and parsers 0,
 * while a negative result gives the place of the item that failed, the keyword being 1 and reqid
 * 2. Comparison functions generated from the field lists name the first field that differs.
 * Strings are a length and a pointer, so the tests also pin who owns the characters: the wire
 * buffer, a memory list or the caller.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/mdat.h"
#include "bridge/runtime/mdat_stree.h"
#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"

namespace TALVANE_UNITY_ID {

std::vector<unsigned char> bytesOf(const char* start, int n) {
  return std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(start),
                                    reinterpret_cast<const unsigned char*>(start) + n);
}

// The length counts the closing zero, and the result points at the given characters without
// copying them, so they must outlive it.
string_vr sv(const char* text) { return string_vr{static_cast<short_vr>(std::strlen(text) + 1), const_cast<char*>(text)}; }

// Strings are equal by content, whatever their pointers. With length 0 the pointers are not
// touched, so a null string can be compared.
bool same(const string_vr& a, const string_vr& b) {
  return a.length == b.length && (a.length == 0 || std::memcmp(a.bytes, b.bytes, static_cast<size_t>(a.length)) == 0);
}
bool same(const vlong_vr& a, const vlong_vr& b) { return a.low == b.low && a.high == b.high; }
template <typename T>
bool same(const T& a, const T& b) {
  return a == b;
}

// Returns the name of the first field that differs, so a failed check shows which one it was; kind
// is not needed because the overloads of same choose by type.
#define SAME_FIELD(kind, n) \
  if (!same(a.n, b.n)) return std::string(#n);
#define COMPARER(T)                                                         \
  std::string differs(const mdat_##T& a, const mdat_##T& b) {             \
    if (a.reqid != b.reqid) return "reqid";                                \
    MDAT_FIELDS_##T(SAME_FIELD) return "";                                 \
  }
// Generates one differs overload per data type. reqid is compared apart because the field lists do
// not carry it.
MDAT_DATA_TYPES(COMPARER)
#undef COMPARER
#undef SAME_FIELD

TEST(MessageFamilies, RequestStatusOnTheWire) {
  char ok[] = "ok";
  mdat_request_status rs{5, 0, {3, ok}};
  char buffer[32];
  // Fifteen bytes: the keyword 3580 (0x0DFC) takes 3, the two shorts 3 each, and the string 3 for
  // its header plus 3 for "ok" and its zero.
  ASSERT_EQ(msg_create_request_status(&rs, buffer, buffer + sizeof buffer), 15);
  EXPECT_EQ(bytesOf(buffer, 15), (std::vector<unsigned char>{0x01, 0xFC, 0x0D, 0x02, 0x05, 0x00, 0x02, 0x00, 0x00, 0x04,
                                                             0x03, 0x00, 0x6F, 0x6B, 0x00}));
  // The room decides which item fails: 14 bytes lack one for the string, item 4; 2 bytes cannot
  // hold the keyword, item 1; 4 bytes hold the keyword but not reqid, item 2.
  EXPECT_EQ(msg_create_request_status(&rs, buffer, buffer + 14), -4);
  EXPECT_EQ(msg_create_request_status(&rs, buffer, buffer + 2), -1);
  EXPECT_EQ(msg_create_request_status(&rs, buffer, buffer + 4), -2);
  ASSERT_EQ(mdat_msg_create_request_status(&rs, buffer, buffer + sizeof buffer, 3580), 15);
  mdat_request_status back{};
  EXPECT_EQ(mdat_msg_parse_request_status(buffer, &back, 3580), 0);
  EXPECT_EQ(back.reqid, 5);
  EXPECT_EQ(back.reqrc, 0);
  EXPECT_EQ(back.req_msgp.length, 3);
  EXPECT_EQ(back.req_msgp.bytes, buffer + 12) << "the string points into the buffer";
  // A readable keyword of another value gives the positive 3, apart from the negative codes for
  // items that do not read. With keyword 0 none is expected, so the keyword token stands where
  // reqid should be: -2.
  EXPECT_EQ(mdat_msg_parse_request_status(buffer, &back, 3579), 3);
  EXPECT_EQ(mdat_msg_parse_request_status(buffer, &back, 0), -2);
  mdat_request_status after{};
  // This parser starts behind the keyword, hence the three bytes skipped, although the creator of
  // the same family writes one.
  EXPECT_EQ(msg_parse_request_status(buffer + 3, &after), 0);
  EXPECT_EQ(after.reqid, 5);

  mdat_emsg e{1, 42, 'E', sv("mod"), 7, 99, sv("line")};
  char one[64], two[64];
  int n1 = msg_create_emsg_log(&e, one, one + sizeof one);
  int n2 = msg_create_msglog_startwatch_response(&e, two, two + sizeof two);
  ASSERT_GT(n1, 0);
  EXPECT_EQ(bytesOf(one, n1), bytesOf(two, n2));

  mdat_msglog empty{};
  char big[128];
  EXPECT_EQ(msg_create_msglog_mailone(&empty, big, big + sizeof big), 68);
  // One byte short of 68, so just the last item fails. Item 20 less the keyword and reqid is the
  // eighteenth field of the list.
  EXPECT_EQ(msg_create_msglog_mailone(&empty, big, big + 67), -20) << "the eighteenth field did not fit";
}

// Every data type with every field set comes back field by field from the wire, a copy and a tree.
TEST(MessageFamilies, EveryDataTypeRoundTrips) {
  // The halves differ, so a swap would show, and the low one has its top bit set, so a sign
  // extension would too.
  vlong_vr offset{0x89ABCDEFu, 0x01234567u};
  mdat_request_status rs{1, -2, sv("status")};
  mdat_next_file_list nfl{2, 300, -70000};
  mdat_jobtask jt{3, 123456, -9};
  mdat_srjobtask sj{4, 1, 2, -3, 4};
  char data[] = "chunk bytes";
  mdat_data_chunk dc{5, offset, sv(data), sv("r1"), 4000000000u};
  mdat_lgctl lg{6, sv("me"), 1765000000, 7, -8};
  mdat_emsg em{7, 1234, 'W', sv("module"), 12, -1, sv("the line")};
  mdat_msglog ml{8,       sv("req"), 1765000001, 9,       sv("E"),   sv("10.0.0.1"), sv("mod"), 3,       4,  100000,
                 sv("x"), 5,         6,          sv("mc"), sv("ma"), sv("job"),     7,         -7,      sv("drv")};
  // Data chunks are the one type here whose parse, copy and tree calls take a list for their
  // strings.
  short list = list_gethandle();
  stree* tree = stree_new(nullptr);
  ASSERT_NE(tree, nullptr);

// Sends one object through wire, copy and tree and compares after each. The buffer lives until the
// end of the block because parsed strings may point into it. A null folder name puts the object
// under its type's name, as the text checked below shows; reading from a missing folder returns 0
// and leaves the object as it was.
#define ROUND_TRIP(T, object, keyword, extra_parse, extra_copy, extra_get)                                    \
  {                                                                                                            \
    char buffer[512];                                                                                          \
    int n = mdat_msg_create_##T(&object, buffer, buffer + sizeof buffer, keyword);                             \
    ASSERT_GT(n, 0) << #T;                                                                                     \
    mdat_##T parsed{};                                                                                         \
    EXPECT_EQ(mdat_msg_parse_##T(buffer, &parsed extra_parse, keyword), 0) << #T;                              \
    EXPECT_EQ(differs(object, parsed), "") << #T " parse";                                                    \
    mdat_##T copy{};                                                                                           \
    char scratch[2][64] = {};                                                                                  \
    (void)scratch;                                                                                             \
    EXPECT_EQ(mdat_copy_##T(&copy, &object extra_copy), 0) << #T;                                              \
    EXPECT_EQ(differs(object, copy), "") << #T " copy";                                                       \
    EXPECT_EQ(mdat_stree_put_##T(tree, &object, nullptr), 0) << #T;                                            \
    mdat_##T loaded{};                                                                                         \
    EXPECT_EQ(mdat_stree_get_##T(tree, &loaded, nullptr extra_get), 0) << #T;                                  \
    EXPECT_EQ(differs(object, loaded), "") << #T " tree";                                                     \
    mdat_##T untouched{};                                                                                      \
    EXPECT_EQ(mdat_stree_get_##T(tree, &untouched, "missing" extra_get), 0) << #T;                             \
    EXPECT_EQ(differs(untouched, mdat_##T{}), "") << #T " missing folder";                                    \
  }
#define NONE
// The comma belongs to the macro: it adds an argument to the call, while NONE adds nothing, so one
// ROUND_TRIP serves both signatures.
#define WITH_LIST , list
  ROUND_TRIP(request_status, rs, 3580, NONE, NONE, NONE)
  ROUND_TRIP(next_file_list, nfl, 1011, NONE, NONE, NONE)
  ROUND_TRIP(jobtask, jt, 1, NONE, NONE, NONE)
  ROUND_TRIP(srjobtask, sj, 2, NONE, NONE, NONE)
  ROUND_TRIP(data_chunk, dc, 3, WITH_LIST, WITH_LIST, WITH_LIST)
  ROUND_TRIP(lgctl, lg, 3700, NONE, NONE, NONE)
  ROUND_TRIP(emsg, em, 3371, NONE, NONE, NONE)
  ROUND_TRIP(msglog, ml, 3699, NONE, NONE, NONE)
#undef ROUND_TRIP
#undef NONE
#undef WITH_LIST
  char text[4096];
  int length = 0;
  ASSERT_EQ(stree_write(tree, text, sizeof text, &length), 0);
  EXPECT_NE(std::string(text).find("emsg={reqid=\"7\",emsgnum=\"1234\",emsgclass=\"W\",modulename=\"module\""),
            std::string::npos)
      << text;
  stree_delete(tree);
  MEM_free_list(list);
}

TEST(MessageFamilies, ParsersStopAtTheFirstWrongField) {
  mdat_jobtask jt{3, 1, 2};
  char buffer[32];
  int n = mdat_msg_create_jobtask(&jt, buffer, buffer + sizeof buffer, 9);
  ASSERT_EQ(n, 3 + 3 + 5 + 5);
  // The tokens start at 0 (keyword), 3 (reqid), 6 (jobid) and 11 (taskid). Type 2 is a short, so
  // item 4 fails after jobid was stored.
  buffer[11] = 2;  // taskid is no LONG now
  mdat_jobtask back{};
  EXPECT_EQ(mdat_msg_parse_jobtask(buffer, &back, 9), -4);
  EXPECT_EQ(back.jobid, 1) << "the fields read before stay";
  buffer[6] = 9;
  EXPECT_EQ(mdat_msg_parse_jobtask(buffer, &back, 9), -3);
  // The body parser starts behind reqid, at 3 + 3 = 6, yet numbers its items as the whole message
  // does, so jobid is still item 3.
  char* cursor = buffer + 6;
  EXPECT_EQ(mdat_parse_jobtask(&cursor, &back), -3);
  EXPECT_EQ(cursor, buffer + 6) << "a failed body leaves the cursor";
  EXPECT_EQ(mdat_msg_parse_jobtask(buffer + 3, &back, 9), -1) << "no KEYWORD where one is expected";
}

TEST(MessageFamilies, ChunkStringsCopyOntoTheList) {
  char source[] = "ab\0zz";
  mdat_data_chunk from{1, {0, 0}, {5, source}, {0, nullptr}, 0};
  short list = list_gethandle();
  mdat_data_chunk to{};
  // With a list, the bytes are a new block on it that lasts until the list is freed; a null string
  // stays null.
  mdat_copy_data_chunk(&to, &from, list);
  ASSERT_NE(to.data.bytes, nullptr);
  EXPECT_NE(to.data.bytes, source);
  EXPECT_EQ(to.data.length, 5);
  EXPECT_EQ(std::string(to.data.bytes, 5), std::string("ab\0\0\0", 5)) << "bytes up to the first zero, then zeros";
  EXPECT_EQ(to.reserved1.bytes, nullptr);
  char own[5] = {'q', 'q', 'q', 'q', 'q'};
  mdat_data_chunk into{};
  into.data.bytes = own;
  // Without a list, the copy goes into the bytes the target already has, so the caller must
  // provide room for the full length. The q filling proves that the tail is zeroed and not left
  // alone.
  mdat_copy_data_chunk(&into, &from, 0);
  EXPECT_EQ(std::string(own, 5), std::string("ab\0\0\0", 5));
  char buffer[64];
  int n = mdat_msg_create_data_chunk(&from, buffer, buffer + sizeof buffer, 1);
  ASSERT_GT(n, 0);
  mdat_data_chunk parsed{};
  ASSERT_EQ(mdat_msg_parse_data_chunk(buffer, &parsed, list, 1), 0);
  EXPECT_TRUE(parsed.data.bytes < buffer || parsed.data.bytes >= buffer + sizeof buffer) << "a copy on the list";
  EXPECT_EQ(parsed.reserved1.bytes, nullptr);
  MEM_free_list(list);
}

}  // namespace TALVANE_UNITY_ID
