// Record address tables: one batch of sorted records seen record by record, as a report reads
// them. A table borrows the batch's record pointers (fixed records, or records behind a 2-byte
// big-endian length); an iterator walks it, a select iterator only over the records its source's
// selection keeps. The caller-fetch road of a sort that feeds a report refills such tables batch
// by batch from the sort's last merge.
#pragma once

#include <cstdint>

#include "engine/definitions/vhgtrtcs.h"

class TLine;
struct RecordSource;
struct SelectionBlock;

// The table over one batch of records: the records are borrowed, not copied.
class TRAT {
 public:
  TRAT(unsigned char** records, int32_t count, int32_t dataOffset, RecordSource* source,
       int32_t* selection)
      : records_(records), count_(count), dataOffset_(dataOffset), source_(source),
        selection_(selection) {}
  TRAT(const TRAT&) = delete;
  TRAT& operator=(const TRAT&) = delete;
  virtual ~TRAT();

  // The data of record i (after its length and data offset) and its length.
  virtual const unsigned char* data(int32_t i) const = 0;
  virtual int32_t length(int32_t i) const = 0;
  // A new line of group g that borrows record i's data: valid while the batch is.
  TLine* line(int32_t i, int32_t g) const;
  // A new line of group g that owns a copy of record i (its prefix and data offset too) and
  // shows its data: valid after the batch's buffer is reused.
  TLine* copyLine(int32_t i, int32_t g) const;

  unsigned char** records() const { return records_; }
  int32_t count() const { return count_; }
  int32_t dataOffset() const { return dataOffset_; }
  RecordSource* source() const { return source_; }
  // Per record -1 (not selected) or its group number; none until a select iterator filled it.
  int32_t* selection() const { return selection_; }

 private:
  unsigned char** records_;
  int32_t count_;
  int32_t dataOffset_;
  RecordSource* source_;
  int32_t* selection_;
};

// Records of one fixed length.
class TFixedRAT : public TRAT {
 public:
  TFixedRAT(unsigned char** records, int32_t count, int32_t dataOffset, RecordSource* source,
            int32_t* selection, int32_t recordLength)
      : TRAT(records, count, dataOffset, source, selection), recordLength_(recordLength) {}
  const unsigned char* data(int32_t i) const override;
  int32_t length(int32_t i) const override;
  int32_t recordLength() const { return recordLength_; }

 private:
  int32_t recordLength_;
};

// Records that start with their length, big-endian, prefixWidth bytes wide.
class TVariableRAT : public TRAT {
 public:
  TVariableRAT(unsigned char** records, int32_t count, int32_t dataOffset, RecordSource* source,
               int32_t* selection, int32_t prefixWidth)
      : TRAT(records, count, dataOffset, source, selection), prefixWidth_(prefixWidth) {}
  const unsigned char* data(int32_t i) const override;
  int32_t length(int32_t i) const override;
  int32_t prefixWidth() const { return prefixWidth_; }

 private:
  int32_t prefixWidth_;
};

// Walks every record of a table.
class TRATIterator {
 public:
  explicit TRATIterator(TRAT* table) : table_(table) {}
  TRATIterator(const TRATIterator&) = delete;
  TRATIterator& operator=(const TRATIterator&) = delete;
  virtual ~TRATIterator();
  virtual void advance() { ++index_; }
  virtual int32_t group() const { return 0; }
  bool atEnd() const { return index_ >= table_->count(); }
  // The current record as a line, then advances: the table's last record (the one after which
  // the iterator is at its end) as a copy that outlives the batch, the others borrowed.
  TLine* nextLine();
  int32_t index() const { return index_; }
  TRAT* table() const { return table_; }

 protected:
  TRAT* table_;
  int32_t index_ = 0;
};

// Walks the records the table's source selection keeps: the selection is evaluated for the whole
// table at construction (into the table's selection array) and the iterator stands on the first
// kept record. Without a selection block the array already holds each record's group (-1 for a
// record not kept), as the run's output selection chose them.
class TRATSelectIterator : public TRATIterator {
 public:
  TRATSelectIterator(TRAT* table, SelectionBlock* selection);
  void advance() override;
  int32_t group() const override;
};

// The table over a batch of records of a source of kind 64: variable records (format 1) get a
// TVariableRAT with a 2-byte prefix, others a TFixedRAT of the source's fixed length; the source's
// prefix is the data offset. Another source kind is internal error "vhrptrat" 182 (kind 4) or
// 199. The selection array (count entries) is filled by a select iterator; none without one.
TRAT* vhrptrat(RecordSource* source, unsigned char** records, int32_t count, int32_t* selection);
// The same for the caller-fetch road; vhrptrat_delete deletes a table and clears the variable.
TRAT* vhrptrat_new(RecordSource* source, unsigned char** records, int32_t count,
                   int32_t* selection);
void vhrptrat_delete(TRAT** table);

// A cursor over a record address table.
struct RatCursor {
  int32_t number;
  int32_t active;
  int64_t taken;
  int64_t skipped;
  TRATIterator* iterator;
};

// Starts a cursor over the table: its number, active, counters 0, and the table's iterator (a
// select iterator when a selection is given). Any iterator the cursor held is deleted first.
void vh_rat_cursor_init(int32_t number, TRAT* table, RatCursor* cursor,
                        SelectionBlock* selection);
// Deletes the cursor's iterator.
void vh_rat_cursor_end(RatCursor* cursor);

// The caller-fetch state of a sort whose output feeds a report: the sort's return state, a batch
// array the sort fills, the current table and cursor, and the entries of the records to hand out.
struct TaggedRecordReturn {
  SortReturnState* sort;
  RecordBatch batch;          // base and capacity set by the caller
  RecordSource* source;       // how the sorted records are stored (kind 64)
  SelectionBlock* selection;  // the output's first record set's selection, or none
  void* procedure;            // the output's record procedure
  unsigned char** entries;    // capacity entries, set by the caller
  int32_t* groups;            // capacity selection results, set by the caller
  int32_t index;
  int32_t filled;
  int32_t ended;
  TRAT* table;
  RatCursor cursor;
};

// The address of the entry of the next record to hand to the caller (and the output's record
// procedure in *procedure), refilling from the table's cursor and, when that is used up, from the
// sort's next batches; none once the sort has no more records (the table is deleted then).
unsigned char** vh_tag_next_record(TaggedRecordReturn* state, void** procedure);
