#include "cmake/TestSupport.h"

#include "bridge/runtime/ms_fieldscan.h"
#include "bridge/runtime/qrnmsg.h"

namespace TALVANE_UNITY_ID {

// What a scan of a text returns, call by call, until the end of the text: "a" for a field, "|7"
// for an end of record, "|8" for the end. The text is copied with one extra byte after its end,
// which the scanner may write.
enum class Form { kGet, kParse, kParse2 };
std::vector<std::string> scanAll(const std::string& text, char delimiter, Form form, char comment = '#') {
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\xEE');  // the writable byte at the end position
  char* end = buffer.data() + text.size();
  std::vector<std::string> out;
  tok_field_state s{};
  s.cursor = buffer.data();
  s.end = end;
  s.delimiter = delimiter;
  char* cursor = buffer.data();
  tk_special_flag = 0;
  short count = 0;
  for (int guard = 0; guard < 100; ++guard) {
    short rc;
    char* field = nullptr;
    short length = 0;
    if (form == Form::kGet) {
      rc = TOK_getnextfield(&cursor, end, delimiter, &field, &length, &count);
    } else {
      rc = form == Form::kParse ? TOK_parsenextfield(&s) : TOK_parsenextfield_2(&s, comment);
      field = s.field;
      length = s.length;
    }
    if (rc == 0) {
      EXPECT_EQ(static_cast<size_t>(length), std::strlen(field));
      out.emplace_back(field);
    } else {
      out.push_back("|" + std::to_string(rc));
    }
    if (rc == 8) break;
  }
  return out;
}

using Calls = std::vector<std::string>;

TEST(FieldScanner, RecordsFieldsCommentsAndBrackets) {
  struct Case {
    const char* text;
    char delimiter;
    Form form;
    Calls calls;
  } cases[] = {
      // At the end of the text the end is reported, not the end of the record.
      {"a b;c", ' ', Form::kGet, {"a", "b", "|7", "c", "|8"}},
      {"a b;c", ' ', Form::kParse, {"a", "b", "|7", "c", "|8"}},
      // A delimiter at the start of a field belongs to it.
      {"a,,b", ',', Form::kParse, {"a", ",b", "|8"}},
      {"# only a comment\n", ' ', Form::kParse, {"|8"}},
      // A comment's line feed does not end the record.
      {"x # note\ny", ' ', Form::kGet, {"x", "y", "|8"}},
      // Blank lines before a record are skipped; a line feed after a field ends the record.
      {"\n\na b\nc", ' ', Form::kParse, {"a", "b", "|7", "c", "|8"}},
      {"<a;b> c", ' ', Form::kParse, {"a;b", "c", "|8"}},
      {"(x y) z", ' ', Form::kGet, {"x y", "z", "|8"}},
      {"<a b", ' ', Form::kParse, {"|8"}},
      // The first form closes a bracket at the first ">" or ")", the second at its own.
      {"<a)b> c", ' ', Form::kGet, {"a", "b>", "c", "|8"}},
      {"<a)b> c", ' ', Form::kParse, {"a)b", "c", "|8"}},
      // Only TOK_getnextfield drops the carriage return before a line feed.
      {"ab\r\ncd", ' ', Form::kGet, {"ab", "|7", "cd", "|8"}},
      {"ab\r\ncd", ' ', Form::kParse, {"ab\r", "|7", "cd", "|8"}},
      {"x ! note\ny # z", ' ', Form::kParse2, {"x", "y", "#", "z", "|8"}},
      // Bytes of 0x80 and above and control bytes are skipped between fields.
      {"\x01\xC3" "a\tb", ' ', Form::kParse, {"a\tb", "|8"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scanAll(c.text, c.delimiter, c.form, '!'), c.calls) << c.text;
  }
}

TEST(FieldScanner, AFieldAtTheEndIsEndedInTheByteAfterTheText) {
  char text[] = "ab\xEE";
  char* cursor = text;
  char* field = nullptr;
  short length = 0, count = 0;
  tk_special_flag = 0;
  ASSERT_EQ(TOK_getnextfield(&cursor, text + 2, ' ', &field, &length, &count), 0);
  EXPECT_EQ(text[2], 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(tk_special_flag, 1);
}

TEST(ExtendedAttributes, EscapesRoundTrip) {
  const char* cases[][2] = {
      {"a b;c%", "a%1b%3c%%"},
      {"x\ny\x1A", "x%2y%4"},
      {"", ""},
      {"=,", "=,"},
  };
  for (auto& c : cases) {
    char escaped[64];
    ms_gen_intermediate_string(c[0], escaped);
    EXPECT_STREQ(escaped, c[1]);
    ms_gen_actual_string(escaped);
    EXPECT_STREQ(escaped, c[0]);
  }
  char other[] = "%x%";  // any other escaped character stands for itself; a lone % at the end stays
  ms_gen_actual_string(other);
  EXPECT_STREQ(other, "x%");
  ms_gen_actual_string(nullptr);
}

TEST(ExtendedAttributes, PairsAreWrittenWithTheirCommas) {
  struct Case {
    const char* value;
    int position;
    int room;
    int result;
    const char* written;
  } cases[] = {
      {"1 2", 2, 64, 10, "size=1%12"},
      {"1 2", 1, 64, 11, ",size=1%12"},
      {"1 2", 3, 64, 11, "size=1%12,"},
      {"1 2", 1, 10, 0, ""},
      {"1 2", 2, 10, 10, "size=1%12"},
  };
  for (const Case& c : cases) {
    char buffer[64] = {};
    EXPECT_EQ(ms_put_extended_attribute("size", c.value, c.position, buffer, buffer + c.room), c.result);
    EXPECT_STREQ(buffer, c.written);
  }
  char buffer[16] = {};
  EXPECT_EQ(ms_put_unencoded_extended_attribute("a", "1 2", 2, buffer, buffer + sizeof buffer), 6);
  EXPECT_STREQ(buffer, "a=1 2");
  std::string longest(4096, 'v'), tooLong(4097, 'v');
  std::vector<char> big(5000);
  EXPECT_EQ(ms_put_extended_attribute("n", longest.c_str(), 2, big.data(), big.data() + big.size()), 4099);
  EXPECT_EQ(ms_put_extended_attribute("n", tooLong.c_str(), 2, big.data(), big.data() + big.size()), 0);
}

TEST(ExtendedAttributes, ValuesAreFoundByNameAndDecoded) {
  struct Case {
    const char* attributes;
    const char* name;
    int size;
    const char* value;  // null: not found
  } cases[] = {
      {"mode=7,size=1%12", "size", 16, "1 2"},
      {"mode=7,size=1%12", "size", 5, "1 2"},
      {"mode=7,size=1%12", "size", 4, nullptr},  // the escaped value has 4 characters
      {"mode=7,size=1%12", "mode", 16, "7"},
      {"mode=7,size=1%12", "siz", 16, nullptr},
      {"flag,mode=7", "flag", 16, ""},
  };
  for (const Case& c : cases) {
    char buffer[16] = "garbage";
    const char* found = ms_get_extended_attribute_value(c.attributes, c.name, c.size, buffer);
    if (c.value == nullptr) {
      EXPECT_EQ(found, nullptr) << c.attributes << " " << c.name;
    } else {
      EXPECT_EQ(found, buffer);
      EXPECT_STREQ(buffer, c.value);
    }
  }
}

TEST(ExtendedAttributes, WalkersGiveOnePairACall) {
  char text[] = "a=1%12,flag,b=x%3y";
  char* name = nullptr;
  char* value = nullptr;
  std::vector<std::string> seen;
  for (char* at = text; ms_get_extended_attribute(at, &name, &value), name; at = nullptr) {
    seen.push_back(std::string(name) + ":" + (value ? value : "(null)"));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a:1 2", "flag:(null)", "b:x;y"}));
  EXPECT_EQ(value, nullptr);
  char raw[] = "a=1%12";
  ms_get_undecoded_extended_attribute(raw, &name, &value);
  EXPECT_STREQ(value, "1%12");
  ms_get_undecoded_extended_attribute(nullptr, &name, &value);
  EXPECT_EQ(name, nullptr);
}

}  // namespace TALVANE_UNITY_ID
