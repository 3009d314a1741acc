// Record address tables over a batch of records, their iterators, and the caller-fetch road that
// refills tables from a sort's batches.
#include "engine/sort/vhrat.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/api/tests/InvocationFixture.h"
#include "engine/tasks/vhsort.h"
#include "engine/sort/vhsrcin.h"
#include "engine/reports/TLine.h"

namespace {

// Variable records behind a 2-byte big-endian length.
struct VariableBatch {
  // Builds each record as its length, high byte first, and its data: 300 bytes of text start with
  // 0x01 0x2C. An empty text still gives a record of two bytes.
  explicit VariableBatch(const std::vector<std::string>& texts) {
    for (const auto& t : texts) {
      std::vector<unsigned char> r{static_cast<unsigned char>(t.size() >> 8),
                                   static_cast<unsigned char>(t.size() & 0xFF)};
      r.insert(r.end(), t.begin(), t.end());
      bytes.push_back(r);
    }
    // The addresses are taken once all records are in place. Resizing a record afterwards could
    // leave its address dangling, and a copied batch would still point into the original.
    for (auto& r : bytes) pointers.push_back(r.data());
  }
  std::vector<std::vector<unsigned char>> bytes;
  std::vector<unsigned char*> pointers;
};

std::string text(const TRAT& table, int32_t i) {
  return std::string(reinterpret_cast<const char*>(table.data(i)),
                     static_cast<size_t>(table.length(i)));
}

class RecordAddressTables : public InvocationTest {};

TEST_F(RecordAddressTables, VariableAndFixedRecordsShowTheirData) {
  VariableBatch batch({"alpha", "", std::string(300, 'x')});
  RecordSourceBlock block{};
  // Format 1 leads to the table for variable records; the fixed block below leaves the format 0
  // and sets a length instead.
  block.format = 1;
  RecordSource source{kSourcePrefixed, &block};
  TRAT* table = vhrptrat_new(&source, batch.pointers.data(), 3, nullptr);
  ASSERT_NE(dynamic_cast<TVariableRAT*>(table), nullptr);
  EXPECT_EQ(text(*table, 0), "alpha");
  EXPECT_EQ(text(*table, 1), "");
  EXPECT_EQ(text(*table, 2), std::string(300, 'x'));  // the length's high byte counts
  vhrptrat_delete(&table);
  EXPECT_EQ(table, nullptr);
  vhrptrat_delete(&table);  // a cleared variable is left alone

  // Fixed records of 4 bytes after a 2-byte prefix.
  std::string fixed = "..ABCD..WXYZ";
  // Each record is 2 bytes of prefix and 4 of data, so the second starts at byte 6 and its data at
  // byte 8.
  std::vector<unsigned char*> pointers{reinterpret_cast<unsigned char*>(&fixed[0]),
                                       reinterpret_cast<unsigned char*>(&fixed[6])};
  RecordSourceBlock fixedBlock{};
  fixedBlock.prefix = 2;
  fixedBlock.fixedLength = 4;
  RecordSource fixedSource{kSourcePrefixed, &fixedBlock};
  table = vhrptrat_new(&fixedSource, pointers.data(), 2, nullptr);
  ASSERT_NE(dynamic_cast<TFixedRAT*>(table), nullptr);
  EXPECT_EQ(text(*table, 0), "ABCD");
  EXPECT_EQ(text(*table, 1), "WXYZ");
  vhrptrat_delete(&table);
}

// An iterator hands out lines that borrow the batch, except the last, which is a copy that stays
// valid when the batch's buffer is reused.
TEST_F(RecordAddressTables, TheLastLineOfATableIsACopy) {
  struct Case {
    // A single record is first and last at once, so its line must already be a copy.
    std::vector<std::string> records;
  } cases[] = {{{"one"}}, {{"alpha", "", std::string(300, 'x')}}};
  for (const Case& c : cases) {
    VariableBatch batch(c.records);
    RecordSourceBlock block{};
    block.format = 1;
    RecordSource source{kSourcePrefixed, &block};
    TRAT* table = vhrptrat_new(&source, batch.pointers.data(), static_cast<int32_t>(c.records.size()),
                               nullptr);
    TRATIterator iterator(table);
    std::vector<TLine*> lines;
    while (!iterator.atEnd()) lines.push_back(iterator.nextLine());
    ASSERT_EQ(lines.size(), c.records.size());
    // Plays the part of a reused buffer by overwriting the data in place. The two length bytes
    // stay, so the addresses and lengths that the table works from remain valid.
    for (auto& record : batch.bytes) std::fill(record.begin() + 2, record.end(), '#');
    const std::string last = c.records.back();
    // The buffer gets its full size first, because copyTo receives only an address. A last line
    // that still borrowed the batch would show '#' here.
    std::string shown(static_cast<size_t>(lines.back()->length()), '\0');
    lines.back()->copyTo(shown.data());
    EXPECT_EQ(shown, last);
    if (lines.size() > 1 && !c.records[0].empty()) {
      EXPECT_EQ(lines[0]->data()[0], '#');  // borrowed: shows the reused buffer
    }
    // The lines handed out belong to the caller, the borrowing ones as well as the copy.
    for (TLine* line : lines) delete line;
    vhrptrat_delete(&table);
  }
}

TEST_F(RecordAddressTables, TheSelectIteratorVisitsOnlyKeptRecords) {
  // Blank records are dropped and the first kept one is skipped: "b" and "d" remain.
  VariableBatch batch({"   ", "a", "b", "  ", "d", " "});
  RecordSourceBlock block{};
  block.format = 1;
  RecordSource source{kSourcePrefixed, &block};
  SelectionBlock selection{};
  selection.dropBlank = 1;
  selection.preSkip = 1;
  // 99 is neither a group nor the mark of a dropped record, so any slot the cursor left unwritten
  // would show in the comparison below.
  std::vector<int32_t> groups(6, 99);
  TRAT* table = vhrptrat_new(&source, batch.pointers.data(), 6, groups.data());
  RatCursor cursor{};
  vh_rat_cursor_init(7, table, &cursor, &selection);
  EXPECT_EQ(cursor.number, 7);
  EXPECT_EQ(cursor.active, 1);
  std::vector<std::string> seen;
  for (TRATIterator* it = cursor.iterator; !it->atEnd(); it->advance()) {
    EXPECT_EQ(it->group(), 0);
    seen.push_back(text(*table, it->index()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"b", "d"}));
  // Dropped and skipped records are marked -1 and kept ones carry group 0. The skip is spent on
  // "a", the first record that is not blank.
  EXPECT_EQ(groups, (std::vector<int32_t>{-1, -1, 0, -1, 0, -1}));

  // All dropped: the iterator is at its end at once.
  VariableBatch blanks({" ", "  "});
  TRAT* empty = vhrptrat_new(&source, blanks.pointers.data(), 2, groups.data());
  vh_rat_cursor_init(1, empty, &cursor, &selection);
  EXPECT_TRUE(cursor.iterator->atEnd());
  // Without a selection every record is visited.
  vh_rat_cursor_init(2, table, &cursor, nullptr);
  int32_t n = 0;
  for (; !cursor.iterator->atEnd(); cursor.iterator->advance()) ++n;
  EXPECT_EQ(n, 6);
  // The cursor iterates over the table, so it is ended before the table is deleted.
  vh_rat_cursor_end(&cursor);
  vhrptrat_delete(&empty);
  vhrptrat_delete(&table);
}

TEST(RecordAddressTablesDeathTest, ASourceOfAnotherKindIsAnInternalError) {
  RecordSourceBlock block{};
  RecordSource source{kSourceFixed, &block};
  // The count is 0 and no records are given, so only the kind of the source can end the process.
  EXPECT_DEATH(vhrptrat_new(&source, nullptr, 0, nullptr), "");
}

// A sort whose last merge gives three batches of records.
std::vector<std::vector<std::string>>* fakeBatches = nullptr;
VariableBatch* fakeRecords = nullptr;
// Index of the next batch to hand out, while fakeOffset counts records across all batches. Both
// move on with every merge step.
size_t fakeNext = 0;
size_t fakeOffset = 0;

// Each call fills the batch with the record addresses of the next fake batch and sets the state to
// -1. Once none is left it reports a count of 0 and kMergeEnded, also on every later call.
void fakeMergeStep(void*, unsigned char***, RecordBatch* batch, int32_t* state) {
  if (fakeNext >= fakeBatches->size()) {
    batch->count = 0;
    *state = kMergeEnded;
    return;
  }
  const auto& b = (*fakeBatches)[fakeNext++];
  for (size_t i = 0; i < b.size(); ++i) batch->position[i] = fakeRecords->pointers[fakeOffset++];
  batch->count = static_cast<int64_t>(b.size());
  *state = -1;
}
void fakeRead(void*, int32_t, unsigned char***) {}
void fakeOffsets(void*, RecordBatch*) {}
int fakeSummarises(void*) { return 0; }
void fakeFlush(void*) {}
int fakeSummarize(void*, RecordBatch*, unsigned char***) { return 0; }
// The members are set by position, so the functions must stand in the order in which the struct
// declares them.
const ReturnServices kFakeServices = {&fakeMergeStep, &fakeRead,  &fakeOffsets,
                                      &fakeSummarises, &fakeFlush, &fakeSummarize};

TEST_F(RecordAddressTables, TheCallerFetchRoadHandsOutEveryKeptRecordOfEveryBatch) {
  struct Case {
    std::vector<std::vector<std::string>> batches;
    bool dropBlank;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {{{"a", "b"}, {"c"}, {"d", "e", "f"}}, false, {"a", "b", "c", "d", "e", "f"}},
      // A batch whose records are all dropped is passed over, not taken as the end.
      {{{"a", " "}, {" ", "  "}, {"f"}}, true, {"a", "f"}},
      {{}, false, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> all;
    for (const auto& b : c.batches) all.insert(all.end(), b.begin(), b.end());
    // One flat batch holds the records in the order in which the merge steps will count through
    // them.
    VariableBatch records(all);
    auto batches = c.batches;
    fakeBatches = &batches;
    fakeRecords = &records;
    // Both positions start over for each case, or the merge would begin where the previous case
    // ended.
    fakeNext = 0;
    fakeOffset = 0;

    SortReturnState sort{};
    sort.services = &kFakeServices;
    vh_reset_merge_state(&sort);
    RecordSourceBlock block{};
    block.format = 1;
    RecordSource source{kSourcePrefixed, &block};
    SelectionBlock selection{};
    selection.dropBlank = 1;
    // Four slots in each array match the capacity given below and hold the largest batch, which
    // has three records.
    std::vector<unsigned char*> slots(4);
    std::vector<unsigned char*> entries(4);
    std::vector<int32_t> groups(4);
    // Only the address matters: each fetch must hand back this same pointer.
    int procedureTag = 0;
    TaggedRecordReturn state{};
    state.sort = &sort;
    state.batch.base = slots.data();
    state.batch.capacity = 4;
    state.source = &source;
    state.selection = c.dropBlank ? &selection : nullptr;
    state.procedure = &procedureTag;
    state.entries = entries.data();
    state.groups = groups.data();

    std::vector<std::string> seen;
    void* procedure = nullptr;
    while (unsigned char** entry = vh_tag_next_record(&state, &procedure)) {
      EXPECT_EQ(procedure, &procedureTag);
      const unsigned char* r = *entry;
      // The entry points at the stored record with its length in front, so the text starts at byte
      // 2 and the length is the first byte times 256 plus the second.
      seen.emplace_back(reinterpret_cast<const char*>(r + 2), r[0] * 256 + r[1]);
    }
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(state.table, nullptr);  // deleted at the end
    EXPECT_EQ(vh_tag_next_record(&state, &procedure), nullptr);  // and stays at the end
    // Both pointers refer to locals of this pass, which end with it.
    fakeBatches = nullptr;
    fakeRecords = nullptr;
  }
}

}  // namespace
