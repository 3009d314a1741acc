// Layout descriptions in the task language: layouts defined from their text are written as
// description texts, which the definition call reads back as the same layout.
#include "engine/files/RecordLayoutTLVOptionsGenerator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/definitions/FieldRecords.h"
#include "engine/functions/SimpleWriter.h"
#include "engine/language/tests/TaskTextFixture.h"

namespace TALVANE_UNITY_ID {

// Collects what the generator writes.
class StringWriter : public SimpleWriter {
 public:
  // The writer keeps a pointer to the caller's string, so the string has to outlive the writer.
  explicit StringWriter(std::string* text) : text_(text) {}
  void open() override { ++opened; }
  void close() override { ++closed; }
  void write(const char* bytes, int32_t length) override { text_->append(bytes, length); }
  void writeLine(const std::string& line) override { *text_ += line + "\n"; }
  // Counters and not flags, so that describe can tell one open and one close from repeated ones.
  int opened = 0;
  int closed = 0;

 private:
  std::string* text_;
};

// A layout field as the checks see it: name, level, kind and position words.
struct FieldShape {
  std::string name;
  int32_t level;
  int32_t subKind;
  int32_t dataType;
  int32_t start;
  int32_t length;
  int32_t repeat;
  // Lets two whole layouts be compared as vectors, which takes in the order and number of the
  // fields as well as their values.
  bool operator==(const FieldShape& o) const {
    return name == o.name && level == o.level && subKind == o.subKind &&
           dataType == o.dataType && start == o.start && length == o.length &&
           repeat == o.repeat;
  }
};

std::vector<FieldShape> shapes(const FieldDefinition* first) {
  std::vector<FieldShape> all;
  // The fields are followed in their linked order, groups and members alike; a null first field
  // gives an empty vector.
  for (const FieldDefinition* f = first; f != nullptr; f = f->layout.nextLayoutField) {
    const PositionPart* p = f->layout.positionPart;
    FieldShape s{std::string(f->name.data, static_cast<size_t>(f->name.length)), p->level,
                 p->subKind, 0, 0, 0, 0};
    // Only the part that subKind selects is read. A field of another kind keeps zeros in its
    // position words and is compared by name, level and kind.
    if (p->subKind == 1) {
      s = FieldShape{s.name, s.level, s.subKind, p->positional.dataType,
                     p->positional.startPosition, p->positional.length,
                     p->positional.occurrenceCount};
    } else if (p->subKind == 0) {
      // Every bit field gets the same 19 here, so the data type never decides the comparison of
      // two bit fields.
      s = FieldShape{s.name, s.level, 0, 19, p->bit.bytePosition, p->bit.bitCount,
                     p->bit.occurrenceCount};
    }
    all.push_back(s);
  }
  return all;
}

class LayoutDescriptions : public TaskTextTest {
 protected:
  // The description of the task's first layout.
  std::string describe() {
    std::string text;
    // The writer is handed to the generator and not deleted here. Its counters are read while the
    // generator is still in scope.
    auto* writer = new StringWriter(&text);
    RecordLayoutTLVOptionsGenerator generator(writer, 0);
    generator.generate(task()->layoutFields);
    generator.writeAll();
    EXPECT_EQ(writer->opened, 1);
    EXPECT_EQ(writer->closed, 1);
    return text;
  }
};

TEST_F(LayoutDescriptions, TheDescriptionReadsBackAsTheSameLayout) {
  struct Case {
    const char* layout;
    const char* description;  // after the byte-order mark
  };
  // The texts show the form to keep: four more blanks per level, and REPEAT after the closing
  // brace. In F, A and the filler take bytes 1 to 5, and the 3 bits of B with the 5 filler bits
  // make up byte 6.
  const Case cases[] = {
      {"/RECORDLAYOUT ORDERS { ID CHARACTER 10, AMOUNT EN 8 }",
       "/RECORDLAYOUT\nORDERS\n{\n    ID CHARACTER 10,\n    AMOUNT EN 8\n}\n"},
      {"/RECORDLAYOUT R { A CHARACTER 2, G { X PD 3, Y INTEGER 4 } REPEAT 3, Z CHARACTER 1 }",
       "/RECORDLAYOUT\nR\n{\n    A CHARACTER 2,\n    G\n    {\n        X PD 3,\n"
       "        Y INTEGER 4\n    } REPEAT 3,\n    Z CHARACTER 1\n}\n"},
      {"/RECORDLAYOUT Q { I\"first name\" CHARACTER 5 }",
       "/RECORDLAYOUT\nQ\n{\n    I\"first name\" CHARACTER 5\n}\n"},
      {"/RECORDLAYOUT F { A CHARACTER 1, FILLER 4, B BITS 3, FILLER 5 BITS }",
       "/RECORDLAYOUT\nF\n{\n    A CHARACTER 1,\n    FILLER 4,\n    B BITS 3,\n"
       "    FILLER 5 BITS\n}\n"},
      {"/RECORDLAYOUT T { D DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0.SF[3]) 23, "
       "E DATETIME (DD/MN/YY HR:MI AM) 17, F DATETIME (HH0\"h\"MI0) 5 }",
       "/RECORDLAYOUT\nT\n{\n    D DATETIME (YEAR-MM0-DD0 HH0:MI0:SE0.SF[3]) 23,\n"
       "    E DATETIME (DD/MN/YY HR:MI AM) 17,\n    F DATETIME (HH0\"h\"MI0) 5\n}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    ASSERT_EQ(define(c.layout), 0);
    // The shapes are copied out now, because the invocation that holds these fields is ended
    // before the text is defined again.
    const std::vector<FieldShape> original = shapes(task()->layoutFields);
    const std::string text = describe();
    EXPECT_EQ(text, std::string("\xEF\xBB\xBF") + c.description);
    // Ending the invocation makes the next define start afresh, so the fields compared below come
    // from the written text and not from the first definition.
    endAllInvocations();
    // The definition call reads the text (without its mark) back as the same layout.
    ASSERT_EQ(define(text.substr(3)), 0) << text;
    const std::vector<FieldShape> back = shapes(task()->layoutFields);
    EXPECT_TRUE(back == original) << text;
    endAllInvocations();
  }
}

TEST_F(LayoutDescriptions, NamesThatAreNoPlainNamesAreQuoted) {
  struct Case {
    const char* name;
    const char* written;
  };
  // Quotes are needed for a blank, for the word FILL, for digits alone, for a leading hyphen and
  // for a quote, which is doubled inside. A hyphen within the name needs none.
  for (const Case& c : {Case{"ID", "ID"}, Case{"first name", "I\"first name\""},
                        Case{"FILL", "I\"FILL\""}, Case{"2019", "I\"2019\""},
                        Case{"a\"b", "I\"a\"\"b\""}, Case{"x-1", "x-1"},
                        Case{"-x", "I\"-x\""}}) {
    EXPECT_EQ(vhlayoutgen_name(c.name), c.written) << c.name;
  }
}

}  // namespace TALVANE_UNITY_ID
