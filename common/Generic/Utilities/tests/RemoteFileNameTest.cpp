#include "common/Generic/Utilities/RemoteFileName.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

#include "common/Generic/Utilities/tests/LocaleTestSupport.h"

namespace {

TEST(RemoteFileNameTest, SplitsHostAndPath) {
  struct Case {
    const char* name;
    int result;
    std::string host, path;
    int prefixLength;
  } cases[] = {
      {"host:/data/f", 1, "host", "/data/f", 5},
      {"ab:/", 1, "ab", "/", 3},
      {"C:/data", 0, "", "", 0},          // a drive letter is no host
      {"/data/host:/x", 0, "", "", 0},    // the first separator is a slash
      {"dir\\host:/x", 0, "", "", 0},
      {"host:data", 0, "", "", 0},        // no slash after the colon
      {"host", 0, "", "", 0},
      {"", 0, "", "", 0},
      {"h\xc3\xa9te:/p", 1, "h\xc3\xa9te", "/p", 6},
  };
  for (const auto& c : cases) {
    const char *host = "x", *path = "x", *prefix = "x";
    int hostLength = -1, pathLength = -1, prefixLength = -1;
    EXPECT_EQ(parse_remote_file_name(c.name, &host, &hostLength, &path, &pathLength, &prefix, &prefixLength),
              c.result)
        << c.name;
    if (c.result == 0) {
      EXPECT_TRUE(host == nullptr && path == nullptr && prefix == nullptr) << c.name;
      EXPECT_TRUE(hostLength == 0 && pathLength == 0 && prefixLength == 0) << c.name;
      continue;
    }
    EXPECT_EQ(std::string(host, hostLength), c.host);
    EXPECT_EQ(std::string(path, pathLength), c.path);
    EXPECT_EQ(prefix, c.name);
    EXPECT_EQ(prefixLength, c.prefixLength);
  }
}

TEST(RemoteFileNameTest, SpanWalksWholeCharacters) {
  ScopedLocale utf8("C.UTF-8");
  ASSERT_TRUE(utf8.ok());
  // U+2F2F encodes as E2 BC AF: its bytes are no slash, and the span must not stop inside it.
  struct Case {
    const char *text, *set;
    size_t span;
  } cases[] = {
      {"ab/c", "/", 2},
      {"abc", "/", 3},
      {"", "/", 0},
      {"\xe2\xbc\xaf/x", "/", 3},
      {"a\xc3\xa9z", "\xc3\xa9", 1},  // a multibyte member of the set
      {"a\xff/", "/", 2},              // an invalid byte is skipped as one byte
  };
  for (const auto& c : cases) EXPECT_EQ(locale_string_span(c.text, c.set), c.span) << c.text;
}

TEST(RemoteFileNameTest, NetworkPathsAreNotRecognised) {
  int a = 7, b = 7, c = 7, d = 7, e = 7;
  EXPECT_EQ(parse_network_path("//server/share/p", &a, &b, &c, &d, &e), 0);
  EXPECT_TRUE(a == 7 && b == 7 && c == 7 && d == 7 && e == 7);
}

}  // namespace
