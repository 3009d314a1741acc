// Record address tables and the caller-fetch road of a sort that feeds a report; see vhrat.h.
#include "engine/sort/vhrat.h"

#include "engine/api/vherrframe.h"
#include "engine/reports/TLine.h"
#include "engine/sort/vhsrcin.h"

// Presents a batch of sorted record pointers as a table, turns its records into report lines, and
// hands records singly to a caller that fetches them. Tables locate a record's data and length,
// iterators decide which indexes are visited, and a cursor owns the current iterator.
// vh_tag_next_record drives the fetch: it drains the entries, refills them from the cursor, and
// asks the sort for another batch only when both are used up. Iterators point into their table and
// tables into the batch, so the iterator is ended before its table is deleted.
TRAT::~TRAT() = default;

const unsigned char* TFixedRAT::data(int32_t i) const {
  return records()[i] + dataOffset();
}

int32_t TFixedRAT::length(int32_t) const { return recordLength_; }

const unsigned char* TVariableRAT::data(int32_t i) const {
  // The length bytes come first, then the data offset: with a 2-byte prefix and an offset of 4,
  // the data starts at byte 6.
  return records()[i] + prefixWidth_ + dataOffset();
}

// The big-endian length in the record's first prefixWidth bytes.
int32_t TVariableRAT::length(int32_t i) const {
  const unsigned char* r = records()[i];
  // Bytes 1 and 44 give 1 * 256 + 44 = 300.
  int32_t n = 0;
  for (int32_t b = 0; b < prefixWidth_; ++b) n = n * 256 + r[b];
  return n;
}

TLine* TRAT::line(int32_t i, int32_t g) const {
  return new TLine(reinterpret_cast<const char*>(data(i)), length(i), g);
}

TLine* TRAT::copyLine(int32_t i, int32_t g) const {
  const auto* start = reinterpret_cast<const char*>(records()[i]);
  const auto* shown = reinterpret_cast<const char*>(data(i));
  const auto before = static_cast<int32_t>(shown - start);
  return new TLine(start, before + length(i), before, length(i), g);
}

TRATIterator::~TRATIterator() = default;

TLine* TRATIterator::nextLine() {
  // Index and group must be read before advance changes them. Testing for the end afterwards means
  // a select iterator copies its last kept record even when dropped ones follow it. The iterator
  // must not be at its end on entry.
  const int32_t i = index_;
  const int32_t g = group();
  advance();
  return atEnd() ? table_->copyLine(i, g) : table_->line(i, g);
}

TRATSelectIterator::TRATSelectIterator(TRAT* table, SelectionBlock* selection)
    : TRATIterator(table) {
  int32_t* results = table->selection();
  if (results == nullptr) vhinterr("TRATSELECTITERATOR", 1);
  // Without conditions the run's output selection has filled the array already.
  // The table holds lines of the run's output, which carry no source: they count as the first's.
  if (selection != nullptr) {
    vhslctr(table->source(), table->records(), table->count(), nullptr, selection, results,
            nullptr, nullptr, 0);
  }
  // Starting at -1 makes advance test record 0 too.
  index_ = -1;
  advance();
}

// With results -1, 0, -1, 2 the index stops at 1, then 3, then 4, which is the count and so the
// end.
void TRATSelectIterator::advance() {
  const int32_t* results = table_->selection();
  ++index_;
  while (index_ < table_->count() && results[index_] < 0) ++index_;
}

int32_t TRATSelectIterator::group() const { return table_->selection()[index_]; }

TRAT* vhrptrat(RecordSource* source, unsigned char** records, int32_t count,
               int32_t* selection) {
  if (source->kind != kSourcePrefixed) vhinterr("vhrptrat", source->kind == 4 ? 182 : 199);
  const auto* block = static_cast<const RecordSourceBlock*>(source->block);
  if (block->format == 1)
    return new TVariableRAT(records, count, block->prefix, source, selection, 2);
  return new TFixedRAT(records, count, block->prefix, source, selection, block->fixedLength);
}

TRAT* vhrptrat_new(RecordSource* source, unsigned char** records, int32_t count,
                   int32_t* selection) {
  return vhrptrat(source, records, count, selection);
}

void vhrptrat_delete(TRAT** table) {
  if (*table == nullptr) return;
  delete *table;
  *table = nullptr;
}

void vh_rat_cursor_init(int32_t number, TRAT* table, RatCursor* cursor,
                        SelectionBlock* selection) {
  // This deletes the iterator the cursor holds, so a cursor must hold null or an iterator it owns
  // before its first use.
  vh_rat_cursor_end(cursor);
  cursor->number = number;
  cursor->active = 1;
  cursor->taken = 0;
  cursor->skipped = 0;
  cursor->iterator = selection != nullptr ? new TRATSelectIterator(table, selection)
                                          : new TRATIterator(table);
}

void vh_rat_cursor_end(RatCursor* cursor) {
  delete cursor->iterator;
  cursor->iterator = nullptr;
  cursor->active = 0;
}

// Moves the records the cursor still has into the entries, up to the entries' capacity.
static void ratReturnRefill(TaggedRecordReturn* state) {
  state->index = 0;
  state->filled = 0;
  TRATIterator* it = state->cursor.iterator;
  if (it == nullptr) return;
  const int32_t room = static_cast<int32_t>(state->batch.capacity);
  // Stopping at a full entries array leaves the cursor on the next record, so a later refill
  // continues there.
  while (state->filled < room && !it->atEnd()) {
    state->entries[state->filled++] = it->table()->records()[it->index()];
    it->advance();
  }
  state->cursor.taken += state->filled;
}

unsigned char** vh_tag_next_record(TaggedRecordReturn* state, void** procedure) {
  for (;;) {
    if (state->index < state->filled) {
      *procedure = state->procedure;
      // The returned address points into the entries array, which the next refill overwrites.
      return &state->entries[state->index++];
    }
    ratReturnRefill(state);
    // A batch whose records are all dropped fills nothing, so the loop goes on to fetch another.
    if (state->filled > 0) continue;
    if (state->ended != 0) break;
    state->batch.position = state->batch.base;
    state->batch.count = 0;
    vhgtrtcs(state->sort, &state->batch);
    if (state->batch.count <= 0) {
      state->ended = 1;
      break;
    }
    vh_rat_cursor_end(&state->cursor);
    vhrptrat_delete(&state->table);
    state->table = vhrptrat_new(state->source, state->batch.position,
                                static_cast<int32_t>(state->batch.count), state->groups);
    vh_rat_cursor_init(state->cursor.number, state->table, &state->cursor, state->selection);
  }
  vh_rat_cursor_end(&state->cursor);
  vhrptrat_delete(&state->table);
  *procedure = nullptr;
  return nullptr;
}
