// One-line text sources: the lexer reads exactly the text given, and a cleared source is empty.
#include "engine/sort/vhtextsvc.h"

#include <string>

#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/language/vhread.h"

namespace {

class TextSourceTest : public DefinitionsTest {
 protected:
  static std::string readAll(TaskTextReader* reader) {
    std::string out;
    for (int c = vhread_getc(reader); c != kEndOfInput && c != '\0'; c = vhread_getc(reader))
      out += static_cast<char>(c);
    return out;
  }
};

TEST_F(TextSourceTest, ASingleLineSourceReadsItsOwnCopyOfTheText) {
  TaskTextReader reader{};
  std::string text = "YYMMDD tail";
  vh_text_source_single(&reader, text.data(), 6);
  text[0] = 'X';  // the source holds a copy
  ASSERT_NE(reader.first, nullptr);
  EXPECT_EQ(reader.first->sourceType, kSourceNestedText);
  EXPECT_EQ(reader.first->next, nullptr);
  EXPECT_EQ(readAll(&reader), "YYMMDD");

  vh_text_source_single(&reader, "abc", -4);  // a length that is not positive: empty text
  ASSERT_NE(reader.first, nullptr);
  EXPECT_EQ(reader.first->next, nullptr) << "the earlier line was released";
  EXPECT_EQ(reader.first->length, 0);
  EXPECT_EQ(readAll(&reader), "");

  vh_text_source_clear(&reader);
  EXPECT_EQ(reader.first, nullptr);
  EXPECT_EQ(reader.current, nullptr);
}

}  // namespace
