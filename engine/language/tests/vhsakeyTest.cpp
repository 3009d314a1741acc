// The key statements: which /KEYS texts are refused with which message, the keys and in-place
// fields they record in the task's or the last record group's key list, and /PADKEY and
// /CHECKSEQUENCE.
#include "engine/language/vhsakey.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/language/vhsymref.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/language/tests/StatementCallHarness.h"

namespace TALVANE_UNITY_ID {

// A key as text: its field ("NAME", or "@start" for a field written in place), "o" order and
// "d" date part when set.
std::string describe(const KeyDefinition* key) {
  std::string out;
  // A key built by hand, as in the test of earlier keys, has no field yet and shows as "-".
  if (key->field == nullptr) {
    out = "-";
  } else if (key->fieldReferenceKind == 1) {
    const auto* field = static_cast<const FieldDefinition*>(key->field);
    out = "@" + std::to_string(field->layout.positionPart->positional.startPosition);
  } else {
    const auto* name = static_cast<const NameReference*>(key->field);
    for (int i = 0; i < name->length; ++i) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(name->text[i])));
    }
  }
  // Zero means not given and is left out, so a bare key a reads "A" and not "A o0 d0".
  if (key->order != 0) out += " o" + std::to_string(key->order);
  if (key->datePart != 0) out += " d" + std::to_string(key->datePart);
  return out;
}

std::vector<std::string> keysOf(const KeyDefinition* key) {
  std::vector<std::string> keys;
  for (; key != nullptr; key = key->next) keys.push_back(describe(key));
  return keys;
}

// A task whose keys go to a record group (an /INCLUDE stood before the /KEYS).
void withGroup(TaskDefinition* task) {
  // Head and tail are both set to the one new group, which would drop groups already there; it is
  // meant for a task that has none.
  OutputSelection* group = nullptr;
  vh_new_output_selection(&group);
  task->taskSelections = task->taskSelectionsTail = group;
}

class KeyStatements : public StatementCallTest {};

TEST_F(KeyStatements, RefusedKeysEndTheDefinitionWithTheirMessage) {
  struct Case {
    const char* text;
    bool group;
    int errorNumber;
  };
  // The options exclude each other within one key, whether they differ or repeat: a second order
  // or a second period gives 1087. The group column matters for BYMONTH alone, where 2859 comes
  // from the key list the key would join.
  const Case cases[] = {
      {"/KEYS a ASCENDING DESCENDING", false, 1087},
      {"/KEYS a, b DESCENDING ASCENDING", false, 1087},
      {"/KEYS a DESCENDING DESCENDING", false, 1087},
      {"/KEYS a BYMONTH BYYEAR", false, 1087},
      {"/KEYS a BYMONTH", true, 2859},  // a group key takes no date/time period
      {"/KEYS a ASCENDING other", false, 2875},
      {"/KEYS a 5", false, 1246},  // a number after a name starts a bit extent
      {"/KEYS , a", false, 1120},
      {"/KEYS 1 AN 40", false, 1113},    // a field written in place with its own fault
      {"/KEYS 3b9 BITS", false, 1652},
  };
  for (const Case& c : cases) {
    // The statement's parser is called directly, without the dispatch, so checks made between
    // statements play no part here.
    Parsed parsed = parse(c.text, vhgrammar_keys_init, vhsakey, {}, false,
                          c.group ? withGroup : nullptr);
    EXPECT_EQ(parsed.errorNumber, c.errorNumber) << c.text;
  }
}

TEST_F(KeyStatements, KeysAreAppendedInOrderWithTheirOptions) {
  struct Case {
    const char* text;
    std::vector<std::string> keys;
  };
  // Orders are 1 for ASCENDING, 2 for DESCENDING and 0 when none is written. An option belongs to
  // its own key only: in the first text DESCENDING after b leaves a without an order. Order and
  // period may come in either sequence, as the stamp key shows.
  const Case cases[] = {
      {"/KEYS a, b DESCENDING, c ASCENDING BYMONTH", {"A", "B o2", "C o1 d2"}},
      {"/KEYS stamp BYSECOND DESCENDING", {"STAMP o2 d6"}},
      {"/KEYS count", {"COUNT"}},  // a key named like a keyword
      {"/KEYS 1 10 DESCENDING, 11 PD 4", {"@1 o2", "@11"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> keys;
    Parsed parsed = parse(c.text, vhgrammar_keys_init, vhsakey,
                          [&](TaskDefinition* task) { keys = keysOf(task->keys); });
    EXPECT_EQ(parsed.errorNumber, 0) << c.text;
    EXPECT_EQ(keys, c.keys) << c.text;
  }
}

TEST_F(KeyStatements, AFieldWrittenInPlaceBecomesAnUnnamedLayoutField) {
  const FieldDefinition* layout = nullptr;
  const void* keyField = nullptr;
  parse("/KEYS 5 PD 3 DESCENDING", vhgrammar_keys_init, vhsakey, [&](TaskDefinition* task) {
    layout = task->layoutFields;
    // The null test keeps a parse that recorded no key from crashing here; the comparison after
    // the parse then reports it.
    keyField = task->keys == nullptr ? nullptr : task->keys->field;
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->layout.nextLayoutField, nullptr);
    EXPECT_EQ(layout->name.length, 0);
    // PD is stored as data type 6. Although the field has no name, it still carries a source
    // location, which the last check of this lambda looks for.
    EXPECT_EQ(layout->layout.positionPart->positional.dataType, 6);
    EXPECT_EQ(layout->layout.positionPart->positional.length, 3);
    EXPECT_NE(layout->nameLocation.line, nullptr);
  });
  // The same object is required, not an equal one: the key must point at the field that is on the
  // layout list.
  EXPECT_EQ(keyField, layout);
}

TEST_F(KeyStatements, KeysGoAfterEarlierKeysOfTheSameList) {
  std::vector<std::string> taskKeys;
  std::vector<std::string> groupKeys;
  // Stands for a key already on the list. It has no field and order 1, so it reads "- o1" and can
  // be told from the parsed ones.
  auto earlierKey = [](TaskDefinition* task) {
    KeyDefinition* key = nullptr;
    vh_new_key(&key);
    key->order = 1;
    task->keys = key;
  };
  parse("/KEYS b, c", vhgrammar_keys_init, vhsakey,
        [&](TaskDefinition* task) { taskKeys = keysOf(task->keys); }, false, earlierKey);
  EXPECT_EQ(taskKeys, (std::vector<std::string>{"- o1", "B", "C"}));

  // With a group present its list takes the key. taskKeys is filled again here, so finding it
  // empty below proves that the task's own list was left alone.
  parse("/KEYS g DESCENDING", vhgrammar_keys_init, vhsakey,
        [&](TaskDefinition* task) {
          taskKeys = keysOf(task->keys);
          groupKeys = keysOf(task->taskSelectionsTail->keys);
        },
        false, withGroup);
  EXPECT_TRUE(taskKeys.empty());
  EXPECT_EQ(groupKeys, (std::vector<std::string>{"G o2"}));
}

TEST_F(KeyStatements, PadKeyTakesOneByte) {
  struct Case {
    const char* text;
    int errorNumber;
    int given;
    char byte;
  };
  // A zero byte is a valid pad, so X"00" must set the given flag; the byte alone could not tell it
  // from no pad at all.
  const Case cases[] = {
      {"/PADKEY 'x'", 0, 1, 'x'},
      {"/PADKEY X\"00\"", 0, 1, '\0'},
      {"/PADKEY 'ab'", 1127, 0, 0},
      {"/PADKEY ''", 1127, 0, 0},
      {"/PADKEY", 1127, 0, 0},
      {"/PADKEY 'x' 'y'", 1132, 1, 'x'},
  };
  for (const Case& c : cases) {
    // Neither start value is expected by a successful case, so an inspect that did not run cannot
    // pass unseen.
    int given = -1;
    char byte = 1;
    Parsed parsed = parse(c.text, vhgrammar_padkey_init, vhsakpb, [&](TaskDefinition* task) {
      given = task->padKeyGiven;
      byte = task->padKeyByte;
    });
    EXPECT_EQ(parsed.errorNumber, c.errorNumber) << c.text;
    // For refused texts only the message counts; the given and byte columns of those rows are not
    // compared.
    if (c.errorNumber == 0) {
      EXPECT_EQ(given, c.given) << c.text;
      EXPECT_EQ(byte, c.byte) << c.text;
    }
  }
}

TEST_F(KeyStatements, CheckSequenceOfInputOrOutput) {
  struct Case {
    const char* text;
    int errorNumber;
    int checkSequence;
  };
  // Without an operand the setting is 1, with OUTPUT or a short form such as OU it is 2. INPUT is
  // not an operand of the statement, although 1 is the value for input.
  const Case cases[] = {
      {"/CHECKSEQUENCE", 0, 1},
      {"/CHECKSEQUENCE OUTPUT", 0, 2},
      {"/CHECKSEQUENCE OU", 0, 2},
      {"/CHECKSEQUENCE INPUT", 1132, 1},
  };
  for (const Case& c : cases) {
    int seen = -1;
    Parsed parsed = parse(c.text, vhgrammar_checksequence_init, vhsacks,
                          [&](TaskDefinition* task) { seen = task->checkSequence; });
    EXPECT_EQ(parsed.errorNumber, c.errorNumber) << c.text;
    if (c.errorNumber == 0) {
      EXPECT_EQ(seen, c.checkSequence) << c.text;
    }
  }
}

TEST_F(KeyStatements, TaskTextsThroughTheCallInterface) {
  struct Case {
    const char* text;
    int errorNumber;
  };
  // Whole texts also pass the checks between statements. A second /KEYS is refused with 1088 here,
  // while the parser called directly appends to a list that already has a key.
  const Case cases[] = {
      {"/KEYS a ASCENDING DESCENDING /COPY", 1087},
      {"/FIELDS a 1 5 /KEYS a DESCENDING, 6 PD 3 /COPY", 0},
      {"/KEYS a /KEYS b /COPY", 1088},
      {"/PADKEY 'ab' /COPY", 1127},
      {"/CHECKSEQUENCE OUTPUT /COPY", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(defineErrorNumber(c.text), c.errorNumber) << c.text;
}

}  // namespace TALVANE_UNITY_ID
