// The machinery the request validators share (see ms_requests.h): a chain of field checks that
// stops at the first refusal, and the dispatch of an operation code to its member. Internal to
// the runtime.
#pragma once

#include <cstddef>

#include "bridge/runtime/mdat.h"
#include "bridge/runtime/ms_fieldchk.h"
#include "bridge/runtime/ms_types_db.h"

namespace tessrt::validate {
// A type test that runs only when its field is not empty.
enum Given { kAlways, kIfGiven };

// Field checks run left to right; after the first refusal the others do nothing and the chain
// answers that check's error (0 when every check passed). Levels as in ms_fieldchk.h.
class Checks {
 public:
  // Regular form: well formed, min-max characters, no character the level refuses.
  Checks& R(const string_vr& f, unsigned short min, unsigned short max, short error, unsigned short level = 1) {
    if (rc_ == 0 && msg_check_regular_string_level(f.bytes, length(f), min, max, level) != 0) rc_ = error;
    return *this;
  }
  // No-blank form: the regular form and no blank.
  Checks& N(const string_vr& f, unsigned short min, unsigned short max, short error, unsigned short level = 1) {
    if (rc_ == 0 && msg_check_nospace_string_level(f.bytes, length(f), min, max, level) != 0) rc_ = error;
    return *this;
  }
  // The job type is in the job type table.
  Checks& jobtype(unsigned char code, short error) {
    if (rc_ == 0 && jobtype_info_find(code) == nullptr) rc_ = error;
    return *this;
  }
  // The resource type is in the resource type table; with blankSkips a blank code is not tested.
  Checks& resourcetype(unsigned char code, short error, bool blankSkips = false) {
    if (rc_ == 0 && !(blankSkips && code == ' ') && resourcetype_info_find(code) == nullptr) rc_ = error;
    return *this;
  }
  // The media type is in the loaded media type list.
  Checks& media(const string_vr& f, short error, Given given = kAlways) {
    if (rc_ == 0 && tested(f, given) && is_media_type(f.bytes, f.length) <= 0) rc_ = error;
    return *this;
  }
  // The jukebox type is in the loaded jukebox type list.
  Checks& jukeboxtype(const string_vr& f, short error, Given given = kAlways) {
    if (rc_ == 0 && tested(f, given) && is_jukebox_type(f.bytes, f.length) <= 0) rc_ = error;
    return *this;
  }
  Checks& positive(long value, short error) {
    if (rc_ == 0 && value <= 0) rc_ = error;
    return *this;
  }
  // Refuses with error when condition holds.
  Checks& refuseIf(bool condition, short error) {
    if (rc_ == 0 && condition) rc_ = error;
    return *this;
  }
  operator short() const { return rc_; }

 private:
  static unsigned short length(const string_vr& f) { return static_cast<unsigned short>(f.length); }
  static bool tested(const string_vr& f, Given given) { return given == kAlways || !is_msg_empty(f.bytes, f.length); }
  short rc_ = 0;
};

// One row of a dispatcher: the codes first-last run member, or are accepted when it is null.
template <class Record>
struct Route {
  int first;
  int last;
  short (*member)(const Record*);
};

// The member of code, 0 for an accepted code, else the code negated (16 bits).
template <class Record, size_t N>
short dispatch(short code, const Record* record, const Route<Record> (&routes)[N]) {
  for (const Route<Record>& r : routes) {
    if (code < r.first || code > r.last) continue;
    return r.member ? r.member(record) : 0;
  }
  return static_cast<short>(-static_cast<int>(code));
}
}  // namespace tessrt::validate
