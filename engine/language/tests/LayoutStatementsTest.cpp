// /REFORMAT, /RECORDLAYOUT and the other layout statements inside whole task texts through the
// definition call (the first error ends the call), and the records they build.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/api/tests/CallHarness.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/tests/TaskTextFixture.h"
#include "engine/language/vhsaref.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/DerivedLayoutHelper.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/HeaderRecords.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "include/talvane/varn.h"

namespace TALVANE_UNITY_ID {

// Whole task texts go through define here, and each test then checks either the error number that
// is left or the records hanging off task(). The table tests read varn_get_error_number after each
// text and end the invocations before the next one. The record tests first require define to
// return 0, then follow the linked lists by hand, with nameOf and expectLayoutFields reading names
// and positions. One test uses the statement fixture instead and looks at the messages of a single
// grammar.
class LayoutStatements : public TaskTextTest {};
// Parses one statement from a given grammar entry point, so a test can compare the whole list of
// messages and still look at task_ afterwards.
class ReformatStatement : public StatementTest {};

// The records hold their references untyped, so the cast is unchecked: pass only a pointer known
// to be a NameReference. A value node may also point at a FieldDefinition, as the item for 5 PD 4
// does further down.
std::string nameOf(const void* reference) {
  const auto* name = static_cast<const NameReference*>(reference);
  return std::string(name->text, static_cast<size_t>(name->length));
}

// Several rejected texts stand beside an accepted neighbour, which ties the number to one
// difference. LAYOUT lay gives 3343 with no /OUTFILE in front and 0 with one; the range 3:5 - 2:1
// ends before it starts and gives 1502, while 3:2 - 3:5 gives 0.
TEST_F(LayoutStatements, ReformatTextsAndTheirErrorNumbers) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // An error number of 0 marks a text that must be accepted. ENCLOSEDBY with a two-character
  // literal gives 1937 and with no literal 1939, so the two mistakes stay distinguishable.
  const Case cases[] = {
      {"/OUTFILE o /REFORMAT LAYOUT name MAPPINGS a b", 1101},
      {"/REFORMAT LAYOUT lay", 3343},
      {"/OUTFILE o /REFORMAT LAYOUT lay", 0},
      {"/OUTFILE o /REFORMAT LAYOUT lay ENCLOSEDBY '\"' COMPRESSED MAPPINGS a EQ b, c EQ 5: EN",
       0},
      {"/OUTFILE o /REFORMAT LAYOUT a.b", 1472},
      {"/OUTFILE o /REFORMAT a, b ENCLOSEDBY 'ab'", 1937},
      {"/OUTFILE o /REFORMAT a ENCLOSEDBY", 1939},
      {"/OUTFILE o /REFORMAT 0 CHARACTER 4", 1128},
      {"/OUTFILE o /REFORMAT 5 PD 4, 5 4 PD, 1:2 - 3: EN 6/2, RECORDNUMBER, SIDE2:x", 0},
      {"/OUTFILE o /REFORMAT 3:5 - 2:1", 1502},
      {"/OUTFILE o /REFORMAT 3:2 - 3:5", 0},
      {"/OUTFILE o /REFORMAT 1 FLOAT 8", 1113},
      {"/OUTFILE o /REFORMAT a /REFORMAT b", 1088},
      {"/OUTFILE o /REFORMAT 3b9 4 BITS", 1652},  // a bit field starts at bit 1-8 of its byte
  };
  for (const Case& c : cases) {
    define(c.text);
    // EXPECT keeps the loop going after a mismatch, and the streamed text tells which row failed.
    // The number is read before the invocations are ended.
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

// The /INCLUDE after /OUTFILE opens a group, so the field list must hang on that group and leave
// the output entry's own reformat null.
TEST_F(LayoutStatements, ReformatFieldListGoesToTheLastTargetOrItsGroup) {
  ASSERT_EQ(define("/OUTFILE o /INCLUDE c /REFORMAT a NOFIELDSEPARATOR, SIDE2:name "
                   "ENCLOSEDBY '<', '>', 5 PD 4, RECORDNUMBER, SIDE1"),
            0);
  const OutputEntry* output = task()->outputList.tail;
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->reformat, nullptr);
  const SelectionItem* group = output->lastSelection;
  ASSERT_NE(group, nullptr);
  // The five are a, SIDE2:name, 5 PD 4, RECORDNUMBER and SIDE1; options such as NOFIELDSEPARATOR
  // and ENCLOSEDBY belong to the item before them and are not counted.
  EXPECT_EQ(group->reformatItemCount, 5);
  const auto* item = static_cast<const LayoutItem*>(group->reformatItems);

  // Only for items whose value is a ValueNode. The RECORDNUMBER item is checked by its valueKind
  // alone and never passed here.
  auto nodeOf = [](const LayoutItem* i) { return static_cast<const ValueNode*>(i->itemValue->node); };
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(nameOf(nodeOf(item)->target), "a");
  // NOFIELDSEPARATOR, written only after a, is what sets this word to 2.
  EXPECT_EQ(item->itemWords[0], 2u);

  // The assignment inside the assertion steps to the next item and ends the test if the list is
  // too short, before the null pointer could be followed.
  ASSERT_NE(item = item->next, nullptr);
  EXPECT_EQ(nameOf(nodeOf(item)->target), "name");
  EXPECT_EQ(nodeOf(item)->joinSide, 2);
  // This has to be an ASSERT: the next word is turned into a pointer, which makes sense only when
  // this one says that an enclosure is present.
  ASSERT_EQ(item->itemWords[1], 1u);
  const auto* enclosure = reinterpret_cast<const ReformatEnclosure*>(item->itemWords[2]);
  EXPECT_EQ(enclosure->opening, '<');
  EXPECT_EQ(enclosure->closing, '>');

  ASSERT_NE(item = item->next, nullptr);
  // With reference kind 1 the target is a field definition built from the text, not a name, so
  // nameOf must not be used on it.
  EXPECT_EQ(nodeOf(item)->referenceKind, 1);
  const auto* field = static_cast<const FieldDefinition*>(nodeOf(item)->target);
  EXPECT_EQ(field->kind, 2);
  // From 5 PD 4 come start position 5, the data type code for PD, which is 6, and length 4.
  EXPECT_EQ(field->layout.positionPart->positional.startPosition, 5);
  EXPECT_EQ(field->layout.positionPart->positional.dataType, 6);
  EXPECT_EQ(field->layout.positionPart->positional.length, 4);

  ASSERT_NE(item = item->next, nullptr);
  EXPECT_EQ(item->itemValue->valueKind, 5);

  ASSERT_NE(item = item->next, nullptr);
  // Without a colon SIDE1 is an ordinary field name, so its join side stays 0, whereas SIDE2:name
  // above gave side 2 and the name alone.
  EXPECT_EQ(nameOf(nodeOf(item)->target), "SIDE1");
  EXPECT_EQ(nodeOf(item)->joinSide, 0);
  EXPECT_EQ(item->next, nullptr);
}

TEST_F(ReformatStatement, DateTimeWithAnEmptyMaskKeepsNoMask) {
  struct Case {
    const char* text;
    std::vector<int> messages;
    bool masked;
  };
  const Case cases[] = {
      {"/REFORMAT 1 DATETIME (YEAR-MM0-DD0)", {}, true},
      {"/REFORMAT 1 DATETIME ()", {231}, false},  // the date-mask language has no empty mask
  };
  for (const Case& c : cases) {
    // Needed for every row: the second one expects task_->reformat to be null after the first has
    // filled it.
    fresh();
    EXPECT_EQ(parse(c.text, vhgrammar_reformat_init, vhsaref), c.messages) << c.text;
    const auto* item = static_cast<const LayoutItem*>(task_->reformat);
    // Rows without a mask end here, because there is no item whose field could be examined.
    if (!c.masked) {
      EXPECT_EQ(item, nullptr) << c.text;  // neither the mask nor the field is kept
      continue;
    }
    ASSERT_NE(item, nullptr) << c.text;
    // The field is reached in two steps: the item's value holds a node, and the node's target is
    // the field definition.
    const auto* field = static_cast<const FieldDefinition*>(
        static_cast<const ValueNode*>(item->itemValue->node)->target);
    const auto& p = field->layout.positionPart->positional;
    EXPECT_EQ(p.dataType, 15) << c.text;
    EXPECT_EQ(p.formatSettings != nullptr, c.masked) << c.text;
  }
}

// The LAYOUT form builds one specification with its options and mappings below it, in place of a
// list of fields.
TEST_F(LayoutStatements, ReformatByLayoutKeepsItsMappings) {
  ASSERT_EQ(define("/OUTFILE o /REFORMAT LAYOUT lay NOTENCLOSED COMPRESSED MAPPINGS x EQ a, "
                   "y EQ RECORDNUMBER"),
            0);
  const OutputEntry* output = task()->outputList.tail;
  // The count is 1 although there are two mappings, since the whole specification counts as a
  // single item.
  ASSERT_EQ(output->reformatItemCount, 1);
  // The same untyped reformat pointer leads to LayoutItem records after a field list and to a
  // ReformatSpec after LAYOUT, so the cast must follow the form used in the text.
  const auto* spec = static_cast<const ReformatSpec*>(output->reformat);
  EXPECT_EQ(nameOf(spec->layout), "lay");
  EXPECT_EQ(spec->reformatKind, 0);
  EXPECT_EQ(spec->mapping, 1);
  // NOTENCLOSED is kept as enclosure code 2 and COMPRESSED as a flag of 1.
  const auto* options = static_cast<const ReformatLayoutOptions*>(spec->options);
  EXPECT_EQ(options->enclosureCode, 2);
  EXPECT_EQ(options->compressed, 1);
  // The mappings form a chain with both ends recorded. With two of them, the first one's next must
  // be the last, and the last one's next must be null.
  const auto* range = static_cast<const ReformatMappingRange*>(spec->range);
  ASSERT_NE(range->first, nullptr);
  EXPECT_EQ(std::string(range->first->itemName, range->first->itemNameLength), "x");
  EXPECT_EQ(range->first->next, range->last);
  EXPECT_EQ(std::string(range->last->itemName, range->last->itemNameLength), "y");
  // Value kind 5 is again RECORDNUMBER, as in a field list, so a mapping takes the same kinds of
  // special value.
  EXPECT_EQ(range->last->itemValue->valueKind, 5);
  EXPECT_EQ(range->last->next, nullptr);
}

// A field list needs no target: with no /OUTFILE it is stored on the task itself. The LAYOUT form
// in that place is the 3343 of the error table.
TEST_F(LayoutStatements, ReformatBeforeAnyTargetIsTheTasks) {
  ASSERT_EQ(define("/REFORMAT a, b"), 0);
  const auto* item = static_cast<const LayoutItem*>(task()->reformat);
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->next, nullptr);
  EXPECT_EQ(item->next->next, nullptr);
}

// A character field without a length is refused with 1241 when something must follow it: another
// field, its own next occurrence, or the next occurrence of its group. A DATETIME with a mask
// needs no length, so t may stand before u.
TEST_F(LayoutStatements, RecordLayoutTextsAndTheirErrorNumbers) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // Encoding rows come in contrasting pairs. ASCII with ENCODING UTF-8 conflicts and gives 3426,
  // while EBCDIC with ENCODING ASCII passes; ENCODING on INTEGER or BITS gives 3424. NULLIFEMPTY
  // is refused for INTEGER but accepted for ZD.
  const Case cases[] = {
      {"/RECORDLAYOUT lay { a 4, b 5 } REPEAT 0", 1571},
      {"/RECORDLAYOUT lay { a 4, b 5 } REPEAT 2.5", 1235},
      {"/RECORDLAYOUT lay { a 4, b 5 } REPEAT 3", 0},
      {"/RECORDLAYOUT lay { a 4 INTEGER ASCII }", 1272},
      {"/RECORDLAYOUT lay { a CHARACTER ASCII }", 1329},
      {"/RECORDLAYOUT lay { a 4 ASCII ENCODING UTF-8 }", 3426},
      {"/RECORDLAYOUT lay { a 4 EBCDIC ENCODING ASCII }", 0},
      {"/RECORDLAYOUT lay { a 4 INTEGER ENCODING UTF-8 }", 3424},
      {"/RECORDLAYOUT lay { a 4 BITS ENCODING UTF-8 }", 3424},
      {"/RECORDLAYOUT lay { a 4 INTEGER NULLIFEMPTY }", 3628},
      {"/RECORDLAYOUT lay { a 4 ZD NULLIFEMPTY }", 0},
      {"/RECORDLAYOUT lay { a CHARACTER, b 4 }", 1241},
      {"/RECORDLAYOUT lay { a 2 REPEAT 3, b CHARACTER REPEAT 2 }", 1241},
      {"/RECORDLAYOUT lay { g { a 2, b CHARACTER } REPEAT 2 }", 1241},
      {"/RECORDLAYOUT lay { a 4, b 5", 1573},
      {"/RECORDLAYOUT lay { a 0 }", 1119},
      {"/RECORDLAYOUT lay { a FLOAT 8 }", 1113},
      {"/RECORDLAYOUT lay { a.b 4 }", 1472},
      {"/RECORDLAYOUT lay { FILLER 0 }", 1119},
      {"/RECORDLAYOUT lay { t DATETIME (YEAR-MM0-DD0), u 8 DATETIME (YEAR MM0 DD0) }", 0},
      {"/RECORDLAYOUT lay { t DATETIME YEAR }", 1105},
  };
  for (const Case& c : cases) {
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

// What a layout field's position part should hold.
struct ExpectedLayoutField {
  // Empty for a FILLER, which has no name.
  const char* name;
  // 1 for the layout itself, 2 for its fields and 3 for the members of a group.
  int level;
  int kind;      // 1 positional, 0 bit
  int position;  // start byte
  int size;      // bytes, or bits of a bit part
  int bit;       // bit location of a bit part
};

// Checks the task's layout fields, in order, against the expected ones.
void expectLayoutFields(const FieldDefinition* field,
                        const std::vector<ExpectedLayoutField>& expected) {
  for (const ExpectedLayoutField& e : expected) {
    // An ASSERT in a helper returns from the helper only; the calling test goes on with whatever
    // follows the call.
    ASSERT_NE(field, nullptr) << e.name;
    // Null name data is read as empty text, which matches the "" expected for a FILLER.
    EXPECT_EQ(std::string(field->name.data == nullptr ? "" : field->name.data,
                          static_cast<size_t>(field->name.length)),
              e.name);
    const PositionPart* part = field->layout.positionPart;
    EXPECT_EQ(part->level, e.level) << e.name;
    // The sub-kind decides whether the positional or the bit half is read below, so a mismatch has
    // to stop here.
    ASSERT_EQ(part->subKind, e.kind) << e.name;
    if (e.kind == 1) {
      EXPECT_EQ(part->positional.startPosition, e.position) << e.name;
      EXPECT_EQ(part->positional.length, e.size) << e.name;
    } else {
      EXPECT_EQ(part->bit.bytePosition, e.position) << e.name;
      EXPECT_EQ(part->bit.bitCount, e.size) << e.name;
      EXPECT_EQ(part->bit.bitLocation, e.bit) << e.name;
    }
    // Groups and their members share one flat list, each group directly before its members.
    // Nesting shows only in the level.
    field = field->layout.nextLayoutField;
  }
  // A field left over after the expected ones is a failure too.
  EXPECT_EQ(field, nullptr);
}

// Member c takes byte 7, and d and e share byte 8 with 3 + 5 bits, so g is 2 bytes long. Its two
// occurrences fill bytes 7 to 10, which puts f at 11 and the filler at 13. The 9 bits of h start
// in byte 16 and run into byte 17, so k begins at byte 18 and the layout is 18 bytes long.
TEST_F(LayoutStatements, RecordLayoutGroupSizesAndPositions) {
  ASSERT_EQ(define("/RECORDLAYOUT r { a 4, b 2 PD, g { c 1, d 3 BITS, e 5 BITS } REPEAT 2, "
                   "f 2, FILLER 3, h { x 3 BITS, y 3 BITS, z 3 BITS }, k 1 }"),
            0);
  // A group's size is that of one occurrence: g shows 2, not 4. A group made of bit fields alone,
  // like h, is itself a bit part measured in bits, while g counts bytes because it also holds c.
  expectLayoutFields(task()->layoutFields,
                     {{"r", 1, 1, 1, 18, 0}, {"a", 2, 1, 1, 4, 0},  {"b", 2, 1, 5, 2, 0},
                      {"g", 2, 1, 7, 2, 0},  {"c", 3, 1, 7, 1, 0},  {"d", 3, 0, 8, 3, 1},
                      {"e", 3, 0, 8, 5, 4},  {"f", 2, 1, 11, 2, 0}, {"", 2, 1, 13, 3, 0},
                      {"h", 2, 0, 16, 9, 1}, {"x", 3, 0, 16, 3, 1}, {"y", 3, 0, 16, 3, 4},
                      {"z", 3, 0, 16, 3, 7}, {"k", 2, 1, 18, 1, 0}});
}

// A member with a null-byte prefix has its indicator in the byte in front of it, which the
// layout declares: its group is as long as its members, so a repeated group's occurrences and
// the fields after the group lie where the members end.
TEST_F(LayoutStatements, RecordLayoutNullBytePrefixMembersTakeNoExtraByte) {
  ASSERT_EQ(define("/RECORDLAYOUT r { k 1, i 1, v EN 2 NULLBYTEPREFIX, "
                   "g { j 1, w EN 2 NULLBYTEPREFIX } REPEAT 2, "
                   "h { q 1, n 3 BITS NULLBYTEPREFIX, o 5 BITS }, t 1 }"),
            0);
  // One occurrence of g is j plus w, 1 + 2 = 3 bytes, so the two fill bytes 5 to 10 and h starts
  // at 11. An added indicator byte would push h and t further back and lengthen r beyond 13.
  expectLayoutFields(task()->layoutFields,
                     {{"r", 1, 1, 1, 13, 0}, {"k", 2, 1, 1, 1, 0},   {"i", 2, 1, 2, 1, 0},
                      {"v", 2, 1, 3, 2, 0},  {"g", 2, 1, 5, 3, 0},   {"j", 3, 1, 5, 1, 0},
                      {"w", 3, 1, 6, 2, 0},  {"h", 2, 1, 11, 2, 0},  {"q", 3, 1, 11, 1, 0},
                      {"n", 3, 0, 12, 3, 1}, {"o", 3, 0, 12, 5, 4},  {"t", 2, 1, 13, 1, 0}});
}

// The names record must lie within the header: number 2 of a 1-record header gives 3482. The count
// must be a whole number, so 2.5 RECORDS gives 1235, yet 2.5 KILOBYTES is accepted as a data size.
TEST_F(LayoutStatements, HeaderAndDataSizeTexts) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // 1e308 is still a finite double, but scaled to terabytes it overflows; it gets the same 1242 as
  // a size of 0.
  const Case cases[] = {
      {"/HEADER h 0 RECORDS", 3483},
      {"/HEADER h 1 RECORDS NAMESRECORD 2 LAYOUT names", 3482},
      {"/HEADER h 2 RECORDS NAMESRECORD 2 SKIPFIELDS 0 LAYOUT names", 1503},
      {"/HEADER h 2.5 RECORDS", 1235},
      {"/HEADER h.x 2 RECORDS", 1472},
      {"/HEADER h 2 RECORDS NAMESRECORD 1 LAYOUT", 1120},
      {"/HEADER h 2 RECORDS NAMESRECORD 1 LAYOUT names", 0},
      {"/DATASIZE 5", 1238},
      {"/DATASIZE 0 BYTES", 1242},
      {"/DATASIZE RECORDS", 1236},
      {"/DATASIZE 1e308 TERABYTES", 1242},
      {"/DATASIZE 2.5 KILOBYTES", 0},
  };
  for (const Case& c : cases) {
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

// Header definitions are chained in the order of the text, and only one with a NAMESRECORD clause
// gets a names record.
TEST_F(LayoutStatements, HeaderAndDataSizeRecords) {
  ASSERT_EQ(define("/HEADER h 3 RECORDS /HEADER n 2 RECORDS NAMESRECORD 2 SKIPFIELDS 1 LAYOUT names "
                   "/DATASIZE 2 MEGABYTES"),
            0);
  TaskDefinition* t = task();
  const HeaderDefinition* header = t->headerDefinitions;
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(std::string(header->headerName.data, header->headerName.length), "h");
  EXPECT_EQ(header->headerRecordCount, 3);
  EXPECT_EQ(header->namesRecord, nullptr);
  header = header->nextHeader;
  ASSERT_NE(header, nullptr);
  ASSERT_NE(header->namesRecord, nullptr);
  EXPECT_EQ(header->namesRecord->namesRecordNumber, 2);
  EXPECT_EQ(header->namesRecord->skipFields, 1);
  EXPECT_EQ(std::string(header->namesRecord->layoutName.data, header->namesRecord->layoutName.length),
            "names");
  EXPECT_EQ(header->nextHeader, nullptr);
  // Byte units are multiplied out and stored under unit 0: 2 * 1024 * 1024 = 2097152.
  EXPECT_EQ(t->inputList.dataSize, 2097152.0);
  EXPECT_EQ(t->inputList.dataSizeUnit, 0);

  // Ends the first definition before the second. The pointers t and header belong to the first and
  // are not used again; task() is called anew.
  endAllInvocations();
  ASSERT_EQ(define("/DATASIZE 1000 RECORDS"), 0);
  EXPECT_EQ(task()->inputList.dataSize, 1000.0);
  // A size in records keeps the number as written, and unit 2 tells it apart from a size in bytes.
  EXPECT_EQ(task()->inputList.dataSizeUnit, 2);
}

// A FILLER without a count is refused when anything has to follow it, so it fails before b and
// inside a repeated group, where the next occurrence follows. FILLER 3 has a known extent and may
// stand in the middle.
TEST_F(LayoutStatements, DelimitedLayoutTexts) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // Many numbers match those of the fixed layouts: 3426 for clashing encodings, 3424 for an
  // encoding on a non-character field, 1573 for an unclosed brace and 1571 for REPEAT 0.
  const Case cases[] = {
      {"/DELIMITEDRECORDLAYOUT a, FILLER, b", 1241},
      {"/DELIMITEDRECORDLAYOUT a, FILLER 3, b", 0},
      {"/DELIMITEDRECORDLAYOUT a EN EBCDIC", 1272},
      {"/DELIMITEDRECORDLAYOUT a ENCODING UTF-8 EBCDIC", 1132},
      {"/DELIMITEDRECORDLAYOUT a EBCDIC ENCODING UTF-16", 3426},
      {"/DELIMITEDRECORDLAYOUT a EN ENCODING UTF-8", 3424},
      {"/DELIMITEDRECORDLAYOUT a NULLBYTEPREFIX", 3640},
      {"/DELIMITEDRECORDLAYOUT a NULLIFEMPTY", 0},
      {"/DELIMITEDRECORDLAYOUT g { a, b", 1573},
      {"/DELIMITEDRECORDLAYOUT g { a, b } REPEAT 0", 1571},
      {"/DELIMITEDRECORDLAYOUT g { a, FILLER } REPEAT 2", 1241},
      {"/DELIMITEDRECORDLAYOUT a, FILLER 0", 1119},
      {"/DELIMITEDRECORDLAYOUT a.b, c", 1472},
      {"/DELIMITEDRECORDLAYOUT d DATETIME (YEAR-MM0-DD0)", 0},
  };
  for (const Case& c : cases) {
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

// Field numbers of a delimited layout, and a layout whose item failed (reported on the command
// path, where the parse goes on), which gets none.
TEST_F(LayoutStatements, DelimitedLayoutFieldNumbers) {
  struct Expected {
    const char* name;
    int level, start, end, count, occurrences;
  };
  // Numbers count fields, not bytes. a is 1, and g covers x and y as 2 and 3; three occurrences
  // use 2 to 7, so z is 8. FILLER 2 takes 9 and 10, which leaves 11 for w.
  ASSERT_EQ(define("/DELIMITEDRECORDLAYOUT a, g { x, y } REPEAT 3, z, FILLER 2, w AN"), 0);
  // Start and end describe the first occurrence only. FILLER 2 is therefore one field at 9 with an
  // occurrence count of 2, and a field without REPEAT has a count of 0. Top-level fields have
  // level 1 here, as no record for the layout itself precedes them.
  const Expected expected[] = {
      {"a", 1, 1, 1, 1, 0}, {"g", 1, 2, 3, 2, 3}, {"x", 2, 2, 2, 1, 0}, {"y", 2, 3, 3, 1, 0},
      {"z", 1, 8, 8, 1, 0}, {"", 1, 9, 9, 1, 2},  {"w", 1, 11, 11, 1, 0},
  };
  const FieldDefinition* field = task()->layoutFields;
  for (const Expected& e : expected) {
    ASSERT_NE(field, nullptr) << e.name;
    EXPECT_EQ(std::string(field->name.data == nullptr ? "" : field->name.data,
                          static_cast<size_t>(field->name.length)),
              e.name);
    const PositionPart* part = field->layout.positionPart;
    // Sub-kind 2 is the delimited form, which must be certain before the delimited members are
    // read.
    ASSERT_EQ(part->subKind, 2) << e.name;
    EXPECT_EQ(part->level, e.level) << e.name;
    EXPECT_EQ(part->delimited.startField, e.start) << e.name;
    EXPECT_EQ(part->delimited.endField, e.end) << e.name;
    EXPECT_EQ(part->delimited.fieldCount, e.count) << e.name;
    EXPECT_EQ(part->delimited.occurrenceCount, e.occurrences) << e.name;
    field = field->layout.nextLayoutField;
  }
  EXPECT_EQ(field, nullptr);
}

TEST_F(LayoutStatements, DynamicLayoutTexts) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // Default formats go through the usual length and type checks: CHARACTER 0 gives 1119 and FLOAT
  // 8 gives 1113, as in a record layout. An unknown modification word gives 3268, an unknown word
  // after the layout name 3267.
  const Case cases[] = {
      {"/DYNAMICLAYOUT d BASELAYOUT b MODIFICATION x FOO", 3268},
      {"/DYNAMICLAYOUT d BASELAYOUT b MODIFICATION x DELETE, y MOVEBEFORE z", 0},
      {"/DYNAMICLAYOUT d.e BASELAYOUT b", 1472},
      {"/DYNAMICLAYOUT d NOSUCH", 3267},
      {"/DYNAMICLAYOUT d VALUE a, b", 3266},
      {"/DYNAMICLAYOUT d POSITIONAL DEFAULTFIXEDFORMAT CHARACTER 0 BASELAYOUT b", 1119},
      {"/DYNAMICLAYOUT d POSITIONAL DEFAULTFIXEDFORMAT FLOAT 8 BASELAYOUT b", 1113},
      {"/DYNAMICLAYOUT d XML SCHEMA VALUE f ALIAS g", 0},
      {"/DYNAMICLAYOUT d XML EXPORT SCHEMA VALUE f ALIAS g", 0},
  };
  for (const Case& c : cases) {
    define(c.text);
    EXPECT_EQ(varn_get_error_number(), c.errorNumber) << c.text;
    endAllInvocations();
  }
}

// Two statements in one text, so that a positional layout over base layouts and an XML layout over
// values are checked both on their own and as a chain.
TEST_F(LayoutStatements, DynamicLayoutSpecifications) {
  ASSERT_EQ(define("/DYNAMICLAYOUT out POSITIONAL EXPORT DEFAULTFIXEDFORMAT CHARACTER 10, 4 PD "
                   "BASELAYOUT a, SIDE2:b ALIAS c CREATECOMPOSITE MODIFICATION x MOVEBEFORE y, "
                   "SIDE1:n INCLUDEAFTER z NULLIFEMPTY ALIAS w, q REPLACEWITH r "
                   "/DYNAMICLAYOUT v XML EXPORT SCHEMA VALUE f NOTNULLABLE ALIAS g "
                   "PRESERVENULLINFORMATION"),
            0);
  const auto* spec = static_cast<const DynamicLayoutDefinition*>(task()->derivedLayouts);
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(std::string(spec->name.data, spec->name.length), "out");
  ASSERT_NE(spec->format, nullptr);
  EXPECT_EQ(spec->format->organisationKind, 1);
  // The options pointer is untyped, and organisationKind says what it holds: positional options
  // for 1, XML options for 3 in the second layout.
  const auto* positional = static_cast<const PositionalLayoutOptions*>(spec->format->options);
  EXPECT_EQ(positional->exported, 1);
  ASSERT_NE(positional->fixedFormats, nullptr);
  EXPECT_EQ(spec->sourceKind, 0);
  const BaseLayoutEntry* a = spec->items;
  ASSERT_NE(a, nullptr);
  // The SIDE2 prefix, the alias and CREATECOMPOSITE are all written for the second base layout and
  // must be kept on its entry.
  const BaseLayoutEntry* b = a->next;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->sideKind, 2);
  EXPECT_EQ(std::string(b->alias.data, b->alias.length), "c");
  EXPECT_EQ(b->createComposite, 1);
  EXPECT_EQ(b->next, nullptr);
  // Modifications stay in the order of the text, each with its kind: MOVEBEFORE is 5, INCLUDEAFTER
  // 2 and REPLACEWITH 1.
  const LayoutModification* move = spec->modifications;
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->kind, 5);
  EXPECT_EQ(nameOf(move->field), "x");
  EXPECT_EQ(nameOf(move->anchor), "y");
  const LayoutModification* include = move->next;
  ASSERT_NE(include, nullptr);
  EXPECT_EQ(include->kind, 2);
  EXPECT_EQ(nameOf(include->anchor), "z");
  // NULLIFEMPTY is stored as 2 and NOTNULLABLE, on the value of the second layout, as 1.
  EXPECT_EQ(include->nullOption, 2);
  // An included field may come from a join side, so it is kept as a full value whose node records
  // SIDE1.
  EXPECT_EQ(static_cast<const ValueNode*>(include->newField->node)->joinSide, 1);
  const LayoutModification* replace = include->next;
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(replace->kind, 1);
  EXPECT_EQ(replace->next, nullptr);

  // The second statement is linked behind the first through next; derivedLayouts points at the
  // first one only.
  const DynamicLayoutDefinition* values = spec->next;
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->format->organisationKind, 3);
  EXPECT_EQ(static_cast<const XmlLayoutOptions*>(values->format->options)->schemaKind, 2);
  // VALUE entries use the same items list as base layouts, and sourceKind tells them apart: 1 for
  // values, 0 for BASELAYOUT.
  EXPECT_EQ(values->sourceKind, 1);
  EXPECT_EQ(values->items->nullOption, 1);
  EXPECT_EQ(values->preserveNullInformation, 1);
}

// EXPORT before SCHEMA must not change how the schema is recorded, so both spellings are held to
// the same two kinds.
TEST_F(LayoutStatements, XmlSchemaWithOrWithoutExportIsSchemaKindTwo) {
  for (const char* text : {"/DYNAMICLAYOUT d XML SCHEMA VALUE f ALIAS g",
                           "/DYNAMICLAYOUT d XML EXPORT SCHEMA VALUE f ALIAS g"}) {
    ASSERT_EQ(define(text), 0) << text;
    // Looked up again for each text, because the invocations behind the previous record have been
    // ended.
    const auto* spec = static_cast<const DynamicLayoutDefinition*>(task()->derivedLayouts);
    ASSERT_NE(spec, nullptr) << text;
    EXPECT_EQ(spec->format->organisationKind, 3) << text;
    EXPECT_EQ(static_cast<const XmlLayoutOptions*>(spec->format->options)->schemaKind, 2) << text;
    endAllInvocations();
  }
}

}  // namespace TALVANE_UNITY_ID
