// Builds the rows of the load utilities' indicator format (see TeradataWriteSqlStatement.h) from
// records of a fixed layout. The work of each column is chosen once, when the columns are laid
// out: a run of adjacent fields copied as they are becomes one step, a nullable copy, a
// conversion and a variable-length copy each have a routine of their own, so building a row
// looks at no type and calls no library copy for a field of a few bytes. The indicator bytes
// are cleared in one go and only the bits of null values are set afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class ValueFormatConverter;

// One target column as the row builder receives it.
struct TeradataLoadColumn {
  uint32_t fieldOffset;      // in the record
  uint32_t indicatorLength;  // of the field's null indicator, 0 without
  uint32_t valueLength;
  uint32_t bindLength;
  bool fixed;
  bool decimal;  // bind type 12: truncation of digits is accepted
  ValueFormatConverter* converter;  // the bind field's, or null
};

class TeradataRowBuilder {
 public:
  struct Step;
  struct State {
    unsigned char* indicators;
    uint32_t* statuses;  // one per column, written only by converting steps
    bool failed;
  };
  // Writes the step's columns at out and answers the position after them.
  using Routine = unsigned char* (*)(const Step& step, const unsigned char* record,
                                     unsigned char* out, State& state);
  struct Step {
    Routine routine;
    uint32_t fieldOffset;
    uint32_t indicatorLength;
    uint32_t valueLength;
    uint32_t bindLength;  // of a run: the bytes of all its columns
    uint32_t bit;         // the column's null-indicator bit
    uint32_t column;      // the column's status slot
    bool decimal;
    ValueFormatConverter* converter;
  };

  TeradataRowBuilder() = default;

  // Chooses the steps of the columns; with a sequence column its bit comes first.
  void plan(const std::vector<TeradataLoadColumn>& columns, bool sequenceColumn);
  // Writes one row at out (its length first) and answers its bytes; state.failed is set when a
  // conversion failed (statuses hold the results).
  uint32_t build(const unsigned char* record, unsigned char* out, double sequenceNumber,
                 uint32_t* statuses, bool& failed) const;

  // The bytes a row buffer needs beyond its last row for buildSameShapeRows.
  static constexpr uint32_t kRowBufferSlack = 16;
  // True when every row has the same shape: no null indicator, no conversion, no value copied
  // shorter than its slot; such rows are built by buildSameShapeRows.
  bool hasSameShapeRows() const { return sameShape_; }
  // Writes rows of the same shape for count records of recordLength bytes from records on at
  // out, counting the sequence number on; answers the bytes written.
  uint64_t buildSameShapeRows(const unsigned char* records, uint32_t recordLength,
                              uint32_t count, unsigned char* out, double& sequenceNumber) const;
  uint32_t getIndicatorByteCount() const { return indicatorBytes_; }
  size_t getStepCount() const { return steps_.size(); }

  // True for a conversion status that does not fail the row: 257 (digits cut) on a DECIMAL.
  static bool isIgnoredConversionStatus(uint32_t status, bool decimal);

 private:
  // A piece of a row of the same shape: length bytes from offset on in the record (source 0),
  // the row's constant bytes (1: lengths and indicators) or the sequence number (2), written at
  // rowOffset.
  struct Piece {
    uint32_t source;
    uint32_t offset;
    uint32_t rowOffset;
    uint32_t length;
  };
  // A move of 16 bytes of a row of the same shape: from the record (mask all ones) or from
  // the constant row (mask 0) at offset, to rowOffset.
  struct WideMove {
    uintptr_t recordMask;
    uint32_t offset;
    uint32_t rowOffset;
  };
  // What the wide-move loop unrolled for a number of moves needs of the builder.
  struct WideMoveRun {
    uintptr_t constants;
    uint32_t recordLength;
    uint32_t rowBytes;
  };
  // Rows without a sequence column, kMoves moves each; records and out advance past them.
  template <size_t kMoves>
  static void moveRows(const WideMove* moves, const WideMoveRun& run, uint32_t rows,
                       const unsigned char*& records, unsigned char*& out);
  void planSameShape();
  void planWideMoves(const std::vector<uint32_t>& constants,
                     const std::vector<uint32_t>& fieldOffsets,
                     const std::vector<uint32_t>& rowOffsets,
                     const std::vector<uint32_t>& lengths);

  std::vector<Step> steps_;
  std::vector<Piece> pieces_;
  std::vector<WideMove> wideMoves_;
  uint32_t wideReadExtent_ = 0;  // how far past a record's start the wide moves read
  uint32_t sequenceOffset_ = 0;  // in the row
  std::vector<unsigned char> constantBytes_;  // of a row of the same shape
  uint32_t sameShapeRowBytes_ = 0;
  bool sameShape_ = false;
  uint32_t indicatorBytes_ = 0;
  bool sequenceColumn_ = false;
};
