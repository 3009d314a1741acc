// The consistency checks of join tasks: sides, join fields, options, outputs and enclosing pairs.
#include "engine/definitions/tests/FieldChecksFixture.h"
#include "engine/definitions/vhckj.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/definitions/vhjoinrec.h"

namespace {

// Builds join tasks by linking sources and sides into the lists of task_, which
// vhckj_check_streams then walks. Results are read from the messages and from what the check
// writes back: the side count, the side lengths and each join field's checkedField.
class JoinCheckTest : public FieldChecksTest {
 protected:
  void SetUp() override {
    FieldChecksTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this test the
    // next line could write through a task_ that was never set.
    if (HasFatalFailure()) return;
    // Type 4 makes the task a join.
    task_->taskType = 4;
  }

 public:
  // Appends a source to the task's input list, keeping head and tail in step. It is public, like
  // addSide, because the case builders call it through a JoinCheckTest pointer, which a derived
  // test class may not do with a protected member.
  InputEntry* addInput(bool callerSupplied = false) {
    InputEntry* entry = nullptr;
    if (callerSupplied)
      vh_new_caller_input(&entry);
    else
      vh_new_file_input(&entry, nullptr);
    entry->maxRecordLength = 80;
    if (task_->inputList.tail != nullptr)
      task_->inputList.tail->next = entry;
    else
      task_->inputList.head = entry;
    task_->inputList.tail = entry;
    return entry;
  }

  // A side over one new source with join fields written in place.
  JoinSide* addSide(std::vector<FieldDefinition*> fields, bool callerSupplied = false) {
    // The source goes into the task's list and the side only points at it. A side is therefore a
    // stretch of that list from its head to its tail, and the order of the addSide calls is the
    // order of the sides.
    InputEntry* input = addInput(callerSupplied);
    JoinSide* side = nullptr;
    vh_new_join_side(&side);
    side->inputs.head = side->inputs.tail = input;
    // Points at the link to be filled next, so the first field and the later ones are stored by
    // the same statement.
    JoinField** tail = &side->firstJoinField;
    for (FieldDefinition* field : fields) {
      JoinField* f = nullptr;
      vh_new_join_field(&f);
      f->field = field;
      f->referenceKind = 1;
      *tail = f;
      side->lastJoinField = f;
      tail = &f->next;
    }
    if (task_->joinSidesTail != nullptr)
      task_->joinSidesTail->next = side;
    else
      task_->joinSides = side;
    task_->joinSidesTail = side;
    return side;
  }

  // An unnamed 4-byte character field. The name hides the text() that the condition tests call
  // with a string, so string constants are not to be had under that name in this fixture.
  static FieldDefinition* text(int32_t start) { return positional("", start, 0, 4); }
  using FieldChecksTest::bitField;
  using FieldChecksTest::positional;
};

TEST_F(JoinCheckTest, SidesAndJoinFieldsThatAJoinCannotCarryOut) {
  struct Case {
    const char* what;
    std::function<void(JoinCheckTest*)> build;
    Messages expected;
  };
  const std::vector<Case> cases = {
      {"two matching sides", [](JoinCheckTest* t) {
         // The packed keys are 4 and 3 bytes long and still match: join fields of this type need
         // not have equal lengths.
         t->addSide({text(1), positional("", 5, 6, 4)});
         t->addSide({text(11), positional("", 15, 6, 3)});
       }, {}},
      {"one side", [](JoinCheckTest* t) { t->addSide({text(1)}); }, {869}},
      {"three sides", [](JoinCheckTest* t) {
         t->addSide({text(1)});
         t->addSide({text(1)});
         t->addSide({text(1)});
       }, {873}},
      {"two against three join fields", [](JoinCheckTest* t) {
         t->addSide({text(1), text(5)});
         t->addSide({text(1), text(5), text(9)});
       }, {839}},
      {"a bit join field", [](JoinCheckTest* t) {
         t->addSide({bitField("", 1, 1, 3)});
         t->addSide({text(1)});
       }, {2723}},
      {"character against packed", [](JoinCheckTest* t) {
         t->addSide({text(1)});
         t->addSide({positional("", 1, 6, 4)});
       }, {1856}},
      {"records from the caller", [](JoinCheckTest* t) {
         t->addSide({text(1)}, true);
         t->addSide({text(1)});
       }, {1883}},
      {"a source after the last side", [](JoinCheckTest* t) {
         t->addSide({text(1)});
         t->addSide({text(1)});
         // This source is in the task's list but lies behind the tail of the second side, so it
         // belongs to no side.
         t->addInput();
       }, {2101}},
  };
  for (const Case& c : cases) {
    // All cases share one task. Without the reset a case would add its sides to those of the one
    // before, and a count of 2 from the first case would linger.
    task_->joinSides = task_->joinSidesTail = nullptr;
    task_->inputList = InputList{};
    task_->joinSideCount = 0;
    c.build(this);
    vhckj_check_streams(task_, &context_);
    EXPECT_EQ(messages(), c.expected) << c.what;
    // Only a valid case pins the count to 2. For a case with messages the value is compared with
    // itself, so nothing is required of it.
    EXPECT_EQ(task_->joinSideCount, c.expected.empty() ? 2 : task_->joinSideCount) << c.what;
  }
}

TEST_F(JoinCheckTest, AFieldJoinedToAUnicodeFieldIsReadInItsEncoding) {
  FieldDefinition* unicode = text(1);
  FieldEncodingDescriptor* utf8 = nullptr;
  unicode_make_char_charset(0, &utf8);
  // The descriptor and the encoding number are set together, so that the field describes one
  // encoding in both places.
  unicode->layout.positionPart->positional.formatSettings = utf8;
  unicode->layout.positionPart->positional.encoding = 0;  // UTF-8
  FieldDefinition* plain = text(1);
  // The plain side comes first on purpose: with one Unicode side it is the Unicode encoding that
  // decides, not the order of the sides.
  addSide({plain});
  addSide({unicode});
  vhckj_check_streams(task_, &context_);
  EXPECT_EQ(messages(), Messages{});
  EXPECT_EQ(task_->joinSideCount, 2);
  // The plain side's join field now reads the field through a character value field in the
  // UTF-8 side's format; the Unicode side is left as it was.
  const JoinField* first = task_->joinSides->firstJoinField;
  // The check writes its result to checkedField, which may be the field as written or a new
  // wrapper around it.
  ASSERT_NE(first->checkedField, nullptr);
  EXPECT_EQ(first->checkedField->kind, 3);
  EXPECT_EQ(first->checkedField->value.dataType, 0);
  EXPECT_EQ(first->checkedField->value.formatSettings, utf8);
  const auto* reference = static_cast<const ValueNode*>(first->checkedField->value.value->node);
  EXPECT_EQ(reference->target, plain);
  EXPECT_EQ(reference->joinSide, 1);  // read within its own side, never named without one
  // Same address, so no wrapper was made for this side.
  EXPECT_EQ(task_->joinSides->next->firstJoinField->checkedField, unicode);
}

// With two Unicode encodings the first side's decides, and the second side is the one wrapped. The
// letter A, for example, is the byte 41 in UTF-8 but 00 41 in UTF-16BE.
TEST_F(JoinCheckTest, AUnicodeFieldJoinedToOneOfAnotherEncodingIsReadInTheFirstSidesEncoding) {
  FieldEncodingDescriptor* utf8 = nullptr;
  unicode_make_char_charset(kEncodingUtf8, &utf8);
  FieldEncodingDescriptor* utf16 = nullptr;
  unicode_make_char_charset(kEncodingUtf16BE, &utf16);
  FieldDefinition* first = text(1);
  first->layout.positionPart->positional.formatSettings = utf8;
  first->layout.positionPart->positional.encoding = kEncodingUtf8;
  FieldDefinition* other = text(2);
  other->layout.positionPart->positional.formatSettings = utf16;
  other->layout.positionPart->positional.encoding = kEncodingUtf16BE;
  addSide({first});
  addSide({other});
  vhckj_check_streams(task_, &context_);
  EXPECT_EQ(messages(), Messages{});
  EXPECT_EQ(task_->joinSideCount, 2);
  // Compared as they lie, the two encodings' bytes of one text never match.
  EXPECT_EQ(task_->joinSides->firstJoinField->checkedField, first);
  const JoinField* wrapped = task_->joinSides->next->firstJoinField;
  ASSERT_NE(wrapped->checkedField, nullptr);
  EXPECT_EQ(wrapped->checkedField->kind, 3);
  EXPECT_EQ(wrapped->checkedField->value.formatSettings, utf8);
  const auto* reference = static_cast<const ValueNode*>(wrapped->checkedField->value.value->node);
  EXPECT_EQ(reference->target, other);
  // The wrapper stands on the second side, so its reference is tied to side 2.
  EXPECT_EQ(reference->joinSide, 2);
}

TEST_F(JoinCheckTest, KeysInAnEbcdicCodePageAreReadAsTextTheirPartnerCanMeet) {
  // Of two code pages, which the conversions take for one encoding, both keys are read as
  // ISO-8859-1 text (a wrapper with no format); beside an ASCII-based key the EBCDIC one is read
  // in that key's encoding; one code page on both sides is compared as it lies.
  struct Case {
    const char* what;
    int32_t first;
    int32_t other;
    bool firstRead;  // the first side's key read through a wrapper
    bool otherRead;
  };
  const Case cases[] = {
      {"037 to 500", kEncodingCp37Usa, kEncodingCp500Global, true, true},
      {"500 to generic EBCDIC", kEncodingCp500Global, kEncodingEbcdic, true, true},
      {"037 to ISO-8859-1", kEncodingCp37Usa, kEncodingAscii, true, false},
      {"ISO-8859-1 to 500", kEncodingAscii, kEncodingCp500Global, false, true},
      {"037 to 037", kEncodingCp37Usa, kEncodingCp37Usa, false, false},
  };
  for (const Case& c : cases) {
    // Each case starts from a task without sides or sources; otherwise the third side added would
    // already give 873.
    task_->joinSides = task_->joinSidesTail = nullptr;
    task_->inputList = InputList{};
    task_->joinSideCount = 0;
    // Two separate field objects with the same position, so the address alone tells whose field a
    // wrapper refers to.
    FieldDefinition* fields[2] = {text(1), text(1)};
    for (int k = 0; k < 2; ++k) {
      const int32_t encoding = k == 0 ? c.first : c.other;
      FieldEncodingDescriptor* descriptor = nullptr;
      unicode_make_char_charset(encoding, &descriptor);
      fields[k]->layout.positionPart->positional.formatSettings = descriptor;
      fields[k]->layout.positionPart->positional.encoding = encoding;
    }
    addSide({fields[0]});
    addSide({fields[1]});
    vhckj_check_streams(task_, &context_);
    EXPECT_EQ(messages(), Messages{}) << c.what;
    const JoinField* joined[2] = {task_->joinSides->firstJoinField,
                                  task_->joinSides->next->firstJoinField};
    const bool read[2] = {c.firstRead, c.otherRead};
    for (int k = 0; k < 2; ++k) {
      const FieldDefinition* checked = joined[k]->checkedField;
      ASSERT_NE(checked, nullptr) << c.what;
      // A key compared as it lies keeps its own field as checkedField, and there is no wrapper to
      // look into.
      if (!read[k]) {
        EXPECT_EQ(checked, fields[k]) << c.what << " side " << k + 1;
        continue;
      }
      // Has to stop the test here, because the lines below read the value part, which is expected
      // only of kind 3.
      ASSERT_EQ(checked->kind, 3) << c.what << " side " << k + 1;
      // Read in the partner's encoding, or as ISO-8859-1 text (no format) of two code pages.
      const bool bothEbcdic = c.firstRead && c.otherRead;
      // Looked up from the other side, since the wrapper takes over the partner's descriptor
      // itself. For 037 to ISO-8859-1 the first key is wrapped and must carry the second key's
      // descriptor; for 037 to 500 both are wrapped and carry none.
      const void* partner = fields[1 - k]->layout.positionPart->positional.formatSettings;
      EXPECT_EQ(checked->value.formatSettings, bothEbcdic ? nullptr : partner)
          << c.what << " side " << k + 1;
      const auto* reference = static_cast<const ValueNode*>(checked->value.value->node);
      EXPECT_EQ(reference->target, fields[k]) << c.what;
      // Sides are numbered from 1, the loop from 0.
      EXPECT_EQ(reference->joinSide, k + 1) << c.what;
    }
  }
}

TEST_F(JoinCheckTest, AnEbcdicKeyTakesItsPartnersSequenceWithItsEncoding) {
  // An EBCDIC key has no sequence of its own: beside an ISO-8859-1 key with one (folded ASCII,
  // either side first), one wrapper reads it in the partner's encoding and carries the sequence;
  // the partner is left as it was.
  for (const bool ebcdicFirst : {true, false}) {
    // Both orders are run on the same task, so the sides of the first round are taken out before
    // the second.
    task_->joinSides = task_->joinSidesTail = nullptr;
    task_->inputList = InputList{};
    task_->joinSideCount = 0;
    FieldDefinition* ebcdic = text(1);
    FieldDefinition* sequenced = text(1);
    FieldEncodingDescriptor* cp037 = nullptr;
    unicode_make_char_charset(kEncodingCp37Usa, &cp037);
    ebcdic->layout.positionPart->positional.formatSettings = cp037;
    ebcdic->layout.positionPart->positional.encoding = kEncodingCp37Usa;
    FieldEncodingDescriptor* latin = nullptr;
    unicode_make_char_charset(kEncodingAscii, &latin);
    sequenced->layout.positionPart->positional.formatSettings = latin;
    sequenced->layout.positionPart->positional.encoding = kEncodingAscii;
    sequenced->layout.positionPart->positional.collationKind = 3;  // folded ASCII
    addSide({ebcdicFirst ? ebcdic : sequenced});
    addSide({ebcdicFirst ? sequenced : ebcdic});
    vhckj_check_streams(task_, &context_);
    EXPECT_EQ(messages(), Messages{}) << ebcdicFirst;
    const JoinField* first = task_->joinSides->firstJoinField;
    const JoinField* other = task_->joinSides->next->firstJoinField;
    // The wrapped join field is the EBCDIC one in either order; the side number does not decide
    // it.
    const JoinField* wrapped = ebcdicFirst ? first : other;
    EXPECT_EQ((ebcdicFirst ? other : first)->checkedField, sequenced) << ebcdicFirst;
    const FieldDefinition* checked = wrapped->checkedField;
    ASSERT_NE(checked, nullptr) << ebcdicFirst;
    ASSERT_EQ(checked->kind, 3) << ebcdicFirst;
    // Format and sequence are expected on the same wrapper. Were they put on one after the other,
    // the outer wrapper would refer to the inner one and the target below would not be the field.
    EXPECT_EQ(checked->value.formatSettings, latin) << ebcdicFirst;
    EXPECT_EQ(checked->value.collationKind, 3) << ebcdicFirst;
    const auto* reference = static_cast<const ValueNode*>(checked->value.value->node);
    EXPECT_EQ(reference->target, ebcdic) << ebcdicFirst;  // one wrapper, over the field itself
  }
}

TEST_F(JoinCheckTest, SidesAndFieldsAreNumberedAndTheSideLengthsKept) {
  JoinSide* left = addSide({text(1), text(5)});
  JoinSide* right = addSide({text(1), text(5)});
  // The two sides get different record lengths, 80 from addInput and 120 here.
  right->inputs.head->maxRecordLength = 120;
  // A file source without a record layout may hold records of any length.
  vhckj_check_streams(task_, &context_);
  EXPECT_EQ(messages(), Messages{});
  // Both lookups go by number, counting from 1, and follow vhckj_check_streams, which is where the
  // numbers are given.
  EXPECT_EQ(vh_find_join_side(task_, 2), right);
  EXPECT_EQ(vh_find_join_field(left, 2), left->lastJoinField);
  EXPECT_EQ(task_->joinSideCount, 2);
  // Not the 80 set by addInput: without a record layout that length is no bound, and the side is
  // entered with 65535.
  EXPECT_EQ(task_->joinSideLengths[0], 65535);
  // Keys of one type and encoding need no wrapper, so the checked field is the written one.
  EXPECT_EQ(left->lastJoinField->checkedField, left->lastJoinField->field);
}

TEST_F(JoinCheckTest, OptionsAJoinIgnoresOrRefuses) {
  task_->checkSequence = 1;
  task_->stopAfterCount = 10;
  task_->ignoreRecordCount = 2;
  vh_new_key(&task_->keys);
  int summary = 0;
  // The address of a local integer serves only to make the pointer non-null. It is no record of
  // summarized fields, so this test holds only while the check does not read through it.
  task_->summarizedFields = &summary;
  vhckj_check_options(task_);
  // Five settings, five messages. 846 comes twice, so one message number serves two of the
  // settings.
  EXPECT_EQ(messages(), (Messages{847, 846, 846, 852, 862}));
  EXPECT_EQ(task_->summarizedFields, nullptr);  // the summarized fields are dropped
}

TEST_F(JoinCheckTest, OnlyFileTargetsAndTheUnpairedSidesAreMarked) {
  addSide({text(1)});
  addSide({text(1)});
  OutputEntry* file = nullptr;
  OutputEntry* caller = nullptr;
  vh_new_file_output(&file, nullptr);
  vh_new_caller_output(&caller);
  task_->outputList.head = file;
  // The file target is first and the caller target second. The single 1380 belongs to the caller
  // target, as only files may receive the output of a join.
  file->next = caller;
  task_->outputList.tail = caller;
  vh_new_join_spec(&task_->joinSpec);
  task_->joinSpec->unpaired = 1;
  UnpairedSide* side = nullptr;
  vh_new_unpaired_side(&side);
  // Names the second side by its number as the one whose unpaired records are kept.
  side->side = 2;
  task_->joinSpec->unpairedSides = task_->joinSpec->unpairedSidesTail = side;
  // Runs before the output check, as the sides have to be numbered before an unpaired side can be
  // matched to one of them.
  vhckj_check_streams(task_, &context_);
  vhckj_check_outputs(task_, &context_);
  EXPECT_EQ(messages(), Messages{1380});
  // The mark goes to the named side alone; side 1 must stay unmarked although the join does keep
  // unpaired records.
  EXPECT_EQ(task_->joinSides->keepUnpaired, 0);
  EXPECT_EQ(task_->joinSidesTail->keepUnpaired, 1);
}

TEST_F(JoinCheckTest, EnclosingPairsWithOneLeadingCharacterAndTwoTrailingOnes) {
  // Makes one pair from a two-character literal: the first character leads, the second trails,
  // each of length 1. Because next is passed in, nested calls build the list from its end and it
  // reads from left to right as written.
  auto pair = [](const char* chars, int32_t kind, TextListNode* next) {
    TextListNode* node = nullptr;
    vh_new_text_list_node(&node);
    node->text = chars;
    node->secondText = chars + 1;
    node->length = 1;
    node->encoding = kind;
    node->next = next;
    return node;
  };
  struct Case {
    const char* what;
    TextListNode* pairs;
    int32_t taskType;
    Messages expected;
  };
  const std::vector<Case> cases = {
      {"same kind", pair("<>", 1, pair("<)", 1, nullptr)), 1, {972}},
      {"different kinds outside a join", pair("<>", 1, pair("<)", 2, nullptr)), 1, {}},
      {"different kinds in a join", pair("<>", 1, pair("<)", 2, nullptr)), 4, {972}},
      {"once however many", pair("<>", 1, pair("<)", 1, pair("<]", 1, nullptr))), 1, {972}},
      {"different leading characters", pair("<>", 1, pair("()", 1, nullptr)), 4, {}},
  };
  // A conflict is one leading character with two trailing ones, as in <> and <), where the leading
  // character no longer tells which one ends the field. Outside a join only pairs of the same kind
  // conflict; in a join the kind makes no difference. A third conflicting pair adds no second
  // message.
  for (const Case& c : cases) {
    vh_check_enclosing_pairs(c.pairs, c.taskType);
    EXPECT_EQ(messages(), c.expected) << c.what;
  }
}

TEST_F(JoinCheckTest, DifferentEnclosingCharactersInOneSideAreReportedOnce) {
  JoinSide* side = addSide({text(1)});
  TextListNode* quote = nullptr;
  vh_new_text_list_node(&quote);
  quote->text = "\"";
  quote->length = 1;
  // The middle one of three sources has a quote and the others have no enclosing character. Having
  // none counts as different, so the side differs at two places but gives a single 971.
  addInput()->enclosingCharacters = quote;
  addInput();
  // addInput has already linked the new sources behind the first one, so moving the tail is enough
  // to bring all three into the side.
  side->inputs.tail = task_->inputList.tail;
  EXPECT_EQ(vhckj_check_stream_inputs(side), 1);  // 971 does not make the side invalid
  EXPECT_EQ(messages(), Messages{971});
}

}  // namespace
