/*
 * Exercises the typed put and get calls over a tree of named values. Each case fills a fresh tree,
 * reads the values back either as stored text or through the typed getters, and deletes the tree
 * at the end. Numbers are kept as text, so both the text form and its conversion back are checked.
 * Getters that hand out memory take a list handle, and one call on that list releases it all.
 * Array and pointer folders work as a begin and end pair, and names resolve inside the open folder
 * between the two.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/mdat_stree.h"
#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"

namespace TALVANE_UNITY_ID {

TEST(MessageDataTrees, StringsKeepTheirCountedZero) {
  stree* t = stree_new(nullptr);
  short list = list_gethandle();
  // The length 4 counts the terminating zero of "abc", and the getter below hands back the same
  // four bytes with the zero included.
  ASSERT_EQ(mdat_stree_put_string_vr_(t, "abc", 4, "s"), 0);
  EXPECT_STREQ(stree_get(t, "s"), "abc");
  char* bytes = nullptr;
  short_vr length = 0;
  ASSERT_EQ(mdat_stree_get_string_vr_(t, &bytes, &length, "s", list), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(std::string(bytes, 4), std::string("abc\0", 4));
  // With length 0 the text argument is not stored. The value still reads back as length 1, the
  // terminating zero alone, which keeps it apart from an absent name with its null pointer and
  // length 0.
  ASSERT_EQ(mdat_stree_put_string_vr_(t, "ignored", 0, "e"), 0);
  ASSERT_EQ(mdat_stree_get_string_vr_(t, &bytes, &length, "e", list), 0);
  EXPECT_EQ(length, 1);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(mdat_stree_get_string_vr_(t, &bytes, &length, "absent", list), 0);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(length, 0);
  char* text = nullptr;
  EXPECT_EQ(mdat_stree_get_cstring_vr_(t, &text, "absent", list), 0);
  EXPECT_STREQ(text, "") << "an absent text loads as an allocated empty one";
  ASSERT_EQ(mdat_stree_put_uchar_vr_(t, 0, "z"), 0);
  int n = 0;
  stree_getn(t, "z", &n);
  EXPECT_EQ(n, 1) << "a zero byte is a value of length 1";
  MEM_free_list(list);
  stree_delete(t);
}

TEST(MessageDataTrees, NumbersLoadOnlyWhatFits) {
  stree* t = stree_new(nullptr);
  // Two hundred digits are too long to convert: the getter returns 32 and the field keeps its 7.
  ASSERT_EQ(stree_put(t, "long", std::string(200, '1').c_str()), 0);
  short_vr s = 7;
  EXPECT_EQ(mdat_stree_get_short_vr_(t, &s, "long"), 32);
  EXPECT_EQ(s, 7);
  ASSERT_EQ(stree_put(t, "word", "abc"), 0);
  EXPECT_EQ(mdat_stree_get_short_vr_(t, &s, "word"), 0);
  EXPECT_EQ(s, 7) << "a value that does not parse leaves the field";
  // An absent name sets the field to 0, while an unparsable value leaves it. Both return 0, so the
  // status cannot tell them apart.
  EXPECT_EQ(mdat_stree_get_short_vr_(t, &s, "absent"), 0);
  EXPECT_EQ(s, 0);
  vlong_vr v{5, 5};
  EXPECT_EQ(mdat_stree_get_vlong_vr_(t, &v, "absent"), 0);
  EXPECT_EQ(v.low + v.high, 0u);
  // This is 2^64, one more than two 32-bit words can hold.
  ASSERT_EQ(stree_put(t, "big", "18446744073709551616"), 0);
  EXPECT_EQ(mdat_stree_get_vlong_vr_(t, &v, "big"), -1);
  vlong_vr max{0xFFFFFFFFu, 0xFFFFFFFFu};
  ASSERT_EQ(mdat_stree_put_vlong_vr_(t, &max, "max"), 0);
  EXPECT_STREQ(stree_get(t, "max"), "18446744073709551615");
  ASSERT_EQ(mdat_stree_put_double_vr_(t, 0.1, "d"), 0);
  double d = 0;
  EXPECT_EQ(mdat_stree_get_double_vr_(t, &d, "d"), 0);
  EXPECT_EQ(d, 0.1) << "%.20g keeps every bit";
  ASSERT_EQ(mdat_stree_put_ushort_vr_(t, 65535, "u"), 0);
  EXPECT_STREQ(stree_get(t, "u"), "65535");
  // 0x100000005 is 2^32 + 5, so 5 is what remains in the low 32 bits.
  ASSERT_EQ(mdat_stree_put_time_t_(t, static_cast<time_t>(0x100000005LL), "when"), 0);
  EXPECT_STREQ(stree_get(t, "when"), "5") << "a time keeps its low 32 bits";
  stree_delete(t);
}

TEST(MessageDataTrees, FoldersOfArraysAndPointers) {
  stree* t = stree_new(nullptr);
  ASSERT_EQ(mdat_stree_put_array_begin(t, 3, "list"), 0);
  // Stored inside the folder "list", which is why line-by-line reads of "e" work only after the
  // matching get_array_begin.
  EXPECT_EQ(mdat_stree_put_long_vr_(t, 9, "e"), 0);
  EXPECT_EQ(mdat_stree_put_array_end(t), 0);
  EXPECT_EQ(mdat_stree_put_array_begin(t, 3, "list"), 0) << "an existing folder is accepted";
  EXPECT_EQ(mdat_stree_put_array_end(t), 0);
  ASSERT_EQ(mdat_stree_put_ptr_begin(t, 42, "p"), 0);
  EXPECT_EQ(mdat_stree_put_ptr_end(t), 0);
  short_vr count = 0, has = 0;
  ASSERT_EQ(mdat_stree_get_array_begin(t, &count, "list"), 0);
  EXPECT_EQ(count, 3);
  EXPECT_STREQ(stree_get(t, "e"), "9") << "the array's folder is current until its end";
  EXPECT_EQ(mdat_stree_get_array_end(t), 0);
  ASSERT_EQ(mdat_stree_get_ptr_begin(t, &has, "p"), 0);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(mdat_stree_get_ptr_end(t), 0);
  EXPECT_EQ(mdat_stree_get_mdata_begin(t, "nothing"), 36);
  stree_delete(t);
}

}  // namespace TALVANE_UNITY_ID
