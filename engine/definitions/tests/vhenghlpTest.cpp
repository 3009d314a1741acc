// Small engine helpers: the array sort calls' key texts, number text lengths, the processor
// topology cache, the record-number field and hidden entries.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/Generic/Utilities/LocaleConventions.h"
#include "common/Generic/Utilities/ProcessorProbe.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/tests/DefinitionsFixture.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/vhenghlp.h"
#include "engine/definitions/vhgetrq.h"
#include "engine/api/vhmem.h"
#include "engine/records/EngineFile.h"

namespace TALVANE_UNITY_ID {

// Packs one sort key into a word: the length from bit 0, the byte offset from bit 12, the
// ascending flag at bit 24 and the type from bit 25. Nothing is masked, so a length of 4096 or
// more would run into the offset. For example, key(4, 10, 1, true) is 4 + 40960 + 16777216 +
// 33554432 = 50372612.
int64_t key(int length, int byte, int type, bool ascending) {
  return static_cast<int64_t>(length) | (static_cast<int64_t>(byte) << 12) |
         (ascending ? int64_t{1} << 24 : 0) | (static_cast<int64_t>(type) << 25);
}

TEST(KeyArrayText, TwoKeysGiveTheFieldsAndKeysOfTheTask) {
  // The first word is the number of keys that follow. Offsets count from 0 here but from 1 in the
  // text, so offset 10 comes out as position 11. Descending order is written out, while an
  // ascending key gets no word.
  const int64_t keys[] = {2, key(10, 0, 0, false), key(4, 10, 1, true)};
  char* fields = nullptr;
  char* order = nullptr;
  int32_t fieldLength = 0;
  int32_t keyLength = 0;
  ASSERT_EQ(vh_key_array_text(keys, &fields, &fieldLength, &order, &keyLength), 0);
  EXPECT_EQ(std::string(fields, static_cast<size_t>(fieldLength)),
            "/fields f0 1 character 10 , f1 11 integer 4 ");
  EXPECT_EQ(std::string(order, static_cast<size_t>(keyLength)),
            "/padkey X\"00\" /keys f0 descending , f1 ");
  // Both texts are handed over to the caller, who releases them with free.
  std::free(fields);
  std::free(order);

  const int64_t none[] = {-1};
  // The pointers start out non-null so that the check below shows the routine clearing them when
  // it refuses a count of -1.
  fields = order = reinterpret_cast<char*>(1);
  EXPECT_EQ(vh_key_array_text(none, &fields, &fieldLength, &order, &keyLength), -1);
  EXPECT_EQ(fields, nullptr);
  EXPECT_EQ(keyLength, 0);
}

TEST(UnitFileText, BothFlagsTakeTheUnitsRecordLength) {
  unsigned char unit[64] = {};
  // Both flag bits are set in the word at byte 8; the unit number sits at byte 40 and its record
  // length at byte 48. The values are copied in with memcpy because the unit is a plain byte
  // array.
  const int64_t flags = 0x30;
  const int32_t number = 5;
  const int64_t length = 120;
  std::memcpy(unit + 8, &flags, 8);
  std::memcpy(unit + 40, &number, 4);
  std::memcpy(unit + 48, &length, 8);
  char out[64];
  // The unit's own length of 120 appears in the text, not the 80 passed in. The answer counts the
  // characters without the terminator: 2 + 5 + 6 + 4 = 17, each word with its trailing blank.
  EXPECT_EQ(vh_unit_file_text(unit, 80, out, sizeof out), 17);
  EXPECT_STREQ(out, "5 open fixed 120 ");
  EXPECT_EQ(vh_unit_file_text(unit, 80, out, 10), -1);  // too small: refused, not cut
}

TEST(SegmentEnd, DigitsDecimalsSeparatorAndSign) {
  LocaleConventions conventions{};
  conventions.decimalPointLength = 1;
  // Five digits, one character of decimal point, two decimals and one place for the sign make 9. A
  // digit count of -1 gives 0 instead of a sum.
  EXPECT_EQ(vh_segment_end(5, 2, &conventions), 9);
  EXPECT_EQ(vh_segment_end(-1, 2, &conventions), 0);
}

TEST(ProcessorTopologyCache, EveryCallSeesTheFirstProbe) {
  ProcessorTopology first{};
  ProcessorTopology second{};
  // Both start at 1, which is not among the accepted status values, so a status left unwritten
  // would fail the check.
  int status = 1;
  int error = 1;
  vh_processor_topology(&first, &status, &error);
  EXPECT_TRUE(status == 0 || status == -2 || status == -3);
  vh_processor_topology(&second, &status, &error);
  // The comparison runs over the whole records byte by byte, so the second call must deliver
  // exactly what the first one did.
  EXPECT_EQ(std::memcmp(&first, &second, sizeof first), 0);
  // At least one processor is reported even when the status is -2 or -3.
  EXPECT_GE(first.logicalProcessors, 1);
}

class HelperTest : public DefinitionsTest {};

char* generalText(const char* text) {
  // The extra byte holds the terminator that strcpy writes. Each text gets a block of its own
  // because the file record test hands them over to be released one by one.
  auto* block = static_cast<char*>(vhgtmef(static_cast<int64_t>(std::strlen(text)) + 1));
  std::strcpy(block, text);
  return block;
}

TEST_F(HelperTest, AFileRecordIsFreedWithItsDirectoryAndNamesAndTheSlotCleared) {
  auto* directory = static_cast<DirectoryDefinition*>(vhgtmef(sizeof(DirectoryDefinition)));
  // Members not set below have to read as zero, since releasing the record follows the pointers it
  // holds.
  std::memset(static_cast<void*>(directory), 0, sizeof(DirectoryDefinition));
  directory->kind = 22;
  directory->path = generalText("./");
  auto* file = static_cast<FileDefinition*>(vhgtmef(sizeof(FileDefinition)));
  std::memset(static_cast<void*>(file), 0, sizeof(FileDefinition));
  file->kind = 11;
  file->path = generalText("./in.txt");
  file->displayName = generalText("in.txt");
  file->parentDirectory = directory;
  // The routine takes the address of the slot so that it can set it to null, which is what makes
  // the second call harmless.
  void* slot = file;
  vh_free_value_list(&slot);  // a block freed twice shows under the address sanitizer
  EXPECT_EQ(slot, nullptr);
  vh_free_value_list(&slot);  // an empty slot: nothing
  EXPECT_EQ(slot, nullptr);
}

TEST_F(HelperTest, RecordNumberFieldIsAValueFieldMarkedSoOrAnAliasOfOne) {
  FieldDefinition* value = nullptr;
  vh_new_layout_field(&value);
  value->kind = 3;
  // Bit 0x1 of the usage word marks the record number. The value field carries it itself, while
  // the alias has no mark of its own and is judged by the field it points to.
  value->check.attributes.usage = 0x1;
  FieldDefinition* alias = nullptr;
  vh_new_layout_field(&alias);
  alias->kind = 5;
  alias->aliased = value;
  FieldDefinition* layout = nullptr;
  vh_new_layout_field(&layout);
  EXPECT_EQ(vh_is_record_number_field(value), 1);
  EXPECT_EQ(vh_is_record_number_field(alias), 1);
  EXPECT_EQ(vh_is_record_number_field(layout), 0);
  // Changing the value field alone changes the answer for the alias, so the mark is looked up
  // through the alias at each call.
  value->check.attributes.usage = 0x2;
  EXPECT_EQ(vh_is_record_number_field(alias), 0);
}

TEST_F(HelperTest, HiddenSourcesAreDroppedUnlessAllAreHidden) {
  struct Case {
    std::vector<int> hidden;
    std::vector<int> kept;  // numbers of the sources left
  };
  // With {0, 1, 0} the middle source goes and 0 and 2 stay. With {1, 1, 1} nothing goes, because
  // dropping every source would leave the task without input.
  const std::vector<Case> cases = {
      {{0, 1, 0}, {0, 2}},
      {{1, 1, 1}, {0, 1, 2}},
      {{1, 0, 0}, {1, 2}},
      {{0, 0, 1}, {0, 1}},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty list; otherwise its sources would be linked behind those of
    // the previous case.
    task_->inputList = InputList{};
    std::vector<InputEntry*> entries;
    for (size_t i = 0; i < c.hidden.size(); ++i) {
      InputEntry* e = nullptr;
      vh_new_file_input(&e, nullptr);
      e->number = static_cast<int32_t>(i);
      e->hiddenFromSetSource = c.hidden[i];
      if (task_->inputList.tail != nullptr)
        task_->inputList.tail->next = e;
      else
        task_->inputList.head = e;
      task_->inputList.tail = e;
      entries.push_back(e);
    }
    vh_drop_hidden_entries(task_);
    std::vector<int> kept;
    for (InputEntry* e = task_->inputList.head; e != nullptr; e = e->next) kept.push_back(e->number);
    EXPECT_EQ(kept, c.kept);
    // The tail has to follow when the last source goes: for {0, 0, 1} it must end up at source 1,
    // or later appends would hang on a dropped entry.
    EXPECT_EQ(task_->inputList.tail->number, c.kept.back());
    // A dropped source is numbered -1 but can still be read through the saved pointers. Equal
    // sizes mean nothing was dropped, as when all sources are hidden, and then the numbers stay as
    // they were.
    for (size_t i = 0; i < entries.size(); ++i)
      if (c.kept.size() < entries.size() && c.hidden[i] != 0) EXPECT_EQ(entries[i]->number, -1);
  }
}

TEST_F(HelperTest, HiddenEntriesGoPerJoinSideAndHiddenTargetsGoUnlessAllAreHidden) {
  // Two join sides of two sources each over one task list: 0 hidden, 1 visible | 2, 3 hidden.
  task_->inputList = InputList{};
  std::vector<InputEntry*> entries;
  for (int i = 0; i < 4; ++i) {
    InputEntry* e = nullptr;
    vh_new_file_input(&e, nullptr);
    e->number = i;
    e->hiddenFromSetSource = i == 1 ? 0 : 1;
    if (task_->inputList.tail != nullptr)
      task_->inputList.tail->next = e;
    else
      task_->inputList.head = e;
    task_->inputList.tail = e;
    entries.push_back(e);
  }
  JoinSide* left = nullptr;
  JoinSide* right = nullptr;
  vh_new_join_side(&left);
  vh_new_join_side(&right);
  // A side has no list of its own: its head and tail mark a stretch of the task's list, joined by
  // the same next pointers. Dropping an entry must therefore mend the side's ends as well as the
  // links of the task list.
  left->inputs.head = entries[0];
  left->inputs.tail = entries[1];
  right->inputs.head = entries[2];
  right->inputs.tail = entries[3];
  left->next = right;
  task_->joinSides = left;
  // Targets: visible, hidden, visible, hidden.
  task_->outputList = OutputList{};
  std::vector<OutputEntry*> targets;
  for (int i = 0; i < 4; ++i) {
    OutputEntry* o = nullptr;
    vh_new_file_output(&o, nullptr);
    // The remainder is 1 for targets 1 and 3, so those two are hidden.
    o->hiddenFromSetTarget = i % 2;
    if (task_->outputList.tail != nullptr)
      task_->outputList.tail->next = o;
    else
      task_->outputList.head = o;
    task_->outputList.tail = o;
    targets.push_back(o);
  }
  vh_drop_hidden_entries(task_);
  std::vector<int> kept;
  for (InputEntry* e = task_->inputList.head; e != nullptr; e = e->next) kept.push_back(e->number);
  EXPECT_EQ(kept, (std::vector<int>{1, 2, 3}));  // the right side's sources are all hidden
  // Losing source 0 leaves the left side with one source, so its head and its tail must both be
  // source 1.
  EXPECT_EQ(left->inputs.head, entries[1]);
  EXPECT_EQ(left->inputs.tail, entries[1]);
  EXPECT_EQ(right->inputs.head, entries[2]);
  EXPECT_EQ(entries[0]->number, -1);
  EXPECT_EQ(task_->outputList.head, targets[0]);
  // Target 0 is linked past the hidden target 1, and the new tail must end the list although
  // target 3 used to follow it.
  EXPECT_EQ(targets[0]->next, targets[2]);
  EXPECT_EQ(task_->outputList.tail, targets[2]);
  EXPECT_EQ(targets[2]->next, nullptr);
}

TEST_F(HelperTest, AnEndpointIsShownByItsOwnTextOrByWhatItIs) {
  struct Case {
    const char* text;
    // The meaning depends on the text: with a text it is the length, so 6 cuts "in.dat trailing"
    // to "in.dat". Without one it says what the endpoint is, and 7 is shown as file descriptor 7.
    int32_t lengthOrKind;
    int following;
    const char* name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"in.dat trailing", 6, 0, nullptr, "in.dat"},
      {nullptr, 0, 0, nullptr, "previous task"},
      {nullptr, 1, 1, nullptr, "following task"},
      {nullptr, 7, 0, nullptr, "file descriptor 7"},
      {nullptr, 0, 1, "next", "Following Task (next)"},
  };
  for (const Case& c : cases) {
    const char* text = nullptr;
    int32_t length = -1;
    vh_use_or_alloc_buffer(c.text, c.lengthOrKind, c.following, c.name,
                           c.name != nullptr ? static_cast<int32_t>(std::strlen(c.name)) : 0,
                           &text, &length);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text, static_cast<size_t>(length)), c.expected);
  }
}

TEST_F(HelperTest, TheRequestQueueIsMadeOnceOnFirstUse) {
  ASSERT_EQ(vh_ensure_request_queue(), 1);
  InvocationQueue* queue = vh_get_request_queue();
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(vh_ensure_request_queue(), 1);
  // The second call must leave the existing queue in place, since callers may already hold a
  // pointer to it.
  EXPECT_EQ(vh_get_request_queue(), queue);
}

TEST(DoubleToCount, TheCountIsStoredLowWordFirst) {
  uint32_t low = 7;
  uint32_t high = 7;
  // 4294967301 divided by 2^32 gives 1 with 5 left over, so the high word is 1 and the low word 5.
  // Both start at 7 to show that they are written.
  EXPECT_EQ(vh_double_to_count(&low, &high, 4294967301.0), 42);  // 2^32 + 5
  EXPECT_EQ(low, 5u);
  EXPECT_EQ(high, 1u);
}

}  // namespace TALVANE_UNITY_ID
