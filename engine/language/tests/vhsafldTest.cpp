// The /FIELDS statement and the field sub-grammar: which texts are refused with which message,
// and what the accepted ones record in the task's layout fields and symbol table.
#include "engine/language/vhsafld.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/language/tests/StatementCallHarness.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhfld60.h"
#include "engine/language/vhsymb.h"

namespace TALVANE_UNITY_ID {

// A layout field as text: name, then P(start) t(type) l(length) for a positional part,
// B(byte).(bit)x(count) for a bit part, D(field):(offset)n(noblank)-(end):(offset)n(noblank)
// t(type) for a delimited part; with digits/decimals, the numeric-text flag, a collating sequence
// (s and its number or name) and "be" for a big-endian byte-order record.
std::string describe(const FieldDefinition* field) {
  std::string out;
  for (int i = 0; i < field->name.length; ++i) {
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(field->name.data[i])));
  }
  const PositionPart* part = field->layout.positionPart;
  auto sequence = [&](int number, const void* named) {
    if (named != nullptr) {
      const auto* name = static_cast<const NameReference*>(named);
      out += " s";
      for (int i = 0; i < name->length; ++i) {
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(name->text[i])));
      }
    } else if (number != 0) {
      out += " s" + std::to_string(number);
    }
  };
  if (part->subKind == 0) {
    out += ":B" + std::to_string(part->bit.bytePosition) + "." +
           std::to_string(part->bit.bitLocation) + "x" + std::to_string(part->bit.bitCount);
  } else if (part->subKind == 1) {
    const auto& p = part->positional;
    out += ":P" + std::to_string(p.startPosition) + " t" + std::to_string(p.dataType) + " l" +
           std::to_string(p.length);
    if (p.digits != -1) out += " " + std::to_string(p.digits) + "/" + std::to_string(p.decimals);
    sequence(p.collationNumber, p.collatingSequence);
    if (p.formatSettings != nullptr && p.dataType != 15) {
      out += static_cast<const int32_t*>(p.formatSettings)[0] == 1 ? " be" : " le";
    }
  } else {
    const auto& d = part->delimited;
    out += ":D" + std::to_string(d.startField) + ":" + std::to_string(d.startOffset) + "n" +
           std::to_string(d.startNoBlank) + "-" + std::to_string(d.endField) + ":" +
           std::to_string(d.endOffset) + "n" + std::to_string(d.endNoBlank) + " t" +
           std::to_string(d.dataType);
    if (d.digits != -1) out += " " + std::to_string(d.digits) + "/" + std::to_string(d.decimals);
    if (d.numericTextFlag != 0) out += " text";
    sequence(d.collationNumber, d.collatingSequence);
  }
  return out;
}

std::vector<std::string> layoutFields(const TaskDefinition* task) {
  std::vector<std::string> fields;
  for (const FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    fields.push_back(describe(f));
  }
  return fields;
}

class FieldsStatement : public StatementCallTest {};

TEST_F(FieldsStatement, RefusedTextsEndTheDefinitionWithTheirMessage) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  const Case cases[] = {
      {"a 1 AN 40", 1113},          // unsigned decimal allows 1-31
      {"n 1 INTEGER", 1255},        // no length
      {"f 1 FLOAT 8", 1113},        // FLOAT is 4 bytes
      {"f 1 FLOAT 2", 1113},        // no float has 2 bytes
      {"f 1 DFLOAT 3", 1113},       // DFLOAT is 8 bytes
      {"a 0 CHARACTER 3", 1128},    // start position 0
      {"a 1.5 CHARACTER 3", 1235},  // a start position that is no integer
      {"a 1 PD 0", 1119},           // length 0
      {"a 1 LS 1", 1113},           // a separate sign needs 2 bytes
      {"x 3b9 BITS", 1652},         // bit location outside 1-8
      {"x 3b BITS", 1654},          // no bit location
      {"x 0b2 BITS", 1654},         // byte 0
      {"x 3 b2 1 2 BITS", 1246},    // a second number after a bit location in the word
      {"x 3b2", 1246},              // a bit extent must follow
      {"x 3 c2 BITS", 1246},        // not a bit word
      {"x 3 b2 BITS 70000", 1113},  // bit count outside 1-65535
      {"d 4: - 2:", 1502},          // end field before start field
      {"d 2:5 - 2:3", 1502},        // end byte before start byte in one field
      {"d 0:", 1503},
      {"d 2:0", 1556},
      {"d 2 - 3:", 1120},            // no sequence name after the position
      {"d 3: EN 9 2", 1557},        // digits and decimals need a slash
      {"a 1 BIGENDIAN PD 4", 1232},
      {"n 1 INTEGER 4 BIGENDIAN", 1132},  // the byte order belongs before the length
      {"a.b 1 5", 1472},
      {"a 1 5 x.y", 1472},          // a qualified collating-sequence name
      {"1 5", 1120},                // no name
      {"a", 1235},                  // no position
      {"a 5, , b 6", 1120},
      {"t 1 DATETIME YEAR", 1105},  // the mask needs its parentheses
      {"t 1 DATETIME (YEAR) 65536", 1113},  // a written length is held to the longest field
      {"t 1 65536 DATETIME (YEAR)", 1113},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse(std::string("/FIELDS ") + c.text, vhgrammar_fields_init, vhsafld).errorNumber, c.errorNumber) << c.text;
  }
}

TEST_F(FieldsStatement, AcceptedFieldsAreAppendedInTheOrderWritten) {
  struct Case {
    const char* text;
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      {"a 1 CHARACTER 10, b 11 PD 5", {"A:P1 t0 l10", "B:P11 t6 l5"}},
      {"a 5", {"A:P5 t0 l0"}},
      {"a 5 CHARACTER, b 6 CH 3 EBCDIC", {"A:P5 t0 l0", "B:P6 t0 l3 s2"}},
      {"a 5 EBCDIC", {"A:P5 t0 l0 s2"}},
      {"a 1 10 FEBCDIC", {"A:P1 t0 l10 s4"}},
      {"a 5 b3", {"A:P5 t0 l0 sB3"}},  // a word alone after the position names a sequence
      {"a 5 b3 BITS", {"A:B5.3x1"}},
      {"count 1 4", {"COUNT:P1 t0 l4"}},  // a field named like a keyword
      {"n 1 INTEGER BIGENDIAN 4", {"N:P1 t8 l4 be"}},
      {"n 1 BIGENDIAN UINTEGER 2", {"N:P1 t9 l2 be"}},
      {"n 1 4 INTEGER", {"N:P1 t8 l4"}},
      {"p 3 ZD 31, q 1 LZ 2, r 1 SN 20", {"P:P3 t7 l31", "Q:P1 t18 l2", "R:P1 t22 l20"}},
      {"f 1 FLOAT, d 1 DFLOAT", {"F:P1 t10 l4", "D:P1 t11 l8"}},
      {"e 1 EN 12 9/2", {"E:P1 t16 l12 9/2"}},
      {"l 1 LOB, m 1 LOB 200", {"L:P1 t21 l0", "M:P1 t21 l200"}},
      {"x 3 b2 BITS", {"X:B3.2x1"}},
      {"x 3 b 2 BITS 4", {"X:B3.2x4"}},
      {"x 3b2 4 BITS", {"X:B3.2x4"}},
      {"x 3b2 BITS", {"X:B3.2x1"}},
      {"d 2:", {"D:D2:0n2-0:0n2 t0"}},
      {"d 2:3 NOBLANK - 4:1", {"D:D2:3n1-4:1n2 t0"}},
      {"d 2:5 - 2:3 NOBLANK", {"D:D2:5n2-2:3n1 t0"}},
      {"d 2: CHARACTER ASCII", {"D:D2:0n2-0:0n2 t0 s1"}},
      {"d 3: AN", {"D:D3:0n2-0:0n2 t16 text"}},
      {"d 3: EN 9/2", {"D:D3:0n2-0:0n2 t16 9/2"}},
      {"d 3: LOB", {"D:D3:0n2-0:0n2 t21"}},
      {"d 3: DATETIME (YEAR)", {"D:D3:0n2-0:0n2 t15"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> fields;
    Parsed parsed = parse(std::string("/FIELDS ") + c.text, vhgrammar_fields_init, vhsafld,
                          [&](TaskDefinition* task) { fields = layoutFields(task); });
    EXPECT_EQ(parsed.errorNumber, 0) << c.text;
    EXPECT_EQ(fields, c.fields) << c.text;
  }
}

TEST_F(FieldsStatement, DatetimeFieldsTakeTheirLengthFromTheMask) {
  struct Case {
    const char* text;
    int length;
  };
  const Case cases[] = {
      {"t 1 DATETIME (YEAR-MM0-DD0)", 10},
      {"t 1 DATETIME (YEAR-MM0-DD0) 12", 12},
      {"t 1 12 DATETIME (HH0:MI0)", 12},
      {"t 1 DATETIME (YEAR) 65535", 65535},
  };
  for (const Case& c : cases) {
    int type = -1;
    int length = -1;
    void* settings = nullptr;
    Parsed parsed = parse(std::string("/FIELDS ") + c.text, vhgrammar_fields_init, vhsafld, [&](TaskDefinition* task) {
      ASSERT_NE(task->layoutFields, nullptr);
      const auto& p = task->layoutFields->layout.positionPart->positional;
      type = p.dataType;
      length = p.length;
      settings = p.formatSettings;
    });
    EXPECT_EQ(parsed.errorNumber, 0) << c.text;
    EXPECT_EQ(type, 15) << c.text;
    EXPECT_EQ(length, c.length) << c.text;
    EXPECT_NE(settings, nullptr) << c.text;
  }
  EXPECT_EQ(parse("/FIELDS t 1 DATETIME (YEAR-YEAR)", vhgrammar_fields_init, vhsafld).errorNumber, 1976);
}

TEST_F(FieldsStatement, TheStatementHandsItsTerminatorBack) {
  Parsed next = parse("/FIELDS a 1 5 /KEYS a", vhgrammar_fields_init, vhsafld);
  EXPECT_EQ(next.errorNumber, 0);
  EXPECT_EQ(next.terminator, 259);
  EXPECT_EQ(next.terminatorValue, 314) << "the /KEYS keyword is read again";
  EXPECT_EQ(parse("/FIELDS a 1 5", vhgrammar_fields_init, vhsafld).terminator, 258);
}

TEST_F(FieldsStatement, NamesAreEnteredInTheSymbolTable) {
  const FieldDefinition* found = nullptr;
  const FieldDefinition* second = nullptr;
  parse("/FIELDS price 1 PD 5, qty 6 INTEGER 4", vhgrammar_fields_init, vhsafld, [&](TaskDefinition* task) {
    second = task->layoutFields->layout.nextLayoutField;
    QualifiedNamePart name{3, "QTY", 0, nullptr};
    SymbolEntry* entry = nullptr;
    if (vhsymb_resolve(&name, 0, &entry) == 0) found = static_cast<const FieldDefinition*>(entry->data);
  });
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(found, second);
}

TEST_F(FieldsStatement, OutsideTheCallInterfaceTheRemainingFieldsAreStillMade) {
  std::vector<std::string> fields;
  parse("/FIELDS a 1 AN 40, b 11 PD 5, c 0 CH 2", vhgrammar_fields_init, vhsafld,
        [&](TaskDefinition* task) { fields = layoutFields(task); }, /*reportAll=*/true);
  EXPECT_EQ(fields, (std::vector<std::string>{"B:P11 t6 l5", "C:P1 t0 l2"}));
  EXPECT_NE(lastMessage_, 42);
}

TEST_F(FieldsStatement, TaskTextsThroughTheCallInterface) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  const Case cases[] = {
      {"/FIELDS a 1 AN 40 /COPY", 1113},
      {"/FIELDS n 1 INTEGER /COPY", 1255},
      {"/FIELDS f 1 FLOAT 8 /COPY", 1113},
      {"/FIELDS a 0 CHARACTER 3 /COPY", 1128},
      {"/FIELDS x 3b9 BITS /COPY", 1652},
      {"/FIELDS d 4: - 2: /COPY", 1502},
      {"/FIELDS d 2:5 - 2:3 NOBLANK /COPY", 0},
      {"/FIELDS count 1 4 /COPY", 0},
      {"/F a 1 5, b 6 PD 3 /FI c 9 /COPY", 0},
      {"/COPY /FIELDS a 1 5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(defineErrorNumber(c.text), c.errorNumber) << c.text;
}

}  // namespace TALVANE_UNITY_ID
