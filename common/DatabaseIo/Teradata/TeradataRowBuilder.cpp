// The per-column routines of the Teradata load row and their choice.
#include "common/DatabaseIo/Teradata/TeradataRowBuilder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "common/ValueHandling/ValueCopier.h"
#include "common/ValueHandling/ValueFormatConverter.h"

namespace {
constexpr uint32_t kIgnoredDecimalStatus = 257;
constexpr uint32_t kLongCopy = 256;
}  // namespace

namespace {  // from here on the library's copy is the faster one

using Step = TeradataRowBuilder::Step;
using State = TeradataRowBuilder::State;

void putLength(unsigned char* at, uint32_t length) {
  at[0] = static_cast<unsigned char>(length & 0xFF);
  at[1] = static_cast<unsigned char>((length >> 8) & 0xFF);
}

// Copies n bytes between areas that do not overlap with moves of fixed sizes (a field is
// rarely longer than a few words, and a library call per field costs more than the copy).
inline void copyBytes(unsigned char* to, const unsigned char* from, uint32_t n) {
  if (n >= 16) {
    if (n >= kLongCopy) {
      std::memcpy(to, from, n);
      return;
    }
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) std::memcpy(to + i, from + i, 16);
    if (i < n) std::memcpy(to + n - 16, from + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(to, from, 8);
    std::memcpy(to + n - 8, from + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 2) {
    std::memcpy(to, from, 2);
    std::memcpy(to + n - 2, from + n - 2, 2);
  } else if (n == 1) {
    *to = *from;
  }
}

inline void clearBytes(unsigned char* to, uint32_t n) {
  static const unsigned char kZeros[16] = {};
  if (n >= kLongCopy) {
    std::memset(to, 0, n);
    return;
  }
  while (n >= 16) {
    std::memcpy(to, kZeros, 16);
    to += 16;
    n -= 16;
  }
  copyBytes(to, kZeros, n);
}

inline bool isNull(const Step& step, const unsigned char* record) {
  return step.indicatorLength > 0 && record[step.fieldOffset] == 0;
}

inline void markNull(const Step& step, State& state) {
  state.indicators[step.bit >> 3] |= static_cast<unsigned char>(0x80u >> (step.bit & 7));
}

// A copy that never fails, n bytes of a field into a fixed slot, the rest of it zeroed.
inline unsigned char* copyIntoSlot(const Step& step, const unsigned char* value,
                                   unsigned char* out) {
  const uint32_t n = step.valueLength < step.bindLength ? step.valueLength : step.bindLength;
  copyBytes(out, value, n);
  if (n < step.bindLength) clearBytes(out + n, step.bindLength - n);
  return out + step.bindLength;
}

// Adjacent fields without indicator copied as they are: one copy for the whole run.
unsigned char* copyRun(const Step& step, const unsigned char* record, unsigned char* out,
                       State&) {
  copyBytes(out, record + step.fieldOffset, step.bindLength);
  return out + step.bindLength;
}

unsigned char* copyFixed(const Step& step, const unsigned char* record, unsigned char* out,
                         State& state) {
  if (isNull(step, record)) {
    markNull(step, state);
    clearBytes(out, step.bindLength);
    return out + step.bindLength;
  }
  return copyIntoSlot(step, record + step.fieldOffset + step.indicatorLength, out);
}

unsigned char* copyVariable(const Step& step, const unsigned char* record, unsigned char* out,
                            State& state) {
  if (isNull(step, record)) {
    markNull(step, state);
    putLength(out, 0);
    return out + 2;
  }
  const uint32_t n = step.valueLength < step.bindLength ? step.valueLength : step.bindLength;
  putLength(out, n);
  copyBytes(out + 2, record + step.fieldOffset + step.indicatorLength, n);
  return out + 2 + n;
}

template <bool kFixed>
unsigned char* convertColumn(const Step& step, const unsigned char* record, unsigned char* out,
                             State& state) {
  if (isNull(step, record)) {
    markNull(step, state);
    state.statuses[step.column] = 0;
    if (kFixed) {
      clearBytes(out, step.bindLength);
      return out + step.bindLength;
    }
    putLength(out, 0);
    return out + 2;
  }
  const unsigned char* value = record + step.fieldOffset + step.indicatorLength;
  uint32_t valueLength = step.valueLength;
  unsigned char* target = kFixed ? out : out + 2;
  uint32_t written = step.bindLength;
  const auto status =
      static_cast<uint32_t>(step.converter->convert(value, valueLength, target, written));
  state.statuses[step.column] = status;
  if (status != 0 && !TeradataRowBuilder::isIgnoredConversionStatus(status, step.decimal)) {
    state.failed = true;
  }
  if (kFixed) return out + step.bindLength;
  putLength(out, written);
  return out + 2 + written;
}
}  // namespace

bool TeradataRowBuilder::isIgnoredConversionStatus(uint32_t status, bool decimal) {
  return decimal && status == kIgnoredDecimalStatus;
}

void TeradataRowBuilder::plan(const std::vector<TeradataLoadColumn>& columns,
                              bool sequenceColumn) {
  sequenceColumn_ = sequenceColumn;
  indicatorBytes_ = static_cast<uint32_t>((columns.size() + (sequenceColumn ? 1 : 0) + 7) / 8);
  steps_.clear();
  uint32_t bit = sequenceColumn ? 1 : 0;
  for (uint32_t i = 0; i < columns.size(); ++i, ++bit) {
    const TeradataLoadColumn& column = columns[i];
    Step step{nullptr, column.fieldOffset, column.indicatorLength, column.valueLength,
              column.bindLength, bit, i, column.decimal, column.converter};
    // A converter copying the bytes as they are into a slot that holds them cannot fail.
    const bool copies = column.converter == nullptr ||
                        (dynamic_cast<ValueCopier*>(column.converter) != nullptr &&
                         column.valueLength <= column.bindLength);
    if (!copies) {
      step.routine = column.fixed ? &convertColumn<true> : &convertColumn<false>;
    } else if (!column.fixed) {
      step.routine = &copyVariable;
    } else if (column.indicatorLength == 0 && column.valueLength == column.bindLength) {
      Step* last = steps_.empty() ? nullptr : &steps_.back();
      if (last != nullptr && last->routine == &copyRun &&
          last->fieldOffset + last->bindLength == column.fieldOffset) {
        last->bindLength += column.bindLength;
        continue;
      }
      step.routine = &copyRun;
    } else {
      step.routine = &copyFixed;
    }
    steps_.push_back(step);
  }
  planSameShape();
}

void TeradataRowBuilder::planSameShape() {
  pieces_.clear();
  constantBytes_.clear();
  sameShape_ = false;
  for (const Step& step : steps_) {
    const bool copied = step.routine == &copyRun ||
                        (step.routine == &copyVariable && step.indicatorLength == 0 &&
                         step.valueLength <= step.bindLength);
    if (!copied) return;
  }
  // The row length, the cleared indicators and the lengths of the variable columns never
  // change: they come from one constant row, the rest from the record and the sequence number.
  // The row is written as moves of a few fixed sizes in the order of its bytes: a move of
  // constant bytes may run on into the columns after it (they are written later), a move of
  // record bytes stays inside its field.
  std::vector<unsigned char>& row = constantBytes_;
  std::vector<std::pair<uint32_t, uint32_t>> copies;  // record offset, row offset, in order
  std::vector<uint32_t> lengths;
  std::vector<uint32_t> constants;  // row offsets of constant bytes that start a stretch
  row.assign(2 + indicatorBytes_, 0);
  constants.push_back(0);
  if (sequenceColumn_) row.resize(row.size() + 8, 0);
  const auto sequenceAt = static_cast<uint32_t>(2 + indicatorBytes_);
  for (const Step& step : steps_) {
    auto at = static_cast<uint32_t>(row.size());
    uint32_t length = step.bindLength;
    if (step.routine == &copyVariable) {
      length = step.valueLength;
      row.resize(at + 2, 0);
      putLength(&row[at], length);
      constants.push_back(at);
      at += 2;
    }
    copies.emplace_back(step.fieldOffset, at);
    lengths.push_back(length);
    row.resize(at + length, 0);
  }
  sameShapeRowBytes_ = static_cast<uint32_t>(row.size());
  putLength(row.data(), sameShapeRowBytes_ - 2);
  row.resize(row.size() + kRowBufferSlack, 0);

  // A field in moves of 16 bytes, the last ending with it; a shorter one in two moves of the
  // largest size it holds, overlapping in the middle.
  auto addRecordMoves = [this](uint32_t from, uint32_t to, uint32_t length) {
    if (length == 0) return;
    uint32_t size = 16;
    while (size > length) size /= 2;
    uint32_t done = 0;
    for (; done + size <= length; done += size) {
      pieces_.push_back(Piece{0, from + done, to + done, size});
    }
    if (done < length) {
      pieces_.push_back(Piece{0, from + length - size, to + length - size, size});
    }
  };
  size_t next = 0;
  for (size_t c = 0; c < constants.size(); ++c) {
    const uint32_t stretchEnd = next < copies.size() ? copies[next].second : sameShapeRowBytes_;
    for (uint32_t at = constants[c]; at < stretchEnd; at += 16) {
      pieces_.push_back(Piece{1, at, at, 16});
    }
    if (c == 0 && sequenceColumn_) pieces_.push_back(Piece{2, 0, sequenceAt, 8});
    // The record fields up to the next constant bytes.
    const uint32_t until = c + 1 < constants.size() ? constants[c + 1] : sameShapeRowBytes_;
    for (; next < copies.size() && copies[next].second < until; ++next) {
      addRecordMoves(copies[next].first, copies[next].second, lengths[next]);
    }
  }
  std::vector<uint32_t> fieldOffsets;
  std::vector<uint32_t> rowOffsets;
  for (const auto& copy : copies) {
    fieldOffsets.push_back(copy.first);
    rowOffsets.push_back(copy.second);
  }
  sequenceOffset_ = sequenceAt;
  planWideMoves(constants, fieldOffsets, rowOffsets, lengths);
  sameShape_ = true;
}

void TeradataRowBuilder::planWideMoves(const std::vector<uint32_t>& constants,
                                       const std::vector<uint32_t>& fieldOffsets,
                                       const std::vector<uint32_t>& rowOffsets,
                                       const std::vector<uint32_t>& lengths) {
  // Every move 16 bytes in the order of the row's bytes: a move may run on past its field or
  // its constant bytes, the moves after it write those bytes again. The record is read up to
  // wideReadExtent_ bytes past its start, which may lie beyond it.
  wideMoves_.clear();
  wideReadExtent_ = 0;
  size_t next = 0;
  for (size_t c = 0; c < constants.size(); ++c) {
    // The constant bytes up to the first field after them.
    const uint32_t stretchEnd = next < rowOffsets.size() ? rowOffsets[next] : sameShapeRowBytes_;
    for (uint32_t at = constants[c]; at < stretchEnd; at += 16) {
      wideMoves_.push_back(WideMove{0, at, at});
    }
    const uint32_t until = c + 1 < constants.size() ? constants[c + 1] : sameShapeRowBytes_;
    for (; next < rowOffsets.size() && rowOffsets[next] < until; ++next) {
      for (uint32_t done = 0; done < lengths[next]; done += 16) {
        wideMoves_.push_back(
            WideMove{~uintptr_t{0}, fieldOffsets[next] + done, rowOffsets[next] + done});
        wideReadExtent_ = std::max(wideReadExtent_, fieldOffsets[next] + done + 16);
      }
    }
  }
}

template <size_t kMoves>
void TeradataRowBuilder::moveRows(const WideMove* moves, const WideMoveRun& run, uint32_t rows,
                                  const unsigned char*& records, unsigned char*& out) {
  WideMove m[kMoves];
  for (size_t i = 0; i < kMoves; ++i) m[i] = moves[i];
  for (uint32_t row = 0; row < rows; ++row) {
    const auto record = reinterpret_cast<uintptr_t>(records);
    for (size_t i = 0; i < kMoves; ++i) {
      const uintptr_t base = (record & m[i].recordMask) | (run.constants & ~m[i].recordMask);
      std::memcpy(out + m[i].rowOffset, reinterpret_cast<const unsigned char*>(base) + m[i].offset,
                  16);
    }
    records += run.recordLength;
    out += run.rowBytes;
  }
}

uint64_t TeradataRowBuilder::buildSameShapeRows(const unsigned char* records,
                                                uint32_t recordLength, uint32_t count,
                                                unsigned char* out,
                                                double& sequenceNumber) const {
  const unsigned char* sources[3] = {nullptr, constantBytes_.data(),
                                     reinterpret_cast<const unsigned char*>(&sequenceNumber)};
  const uint64_t bytes = static_cast<uint64_t>(sameShapeRowBytes_) * count;
  // The rows whose wide moves read inside the records given.
  const uint64_t given = static_cast<uint64_t>(recordLength) * count;
  uint32_t wide = 0;
  if (given >= wideReadExtent_) {
    wide = static_cast<uint32_t>(
        std::min<uint64_t>(count, (given - wideReadExtent_) / recordLength + 1));
  }
  const auto constants = reinterpret_cast<uintptr_t>(constantBytes_.data());
  const WideMove* moves = wideMoves_.data();
  const WideMoveRun run = {constants, recordLength, sameShapeRowBytes_};
  // Rows of up to eight moves (128 bytes) take a loop unrolled for their number of moves.
  switch (sequenceColumn_ ? 0 : wideMoves_.size()) {
    case 1: moveRows<1>(moves, run, wide, records, out); break;
    case 2: moveRows<2>(moves, run, wide, records, out); break;
    case 3: moveRows<3>(moves, run, wide, records, out); break;
    case 4: moveRows<4>(moves, run, wide, records, out); break;
    case 5: moveRows<5>(moves, run, wide, records, out); break;
    case 6: moveRows<6>(moves, run, wide, records, out); break;
    case 7: moveRows<7>(moves, run, wide, records, out); break;
    case 8: moveRows<8>(moves, run, wide, records, out); break;
    default: {
      const WideMove* endMove = moves + wideMoves_.size();
      for (uint32_t row = 0; row < wide; ++row) {
        const auto record = reinterpret_cast<uintptr_t>(records);
        for (const WideMove* move = moves; move != endMove; ++move) {
          const uintptr_t base = (record & move->recordMask) | (constants & ~move->recordMask);
          std::memcpy(out + move->rowOffset, reinterpret_cast<const unsigned char*>(base) +
                      move->offset, 16);
        }
        if (sequenceColumn_) {
          std::memcpy(out + sequenceOffset_, &sequenceNumber, sizeof sequenceNumber);
          sequenceNumber += 1.0;
        }
        records += recordLength;
        out += sameShapeRowBytes_;
      }
    }
  }
  const Piece* first = pieces_.data();
  const Piece* end = first + pieces_.size();
  for (uint32_t row = wide; row < count; ++row) {
    sources[0] = records;
    for (const Piece* piece = first; piece != end; ++piece) {
      unsigned char* to = out + piece->rowOffset;
      const unsigned char* from = sources[piece->source] + piece->offset;
      switch (piece->length) {
        case 16: std::memcpy(to, from, 16); break;
        case 8: std::memcpy(to, from, 8); break;
        case 4: std::memcpy(to, from, 4); break;
        case 2: std::memcpy(to, from, 2); break;
        default: *to = *from; break;
      }
    }
    if (sequenceColumn_) sequenceNumber += 1.0;
    records += recordLength;
    out += sameShapeRowBytes_;
  }
  return bytes;
}

uint32_t TeradataRowBuilder::build(const unsigned char* record, unsigned char* out,
                                   double sequenceNumber, uint32_t* statuses,
                                   bool& failed) const {
  unsigned char* indicators = out + 2;
  clearBytes(indicators, indicatorBytes_);
  unsigned char* position = indicators + indicatorBytes_;
  if (sequenceColumn_) {
    std::memcpy(position, &sequenceNumber, sizeof sequenceNumber);
    position += sizeof sequenceNumber;
  }
  State state{indicators, statuses, false};
  for (const Step& step : steps_) position = step.routine(step, record, position, state);
  const auto length = static_cast<uint32_t>(position - out - 2);
  putLength(out, length);
  failed = state.failed;
  return length + 2;
}
