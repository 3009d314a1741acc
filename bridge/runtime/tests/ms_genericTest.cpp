/*
 * Builds messages with msg_create_generic, reads them back with msg_parse_generic and dumps them
 * with msg_tok_dump, comparing raw bytes, returned values and printed log lines. A format such as
 * "i%S" names the items and the caller passes pointers for them, so one format can drive both
 * directions. Within a test, buffer_ carries the bytes from the building call to the parsing or
 * dumping call. The global vhdebug selects tracing and dumping, so a test sets it before the call
 * whose output it examines.
 */
#include "cmake/TestSupport.h"

#include "bridge/runtime/ms_generic.h"
#include "bridge/runtime/ms_list.h"
#include "bridge/runtime/ms_toks.h"
#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/tests/checks_catalogue.h"

namespace TALVANE_UNITY_ID {

using Bytes = std::vector<unsigned char>;
using Lines = std::vector<std::string>;

class GenericMessages : public checks_test::CatalogueTest {
 protected:
  // Copies the first n bytes as unsigned values, so a byte such as 0x87 does not compare as a
  // negative char. n must not exceed the 256 bytes of buffer_.
  Bytes bytes(int n) const { return Bytes(buffer_, buffer_ + n); }
  char buffer_[256] = {};
};

TEST_F(GenericMessages, BuildAndParseTheIssueExample) {
  short s = 5;
  char* t = const_cast<char*>("ab");
  // The 12 bytes are a keyword token of 3 (01, then 0C 00), a short token of 3 (02, then 05 00)
  // and a string token of 6 (04, the length 03 00, then a, b and NUL). With a null length pointer
  // the string's own length plus its NUL travels.
  EXPECT_EQ(msg_create_generic(buffer_, buffer_ + sizeof buffer_, 12, "i%S", &s, &t, nullptr), 12);
  EXPECT_EQ(bytes(12), (Bytes{0x01, 0x0C, 0x00, 0x02, 0x05, 0x00, 0x04, 0x03, 0x00, 0x61, 0x62, 0x00}));
  char other[64];
  // Keyword 0 writes no keyword token, which leaves 12 - 3 = 9 bytes.
  EXPECT_EQ(msg_create_generic(other, other + sizeof other, 0, "i%S", &s, &t, nullptr), 9);
  EXPECT_EQ(Bytes(other, other + 9), Bytes(buffer_ + 3, buffer_ + 12));

  unsigned short keyword = 0;
  short value = 0;
  char* text = nullptr;
  short length = 0;
  int consumed = 0;
  // List handle 0 asks for no copy, so text points into buffer_ at 3 + 3 + 3 = 9, past the
  // string's code and length. The pointer lasts only as long as the buffer's contents.
  EXPECT_EQ(msg_parse_generic(buffer_, &consumed, 0, "k%i%S", &keyword, &value, &text, &length), 0);
  EXPECT_EQ(keyword, 12);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(text, buffer_ + 9);  // into the buffer
  EXPECT_EQ(length, 3);
  EXPECT_EQ(consumed, 12);

  // With a list the text is copied onto it.
  short list = list_gethandle();
  EXPECT_EQ(msg_parse_generic(buffer_, &consumed, list, "k%i%S", &keyword, &value, &text, &length), 0);
  EXPECT_NE(text, buffer_ + 9);
  EXPECT_STREQ(text, "ab");
  EXPECT_EQ(varn_list_size(list), 1);
  // "s" points into the buffer whatever the list.
  EXPECT_EQ(msg_parse_generic(buffer_, nullptr, list, "k%i%s", &keyword, &value, &text, &length), 0);
  EXPECT_EQ(text, buffer_ + 9);
  list_kill(list);
}

TEST_F(GenericMessages, EveryItemTravels) {
  int32_t l = -7, chunk = 1, filex = 2, job = 3, task = 4;
  int16_t i = -2, fs = 5, nodetype = 17, partition = 9, reqid = 1000;
  uint16_t k = 3580;
  char c = 'q';
  double d = -2.5;
  vlong_vr v{0x89ABCDEFu, 0x01234567u};
  void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(0x12345678u));
  const char* s = "text";
  short sLength = 3;  // the given length travels: "tex"
  const char* format = "l%C%F%J%T%i%G%N%P%R%k%c%d%v%p%s%S";
  char* sText = const_cast<char*>(s);
  char* nullText = nullptr;
  int n = msg_create_generic(buffer_, buffer_ + sizeof buffer_, 0, format, &l, &chunk, &filex, &job, &task, &i, &fs,
                             &nodetype, &partition, &reqid, &k, &c, &d, &v, &p, &sText, &sLength, &nullText, nullptr);
  // Five 32-bit items take 5 bytes each, five 16-bit items 3, the keyword 3, the char 2, the
  // double 9, the vlong_vr 9, the address 5, the string 3 + 3 and the null string 3 without text:
  // 77 in all.
  ASSERT_EQ(n, 5 * 5 + 5 * 3 + 3 + 2 + 9 + 9 + 5 + (3 + 3) + 3);

  int32_t l2, chunk2, filex2, job2, task2;
  int16_t i2, fs2, nodetype2, partition2, reqid2;
  uint16_t k2;
  char c2;
  double d2;
  vlong_vr v2{};
  // All bits start set, so a parser that stored only 32 bits would leave the upper half of a
  // 64-bit pointer wrong.
  void* p2 = reinterpret_cast<void*>(~uintptr_t{0});
  char* s2 = nullptr;
  char* null2 = sText;
  // null2 starts non-null and null2Length at -1, which shows that the parser writes both for a
  // null string.
  short s2Length = 0, null2Length = -1;
  int consumed = 0;
  ASSERT_EQ(msg_parse_generic(buffer_, &consumed, 0, format, &l2, &chunk2, &filex2, &job2, &task2, &i2, &fs2,
                              &nodetype2, &partition2, &reqid2, &k2, &c2, &d2, &v2, &p2, &s2, &s2Length, &null2,
                              &null2Length),
            0);
  EXPECT_EQ(consumed, n);
  EXPECT_EQ(std::vector<int32_t>({l2, chunk2, filex2, job2, task2}), std::vector<int32_t>({l, chunk, filex, job, task}));
  EXPECT_EQ(std::vector<int16_t>({i2, fs2, nodetype2, partition2, reqid2}),
            std::vector<int16_t>({i, fs, nodetype, partition, reqid}));
  EXPECT_EQ(k2, k);
  EXPECT_EQ(c2, c);
  EXPECT_EQ(d2, d);
  EXPECT_EQ(v2.low, v.low);
  EXPECT_EQ(v2.high, v.high);
  // The 32 bits of an address fill the whole pointer variable, zero-extended.
  EXPECT_EQ(p2, p);
  EXPECT_EQ(std::string(s2, static_cast<size_t>(s2Length)), "tex");
  EXPECT_EQ(null2, nullptr);
  EXPECT_EQ(null2Length, 0);
}

TEST_F(GenericMessages, OnlyTheLowHalfOfAnAddressTravels) {
  void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(0xABCD000087654321ull));
  ASSERT_EQ(msg_create_generic(buffer_, buffer_ + sizeof buffer_, 0, "p", &p), 5);
  // The upper half 0xABCD0000 is dropped; the token is its code and 0x87654321 with the low byte
  // first.
  EXPECT_EQ(bytes(5), (Bytes{0x05, 0x21, 0x43, 0x65, 0x87}));
  void* back = nullptr;
  ASSERT_EQ(msg_parse_generic(buffer_, nullptr, 0, "p", &back), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(back), 0x87654321u);
}

TEST_F(GenericMessages, FailuresAreReported) {
  std::string longFormat(256, 'i');
  short s = 1;
  EXPECT_EQ(msg_create_generic(buffer_, buffer_ + sizeof buffer_, 0, longFormat.c_str(), &s), -1);
  // The brackets hold the format's length and the limit, 256 against 255. Parsing refuses the same
  // format in the same way.
  EXPECT_EQ(lines(), Lines{"---1120E [256][255]"});
  EXPECT_EQ(msg_parse_generic(buffer_, nullptr, 0, longFormat.c_str(), &s), -1);
  EXPECT_EQ(lines(), Lines{"---1120E [256][255]"});

  EXPECT_EQ(msg_create_generic(buffer_, buffer_ + sizeof buffer_, 0, "i%x", &s, &s), -1);
  // Items count from 1. The unknown letter is reported by itself first, then again as the item at
  // which building stopped.
  EXPECT_EQ(lines(), (Lines{"---1121E [2][x]", "---1123E [building][2][x][-1]"}));
  // No room: the failing item and its status.
  EXPECT_EQ(msg_create_generic(buffer_, buffer_ + 4, 7, "i%i", &s, &s), -1);
  // The keyword has used 3 of the 4 bytes, so the 3 of the first short do not fit. Below, 2 bytes
  // cannot even hold the keyword, which counts as item 0.
  EXPECT_EQ(lines(), (Lines{"---1123E [building][1][i][-1]"}));
  EXPECT_EQ(msg_create_generic(buffer_, buffer_ + 2, 7, "i", &s), -1);
  EXPECT_EQ(lines(), (Lines{"---1123E [building][0][k][-1]"}));

  // A parse that fails leaves the consumed count alone and the items before it filled.
  ASSERT_EQ(msg_create_generic(buffer_, buffer_ + sizeof buffer_, 0, "i%i", &s, &s), 6);
  short a = 0;
  int b = 0;
  int consumed = -5;
  // The second token is a short, where l wants a 32-bit token.
  EXPECT_EQ(msg_parse_generic(buffer_, &consumed, 0, "i%l", &a, &b), -1);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(consumed, -5);
  EXPECT_EQ(lines(), (Lines{"---1123E [parsing][2][l][-1]"}));
}

TEST_F(GenericMessages, TheDumpShowsEveryTokenOfItsItem) {
  short s = 5;
  char* t = const_cast<char*>("ab");
  ASSERT_EQ(msg_create_generic(buffer_, buffer_ + sizeof buffer_, 12, "i%S", &s, &t, nullptr), 12);
  vhdebug = 8;
  EXPECT_EQ(msg_tok_dump(buffer_, "k%i%S"), 0);
  const std::string dump = "\n\tToken: Keyword(0c00)\n\tToken: Short(0500)\n\tToken: String(0300, ab)\n";
  EXPECT_NE(printed().find("---1125D [" + dump + "]"), std::string::npos);
  // Offset 3 skips the keyword token, so l meets a short. The report names the letter and the code
  // 2 that was found, and the dump still shows the token it stopped at.
  EXPECT_EQ(msg_tok_dump(buffer_ + 3, "l"), -1);
  std::string text = printed();
  EXPECT_NE(text.find("---1126E [l][2]"), std::string::npos) << text;
  EXPECT_NE(text.find("[\n\tToken: Short(0500)\n]"), std::string::npos) << text;
  // Below level 8 the dump still returns 0 but prints no 1125 line.
  vhdebug = 7;
  EXPECT_EQ(msg_tok_dump(buffer_, "k%i%S"), 0);
  EXPECT_EQ(printed().find("1125"), std::string::npos);

  char other[64];
  char* cursor = other;
  int32_t l = 1;
  double d = 1.0;
  TOK_putlong(&cursor, other + sizeof other, l);
  TOK_putdouble(&cursor, other + sizeof other, d);
  TOK_putchar(&cursor, other + sizeof other, 0x07);
  TOK_putstring(&cursor, other + sizeof other, nullptr, 0);
  // The last %s meets this token in place of a string. The 19 in the report is the offset reached
  // by the four tokens before it: 5 + 9 + 2 + 3.
  TOK_putrepltok(&cursor, other + sizeof other, 3);
  vhdebug = 8;
  EXPECT_EQ(msg_tok_dump(other, "l%d%c%s%s"), -1);
  text = printed();
  EXPECT_NE(text.find("[\n\tToken: Long(01000000)\n\tToken: Double(00000000, 0000f03f)\n\tToken: Char(.)\n"
                      "\tToken: String(0000, NULL)\n]"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("---1124E [8][19]"), std::string::npos) << text;
}

TEST_F(GenericMessages, DebugLevelsTraceAndDump) {
  short s = 5;
  char* t = const_cast<char*>("ab");
  vhdebug = 9;
  ASSERT_EQ(msg_create_generic(buffer_, buffer_ + sizeof buffer_, 12, "i%S", &s, &t, nullptr), 12);
  // Building traces the two items but not the keyword; the parse below traces the keyword too,
  // because there it is an item of the format.
  EXPECT_EQ(lines(), (Lines{"---1122D [put: short(5)]", "---1122D [put: String(3, ab)]"}));
  short back = 0;
  char* text = nullptr;
  short length = 0;
  unsigned short keyword = 0;
  ASSERT_EQ(msg_parse_generic(buffer_, nullptr, 0, "k%i%s", &keyword, &back, &text, &length), 0);
  EXPECT_EQ(lines(), (Lines{"---1122D [get: Keyword(12)]", "---1122D [get: short(5)]", "---1122D [get: String(3, ab)]"}));
  // At level 8 a built message is dumped without its keyword token.
  vhdebug = 8;
  ASSERT_EQ(msg_create_generic(buffer_, buffer_ + sizeof buffer_, 12, "i%S", &s, &t, nullptr), 12);
  EXPECT_NE(printed().find("[\n\tToken: Short(0500)\n\tToken: String(0300, ab)\n]"), std::string::npos);
}

// std::strtok keeps its position in hidden static state. If building, parsing or dumping split the
// format with it, the caller's next call would go on in the format and not at "two".
TEST_F(GenericMessages, ACallersOwnStrtokWalkGoesOn) {
  char words[] = "one two three";
  char* first = std::strtok(words, " ");
  short s = 5;
  char* t = const_cast<char*>("ab");
  ASSERT_EQ(msg_create_generic(buffer_, buffer_ + sizeof buffer_, 0, "i%S%i", &s, &t, nullptr, &s), 12);
  ASSERT_EQ(msg_parse_generic(buffer_, nullptr, 0, "i%S%i", &s, &t, nullptr, &s), 0);
  vhdebug = 8;
  EXPECT_EQ(msg_tok_dump(buffer_, "i%S%i"), 0);
  EXPECT_STREQ(first, "one");
  EXPECT_STREQ(std::strtok(nullptr, " "), "two");
  EXPECT_STREQ(std::strtok(nullptr, " "), "three");
}

}  // namespace TALVANE_UNITY_ID
