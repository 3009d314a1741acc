/*
 * Checks the quoted-string helpers and the string tree against exact return codes and text. The
 * tree tests start from a parsed text or an empty tree, change it with calls such as stree_put and
 * stree_mk_folder, and compare what stree_write gives through the written helper. Most steps
 * within a test share one tree and build on the state left by earlier ones, including the current
 * folder, so their order matters.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/sbuff.h"
#include "bridge/runtime/stree.h"

namespace TALVANE_UNITY_ID {

std::string written(stree* t) {
  char text[512];
  // Starting at -1 makes a stree_write that leaves the length unset fail the comparison. The
  // expected length leaves out the closing zero.
  int length = -1;
  EXPECT_EQ(stree_write(t, text, sizeof text, &length), 0);
  EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
  return text;
}

TEST(QuotedStrings, EscapesRoundTripAndRoomIsExact) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Even if each of the 256 bytes became a four-character escape, 1024 characters, two quotes and
  // the zero would fit.
  std::vector<char> text(2048);
  ASSERT_EQ(buff_put_qstr(text.data(), static_cast<int>(text.size()), all.data(), 256), 0);
  std::string quoted(text.data());
  // Octal 303 is byte 195, so this shows a byte above 127 leaving as an escape.
  EXPECT_NE(quoted.find("\\303"), std::string::npos);
  EXPECT_NE(quoted.find("\\t"), std::string::npos);
  EXPECT_NE(quoted.find("\\000"), std::string::npos);
  char back[300];
  int length = 0;
  ASSERT_EQ(buff_get_qstr(quoted.c_str(), static_cast<int>(quoted.size()), back, sizeof back, &length), 0);
  EXPECT_EQ(std::string(back, static_cast<size_t>(length)), all);

  struct Case {
    std::string in;
    int capacity;
    short rc;
    std::string out;
  };
  // Spaces before the opening quote are skipped, but a newline there gives 42, as does a missing
  // closing quote. Capacity counts the closing zero: "abc" fails with 40 in 3 bytes and fits in 4.
  for (const Case& c : {Case{"\"a\\tb\"", 8, 0, "a\tb"}, Case{"  \"x\"", 8, 0, "x"}, Case{"\n\"x\"", 8, 42, ""},
                        Case{"\"\\101\"", 8, 0, "A"}, Case{"\"\\1x2\"", 8, 0, std::string(1, '\1')},
                        Case{"\"abc\"", 3, 40, ""}, Case{"\"abc\"", 4, 0, "abc"}, Case{"\"abc", 8, 42, ""},
                        Case{"\"a\\", 8, 42, ""}, Case{"\"\\q\"", 8, 0, "q"}}) {
    length = -1;
    EXPECT_EQ(buff_get_qstr(c.in.c_str(), static_cast<int>(c.in.size()), back, c.capacity, &length), c.rc) << c.in;
    if (c.rc == 0) EXPECT_EQ(std::string(back, static_cast<size_t>(length)), c.out) << c.in;
  }
  char small[8];
  // Four characters, two quotes and the closing zero need 7 bytes, so 6 is one short.
  EXPECT_EQ(buff_put_qstr(small, 6, "abcd", 4), 40);
  EXPECT_EQ(buff_put_qstr(small, 7, "abcd", 4), 0);
  EXPECT_STREQ(small, "\"abcd\"");
  EXPECT_EQ(cistrcmp("Key", "kEY"), 0);
  EXPECT_LT(cistrcmp("ab", "abc"), 0);
}

TEST(StringTrees, KeysResolveFromRootOrCurrentFolder) {
  stree* t = stree_new("{a=\"1\",b={c=\"2\"}}");
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* key;
    const char* value;
  };
  // A trailing or doubled slash and "." or ".." inside a key are tolerated, while ".." above the
  // root finds nothing. A folder such as b has no value to get.
  for (const Case& c : {Case{"a", "1"}, Case{"/b/c", "2"}, Case{"b/c/", "2"}, Case{"b", nullptr}, Case{"./a", "1"},
                        Case{"b/../a", "1"}, Case{"//a", "1"}, Case{"1a", nullptr}, Case{"a-b", nullptr},
                        Case{"a.b", nullptr}, Case{"..", nullptr}}) {
    const char* got = stree_get(t, c.key);
    if (c.value) EXPECT_STREQ(got, c.value) << c.key;
    else EXPECT_EQ(got, nullptr) << c.key;
  }
  EXPECT_EQ(stree_key_is_folder(t, "b"), 1);
  EXPECT_EQ(stree_key_is_value(t, "b"), 0);
  for (const char* bad : {"1a", "a-b", "a.b"}) {
    EXPECT_EQ(stree_put(t, bad, "v"), 36) << bad;
    EXPECT_EQ(stree_key_exists(t, bad), 0) << bad;
  }
  // From here relative keys resolve in b, so "d" lands at /b/d and the key walk sees b's keys.
  EXPECT_EQ(stree_set_folder(t, "b"), 0);
  EXPECT_EQ(stree_put(t, "d", "4"), 0);
  EXPECT_STREQ(stree_get(t, "/b/d"), "4");
  EXPECT_STREQ(stree_get_first_key(t), "c");
  EXPECT_STREQ(stree_get_next_key(t, "c"), "d");
  EXPECT_EQ(stree_get_next_key(t, "d"), nullptr);
  // Removing the current folder leaves relative keys without a base: the put answers 39 until an
  // absolute stree_set_folder restores one.
  EXPECT_EQ(stree_rm_folder(t, "/b"), 0);
  EXPECT_EQ(stree_put(t, "e", "5"), 39);
  EXPECT_EQ(stree_get(t, "e"), nullptr);
  EXPECT_EQ(stree_set_folder(t, "/"), 0);
  EXPECT_EQ(written(t), "{a=\"1\"}");
  stree_delete(t);
}

TEST(StringTrees, FoldersAndValuesKeepTheirKinds) {
  stree* t = stree_new(nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(written(t), "{}");
  EXPECT_EQ(stree_put(t, "x", "a\"b"), 0);
  EXPECT_EQ(written(t), "{x=\"a\\\"b\"}");
  // A put does not create missing parents; y must be made first.
  EXPECT_EQ(stree_put(t, "y/z", "1"), 36);
  EXPECT_EQ(stree_mk_folder(t, "y"), 0);
  EXPECT_EQ(stree_put(t, "y/z", "1"), 0);
  EXPECT_EQ(stree_mk_folder(t, "y"), 38);
  EXPECT_EQ(stree_put(t, "y", "v"), 37);
  EXPECT_EQ(stree_remove(t, "y"), 37);
  EXPECT_EQ(stree_put(t, "x", nullptr), 35);
  EXPECT_EQ(stree_remove(t, "x"), 0);
  EXPECT_EQ(stree_remove(t, "x"), 36);
  EXPECT_EQ(stree_rm_folder(t, "y"), 0);
  EXPECT_EQ(stree_rm_folder(t, "/"), 36) << "the root stays";
  char tiny[4];
  int length;
  EXPECT_EQ(stree_put(t, "k", "long value"), 0);
  // Too little room answers 40, even with a capacity of zero.
  EXPECT_EQ(stree_write(t, tiny, sizeof tiny, &length), 40);
  EXPECT_EQ(stree_write(t, tiny, 0, &length), 40);
  int n = 0;
  EXPECT_EQ(stree_putn(t, "k", "ab\0cd", 5), 0);
  const char* v = stree_getn(t, "k", &n);
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::string(v, 5), std::string("ab\0\0\0", 5)) << "the copy stops at a zero and fills with zeros";
  stree_delete(t);
}

TEST(StringTrees, ReadingTheTextForm) {
  struct Case {
    const char* text;
    short rc;
    const char* after;
  };
  // A failed read keeps what it had already stored, as the unclosed {a="1" shows. A repeated value
  // key takes the later value, but a key cannot change between folder and value: that gives 35 and
  // the first one stays.
  for (const Case& c : {Case{"{a=\"1\"b=\"2\"}", 0, "{a=\"1\",b=\"2\"}"},
                        Case{"{a=\"1\" b=\"2\"}", 0, "{a=\"1\", b=\"2\"}"},
                        Case{"{a=\"1\",}", 0, "{a=\"1\"}"},
                        Case{"{a}", 42, "{}"},
                        Case{"{a=\"1\"", 42, "{a=\"1\"}"},
                        Case{"{a=\"1\",a=\"2\"}", 0, "{a=\"2\"}"},
                        Case{"{a={},a=\"x\"}", 35, "{a={}}"},
                        Case{"{a=\"x\",a={}}", 35, "{a=\"x\"}"},
                        Case{"x", 42, "{}"},
                        Case{"{j={id=\"7\",name=\"nightly\"},flag=\"y\"}", 0, "{j={id=\"7\",name=\"nightly\"},flag=\"y\"}"}}) {
    stree* t = stree_new(nullptr);
    EXPECT_EQ(stree_read(t, c.text), c.rc) << c.text;
    EXPECT_EQ(written(t), c.after) << c.text;
    stree_delete(t);
    stree* made = stree_new(c.text);
    EXPECT_EQ(made == nullptr, c.rc != 0) << c.text << ": a text that does not read makes no tree";
    stree_delete(made);
  }
  // The longest value accepted is 1023 characters; 1024 answers 40, and so does a name of 1024.
  std::string fits = "{v=\"" + std::string(1023, 'v') + "\"}";
  std::string over = "{v=\"" + std::string(1024, 'v') + "\"}";
  std::string longName = "{" + std::string(1024, 'n') + "=\"1\"}";
  stree* t = stree_new(nullptr);
  EXPECT_EQ(stree_read(t, fits.c_str()), 0);
  EXPECT_EQ(std::strlen(stree_get(t, "v")), 1023u);
  EXPECT_EQ(stree_read(t, over.c_str()), 40);
  EXPECT_EQ(stree_read(t, longName.c_str()), 40);
  stree_delete(t);
}

}  // namespace TALVANE_UNITY_ID
