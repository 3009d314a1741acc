// Request validators of maps (see ms_requests.h). A map's type decides which of its string
// members are mandatory, which character level applies to them and, for type 12, under which
// error numbers they are reported; a type no row names takes the row "other". Each member is the
// requestor check, then the checks of its type's row, then the member's closing checks.
#include <initializer_list>

#include "bridge/runtime/ms_requests.h"
#include "bridge/runtime/ms_validate.h"

using tessrt::validate::Checks;
using tessrt::validate::dispatch;
using tessrt::validate::Route;

namespace {
using Field = string_vr map::*;
// Marks a level that was not given. Zero cannot do this job, because it is a real level that n0
// asks for; in turn, 0xFFFF can never be used as a level itself.
constexpr unsigned short kUsualLevel = 0xFFFF;

// One check of a row.
struct MapCheck {
  // A pointer to member names the field without needing a record, so rows can be constants and
  // meet a record only in run.
  Field field;
  // 0 lets the field be empty, 1 makes it mandatory.
  unsigned short min;
  unsigned short max;
  bool regular;  // regular form; else no-blank
  unsigned short level;
  short error;
};

// The three pairs share limits, level and error: (s3886, s3886b) 64 characters, level 5;
// (s3884, s3884b) 64, level 3; (s3885, s3885b) 48, level 2.
constexpr unsigned short levelOr(unsigned short level, unsigned short usualLevel) {
  return level == kUsualLevel ? usualLevel : level;
}
// usual(&map::s3886b, 1) gives limits 1 and 64, level 5 and error 3886; n0 changes only the level.
// Both members of a pair share the error, so 3886 does not tell which one failed. The last return
// takes whatever field the lines above do not name, so only the six pair members may be passed:
// s3887 would get the limits and the error of s3885.
constexpr MapCheck usual(Field f, unsigned short min, unsigned short level = kUsualLevel) {
  if (f == &map::s3886 || f == &map::s3886b) return {f, min, 64, false, levelOr(level, 5), 3886};
  if (f == &map::s3884 || f == &map::s3884b) return {f, min, 64, false, levelOr(level, 3), 3884};
  return {f, min, 48, false, levelOr(level, 2), 3885};
}
// A pair member at level 0 (form N0).
constexpr MapCheck n0(Field f, unsigned short min) { return usual(f, min, 0); }
// A regular-form check at level 2 with its own error.
constexpr MapCheck r2(Field f, unsigned short min, unsigned short max, short error) {
  return {f, min, max, true, 2, error};
}

// Feeds each check of the row to the caller's c, without leaving the loop early. The outcome
// gathers in c, which is why callers with more checks to come ignore the short returned here and
// go on with the same object.
short run(Checks& c, const map* r, std::initializer_list<MapCheck> checks) {
  for (const MapCheck& k : checks) {
    if (k.regular) {
      c.R(r->*k.field, k.min, k.max, k.error, k.level);
    } else {
      c.N(r->*k.field, k.min, k.max, k.error, k.level);
    }
  }
  return c;
}

// Map type 12 reports its members under errors of their own.
constexpr MapCheck k12s3884(bool mandatory) { return r2(&map::s3884, mandatory ? 1 : 0, 64, 3931); }
constexpr MapCheck k12s3885 = r2(&map::s3885, 0, 48, 3935);
constexpr MapCheck k12s3886 = r2(&map::s3886, 0, 64, 3934);
// Only add passes true: for type 12, s3887 is mandatory when the map is created and may be empty
// in the other operations.
constexpr MapCheck k12s3887(bool mandatory) { return r2(&map::s3887, mandatory ? 1 : 0, 128, 3933); }
constexpr MapCheck k11s3887 = r2(&map::s3887, 1, 128, 3887);
constexpr MapCheck kOptional3887 = r2(&map::s3887, 0, 128, 3887);

// Returns the Checks itself rather than its short, so the caller continues on the same object and
// the requestor stays the first check.
Checks requestor(const map* r) {
  Checks c;
  c.N(r->requestor, 1, 48, 3001);
  return c;
}

// The row "get" of type t, shared by update where the tables say "as get".
short getRow(Checks& c, const map* r, int t) {
  // Types without a case, among them 1, 4, 5, 6 and 8, take the last row, where no member is
  // mandatory. Levels may differ within a pair: type 3 checks s3886 at level 5 but s3886b at level
  // 0.
  switch (t) {
    case 2: case 9:
      return run(c, r, {usual(&map::s3886, 1), usual(&map::s3886b, 1), usual(&map::s3884, 0), usual(&map::s3885, 0)});
    case 3:
      return run(c, r, {usual(&map::s3884, 1), usual(&map::s3886, 1), n0(&map::s3886b, 0), usual(&map::s3885, 1)});
    case 7:
      return run(c, r, {n0(&map::s3884, 1), usual(&map::s3886, 0), usual(&map::s3886b, 0), usual(&map::s3885, 0)});
    case 10: case 13: case 15:
      return run(c, r, {usual(&map::s3886, 1)});
    case 11:
      return run(c, r, {usual(&map::s3884, 1), k11s3887});
    case 12:
      return run(c, r, {k12s3884(true), k12s3885, k12s3887(false), k12s3886});
    case 14:
      return run(c, r, {n0(&map::s3886, 1), n0(&map::s3886b, 0), n0(&map::s3884, 1)});
    default:
      return run(c, r, {usual(&map::s3886, 0), usual(&map::s3886b, 0), usual(&map::s3884, 0), usual(&map::s3885, 0)});
  }
}

// The rows of delete and undelete: pair members at level 0 unless a row says otherwise.
short deleteRow(Checks& c, const map* r, int t, bool undelete) {
  // undelete changes a single row: for types 2 and 9 it leaves s3885 out. Types 11 and 12 do not
  // follow the level 0 rule and use the same checks as in getRow.
  switch (t) {
    case 2: case 9:
      if (undelete) return run(c, r, {n0(&map::s3886, 1), n0(&map::s3886b, 1), n0(&map::s3884, 0)});
      return run(c, r, {n0(&map::s3886, 1), n0(&map::s3886b, 1), n0(&map::s3884, 0), n0(&map::s3885, 0)});
    case 3:
      return run(c, r, {n0(&map::s3886, 1), n0(&map::s3886b, 0), n0(&map::s3884, 1), n0(&map::s3885, 1)});
    case 7:
      return run(c, r, {n0(&map::s3884, 1), n0(&map::s3886, 0), n0(&map::s3886b, 0), n0(&map::s3885, 0)});
    case 10: case 13: case 15:
      return run(c, r, {n0(&map::s3886, 1), n0(&map::s3884, 0)});
    case 11:
      return run(c, r, {usual(&map::s3884, 1), k11s3887});
    case 12:
      return run(c, r, {k12s3884(true), k12s3885, k12s3887(false), k12s3886});
    case 14:
      return run(c, r, {n0(&map::s3886, 1), n0(&map::s3886b, 0), n0(&map::s3884, 1)});
    default:
      return run(c, r, {n0(&map::s3886, 0), n0(&map::s3886b, 0), n0(&map::s3884, 0), n0(&map::s3885, 0)});
  }
}

short deleteMember(const map* r, bool undelete) {
  Checks c = requestor(r);
  int t = r->maptype;
  deleteRow(c, r, t, undelete);
  // s3914 is written out as a literal because r2 would fix its level at 2, while this operation
  // checks it at 0.
  run(c, r, {n0(&map::s3884b, 0), n0(&map::s3885b, 0), {&map::s3914, 0, 128, true, 0, 3914}});
  // The rows of types 11 and 12 have already checked s3887, and for type 12 it belongs under 3933,
  // not 3887. A plain delete of another type does not look at s3887.
  if (undelete && t != 11 && t != 12) run(c, r, {kOptional3887});
  return c;
}

short listMember(const map* r, bool deleted) {
  Checks c = requestor(r);
  if (r->maptype == 12) {
    run(c, r, {k12s3884(false), k12s3885});
    // Both branches hold the same two checks in opposite order. When s3887 and s3886 are both bad,
    // the order settles whether 3933 or 3934 comes back, so merging the branches would change
    // results.
    if (deleted) {
      run(c, r, {k12s3886, k12s3887(false)});
    } else {
      run(c, r, {k12s3887(false), k12s3886});
    }
  } else {
    run(c, r, {n0(&map::s3886, 0), n0(&map::s3884, 0), n0(&map::s3885, 0), kOptional3887});
  }
  return run(c, r,
             {n0(&map::s3886b, 0), n0(&map::s3884b, 0), n0(&map::s3885b, 0), r2(&map::s3909, 0, 64, 3909),
              r2(&map::s3911, 0, 64, 3911), r2(&map::s3912, 0, 48, 3912), r2(&map::s3913, 0, 64, 3913),
              r2(&map::s3914, 0, 128, 3914)});
}
}  // namespace

short msg_validate_map_add(const map* r) {
  Checks c = requestor(r);
  // These checks come before the row and apply to each type. Types 11 and 12 therefore check s3887
  // twice: here it may be empty, in the row it is mandatory. With all else in order, an empty
  // s3887 passes here and is then refused, with 3887 for type 11 and 3933 for type 12.
  run(c, r,
      {kOptional3887, r2(&map::s3909, 0, 64, 3909), r2(&map::s3911, 0, 64, 3911), r2(&map::s3912, 0, 48, 3912),
       r2(&map::s3913, 0, 64, 3913)});
  // Closes most rows instead of joining the common checks above. Type 3 replaces it with a
  // mandatory form, and types 10 and 12 to 15 do without it.
  const MapCheck s3914 = r2(&map::s3914, 0, 128, 3914);
  switch (r->maptype) {
    case 1:
      return run(c, r,
                 {usual(&map::s3884, 1), usual(&map::s3885, 1), usual(&map::s3884b, 1), usual(&map::s3885b, 1),
                  usual(&map::s3886, 1), usual(&map::s3886b, 1), s3914});
    case 2: case 5: case 8: case 9:
      return run(c, r,
                 {usual(&map::s3884, 0), usual(&map::s3885, 0), usual(&map::s3884b, 0), usual(&map::s3885b, 0),
                  usual(&map::s3886, 1), usual(&map::s3886b, 1), s3914});
    case 3:
      return run(c, r,
                 {usual(&map::s3884, 1), usual(&map::s3885, 1), usual(&map::s3884b, 0), usual(&map::s3885b, 0),
                  usual(&map::s3886, 1), usual(&map::s3886b, 0), r2(&map::s3914, 1, 128, 3914)});
    case 7:
      return run(c, r,
                 {usual(&map::s3884, 1), usual(&map::s3885, 0), usual(&map::s3884b, 1), usual(&map::s3885b, 0),
                  usual(&map::s3886, 0), usual(&map::s3886b, 0), s3914});
    case 10:
      return run(c, r, {usual(&map::s3886, 1), usual(&map::s3884, 1)});
    case 11:
      return run(c, r,
                 {usual(&map::s3884, 1), k11s3887, usual(&map::s3885, 0), usual(&map::s3884b, 0),
                  usual(&map::s3885b, 0), usual(&map::s3886, 0), usual(&map::s3886b, 0), s3914});
    case 12:
      return run(c, r, {k12s3884(true), k12s3885, k12s3887(true), k12s3886});
    case 13: case 15:
      return run(c, r,
                 {usual(&map::s3884, 0), usual(&map::s3885, 0), usual(&map::s3884b, 0), usual(&map::s3885b, 0),
                  usual(&map::s3886, 1), usual(&map::s3886b, 0)});
    case 14:
      return run(c, r,
                 {usual(&map::s3886, 1), usual(&map::s3886b, 0), usual(&map::s3884, 1), usual(&map::s3884b, 0),
                  usual(&map::s3885, 0), usual(&map::s3885b, 0)});
    default:
      return run(c, r,
                 {usual(&map::s3884, 0), usual(&map::s3885, 0), usual(&map::s3884b, 0), usual(&map::s3885b, 0),
                  usual(&map::s3886, 0), usual(&map::s3886b, 0), s3914});
  }
}

short msg_validate_map_delete(const map* r) { return deleteMember(r, false); }
short msg_validate_map_undelete(const map* r) { return deleteMember(r, true); }

short msg_validate_map_get(const map* r) {
  Checks c = requestor(r);
  int t = r->maptype;
  getRow(c, r, t);
  run(c, r, {usual(&map::s3884b, 0), usual(&map::s3885b, 0), r2(&map::s3914, 0, 128, 3914)});
  if (t != 11 && t != 12) run(c, r, {kOptional3887});
  return c;
}

short msg_validate_map_update(const map* r) {
  Checks c = requestor(r);
  int t = r->maptype;
  // Only types whose row differs from get have a case. Type 10 also demands s3884, for example,
  // and type 14 uses the usual levels where get uses level 0. Types 2, 7, 9 and 12 share the row
  // of get.
  switch (t) {
    case 3:
      run(c, r, {usual(&map::s3886, 1), n0(&map::s3886b, 0), usual(&map::s3884, 1), usual(&map::s3885, 1)});
      break;
    case 10:
      run(c, r, {usual(&map::s3886, 1), usual(&map::s3884, 1)});
      break;
    case 11:
      run(c, r,
          {usual(&map::s3884, 1), k11s3887, usual(&map::s3885, 0), usual(&map::s3886, 0), usual(&map::s3886b, 0)});
      break;
    case 13: case 15:
      run(c, r, {usual(&map::s3886, 1), usual(&map::s3886b, 0), usual(&map::s3884, 0)});
      break;
    case 14:
      run(c, r,
          {usual(&map::s3886, 1), usual(&map::s3884, 1), usual(&map::s3886b, 0), usual(&map::s3884b, 0),
           usual(&map::s3885, 0)});
      break;
    default:
      getRow(c, r, t);
      break;
  }
  run(c, r,
      {usual(&map::s3884b, 0), usual(&map::s3885b, 0), r2(&map::s3909, 0, 64, 3909), r2(&map::s3911, 0, 64, 3911),
       r2(&map::s3912, 0, 48, 3912), r2(&map::s3913, 0, 64, 3913), r2(&map::s3914, 0, 128, 3914)});
  if (t != 11 && t != 12) run(c, r, {kOptional3887});
  return c;
}

short msg_validate_map_list(const map* r) { return listMember(r, false); }
short msg_validate_map_listdeleted(const map* r) { return listMember(r, true); }

short msg_validate_map(short code, const map* record) {
  static const Route<map> routes[] = {
      {3110, 3110, msg_validate_map_add},
      {3111, 3111, msg_validate_map_delete},
      {3112, 3112, msg_validate_map_update},
      {3113, 3113, msg_validate_map_get},
      {3114, 3114, msg_validate_map_list},
      {3115, 3116, nullptr},
      {3117, 3117, msg_validate_map_undelete},
      {3118, 3118, msg_validate_map_listdeleted},
      {3119, 3119, nullptr},
  };
  return dispatch(code, record, routes);
}
