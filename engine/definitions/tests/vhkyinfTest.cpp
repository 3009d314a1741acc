// Key information: key parts of a record side, tie-break parts of stable tasks, the whole record
// as the key, parts that short records may not reach, and the compare items built from them.
#include <cstring>
#include <vector>

#include "engine/definitions/tests/ValueSetupFixture.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhikdsc.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkyinf.h"
#include "engine/definitions/ContextCollation.h"
#include "engine/conversions/vhcvstat.h"
#include "engine/conversions/vhrvfld.h"
#include "engine/definitions/vhfldesc.h"
#include "engine/execution/vhclonemap.h"

namespace {

// Each test appends keys to the inherited task_, runs vhgkyin through run() and compares the
// resulting list as parts(). One context serves as both record sides.
class KeyInfoTest : public ValueSetupTest {
 protected:
  void TearDown() override {
    vhclonedmemorymap_destroy();
    ValueSetupTest::TearDown();
  }
  static ProcessingContext* side(int32_t minimum, int32_t maximum) {
    auto* c = static_cast<ProcessingContext*>(vhgtmps(sizeof(ProcessingContext)));
    c->minimumRecordLength = minimum;
    c->maximumRecordLength = maximum;
    c->padByte = c->keyFillByte = ' ';
    return c;
  }
  // The start is 1-based, while the parts report 0-based positions: field(11, 8, 4) comes back as
  // position 10.
  static FieldDefinition* field(int32_t start, int32_t type, int32_t length) {
    FieldDefinition* f = nullptr;
    vh_new_layout_field(&f);
    vh_new_positional_position(&f->layout.positionPart);
    f->layout.positionPart->positional.startPosition = start;
    f->layout.positionPart->positional.dataType = type;
    f->layout.positionPart->positional.length = length;
    return f;
  }
  // Order 2 makes a part descending; orders 0 and 1 leave it ascending.
  void key(FieldDefinition* f, int32_t order) {
    KeyDefinition* k = nullptr;
    vh_new_key(&k);
    k->field = k->resolvedField = f;
    k->fieldReferenceKind = 1;
    k->order = order;
    // Appending at the tail keeps the keys in call order, which is their order of significance.
    // Keys of an earlier case stay linked, so loops over several cases clear task_->keys first.
    KeyDefinition** tail = &task_->keys;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = k;
  }
  // Runs the key information in a call; the parts as (kind, position, key length, code).
  struct Part {
    uint32_t kind;
    int32_t position;
    int32_t keyLength;
    int16_t code;
    bool operator==(const Part&) const = default;
  };
  // Returns what inCall() reports: 0, or the error number when the call ended with a message. Only
  // after 0 do list_ and result_ describe this run.
  int run(ProcessingContext* context, KeyInfoOptions options = {}) {
    return inCall([&] {
      list_ = vhgkyin(task_, task_->keys, context, context, &options, &result_);
    });
  }
  std::vector<Part> parts() const {
    std::vector<Part> out;
    int i = 0;
    // The compare codes are an array parallel to the list, so the node's index in the list finds
    // its code.
    for (const KeyNode* p = list_; p != nullptr; p = p->next, ++i)
      out.push_back({p->kind, p->position, p->keyLength, result_.compareCodes[i]});
    return out;
  }

  KeyNode* list_ = nullptr;
  KeyInfoResult result_{};
};

TEST_F(KeyInfoTest, AStableSortOfSeveralInputsEndsWithInputNumberThenSequenceNumber) {
  task_->taskType = 1;
  task_->stableSetting = 1;
  key(field(1, 0, 10), 2);
  key(field(11, 8, 4), 0);
  KeyInfoOptions options{};
  options.recordsInEntry = 1;
  // With several inputs a sequence number alone does not settle the order between inputs, so the
  // input number is added in front of it.
  options.severalInputs = 1;
  ASSERT_EQ(run(side(80, 80), options), 0);
  EXPECT_EQ(parts(), (std::vector<Part>{{kKeyPartInRecord, 0, 10, 0},
                                        {kKeyPartInRecord, 10, 4, 4},
                                        {kKeyPartInputNumber, 0, 2, 0},
                                        {kKeyPartSequenceNumber, 0, 8, 0}}));
  EXPECT_EQ(result_.tieBreakCount, 2);
  EXPECT_EQ(result_.descending[0], 1);
  EXPECT_EQ(result_.descending[1], 0);

  // The items: the two keys apart (other codes), then input number before sequence number.
  KeyItemSetup setup{};
  // Record positions are shifted by this start: the first key at record position 0 becomes item
  // offset 16.
  setup.recordDataStart = 16;
  // Has to match the two tie-break parts at the end of the list, whose offsets count from the
  // start of the entry and not from the record data.
  setup.tieBreakCount = 2;
  setup.singleKeySet = 1;
  setup.compareCodes = result_.compareCodes;
  setup.descending = result_.descending;
  setup.infos = result_.infos;
  KeyControl* control = nullptr;
  KeyItemResult items{};
  ASSERT_EQ(inCall([&] {
              control = vh_new_key_control(1);
              vhikdsc(&list_, &setup, control, &items);
            }),
            0);
  ASSERT_EQ(items.itemCount, 4);
  EXPECT_EQ(items.items[0].offset, 16);
  EXPECT_EQ(items.items[1].compareCode, 4);
  EXPECT_EQ(items.items[2].offset, 0);  // the 2-byte input number, first slot
  EXPECT_EQ(items.items[3].offset, 2);  // the sequence number behind it
}

TEST_F(KeyInfoTest, TieBreakPartsByTaskAndOptions) {
  struct Case {
    const char* what;
    int32_t taskType;
    int32_t stable;
    int32_t shortSequence;
    std::vector<Part> tieBreaks;
  };
  // A sort breaks ties by sequence number, 8 bytes long or 4 with short numbers, and a merge by
  // the 2-byte input number alone. Stable setting 2 adds nothing, nor does setting 1 on task type
  // 5.
  const std::vector<Case> cases = {
      {"stable sort", 1, 1, 0, {{kKeyPartSequenceNumber, 0, 8, 0}}},
      {"stable sort, short numbers", 1, 1, 1, {{kKeyPartSequenceNumber, 0, 4, 0}}},
      {"stable merge", 2, 1, 0, {{kKeyPartInputNumber, 0, 2, 0}}},
      {"not stable", 1, 2, 0, {}},
      {"stable aggregation", 5, 1, 0, {}},
  };
  for (const Case& c : cases) {
    // key() appends, so without this reset each case would also carry the keys of the cases before
    // it.
    task_->keys = nullptr;
    task_->taskType = c.taskType;
    task_->stableSetting = c.stable;
    key(field(1, 6, 5), 1);
    KeyInfoOptions options{};
    options.recordsInEntry = 1;
    options.shortSequence = c.shortSequence;
    ASSERT_EQ(run(side(40, 40), options), 0) << c.what;
    std::vector<Part> expected = {{kKeyPartInRecord, 0, 5, 1}};  // packed decimal: code 1
    expected.insert(expected.end(), c.tieBreaks.begin(), c.tieBreaks.end());
    EXPECT_EQ(parts(), expected) << c.what;
  }
}

TEST_F(KeyInfoTest, AKeySharingBytesWithASummarisedFieldIsNotComparedWhereItLies) {
  // The summary rewrites its fields' bytes: a key over any of them is read through its
  // descriptor; a key beside them stays in the record.
  struct Case {
    const char* what;
    int32_t start, length;  // the summarised field (length 0: no field)
    uint32_t kind;
  };
  // The key covers bytes 5-9. A field at 1-4 or 10-12 only touches it, while a field at 9-10
  // shares byte 9, and that one byte is enough to change the kind.
  const std::vector<Case> cases = {
      {"no summary", -1, 0, kKeyPartInRecord},
      {"a field before the key", 1, 4, kKeyPartInRecord},
      {"a field after the key", 10, 3, kKeyPartInRecord},
      {"the key's last byte", 9, 2, kKeyPartThroughDescriptor},
      {"a field holding the key", 1, 20, kKeyPartThroughDescriptor},
      {"a summary without fields keeps the records as they are", 0, 0, kKeyPartInRecord},
  };
  for (const Case& c : cases) {
    task_->keys = nullptr;
    task_->taskType = 1;
    key(field(5, 6, 5), 1);  // bytes 5-9
    SummaryFieldEntry entry{};
    entry.function = 2;
    entry.referenceKind = 1;
    // Start 0 gives an entry without a field, which differs from start -1, where the task has no
    // summary at all.
    entry.field = c.start > 0 ? field(c.start, 6, c.length) : nullptr;
    task_->summarizedFields = c.start >= 0 ? &entry : nullptr;
    KeyInfoOptions options{};
    options.recordsInEntry = 1;
    ASSERT_EQ(run(side(40, 40), options), 0) << c.what;
    ASSERT_NE(list_, nullptr);
    EXPECT_EQ(list_->kind, c.kind) << c.what;
    // The entry is a local of this loop pass, so the task must not keep its address into the next
    // case.
    task_->summarizedFields = nullptr;
  }
}

TEST_F(KeyInfoTest, WithoutKeysTheWholeRecordIsTheKeyAndShortRecordsMayCutIt) {
  task_->taskType = 1;
  task_->characterKeyPad = 1;
  ProcessingContext* context = side(10, 80);
  KeyInfoOptions options{};
  options.recordsInEntry = 1;
  ASSERT_EQ(run(context, options), 0);
  // The single part takes the maximum record length, 80, not the minimum of 10.
  EXPECT_EQ(parts(), (std::vector<Part>{{kKeyPartInRecord, 0, 80, 0}}));
  // A record may hold only 10 of the part's 80 bytes, so the marking changes both the kind and the
  // compare code, from 0 to 17. It works on the list and arrays that vhgkyin has just filled and
  // therefore has to follow run().
  vh_mark_short_key_parts(list_, context, result_.infos, result_.compareCodes);
  EXPECT_EQ(parts(), (std::vector<Part>{{kKeyPartInRecordMayBeCut, 0, 80, 17}}));

  // Records of one length: nothing to mark.
  ProcessingContext* fixed = side(80, 80);
  ASSERT_EQ(run(fixed, options), 0);
  vh_mark_short_key_parts(list_, fixed, result_.infos, result_.compareCodes);
  EXPECT_EQ(parts(), (std::vector<Part>{{kKeyPartInRecord, 0, 80, 0}}));
}

TEST_F(KeyInfoTest, AnEditedNumericKeyIsComparedByItsRoutineInTheRecordUnlessTheTaskNormalises) {
  struct Case {
    const char* what;
    int32_t taskType;
    int32_t recordsInEntry;
    Part expected;
  };
  // In the first case position 4 is the field's place in the record (start 5, counted from 0) and
  // the routine is chosen by code 18. In the other two the value moves to the variable section,
  // where position 0 is its slot in the key and no longer a place in the record.
  const std::vector<Case> cases = {
      {"sort, records in the entries", 1, 1, {kKeyPartInRecord, 4, 8, 18}},
      {"sort, records apart", 1, 0, {kKeyPartVariable, 0, 8, kCmpVariableRoutine}},
      {"aggregation", 5, 1, {kKeyPartVariable, 0, 8, kCmpVariableRoutine}},
  };
  for (const Case& c : cases) {
    task_->keys = nullptr;
    task_->taskType = c.taskType;
    key(field(5, 16, 8), 1);
    KeyInfoOptions options{};
    options.recordsInEntry = c.recordsInEntry;
    ASSERT_EQ(run(side(80, 80), options), 0) << c.what;
    EXPECT_EQ(parts(), std::vector<Part>{c.expected}) << c.what;
  }
}

TEST_F(KeyInfoTest, AScientificKeyThatIsNotComparedWhereItLiesIsCopiedForItsRoutine) {
  task_->taskType = 1;
  key(field(1, 22, 8), 1);  // scientific notation, records apart from the entries
  // The default options leave recordsInEntry at 0. The part keeps code 18 but gets position 0 in
  // the key, since the value is copied there; an edited numeric key goes to the variable section
  // under the same options.
  ASSERT_EQ(run(side(80, 80)), 0);
  const std::vector<Part> copied = {{kKeyPartThroughDescriptor, 0, 8, 18}};
  EXPECT_EQ(parts(), copied);
}

TEST_F(KeyInfoTest, KeysOfFormsNotBuiltYetStopWithTheirMessage) {
  task_->taskType = 1;
  key(field(1, 21, 8), 1);  // a large object
  // A nonzero result means that the call ended with a message before it returned a part list.
  EXPECT_EQ(run(side(80, 80)), 1402);
}

}  // namespace

namespace {

TEST_F(KeyInfoTest, AValueOfVaryingLengthGoesToTheVariableSection) {
  ProcessingContext* context = side(80, 80);
  FieldProcessingInfo* info = nullptr;
  KeyNode* part = nullptr;
  // Starts at a value other than 0 so that the check below sees a code that vhkydsc has really
  // written.
  int16_t code = -1;
  int variable = 0;
  ASSERT_EQ(inCall([&] {
              info = vh_new_field_processing_info(0, 30, 1, 0, nullptr,
                                                  vh_new_field_descriptor(4, 0, 30, 0, ' ', 0,
                                                                          nullptr, 0),
                                                  nullptr, nullptr, nullptr, nullptr);
              // A fixed length of 0 marks the value as varying. This outweighs the two flags set
              // below, which would otherwise allow a part in the record or a converted one.
              info->fixedLength = 0;
              KeyPartFlags flags{};
              flags.convertible = 1;
              flags.recordsInEntry = 1;
              part = vhkydsc(info, context, context, &flags, &code, &variable);
            }),
            0);
  EXPECT_EQ(part->kind, kKeyPartVariable);
  EXPECT_EQ(code, kCmpVariableBytes);
  EXPECT_EQ(variable, 1);
  EXPECT_EQ(part->position, 0);
  // One variable part reserves 8 bytes in the key, room for a 4-byte offset and a 4-byte length;
  // the next part's slot would start at 8.
  EXPECT_EQ(context->variableSlotTotal, 8);
}

TEST_F(KeyInfoTest, TheKeyLengthOfARecordCountsEachVariableValueAndItsTerminator) {
  // The four leading x's put "abcde" at offset 4, where the first descriptor points; the second
  // descriptor's offset 12 is the "i" of "ijk".
  const std::string data = "xxxxabcdefghijklmnop";
  ComparedRecord record{reinterpret_cast<const unsigned char*>(data.data()),
                        static_cast<int32_t>(data.size()), 0};
  KeyNode* first = nullptr;
  KeyNode* second = nullptr;
  // Layout of the key: two 8-byte slots in bytes 0-15, then the 4-byte total in bytes 16-19. That
  // makes the 20 passed to vhakylen.
  unsigned char key[32] = {};
  int32_t total = 0;
  ASSERT_EQ(inCall([&] {
              first = vh_new_key_part();
              first->kind = kKeyPartVariable;
              first->valueDescriptor = vh_new_field_descriptor(4, 0, 5, 1, ' ', 0, nullptr, 0);
              first->position = 0;
              second = vh_new_key_part();
              second->kind = kKeyPartReferencedWithLength;
              second->valueDescriptor = vh_new_field_descriptor(12, 0, 3, 1, ' ', 0, nullptr, 0);
              // Each slot takes 8 bytes, so the second part's slot starts behind the first one's.
              second->position = 8;
              first->next = second;
              total = vhakylen(first, &record, key, 20, 4, ' ');
            }),
            0);
  // Copied out with memcpy because the key is a plain byte array without a guaranteed int32_t
  // alignment.
  int32_t slots[4];
  std::memcpy(slots, key, sizeof slots);
  EXPECT_EQ(slots[0], 0);   // the first value at the section's start
  EXPECT_EQ(slots[1], 5);
  EXPECT_EQ(slots[2], 12);  // the referenced value where it lies in the record
  EXPECT_EQ(slots[3], 3);
  // The three referenced bytes add nothing, because that value is read from the record: 5 + 1 = 6,
  // rounded up to 8.
  EXPECT_EQ(total, 8);      // 5 bytes and a terminator, rounded up to 4
  int32_t stored = 0;
  std::memcpy(&stored, key + 16, sizeof stored);
  EXPECT_EQ(stored, 8);
  // The length pass also leaves a pointer to the value in the part, so the bytes can be found
  // again without evaluating the descriptor a second time.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first->variableValue), 5), "abcde");
}

}  // namespace

namespace {

// Returns 42, the code for a successful conversion, and fills the whole target from the source, so
// the source must hold at least targetLength bytes.
int copyRoutine(const void* source, int32_t, void* target, int32_t targetLength,
                ConversionStatus*) {
  std::memcpy(target, source, static_cast<size_t>(targetLength));
  return 42;
}
// Returns 83, the code for a value that cannot be converted, and leaves the target untouched.
int failingRoutine(const void*, int32_t, void*, int32_t, ConversionStatus*) { return 83; }

TEST_F(KeyInfoTest, EachRecordsConvertedAndCollatedPartsAreBuiltOrReported) {
  static uint8_t upper[256];
  // Lower-case letters map to the upper-case ones 32 below them ('a' 97 to 'A' 65). Other bytes,
  // the blank included, map to themselves, so padding survives the collation.
  for (int c = 0; c < 256; ++c) upper[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
  ContextCollation collation{};
  collation.table = upper;
  collation.width = 1;
  struct Case {
    const char* what;
    uint32_t kind;
    int32_t padAllowed;
    // What this points to depends on the kind: a ContextCollation for a collated part, a
    // conversion function for a converted one. A mismatched pair would make vhkypro misread the
    // pointer.
    void* routine;
    const char* value;
    int32_t status;
    const char* key;  // the bytes written, or none
  };
  // Status 0 means the key bytes were built, 1 that the value is shorter than the part and may not
  // be padded, 2 that the routine refused the value. "ab" is padded to four bytes before the table
  // is applied, giving "AB" and two blanks.
  const std::vector<Case> cases = {
      {"collated", kKeyPartCollated, 0, &collation, "abcd", 0, "ABCD"},
      {"collated, short and padded", kKeyPartCollated, 1, &collation, "ab", 0, "AB  "},
      {"collated, short", kKeyPartCollated, 0, &collation, "ab", 1, nullptr},
      {"converted", kKeyPartConverted, 0, reinterpret_cast<void*>(&copyRoutine), "wxyz", 0, "wxyz"},
      {"converted, not convertible", kKeyPartConverted, 0,
       reinterpret_cast<void*>(&failingRoutine), "wxyz", 2, nullptr},
  };
  for (const Case& c : cases) {
    KeyNode* part = nullptr;
    // The allocations run inside a call, as the other users of these allocators in the fixture do.
    ASSERT_EQ(inCall([&] {
                part = vh_new_key_part();
                // Four bytes, the same as sourceLength below, so that a short value can be
                // completed here without touching the record.
                part->padBuffer = static_cast<unsigned char*>(vhgtmef(4));
              }),
              0);
    part->kind = c.kind;
    part->sourceLength = part->keyLength = 4;
    part->padAllowed = c.padAllowed;
    part->routine = c.routine;
    // A successor gives the test something to tell "moved on to the next part" from "stopped":
    // after success the current part is this node, after a failure it is null.
    KeyNode after{};
    part->next = &after;
    unsigned char key[8] = {};
    unsigned char* write = key;
    KeyNode* current = part;
    KeyValueRecord value{};
    // The length passed is that of the value text, so "ab" presents two bytes to a part that wants
    // four.
    vhkypro(0, static_cast<int32_t>(std::strlen(c.value)), ' ', &value, &current,
            reinterpret_cast<const unsigned char*>(c.value), &write);
    EXPECT_EQ(value.status, c.status) << c.what;
    EXPECT_EQ(write, key + 4) << c.what;  // the write position moves on either way
    EXPECT_EQ(current, c.key != nullptr ? &after : nullptr) << c.what;
    if (c.key != nullptr) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(key), 4), c.key) << c.what;
    }
  }
}

}  // namespace
