// The check of a task's own collating sequence; see vhckalt.h.
#include "engine/definitions/vhckalt.h"

#include <cstring>

#include "engine/api/vherrframe.h"
#include "engine/api/vhinvstate.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhscan.h"

namespace {

constexpr int32_t kStateChecked = 1;
constexpr int32_t kStateInvalid = 2;
constexpr int32_t kBaseExplicit = 0;
constexpr int32_t kBaseMultinational = 3;
// Compared with the capacity before doubling, which runs 32, 64 and so on up to 32768. The array
// therefore holds up to 16384 pairs, and adding one more raises 208.
constexpr int64_t kPairArrayLimit = 32767;

// A growable array of two-byte pairs (general area): room for 16 pairs, doubling when full.
class PairSet {
 public:
  PairSet() = default;
  // Copying is barred because two sets would then free the same array.
  PairSet(const PairSet&) = delete;
  PairSet& operator=(const PairSet&) = delete;
  ~PairSet() {
    if (bytes_ != nullptr) vhfrmef(reinterpret_cast<void**>(&bytes_));
  }

  bool contains(const unsigned char* pair) const {
    // A linear search in steps of two bytes. Order counts: the pair "ch" does not match "hc".
    for (int64_t i = 0; i < used_; i += 2) {
      if (bytes_[i] == pair[0] && bytes_[i + 1] == pair[1]) return true;
    }
    return false;
  }

  // Adds the pair; a full array holding more than 32767 bytes raises 208 (the task ends).
  void add(const unsigned char* pair) {
    if (used_ + 2 > capacity_) grow();
    bytes_[used_] = pair[0];
    bytes_[used_ + 1] = pair[1];
    used_ += 2;
  }

 private:
  void grow() {
    if (capacity_ > kPairArrayLimit) vhperr_raise(kMsgTokenTooLong, 1024, 0);
    const int64_t capacity = capacity_ == 0 ? 32 : capacity_ * 2;
    auto* bytes = static_cast<unsigned char*>(vhgtmef(capacity));
    // The pairs are copied before the old array is freed, and bytes_ is switched only after that.
    if (used_ > 0) std::memcpy(bytes, bytes_, static_cast<size_t>(used_));
    if (bytes_ != nullptr) vhfrmef(reinterpret_cast<void**>(&bytes_));
    bytes_ = bytes;
    capacity_ = capacity;
  }

  unsigned char* bytes_ = nullptr;
  int64_t used_ = 0;
  int64_t capacity_ = 0;
};

// The working state of one check.
struct Check {
  // placed marks characters that have a position, and moved those already repositioned. One Check
  // serves the whole descriptor, so a repeat is found across groups as well.
  bool placed[256] = {};
  bool moved[256] = {};
  PairSet placedPairs;
  PairSet movedPairs;
  bool explicitBase = false;
  int warningSeverity = 32;
};

void report(int number, int severity, const TextPosition& at) {
  TokenLocation scratch{};
  const TokenLocation* location = nullptr;
  // A position without a line gives a message without a location. Otherwise start and end are the
  // same point.
  if (at.line != nullptr) {
    auto* line = const_cast<TaskTextLine*>(at.line);
    scratch = TokenLocation{line, at.column, line, at.column};
    location = &scratch;
  }
  vhperr(number, severity, location, 0);
}

void checkBase(Check& check, const CollatingBaseEntry* entry) {
  for (; entry != nullptr; entry = entry->next) {
    if (entry->kind == 0) {
      if (check.placed[entry->first]) {
        report(kMsgBaseCharacterTwice, check.warningSeverity, entry->location);
      } else {
        check.placed[entry->first] = true;
      }
    } else if (entry->kind == 2) {
      // The counter is an int so that a range ending at 255 can finish. A one-byte counter would
      // wrap to 0 and go on for ever.
      for (int c = entry->first; c <= entry->second; ++c) {
        if (check.placed[c]) {
          report(kMsgBaseCharacterTwice, check.warningSeverity, entry->location);
          // One message is enough for a range, however many of its characters are repeated.
          break;
        }
        check.placed[c] = true;
      }
    } else {
      // Pairs are kept apart from single characters, so listing "ch" does not clash with listing
      // "c" or "h".
      const unsigned char pair[2] = {entry->first, entry->second};
      if (check.placedPairs.contains(pair)) {
        report(kMsgBaseCharacterTwice, check.warningSeverity, entry->location);
      } else {
        check.placedPairs.add(pair);
      }
    }
  }
}

// The reference test of an explicit base: true when the reference has a position.
bool referencePlaced(Check& check, const CollatingModification* modification) {
  if (modification->referenceIsPair != 0) {
    // A pair has a position if the base lists it, if an earlier modification moved it, or if both
    // of its characters are placed. It is added to the set before the characters are tested, so a
    // pair that fails is reported on its first use and accepted later.
    if (check.placedPairs.contains(modification->reference)) return true;
    check.placedPairs.add(modification->reference);
    return check.placed[modification->reference[0]] && check.placed[modification->reference[1]];
  }
  const unsigned char c = modification->reference[0];
  if (check.placed[c]) return true;
  check.placed[c] = true;  // reported once only
  return false;
}

void checkModification(Check& check, const CollatingModification* modification,
                       int32_t* state) {
  // Asked only for an explicit base, since the other kinds bring no list to test against. The
  // order of the operands matters because referencePlaced also changes the marks. A failure does
  // not end the check, so the moved item is still examined and recorded.
  if (check.explicitBase && !referencePlaced(check, modification)) {
    report(kMsgReferenceNotPlaced, 32, modification->location);
    *state = kStateInvalid;
  }
  if (modification->movedIsPair == 0) {
    const unsigned char c = modification->moved[0];
    if (check.moved[c]) {
      report(kMsgMovedTwice, check.warningSeverity, modification->location);
      *state = kStateInvalid;
      return;
    }
    check.moved[c] = true;
    // Once moved, the character can be a reference itself, which makes the list order count. With
    // base A, B, putting C after A and then D after C passes, but the reverse order reports C as
    // not placed.
    if (check.explicitBase) check.placed[c] = true;
    return;
  }
  if (check.movedPairs.contains(modification->moved)) {
    report(kMsgMovedTwice, check.warningSeverity, modification->location);
    *state = kStateInvalid;
    return;
  }
  check.movedPairs.add(modification->moved);
  // The moved pair now has a position for later modifications. It may be in the set already, from
  // the base or from a reference, and is not stored twice.
  if (!check.placedPairs.contains(modification->moved)) check.placedPairs.add(modification->moved);
}

}  // namespace

void vh_check_alternate_sequence(CollatingSequenceDescriptor* descriptor) {
  if (descriptor->descriptorKind != 0) return;
  if (descriptor->descriptorFlags == 0) {
    // Set before the work starts. checkModification may turn it into invalid, and nothing sets it
    // back, so one bad modification decides the verdict.
    descriptor->descriptorFlags = kStateChecked;
    Check check;
    int runMode = 0;
    vhctx_get_run_mode(&runMode);
    // Applies to the messages about repeated items. An unplaced reference is reported with 32 in
    // every run mode.
    check.warningSeverity = runMode == 3 || runMode == 6 ? 2 : 32;
    check.explicitBase = descriptor->sequenceKind == kBaseExplicit;
    // The base has to be read before the modifications, because their references are tested
    // against the characters it places.
    if (check.explicitBase) {
      checkBase(check, static_cast<const CollatingBaseEntry*>(descriptor->pointers[0]));
    }
    for (auto* group = static_cast<const CollatingModificationGroup*>(descriptor->pointers[1]);
         group != nullptr; group = group->next) {
      if (group->kind != 0) continue;
      for (const CollatingModification* m = group->modifications; m != nullptr; m = m->next) {
        checkModification(check, m, &descriptor->descriptorFlags);
      }
    }
  }
  // Stands outside the block above so that a descriptor checked earlier also gets its class. A
  // class already set is kept.
  if (descriptor->words[0] == 0) {
    descriptor->words[0] = descriptor->sequenceKind == kBaseMultinational ? 1 : 2;
  }
}
