/*
 * Pins the byte layout that drel::cmstream gives to typed values: a type byte, then the value in
 * little-endian order. The tests compare the written bytes with literals, or open a second stream
 * over them and read the values back in the order they were written. Damaged records and a full
 * buffer must throw msg_exception_parse_error.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/cmstream.h"

namespace TALVANE_UNITY_ID {

using Bytes = std::vector<unsigned char>;

// Cuts the result at the stream's final position, so the unused rest of the buffer stays out of
// the comparison.
template <typename Write>
Bytes written(Write write, int size = 1 << 16) {
  std::vector<unsigned char> buffer(static_cast<size_t>(size));
  drel::cmstream s(buffer.data(), size);
  write(s);
  return Bytes(buffer.begin(), buffer.begin() + s.position);
}

// Text lengths count the closing zero, so an empty text has length 1. A float travels as an
// eight-byte double. A vector is a short count and then one full token per element: three ints
// take 3 + 3 * 5 = 18 bytes.
TEST(CmStream, TokensHaveTheirByteLayout) {
  struct Case {
    const char* what;
    std::function<void(drel::cmstream&)> write;
    Bytes bytes;
  };
  const Case cases[] = {
      {"int 1", [](drel::cmstream& s) { s << 1; }, {3, 1, 0, 0, 0}},
      {"keyword 5", [](drel::cmstream& s) { s << drel::keyword_t(5); }, {1, 5, 0}},
      {"short -2", [](drel::cmstream& s) { s << static_cast<short>(-2); }, {2, 0xFE, 0xFF}},
      {"float 1.5", [](drel::cmstream& s) { s << 1.5f; }, {9, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"empty text", [](drel::cmstream& s) { s << ""; }, {4, 1, 0, 0}},
      {"char", [](drel::cmstream& s) { s << static_cast<signed char>(-1); }, {7, 0xFF}},
      {"vlong", [](drel::cmstream& s) { s << 0x0102030405060708LL; }, {10, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"int vector", [](drel::cmstream& s) { s << std::vector<int>{1, 2, 3}; },
       {2, 3, 0, 3, 1, 0, 0, 0, 3, 2, 0, 0, 0, 3, 3, 0, 0, 0}},
      {"empty vector", [](drel::cmstream& s) { s << std::vector<short>{}; }, {2, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.write), c.bytes) << c.what;
}

// With its zero, the first text has length 32766, 0x7FFE, which still fits the short form. One
// character more gives 0x7FFF: FF FF is written as the length and the real one follows in four
// bytes, a header of 7 instead of 3.
TEST(CmStream, LongTextsUseTheEscapedLength) {
  std::string t32765(32765, 'x'), t32766(32766, 'x');
  Bytes a = written([&](drel::cmstream& s) { s << t32765.c_str(); });
  ASSERT_EQ(a.size(), 3u + 32766u);
  EXPECT_EQ(Bytes(a.begin(), a.begin() + 3), (Bytes{4, 0xFE, 0x7F}));
  Bytes b = written([&](drel::cmstream& s) { s << t32766.c_str(); });
  ASSERT_EQ(b.size(), 7u + 32767u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 7), (Bytes{4, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0}));
  drel::cmstream r(b.data(), static_cast<int>(b.size()));
  char* text = nullptr;
  r >> text;
  EXPECT_EQ(std::string(text), t32766);
  delete[] text;
}

TEST(CmStream, ReadsBackWhatItWrote) {
  std::vector<unsigned char> buffer(256);
  drel::cmstream w(buffer.data(), 256);
  w << drel::keyword_t(-1) << static_cast<unsigned short>(65535) << 42 << 1.25 << 7LL << "abc";
  drel::cmstream r(buffer.data(), w.position);
  drel::keyword_t k;
  unsigned short u;
  int i;
  double d;
  long long v;
  char* text;
  r >> k >> u >> i >> d >> v >> text;
  EXPECT_EQ(k.value, -1);
  EXPECT_EQ(u, 65535);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(d, 1.25);
  EXPECT_EQ(v, 7);
  EXPECT_STREQ(text, "abc");
  delete[] text;
  std::vector<int> into{9, 9};
  std::vector<unsigned char> vb = written([](drel::cmstream& s) { s << std::vector<int>{1, 2, 3}; });
  drel::cmstream rv(vb.data(), static_cast<int>(vb.size()));
  // Reading a vector appends, so the two nines stay in front.
  rv >> into;
  EXPECT_EQ(into, (std::vector<int>{9, 9, 1, 2, 3}));
}

// FE FF is a length of -2, not the escape FF FF. The escaped length 0x7FFFFFFF would overflow an
// int once a position is added to it, and the count 100 has a single element behind it.
TEST(CmStream, WrongKindsAndDamagedRecordsAreParseErrors) {
  struct Case {
    const char* what;
    Bytes bytes;
    std::function<void(drel::cmstream&)> read;
    std::string message;  // empty: any parse error
  };
  const Case cases[] = {
      {"int at type 8", {8, 0, 0, 0, 0}, [](drel::cmstream& s) { int v; s >> v; },
       "Message exception: parse error for tok.  Expected (LONG), got (UNKNOWN)"},
      {"string at a short", {2, 1, 0}, [](drel::cmstream& s) { char* t; s >> t; },
       "Message exception: parse error for tok.  Expected (STRING), got (SHORT)"},
      {"empty record", {}, [](drel::cmstream& s) { int v; s >> v; }, ""},
      {"cut int", {3, 1, 0}, [](drel::cmstream& s) { int v; s >> v; }, ""},
      {"length past the end", {4, 9, 0, 'a'}, [](drel::cmstream& s) { char* t; s >> t; }, ""},
      {"negative length", {4, 0xFE, 0xFF, 'a'}, [](drel::cmstream& s) { char* t; s >> t; }, ""},
      {"long length past the end", {4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},
       [](drel::cmstream& s) { char* t; s >> t; }, ""},
      {"vector count past the end", {2, 100, 0, 3, 1, 0, 0, 0},
       [](drel::cmstream& s) { std::vector<int> v; s >> v; }, ""},
  };
  for (const auto& c : cases) {
    Bytes data = c.bytes;
    drel::cmstream s(data.data(), static_cast<int>(data.size()));
    try {
      c.read(s);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const drel::msg_exception_parse_error& e) {
      if (!c.message.empty()) {
        EXPECT_EQ(std::string(e.what()), c.message) << c.what;
      }
    }
  }
}

// The first int ends at 5 of 8 bytes. The second would end at 10 and the text at 5 + 3 + 7 = 15;
// both throw, and position stays at 5.
TEST(CmStream, AWriterStopsAtTheEndOfItsBuffer) {
  unsigned char buffer[8];
  drel::cmstream s(buffer, 8);
  s << 1;
  EXPECT_THROW(s << 2, drel::msg_exception_parse_error);
  EXPECT_THROW(s << "abcdef", drel::msg_exception_parse_error);
  EXPECT_EQ(s.position, 5);
}

}  // namespace TALVANE_UNITY_ID
