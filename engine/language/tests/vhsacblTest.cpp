// COBOL copybooks read into record layouts: positions, lengths and engine data types of the
// items by dialect, the messages of the copybook grammar and of PICTURE strings, level-88
// conditions and RENAMES, and the line handling of fixed reference format.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/api/vhmem.h"
#include "engine/api/vhmsglog.h"
#include "engine/definitions/CopybookRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/language/tests/CopybookLines.h"
#include "engine/language/tests/StatementHarness.h"
#include "engine/language/vhcbllex.h"
#include "engine/language/vhread.h"
#include "engine/language/vhsacbl.h"
#include "engine/language/vhsymref.h"
#include "engine/records/vhsubfld.h"

namespace TALVANE_UNITY_ID {

// Copybook lines in fixed reference format: the text starts in column 8.
std::vector<std::string> entries(const std::vector<std::string>& texts) {
  std::vector<std::string> lines;
  // Seven blanks fill the sequence area and leave the indicator in column 7 blank, which makes
  // each text an ordinary line.
  for (const std::string& t : texts) lines.push_back("       " + t);
  return lines;
}

// A line with a sequence number in columns 1-6, the text from column 8 and the columns 73-80.
std::string fixed(const std::string& sequence, const std::string& text, const std::string& tail) {
  std::string line = sequence + " " + text;
  // Brings the line to exactly 72 columns, so that the tail starts in column 73. The sequence must
  // have six characters for the text to start in column 8.
  line.resize(72, ' ');
  return line + tail;
}

// A flat copy of what the tests compare for one field. start counts from 1. scale is negative for
// digits after the decimal point and positive for trailing P positions: V99 gives -2, PP after the
// digits gives 2.
struct Item {
  std::string name;
  int start;
  int length;
  int dataType;
  int occurrences;
  int scale;
  int state;
};

// Reads copybook lines into a fresh task and looks at the result. read() must come first: items()
// and field() walk the chain of layout fields that it leaves in the task. A pointer from field()
// belongs to the latest read, so the tests look fields up again after each one.
class Copybook : public StatementTest {
 protected:
  // Reads the lines as a copybook in the dialect (with the option bits); returns the message
  // numbers issued.
  std::vector<int> read(const std::vector<std::string>& lines, int dialect = 1, int bits = 0) {
    // The dialect and options are set after this, on the new task, and before parsing, which
    // depends on them.
    fresh();
    task_->cobolSettings.cobolDialect = dialect;
    task_->cobolSettings.cobolOptionBits = bits;
    TextLineBuffer* first = copybookLines(lines);
    // Each read gets a log of its own, so that the returned numbers do not include those of an
    // earlier read in the same test.
    const std::string log = dir_ + "/copybook" + std::to_string(++logs_);
    vhmsglog_open_for_text_task(log.data(), static_cast<int>(log.size()));
    vhparse_cobol_copybook_lines(task_, first);
    // Closed before numbersIn reads the file back.
    vhmsglog_close();
    return numbersIn(log);
  }

  std::vector<Item> items() const {
    std::vector<Item> out;
    for (const FieldDefinition* f = task_->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
      const auto& p = f->layout.positionPart->positional;
      out.push_back(Item{text(f->name.data, f->name.length), p.startPosition, p.length,
                         p.dataType, p.occurrenceCount, p.decimalScale, f->definitionState});
    }
    return out;
  }

  // Returns the first item of that name, or null. Many callers use the result directly, so the
  // name must exist in the copybook just read.
  const FieldDefinition* field(const std::string& name) const {
    for (const FieldDefinition* f = task_->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
      if (text(f->name.data, f->name.length) == name) return f;
    }
    return nullptr;
  }
};

// Takes 31 bytes: 6 + 5 + 2 + 5 for the first four items, three occurrences of 4 bytes from byte
// 19, and FLAG. ITEMS-RAW lies over the 12 bytes of the table and adds nothing, so FLAG is at byte
// 31.
const std::vector<std::string> kCustomerRecord = entries({
    "01 CUST-REC.",
    "   05 CUST-ID PIC 9(6).",
    "   05 BALANCE PIC S9(7)V99 COMP-3.",
    "   05 VISITS PIC S9(4) COMP.",
    "   05 DELTA PIC S9(5).",
    "   05 ITEMS OCCURS 3 TIMES.",
    "      10 CODE PIC X(2).",
    "      10 QTY PIC 9(3) COMP-3.",
    "   05 ITEMS-RAW REDEFINES ITEMS PIC X(12).",
    "   05 FLAG PIC X.",
});

void expectItems(const std::vector<Item>& got, const std::vector<Item>& want) {
  // Stops here when the counts differ, as the loop indexes both lists by the wanted size.
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Item& g = got[i];
    const Item& w = want[i];
    EXPECT_EQ(g.name, w.name);
    EXPECT_EQ(g.start, w.start) << w.name;
    EXPECT_EQ(g.length, w.length) << w.name;
    EXPECT_EQ(g.dataType, w.dataType) << w.name;
    EXPECT_EQ(g.occurrences, w.occurrences) << w.name;
    EXPECT_EQ(g.scale, w.scale) << w.name;
    EXPECT_EQ(g.state, w.state) << w.name;
  }
}

TEST_F(Copybook, RecordItemsGetTheirPositionsLengthsAndTypes) {
  ASSERT_EQ(read(kCustomerRecord), std::vector<int>{});
  // A packed item needs half a byte per digit and one half for the sign: nine digits take 5 bytes,
  // three take 2. The length of ITEMS is that of one occurrence, while CUST-REC counts the three
  // of them.
  expectItems(items(), {
                           {"CUST-REC", 1, 31, 0, 0, 0, 0},
                           {"CUST-ID", 1, 6, 1, 0, 0, 0},
                           {"BALANCE", 7, 5, 6, 0, -2, 0},
                           {"VISITS", 12, 2, 8, 0, 0, 0},
                           {"DELTA", 14, 5, 7, 0, 0, 0},
                           {"ITEMS", 19, 4, 0, 3, 0, 0},
                           {"CODE", 19, 2, 0, 0, 0, 0},
                           {"QTY", 21, 2, 6, 0, 0, 0},
                           {"ITEMS-RAW", 19, 12, 0, 0, 0, 0},
                           {"FLAG", 31, 1, 0, 0, 0, 0},
                       });
  const auto* redefines = static_cast<const RedefinesPart*>(field("ITEMS-RAW")->layout.copybookPart);
  ASSERT_NE(redefines, nullptr);
  // A redefinition is resolved to the field itself, not kept as a name.
  EXPECT_EQ(redefines->redefinedField, field("ITEMS"));
  ASSERT_NE(field("BALANCE")->layout.positionPart->positional.pictureInfo, nullptr);
  // The picture counts decimals as a positive 2, where the item's scale above is -2.
  EXPECT_EQ(field("BALANCE")->layout.positionPart->positional.pictureInfo->decimals, 2);
}

TEST_F(Copybook, ItemTypesAndLengthsFollowTheDialect) {
  struct Case {
    const char* entry;
    int dialect;
    int bits;
    int dataType;
    int length;
    int scale;
  };
  // S9(5) COMP takes 3 bytes at minimal size, and 4 with the option bit or in dialect 2. A
  // separate sign adds a byte, so S9(3) grows to 4. V and P take no storage: 9(3)PP has length 3
  // and scale 2, so digits 123 stand for 12300, and PP99 has scale -4, so 12 stands for 0.0012.
  // Edited pictures are character data with a byte per symbol; $$,$$9.99CR has 11.
  const Case cases[] = {
      {"05 N PIC S9(4) COMP.", 1, 0, 8, 2, 0},
      {"05 N PIC S9(4) COMP.", 1, 1, 8, 2, 0},
      {"05 N PIC S9(4) COMP.", 2, 0, 8, 2, 0},
      {"05 N PIC S9(5) COMP.", 1, 0, 8, 3, 0},
      {"05 N PIC S9(5) COMP.", 1, 1, 8, 4, 0},
      {"05 N PIC S9(5) COMP.", 2, 0, 8, 4, 0},
      {"05 N PIC 9(5) BINARY.", 1, 0, 9, 3, 0},
      {"05 N PIC S9(3).", 1, 0, 7, 3, 0},
      {"05 N PIC S9(3).", 2, 0, 5, 3, 0},
      {"05 N PIC S9(3) SIGN LEADING SEPARATE.", 1, 0, 2, 4, 0},
      {"05 N PIC S9(3) SIGN IS TRAILING SEPARATE CHARACTER.", 2, 0, 4, 4, 0},
      {"05 D PIC 9(3)V99.", 1, 0, 1, 5, -2},
      {"05 D PIC 9(3)PP.", 1, 0, 1, 3, 2},
      {"05 D PIC PP99.", 1, 0, 1, 2, -4},
      {"05 D PIC S9(7)V99 PACKED-DECIMAL.", 1, 0, 6, 5, -2},
      {"05 F COMP-1.", 1, 0, 10, 4, 0},
      {"05 F COMP-2.", 1, 0, 11, 8, 0},
      {"05 E PIC ZZ9.99.", 1, 0, 0, 6, 0},
      {"05 E PIC $$,$$9.99CR.", 1, 0, 0, 11, 0},
      {"05 E PIC 99/99/99.", 1, 0, 0, 8, 0},
      {"05 N PIC S9(19).", 1, 0, 7, 18, 0},     // 462: 18 digits are used
      {"05 A PIC X(5) COMP.", 1, 0, 0, 5, 0},   // 457: DISPLAY is assumed
  };
  for (const Case& c : cases) {
    // The messages are ignored here, because the last two entries draw one and are still laid out
    // with the assumed values.
    read(entries({"01 R.", c.entry}), c.dialect, c.bits);
    const std::vector<Item> got = items();
    // Guards the index: the record comes first, then its item.
    ASSERT_EQ(got.size(), 2u) << c.entry;
    EXPECT_EQ(got[1].dataType, c.dataType) << c.entry << " dialect " << c.dialect;
    EXPECT_EQ(got[1].length, c.length) << c.entry << " dialect " << c.dialect;
    EXPECT_EQ(got[1].scale, c.scale) << c.entry;
    // The record has no other item, so its length must follow.
    EXPECT_EQ(got[0].length, c.length) << c.entry;
  }
}

TEST_F(Copybook, MessagesOfEntriesAndPictures) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<int> messages;
  };
  // The lists are compared whole, so a case also shows that no further message follows. A repeat
  // count that is zero, not a number or too large gives 463, but a missing parenthesis gives 447.
  // A group followed by an item of its own level stays empty and gives 592; with a level 10 below
  // it there is no message. The size limit behind 270 applies to the repeated total as well: 60000
  // twice is too long, like 70000 once.
  const std::vector<Case> cases = {
      {{"01 R.", "05 N PIC S9(19)."}, {462}},
      {{"01 R.", "05 N PIC 9(20)."}, {462}},
      {{"01 R.", "05 N PIC 9(0)."}, {463}},
      {{"01 R.", "05 N PIC 9(A)."}, {463}},
      {{"01 R.", "05 N PIC 9(99999999999)."}, {463}},
      {{"01 R.", "05 N PIC 9(3."}, {447}},
      {{"01 R.", "05 N PIC CR."}, {447, 592}},  // the rejected picture leaves a widow group
      {{"01 R.", "05 N PIC 9E."}, {447}},
      {{"01 R.", "05 N PIC S9(3).99."}, {447}},
      {{"01 R.", "77 N PIC X."}, {445, 592}},  // the entry is dropped, R has no items
      {{"01 R.", "05 N PIC X.", "05 T PIC 9 OCCURS 5 TO 2 DEPENDING ON N."}, {460}},
      {{"01 R.", "05 A PIC X(5) COMP."}, {457}},
      {{"01 R.", "05 F PIC 9(4) COMP-1."}, {478}},
      {{"01 R.", "05 G.", "05 H PIC X."}, {592}},
      {{"01 R.", "05 G.", "10 H PIC X."}, {}},
      {{"01 R.", "05 F PIC 9.", "88 OK VALUE 1"}, {458}},
      {{"01 R.", "05 F PIC X PIC 9."}, {441}},
      {{"01 R.", "05 F PIC X USAGE DISPLAY USAGE DISPLAY."}, {443}},
      {{"01 R.", "05 F PIC X SIGN LEADING."}, {454}},
      {{"01 R.", "05 A PIC X.", "05 B REDEFINES NOPE PIC X."}, {477}},
      {{"01 R.", "05 A PIC X.", "05 B REDEFINES A REDEFINES A PIC X."}, {450}},
      {{"01 R.", "05 A PIC X USAGE."}, {452}},
      {{"01 R.", "05 A BINARY."}, {456}},
      {{"01 R.", "05 A PIC X.", "66 B RENAMES NOPE."}, {479}},
      {{"01 R.", "05 A PIC X.", "05 C PIC X.", "66 B RENAMES C THRU A."}, {470}},
      {{"01 R.", "05 A PIC X.", "66 B A."}, {480}},
      {{"01 R.", "05 A PIC X(70000)."}, {270}},
      {{"01 R.", "05 A PIC X(60000) OCCURS 2."}, {270}},
      {{"01 R.", "05 F PIC X.", "88 S VALUE SYMBOL."}, {574}},
      {{"01 R.", "05 F PIC X.", "88 S VALUE ALL."}, {575}},
      {{"01 R.", "05 F PIC X.", "88 S 1."}, {449}},
      {{"01 R.", "05 F PIC X IS."}, {281}},
      {{"01 R.", "05 F PIC X BLANK WHEN."}, {132}},
      {{"PIC X."}, {132}},
  };
  for (const Case& c : cases) {
    // The last line labels the failure, being the one that holds the tested entry.
    EXPECT_EQ(read(entries(c.lines)), c.messages) << c.lines.back();
  }
}

// Items know the group they belong to, so that a subscripted reference finds its occurrence:
// ITEMS repeats 3 times from byte 19, 4 bytes each.
TEST_F(Copybook, ItemsBelongToTheirGroupsForSubscriptedReferences) {
  ASSERT_EQ(read(kCustomerRecord), std::vector<int>{});
  // A level-01 record is the top of the chain of parents.
  EXPECT_EQ(field("CUST-REC")->layout.parent, nullptr);
  EXPECT_EQ(field("ITEMS")->layout.parent, field("CUST-REC"));
  EXPECT_EQ(field("QTY")->layout.parent, field("ITEMS"));
  EXPECT_EQ(field("ITEMS-RAW")->layout.parent, field("CUST-REC"));
  EXPECT_EQ(field("FLAG")->layout.parent, field("CUST-REC"));
  // QTY starts at 21 in the first occurrence, so QTY(2) is at 21 + 4 = 25, and CODE(3) is at 19 +
  // 2 * 4 = 27. The error cases are a missing subscript, one beyond the 3 occurrences, and one on
  // an item that does not repeat.
  struct Case {
    const char* name;
    std::vector<int32_t> subscripts;
    int32_t status;
    int32_t start;
  } cases[] = {
      {"QTY", {2}, 0, 25}, {"CODE", {3}, 0, 27}, {"QTY", {}, 473, 0}, {"QTY", {4}, 471, 0},
      {"FLAG", {1}, 466, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value that no case expects, so a status left unset is noticed.
    int32_t status = -1;
    FieldDefinition* resolved = vh_resolve_subscripted_field(
        const_cast<FieldDefinition*>(field(c.name)), c.subscripts.data(),
        static_cast<int32_t>(c.subscripts.size()), &status);
    EXPECT_EQ(status, c.status) << c.name;
    // The returned field is looked at on success only.
    if (c.status == 0) {
      ASSERT_NE(resolved, nullptr);
      EXPECT_EQ(resolved->layout.positionPart->positional.startPosition, c.start) << c.name;
    }
  }
}

TEST_F(Copybook, OccursAndTheDependingName) {
  ASSERT_EQ(read(entries({"01 R.", "05 N PIC 9.", "05 T PIC X OCCURS 5 TO 2 TIMES DEPENDING ON N OF R."})),
            std::vector<int>{460});
  const OccurrenceDimension* d = field("T")->layout.positionPart->positional.dimension;
  ASSERT_NE(d, nullptr);
  // The limits were written as 5 TO 2; after message 460 they are stored in ascending order.
  EXPECT_EQ(d->minOccurrences, 2);
  EXPECT_EQ(d->maxOccurrences, 5);
  ASSERT_NE(d->dependingOn, nullptr);
  EXPECT_EQ(std::string(d->dependingOn->text, d->dependingOn->length), "N");
  ASSERT_NE(d->dependingOn->next, nullptr);
  // The qualified name N OF R is kept as a chain that starts with the item and goes on to its
  // qualifier.
  EXPECT_EQ(std::string(d->dependingOn->next->text, d->dependingOn->next->length), "R");
  EXPECT_EQ(field("T")->layout.positionPart->positional.occurrenceCount, 5);
  // Storage is reserved for the maximum: 1 byte for N and 5 for T.
  EXPECT_EQ(field("R")->layout.positionPart->positional.length, 6);

  // A second OCCURS whose DEPENDING phrase failed leaves the first in place.
  EXPECT_EQ(read(entries({"01 R.", "05 T PIC X OCCURS 4 OCCURS 1 TO 9 DEPENDING 7."})),
            std::vector<int>{132});
  EXPECT_EQ(field("T")->layout.positionPart->positional.occurrenceCount, 4);
}

// The tree of a condition as text: (left op right), the field's operand as "F".
std::string treeText(const ConditionNode* node) {
  // An absent node becomes a visible mark, so an incomplete tree shows up in the comparison
  // instead of crashing it.
  if (node == nullptr) return "-";
  if (node->nodeKind == kConditionAnd || node->nodeKind == kConditionOr) {
    return "(" + treeText(static_cast<const ConditionNode*>(node->left)) +
           (node->nodeKind == kConditionAnd ? " AND " : " OR ") +
           treeText(static_cast<const ConditionNode*>(node->right)) + ")";
  }
  // Only the comparators that these conditions need are listed; at() throws for another one, which
  // fails the test.
  static const std::map<int, std::string> ops = {{1, "EQ"}, {7, "GE"}, {8, "LE"}};
  std::string right = "?";
  const ValueSpec* v = node->rightValue;
  if (v != nullptr && v->valueKind == 1) {
    // constantKind decides how valueWords is read: as an integer for 3, as the number of a
    // figurative constant for 0, and as an address and a length for 1.
    const auto* c = static_cast<const ConditionOperand*>(v->node);
    if (c->constantKind == 3) right = std::to_string(static_cast<int32_t>(c->valueWords[0]));
    if (c->constantKind == 0) right = "fig" + std::to_string(c->valueWords[0]);
    if (c->constantKind == 1) {
      right = "'" + std::string(reinterpret_cast<const char*>(c->valueWords[0]), c->valueWords[1]) + "'";
    }
  } else if (v != nullptr && v->valueKind == 2) {
    // Shows that the value is a negation but not what is negated, so VALUE -1 appears as neg
    // without its digit.
    right = "neg";
  }
  // The left operand is tested for presence alone; F does not prove which field it is.
  return std::string(node->left != nullptr ? "F" : "?") + " " + ops.at(node->comparator) + " " +
         right;
}

TEST_F(Copybook, LevelEightyEightEntriesBecomeNamedConditions) {
  struct Case {
    const char* item;
    const char* condition;
    const char* tree;
  };
  // A range turns into two comparisons joined by AND, and further values are added with OR from
  // left to right. ZERO depends on the item: for a numeric one it becomes the integer 0, for a
  // character one it stays figurative.
  const Case cases[] = {
      {"05 F PIC 99.", "88 OK VALUE 1 THRU 5, 9.", "((F GE 1 AND F LE 5) OR F EQ 9)"},
      {"05 F PIC 99.", "88 Z VALUE ZERO.", "F EQ 0"},
      {"05 F PIC XX.", "88 Z VALUE ZEROS.", "F EQ fig0"},
      {"05 F PIC XX.", "88 Y VALUES ARE 'Y' 'y'.", "(F EQ 'Y' OR F EQ 'y')"},
      {"05 F PIC S99.", "88 N VALUE -1.", "F EQ neg"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(read(entries({"01 R.", c.item, c.condition})), std::vector<int>{}) << c.condition;
    // Each read declares one level-88 entry, so the head of the list is the condition under test.
    const NamedCondition* condition = task_->namedConditions;
    ASSERT_NE(condition, nullptr) << c.condition;
    EXPECT_EQ(treeText(condition->condition), c.tree) << c.condition;
  }
}

TEST_F(Copybook, RenamesSpanTheFieldsTheyName) {
  ASSERT_EQ(read(entries({"01 R.", "05 A PIC X(2).", "05 B PIC 9(3).", "05 C PIC X(4).",
                          "66 AB RENAMES A THRU B.", "66 BB RENAMES B OF R."})),
            std::vector<int>{});
  const auto& ab = field("AB")->layout.positionPart->positional;
  EXPECT_EQ(ab.startPosition, 1);
  // The span covers A and B, 2 + 3 bytes, and is character data although B is numeric.
  EXPECT_EQ(ab.length, 5);
  EXPECT_EQ(ab.dataType, 0);
  EXPECT_EQ(field("AB")->layout.positionPart->level, 66);
  const auto& bb = field("BB")->layout.positionPart->positional;
  EXPECT_EQ(bb.startPosition, 3);
  EXPECT_EQ(bb.length, 3);
  // Renaming a single field takes over its type along with its position and length.
  EXPECT_EQ(bb.dataType, 1);
  // The renaming entries add no storage: 2 + 3 + 4.
  EXPECT_EQ(field("R")->layout.positionPart->positional.length, 9);
}

TEST_F(Copybook, TwoRecordsArePlacedEachFromOne) {
  ASSERT_EQ(read(entries({"01 A.", "05 A1 PIC X(3).", "01 B.", "05 B1 PIC X(2).", "05 B2 PIC X."})),
            std::vector<int>{});
  // The second record starts at 1 again although the first takes 3 bytes, and the items of both
  // stand in one list in the order of their entries.
  expectItems(items(), {{"A", 1, 3, 0, 0, 0, 0},
                        {"A1", 1, 3, 0, 0, 0, 0},
                        {"B", 1, 3, 0, 0, 0, 0},
                        {"B1", 1, 2, 0, 0, 0, 0},
                        {"B2", 3, 1, 0, 0, 0, 0}});
}

TEST_F(Copybook, LinesOfFixedReferenceFormat) {
  struct Case {
    std::vector<std::string> lines;  // whole lines, columns 1-80
    std::vector<std::string> names;  // the items read
    int flagLength;                  // length of FLAG, -1 when none
  };
  // Column 7 decides whether a line counts: with *, / or D it is left out. Columns 1-6 and 73-80
  // are ignored; the tail X(9)9999 looks like a picture to show that it is not read. EJECT and
  // SKIP2 vanish with or without a period, but a name that merely begins with EJECT is kept. A
  // copybook without entries gives no items and no message.
  const std::vector<Case> cases = {
      {{"       01 R.", "      * 05 GONE PIC X.", "       05 FLAG PIC X."}, {"R", "FLAG"}, 1},
      {{"       01 R.", "      D 05 DEBUG PIC X.", "      / page", "       05 FLAG PIC X."},
       {"R", "FLAG"}, 1},
      {{fixed("000100", "01 R.", "SEQ00001"), fixed("000200", "    05 FLAG PIC X(3).", "X(9)9999")},
       {"R", "FLAG"}, 3},
      {{"\t01 R.", "\t05 FLAG PIC XX."}, {"R", "FLAG"}, 2},
      {{"       01 R.", "       EJECT", "       EJECT.", "       SKIP2", "       05 EJECTX PIC X."},
       {"R", "EJECTX"}, -1},
      {{"       01 R.", "       05 FLAG PIC X(3) VALUE 'AB", "      -    'C'."}, {"R", "FLAG"}, 3},
      {{}, {}, -1},
      {{"      * only a comment"}, {}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read(c.lines), std::vector<int>{}) << (c.lines.empty() ? "(empty)" : c.lines[0]);
    std::vector<std::string> names;
    for (const Item& i : items()) names.push_back(i.name);
    EXPECT_EQ(names, c.names);
    // A case with -1 has no FLAG to look up.
    if (c.flagLength >= 0) {
      ASSERT_NE(field("FLAG"), nullptr);
      EXPECT_EQ(field("FLAG")->layout.positionPart->positional.length, c.flagLength);
    }
  }
}

// The lexer's tokens of one prepared text, with the texts of words and strings.
class CopybookLexer : public StatementTest {
 protected:
  std::vector<std::string> tokens(const std::vector<std::string>& lines) {
    std::vector<const char*> texts;
    // The vector holds pointers into the caller's strings, which live until this function returns.
    for (const std::string& l : lines) texts.push_back(l.c_str());
    CopybookReader reader{};
    vhcbl_prepare_texts(texts.data(), static_cast<int>(texts.size()), &reader);
    std::vector<std::string> out;
    // The bound ends the test if the lexer does not reach its end token; no text here comes near
    // 100 tokens.
    for (int guard = 0; guard < 100; ++guard) {
      ParserValue value{};
      SourceLocation location{};
      const int token = vhcbl_next_token(&reader, nullptr, &value, &location);
      if (token == kCopybookEnd) break;
      std::string shown = std::to_string(token);
      if (token == kCopybookWord || token == kCopybookString) {
        // For words and strings the integer holds the length of the text; for a number it is the
        // value itself.
        shown += ":" + std::string(value.second.text, static_cast<size_t>(value.first.integer));
      } else if (token == kCopybookNumber && value.kind == kValueInteger) {
        shown += ":" + std::to_string(value.first.integer);
      }
      out.push_back(shown);
    }
    return out;
  }
};

TEST_F(CopybookLexer, TokensOfEntries) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  // After PIC the whole character string is one word: its commas and inner periods stay, while the
  // final period is a token of its own, 46. x( 3 ) loses its blanks and is put in upper case, even
  // with IS before it. Levels 01, 66 and 88 have tokens of their own, and 0088 equals 88. A
  // doubled quote yields one quote, and x'4142' yields its two bytes, AB.
  const Case cases[] = {
      {"05 AMOUNT PIC 9(4) COMP.", {"260:5", "262:AMOUNT", "270", "262:9(4)", "299", "46"}},
      {"05 A PIC S9(5)V99.", {"260:5", "262:A", "270", "262:S9(5)V99", "46"}},
      {"05 A PIC 9(3),99.", {"260:5", "262:A", "270", "262:9(3),99", "46"}},
      {"05 A PIC X(10) VALUE 'it''s'.", {"260:5", "262:A", "270", "262:X(10)", "280",
                                         "261:it's", "46"}},
      {"05 A PICTURE IS x( 3 ).", {"260:5", "262:A", "270", "283", "262:X(3)", "46"}},
      {"01 r-1 value x'4142'.", {"266", "262:R-1", "280", "261:AB", "46"}},
      {"66 1ST-A 88 0088 1E5 1.5", {"267", "262:1ST-A", "268", "268", "260", "260"}},
      {"05 B COMPUTATIONAL-3 SYNCHRONIZED", {"260:5", "262:B", "303", "275"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tokens({std::string("       ") + c.text}), c.tokens) << c.text;
  }
}

TEST_F(CopybookLexer, ContinuedLiteralsJoinIntoOneString) {
  // The hyphen stands in column 7, and the quote that reopens the literal is not part of it. The
  // first line is not padded to column 72, so no blanks come between ABC and DEF.
  EXPECT_EQ(tokens({"       05 A VALUE 'ABC", "      -    'DEF'."}),
            (std::vector<std::string>{"260:5", "262:A", "280", "261:ABCDEF", "46"}));
  // After a line with no open literal the quote opens a new one and stays.
  EXPECT_EQ(tokens({"       05 A VALUE", "      -    'DEF'."}),
            (std::vector<std::string>{"260:5", "262:A", "280", "261:DEF", "46"}));
}

}  // namespace TALVANE_UNITY_ID
