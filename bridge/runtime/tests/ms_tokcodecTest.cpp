/*
 * Pins down the token format byte by byte: a type byte, then a little-endian value, with a 2-byte
 * length before the contents of a string. Writers and readers take the address of a cursor and
 * move it forward, so the tests check the cursor as well as the return code. Later cases skip and
 * rewrite tokens in place, pass buffers between the codec and drel::cmstream in both directions,
 * and compare the tracing forms with the plain ones.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/cmstream.h"
#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_memor.h"
#include "bridge/runtime/ms_toks.h"

namespace TALVANE_UNITY_ID {

// Copies the half-open range [start, end) as unsigned bytes, so that 0xFE compares as 254 even
// where char is signed.
std::vector<unsigned char> bytesOf(const char* start, const char* end) {
  return std::vector<unsigned char>(reinterpret_cast<const unsigned char*>(start),
                                    reinterpret_cast<const unsigned char*>(end));
}

TEST(TokenCodec, WritersLayTokensAndStopAtTheEnd) {
  struct Case {
    const char* what;
    std::function<short(char**, char*)> put;
    // Distance from the start of the buffer to the end pointer given to the writer; it may be
    // smaller than the token.
    int room;
    short rc;
    // Cursor movement expected after the call, on failure too: parts written before the room ran
    // out stay counted.
    int advanced;
    std::vector<unsigned char> bytes;
  };
  // The string rows show where a write can stop: with room 0 the type byte fails (-2), with 2 the
  // length fails after 1 byte (-3), and with 5 the text fails after 3 bytes (-4). A blob stores
  // its length plus one and appends a zero, so 3 bytes become length 4 and 7 bytes in total.
  const std::vector<Case> cases = {
      {"string", [](char** p, char* e) { return TOK_putstring(p, e, "abc", 3); }, 16, 0, 6, {4, 3, 0, 'a', 'b', 'c'}},
      {"empty string", [](char** p, char* e) { return TOK_putstring(p, e, "", 0); }, 16, 0, 3, {4, 0, 0}},
      {"negative length", [](char** p, char* e) { return TOK_putstring(p, e, "abc", -1); }, 16, -1, 0, {}},
      {"string without its bytes' room", [](char** p, char* e) { return TOK_putstring(p, e, "abc", 3); }, 5, -4, 3,
       {4, 3, 0}},
      {"string without a length's room", [](char** p, char* e) { return TOK_putstring(p, e, "abc", 3); }, 2, -3, 1, {4}},
      {"string without a type's room", [](char** p, char* e) { return TOK_putstring(p, e, "abc", 3); }, 0, -2, 0, {}},
      {"blob", [](char** p, char* e) { return TOK_putblob(p, e, "abc", 3); }, 16, 0, 7, {4, 4, 0, 'a', 'b', 'c', 0}},
      {"short in exactly 3 bytes", [](char** p, char* e) { return TOK_putshort(p, e, -2); }, 3, 0, 3, {2, 0xFE, 0xFF}},
      {"short in 2 bytes", [](char** p, char* e) { return TOK_putshort(p, e, 7); }, 2, -1, 1, {2}},
      {"keyword", [](char** p, char* e) { return TOK_putkeyword(p, e, 3580); }, 8, 0, 3, {1, 0xFC, 0x0D}},
      {"long", [](char** p, char* e) { return TOK_putlong(p, e, 1); }, 8, 0, 5, {3, 1, 0, 0, 0}},
      {"address", [](char** p, char* e) { return TOK_putaddress(p, e, 258); }, 8, 0, 5, {5, 2, 1, 0, 0}},
      {"char", [](char** p, char* e) { return TOK_putchar(p, e, 'x'); }, 8, 0, 2, {7, 'x'}},
      {"double", [](char** p, char* e) { return TOK_putdouble(p, e, 1.5); }, 16, 0, 9,
       {9, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"vlong", [](char** p, char* e) {
         // The writer takes the 8-byte value by address, hence the local variable.
         unsigned long long v = 0x0102030405060708ULL;
         return TOK_putvlong(p, e, &v);
       }, 16, 0, 9, {10, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"vlong without its room", [](char** p, char* e) {
         unsigned long long v = 1;
         return TOK_putvlong(p, e, &v);
       }, 8, -1, 1, {10}},
  };
  for (const Case& c : cases) {
    char buffer[32] = {};
    char* p = buffer;
    EXPECT_EQ(c.put(&p, buffer + c.room), c.rc) << c.what;
    EXPECT_EQ(p - buffer, c.advanced) << c.what;
    EXPECT_EQ(bytesOf(buffer, buffer + c.bytes.size()), c.bytes) << c.what;
  }
}

TEST(TokenCodec, StringReadersKeepLengthsHonest) {
  char blob[16];
  char* p = blob;
  ASSERT_EQ(TOK_putblob(&p, blob + sizeof blob, "abc", 3), 0);
  char* q = blob;
  char* bytes = nullptr;
  short length = 0;
  EXPECT_EQ(TOK_getblob(&q, &bytes, &length), 0);
  // The stored length is 4; the blob reader takes off the closing zero that the blob writer
  // counted.
  EXPECT_EQ(length, 3);
  EXPECT_EQ(std::string(bytes, 3), "abc");
  // The cursor still moves past that zero, so the next token would be read from the right place.
  EXPECT_EQ(q, p);

  char empty[] = {4, 0, 0};
  q = empty;
  // A non-null start value makes it visible that the reader itself clears the pointer for an empty
  // string.
  bytes = blob;
  EXPECT_EQ(TOK_getstring(&q, &bytes, &length), 0);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(length, 0);

  // The length bytes FF FF read as the short -1. The reader refuses it with the cursor already
  // past the type and length, 3 bytes in.
  char negative[] = {4, '\xFF', '\xFF', 'z'};
  q = negative;
  bytes = blob;
  EXPECT_EQ(TOK_getstring(&q, &bytes, &length), -2);
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(q, negative + 3);

  // The allocating reader refuses the length before it allocates anything.
  MEM_init_check();
  short list = list_gethandle();
  // Taken after list_gethandle, so that an allocation made for the handle cannot disturb the
  // comparison below.
  int before = ms_num_times_malloced;
  q = negative;
  char* block = blob;
  EXPECT_EQ(TOK_getstring_alloc(&q, &block, &length, list), -2);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(ms_num_times_malloced, before);
  char four[] = {4, 4, 0, 'w', 'x', 'y', 'z'};
  q = four;
  EXPECT_EQ(TOK_getstring_alloc(&q, &block, &length, list), 0);
  EXPECT_EQ(std::string(block, 4), "wxyz");
  // 1 type byte, 2 length bytes and 4 characters make 7.
  EXPECT_EQ(q, four + 7);
  EXPECT_EQ(TOK_grabstring(list, &block, "hi", 2), 0);
  EXPECT_EQ(std::string(block, 2), "hi");
  // The blocks from TOK_getstring_alloc and TOK_grabstring belong to the list and are released
  // together here; block must not be used afterwards.
  MEM_free_list(list);
  MEM_end_check();

  // A long token with value 1. The string and short readers look at the type first and leave the
  // cursor alone on a mismatch, which lets the long reader take the same token afterwards.
  char notString[] = {3, 1, 0, 0, 0};
  q = notString;
  int value = 0;
  EXPECT_EQ(TOK_getstring(&q, &bytes, &length), -1);
  short s = 0;
  EXPECT_EQ(TOK_getshort(&q, &s), -1);
  EXPECT_EQ(q, notString) << "a reader of the wrong kind does not move";
  EXPECT_EQ(TOK_getlong(&q, &value), 0);
  EXPECT_EQ(value, 1);
}

TEST(TokenCodec, SkippingAndSubstitutionKnowEveryKind) {
  char buffer[64];
  char* p = buffer;
  char* end = buffer + sizeof buffer;
  unsigned long long v = 9;
  ASSERT_EQ(TOK_putrepltok(&p, end, 7), 0);
  ASSERT_EQ(TOK_putchar(&p, end, 'c'), 0);
  ASSERT_EQ(TOK_putdouble(&p, end, 2.0), 0);
  ASSERT_EQ(TOK_putvlong(&p, end, &v), 0);
  ASSERT_EQ(TOK_putlong(&p, end, 5), 0);
  ASSERT_EQ(TOK_putstring(&p, end, "hello", 5), 0);
  ASSERT_EQ(TOK_putrepltok(&p, end, 9), 0);
  ASSERT_EQ(TOK_putrepltok(&p, end, 7), 0);
  char* q = buffer;
  EXPECT_EQ(TOK_skipnitems(&q, 6), 0);
  // The sizes of the six skipped tokens in writing order: replacement token, char, double, vlong,
  // long and string (1 + 2 + 5), 38 bytes together.
  EXPECT_EQ(q - buffer, 5 + 2 + 9 + 9 + 5 + 8);
  // Tokens of type 8 whose key is 7 become address tokens of type 5 holding 258, bytes 02 01 00
  // 00. Both kinds take 5 bytes, so the rewrite happens in place and nothing behind it moves. The
  // result is the number replaced: the first and the last token.
  EXPECT_EQ(TOK_scanrepltoksub(buffer, p, 7, 258), 2);
  EXPECT_EQ(bytesOf(buffer, buffer + 5), (std::vector<unsigned char>{5, 2, 1, 0, 0}));
  EXPECT_EQ(static_cast<unsigned char>(q[0]), 8) << "the REPLTOK of key 9 stays";
  // p stands behind the last token, so p[-5] is that token's type byte.
  EXPECT_EQ(static_cast<unsigned char>(p[-5]), 5);

  // A whole keyword token of 3 bytes, then type 6, which the codec does not know.
  char bad[] = {1, 5, 0, 6, 0};
  q = bad;
  EXPECT_EQ(TOK_skipnitems(&q, 2), -1);
  EXPECT_EQ(q, bad + 4) << "one past the unknown type byte";
  EXPECT_EQ(TOK_scanrepltoksub(bad, bad + sizeof bad, 1, 1), -1);
  // Type 8 and two of the four key bytes. The key seen so far would match 7, so the scan has to
  // check the end before it writes.
  char cut[] = {8, 7, 0};
  EXPECT_EQ(TOK_scanrepltoksub(cut, cut + sizeof cut, 7, 1), -1) << "a token cut by the end is not rewritten";
  EXPECT_EQ(cut[0], 8);
}

TEST(TokenCodec, NumbersAndText) {
  EXPECT_EQ(TOK_atoi("123", 3), 123);
  EXPECT_EQ(TOK_atoi("123", 2), 12);
  EXPECT_EQ(TOK_atoi("123", 0), 0);
  char text[8];
  // The last argument is the room including the closing zero: "-45" needs exactly 4.
  EXPECT_EQ(TOK_itoa(-45, text, 4), 0);
  EXPECT_STREQ(text, "-45");
  EXPECT_EQ(TOK_itoa(12345, text, 3), -1);
  EXPECT_EQ(TOK_itoa(0, text, 2), 0);
  EXPECT_STREQ(text, "0");
}

// Every kind the stream class and the codec share reads back through the other.
TEST(TokenCodec, TheStreamClassAndTheCodecReadEachOther) {
  char buffer[256];
  char* p = buffer;
  char* end = buffer + sizeof buffer;
  // The highest and lowest bits are set, so a lost sign bit or swapped halves would change the
  // value.
  unsigned long long big = 0x8000000000000001ULL;
  ASSERT_EQ(TOK_putkeyword(&p, end, 3580), 0);
  ASSERT_EQ(TOK_putshort(&p, end, -300), 0);
  ASSERT_EQ(TOK_putlong(&p, end, -70000), 0);
  ASSERT_EQ(TOK_putchar(&p, end, -5), 0);
  ASSERT_EQ(TOK_putdouble(&p, end, -0.25), 0);
  ASSERT_EQ(TOK_putvlong(&p, end, &big), 0);
  // Length 5 includes the closing zero of "text", matching the way the stream class counts its
  // texts.
  ASSERT_EQ(TOK_putstring(&p, end, "text", 5), 0);
  drel::cmstream in(buffer, static_cast<int>(p - buffer));
  drel::keyword_t k;
  short s;
  int l;
  signed char c;
  double d;
  long long v;
  char* text = nullptr;
  in >> k >> s >> l >> c >> d >> v >> text;
  EXPECT_EQ(static_cast<int>(k), 3580);
  EXPECT_EQ(s, -300);
  EXPECT_EQ(l, -70000);
  EXPECT_EQ(c, -5);
  EXPECT_EQ(d, -0.25);
  EXPECT_EQ(static_cast<unsigned long long>(v), big);
  EXPECT_STREQ(text, "text");
  // The stream allocated this text with new[] and left it to the caller.
  delete[] text;
  EXPECT_EQ(in.position, p - buffer);

  char other[256];
  drel::cmstream out(other, sizeof other);
  // The getters below must run in this same order, since a reader refuses a token of another type.
  out << drel::keyword_t(20303) << static_cast<short>(9) << 123456 << static_cast<signed char>('q') << 3.5
      << static_cast<long long>(-2) << "abc";
  char* q = other;
  short kw, sh;
  int lv;
  char ch;
  double dv;
  long long vl;
  char* bytes;
  short length;
  EXPECT_EQ(TOK_getkeyword(&q, &kw), 0);
  EXPECT_EQ(TOK_getshort(&q, &sh), 0);
  EXPECT_EQ(TOK_getlong(&q, &lv), 0);
  EXPECT_EQ(TOK_getchar(&q, &ch), 0);
  EXPECT_EQ(TOK_getdouble(&q, &dv), 0);
  EXPECT_EQ(TOK_getvlong(&q, &vl), 0);
  EXPECT_EQ(TOK_getstring(&q, &bytes, &length), 0);
  EXPECT_EQ(kw, 20303);
  EXPECT_EQ(sh, 9);
  EXPECT_EQ(lv, 123456);
  EXPECT_EQ(ch, 'q');
  EXPECT_EQ(dv, 3.5);
  EXPECT_EQ(vl, -2);
  EXPECT_EQ(length, 4) << "the stream class counts the text's zero";
  EXPECT_STREQ(bytes, "abc");
  EXPECT_EQ(q - other, out.position);

  // A text of 32767 bytes and more goes with the stream's escape, which the codec does not take.
  std::vector<char> large(40000);
  drel::cmstream wide(large.data(), static_cast<int>(large.size()));
  // 32766 characters and the closing zero make 32767, the smallest length that takes the escape.
  std::string many(32766, 'x');
  wide << many.c_str();
  q = large.data();
  EXPECT_EQ(TOK_getstring(&q, &bytes, &length), -2);
}

TEST(TokenCodec, TracingFormsWriteWhatThePlainOnesWrite) {
  char plain[32], traced[32];
  char* p = plain;
  char* t = traced;
  ASSERT_EQ(TOK_putblob(&p, plain + sizeof plain, "blob", 4), 0);
  ASSERT_EQ(X_TOK_putblob("b", &t, traced + sizeof traced, "blob", 4), 0);
  EXPECT_EQ(bytesOf(plain, p), bytesOf(traced, t));
  ASSERT_EQ(X_TOK_putlong("n", &t, traced + sizeof traced, 77), 0);
  // Two bytes hold the type but not the 4-byte value, so the write fails. The two whole tokens
  // before it are unaffected, and the reads below start again at traced.
  EXPECT_EQ(X_TOK_putlong("n", &t, t + 2, 1), -1);
  char* r = traced;
  char* bytes;
  short length;
  int n;
  EXPECT_EQ(X_TOK_getblob("b", &r, &bytes, &length), 0);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(X_TOK_getlong("n", &r, &n), 0);
  EXPECT_EQ(n, 77);
}

}  // namespace TALVANE_UNITY_ID
