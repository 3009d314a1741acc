// Key information: key parts of a record side, tie-break parts of stable tasks, the whole record
// as the key, parts that short records may not reach, and the compare items built from them.
#include <cstring>
#include <vector>

#include "engine/definitions/tests/ValueSetupFixture.h"
#include "engine/definitions/vhikdsc.h"
#include "engine/definitions/vhkeydsc.h"
#include "engine/definitions/vhkyinf.h"
#include "engine/modules/vhclonemap.h"

namespace {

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
  static FieldDefinition* field(int32_t start, int32_t type, int32_t length) {
    FieldDefinition* f = nullptr;
    vh_new_layout_field(&f);
    vh_new_positional_position(&f->layout.positionPart);
    f->layout.positionPart->positional.startPosition = start;
    f->layout.positionPart->positional.dataType = type;
    f->layout.positionPart->positional.length = length;
    return f;
  }
  void key(FieldDefinition* f, int32_t order) {
    KeyDefinition* k = nullptr;
    vh_new_key(&k);
    k->field = k->resolvedField = f;
    k->fieldReferenceKind = 1;
    k->order = order;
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
  int run(ProcessingContext* context, KeyInfoOptions options = {}) {
    return inCall([&] {
      list_ = vhgkyin(task_, task_->keys, context, context, &options, &result_);
    });
  }
  std::vector<Part> parts() const {
    std::vector<Part> out;
    int i = 0;
    for (const KeyDescriptorPart* p = list_; p != nullptr; p = p->next, ++i)
      out.push_back({p->kind, p->position, p->keyLength, result_.compareCodes[i]});
    return out;
  }

  KeyDescriptorPart* list_ = nullptr;
  KeyInfoResult result_{};
};

TEST_F(KeyInfoTest, AStableSortOfSeveralInputsEndsWithInputNumberThenSequenceNumber) {
  task_->taskType = 1;
  task_->stableSetting = 1;
  key(field(1, 0, 10), 2);
  key(field(11, 8, 4), 0);
  KeyInfoOptions options{};
  options.recordsInEntry = 1;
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
  setup.recordDataStart = 16;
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
  const std::vector<Case> cases = {
      {"stable sort", 1, 1, 0, {{kKeyPartSequenceNumber, 0, 8, 0}}},
      {"stable sort, short numbers", 1, 1, 1, {{kKeyPartSequenceNumber, 0, 4, 0}}},
      {"stable merge", 2, 1, 0, {{kKeyPartInputNumber, 0, 2, 0}}},
      {"not stable", 1, 2, 0, {}},
      {"stable aggregation", 5, 1, 0, {}},
  };
  for (const Case& c : cases) {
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

TEST_F(KeyInfoTest, WithoutKeysTheWholeRecordIsTheKeyAndShortRecordsMayCutIt) {
  task_->taskType = 1;
  task_->characterKeyPad = 1;
  ProcessingContext* context = side(10, 80);
  KeyInfoOptions options{};
  options.recordsInEntry = 1;
  ASSERT_EQ(run(context, options), 0);
  EXPECT_EQ(parts(), (std::vector<Part>{{kKeyPartInRecord, 0, 80, 0}}));
  vh_mark_short_record_parts(list_, context, result_.infos, result_.compareCodes);
  EXPECT_EQ(parts(), (std::vector<Part>{{kKeyPartInRecordMayBeCut, 0, 80, 17}}));

  // Records of one length: nothing to mark.
  ProcessingContext* fixed = side(80, 80);
  ASSERT_EQ(run(fixed, options), 0);
  vh_mark_short_record_parts(list_, fixed, result_.infos, result_.compareCodes);
  EXPECT_EQ(parts(), (std::vector<Part>{{kKeyPartInRecord, 0, 80, 0}}));
}

TEST_F(KeyInfoTest, KeysOfFormsNotBuiltYetStopWithTheirMessage) {
  task_->taskType = 1;
  key(field(1, 16, 8), 1);  // an edited numeric
  EXPECT_EQ(run(side(80, 80)), 1402);
}

}  // namespace
