// Report formats; see TFormat.h.
#include "engine/reports/TFormat.h"

#include <cstdlib>
#include <cstring>

#include "engine/fields/RecordInstance.h"
#include "engine/records/vhrfmr.h"
#include "engine/reports/vhdtype.h"

namespace {

// Turns source lines into printed lines. A format gives an iterator for a line; TAllFormatIterator
// walks the format's units in order, and a unit may build its line from print steps, from a
// reformat plan or as a blank. Without a format, the iterator yields one copy of the source line
// and then null. The printed lines are newly allocated, separate from the source.
constexpr int kCaseNoUnits = 255;  // "vhnofrmt": a unit asked of a line without format

}  // namespace

TLine* TFormatUnit::line(TLine*, int32_t) { return nullptr; }

// The steps and their aggregate nodes are released with std::free, so they must come from malloc;
// the nodes go first because their pointers are stored in the steps.
TLineFormat::~TLineFormat() {
  // The aggregate nodes the steps print are the format's too.
  for (int32_t i = 0; i < count_; ++i) std::free(steps_[i].aggregate);
  std::free(steps_);
}

TLine* TLineFormat::line(TLine* source, int32_t pageNumber) {
  if (source == nullptr) return nullptr;
  // The record the steps read: the line's bytes (a detail line has one item).
  const char* data = source->data();
  const int32_t length = source->length();
  int32_t total = 0;
  // Lengths are summed first to size a single allocation, so the writes below must not exceed
  // them: steps of 5, 10 and 3 bytes share an item of 18.
  for (int32_t i = 0; i < count_; ++i) total += vhrptlin_item_length(&steps_[i], data, length);
  // One owned item holds the whole printed line.
  auto* item = new TStringLineItem(total);
  char* out = item->TStorage<char>::data();
  for (int32_t i = 0; i < count_; ++i) {
    out += vhrptlin_write(&steps_[i], data, length, pageNumber, out);
  }
  auto* printed = new TLine(1, 0, 0);
  printed->add(item);
  return printed;
}

TRecordLineFormat::TRecordLineFormat(OutputReformatPlan* plan, void* evaluationList,
                                     int32_t evaluationMode, int32_t longest)
    : plan_(plan),
      evaluationList_(evaluationList),
      evaluationMode_(evaluationMode),
      scratchSize_(longest > 0 ? longest : 1) {
  scratch_ = static_cast<char*>(std::malloc(static_cast<size_t>(scratchSize_)));
}

TRecordLineFormat::~TRecordLineFormat() { std::free(scratch_); }

TLine* TRecordLineFormat::line(TLine* source, int32_t) {
  if (source == nullptr) return nullptr;
  RecordInstance* record = nullptr;
  ValueEvaluationState* state = nullptr;
  vhrptlin_current_record(&record, &state);
  int64_t built = vhrfmr_build_record(plan_, source->group(), record, state, evaluationList_,
                                      evaluationMode_, source->data(), source->length(), scratch_,
                                      scratchSize_);
  // A negative result is minus the size needed: -300 makes the area 300 bytes and the record is
  // built again from the start. The old contents are not needed, and a second negative result
  // stops the process.
  if (built < 0) {
    // A record longer than any before (values of varying length): the area grows to it.
    std::free(scratch_);
    scratchSize_ = -built;
    scratch_ = static_cast<char*>(std::malloc(static_cast<size_t>(scratchSize_)));
    built = vhrfmr_build_record(plan_, source->group(), record, state, evaluationList_,
                                evaluationMode_, source->data(), source->length(), scratch_,
                                scratchSize_);
    if (built < 0) vhdtype_stop("vhrecfmt", 1);
  }
  auto* item = new TStringLineItem(static_cast<int32_t>(built));
  // The scratch area is used again for the next line, so the printed line needs its own copy of
  // the bytes.
  if (built > 0) std::memcpy(item->TStorage<char>::data(), scratch_, static_cast<size_t>(built));
  auto* printed = new TLine(1, 0, 0);
  printed->add(item);
  return printed;
}

TLine* TBlankLineFormat::line(TLine* source, int32_t) {
  return source != nullptr ? new TBlankLine() : nullptr;
}

TFormatIterator* TNoFormat::iterator(TLine* line) { return new TNoFormatIterator(line); }

TLine* TNoFormatIterator::next(int32_t) {
  if (done_) return nullptr;
  done_ = true;
  return line_ != nullptr ? new TLine(*line_) : nullptr;
}

TFormatUnit* TNoFormatIterator::takeUnit() { vhdtype_stop("vhnofrmt", kCaseNoUnits); }

TFormatIterator* TAllFormat::iterator(TLine* line) { return new TAllFormatIterator(line, this); }

// Counts only the leading line units and stops at the first other kind: for line, line, skip 2,
// line it gives 2, while printedLines gives 1 + 1 + 2 + 1 = 5.
int32_t TAllFormat::lineCount(TLine*) {
  int32_t n = 0;
  while (n < count() && at(n)->kind() == kUnitLine) ++n;
  return n;
}

int32_t TAllFormat::printedLines() const {
  int32_t n = 0;
  for (int32_t i = 0; i < count(); ++i) {
    if (at(i)->kind() == kUnitLine) ++n;
    if (at(i)->kind() == kUnitSkip) n += static_cast<TSkipLinesFormat*>(at(i))->count();
  }
  return n;
}

bool TAllFormat::hasPageThrow() const {
  for (int32_t i = 0; i < count(); ++i) {
    if (at(i)->kind() == kUnitPageThrow) return true;
  }
  return false;
}

TLine* TAllFormatIterator::next(int32_t pageNumber) {
  if (position_ >= format_->count()) return nullptr;
  // The position moves on even when the unit returns null, as the base class does, so null alone
  // does not prove the end; state() does.
  return format_->at(position_++)->line(line_, pageNumber);
}

TFormatUnit* TAllFormatIterator::takeUnit() {
  if (position_ >= format_->count()) return nullptr;
  return format_->at(position_++);
}

// Looks at the next unit without consuming it, so a caller can choose between next and takeUnit,
// which advance the same position.
int32_t TAllFormatIterator::state() const {
  if (position_ >= format_->count()) return kIteratorEnd;
  return format_->at(position_)->kind();
}
