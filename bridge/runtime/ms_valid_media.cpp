// Request validators of the media objects: tape volumes, tape pools, device pools, jukeboxes and
// devices (see ms_requests.h). Each member is its chain of field checks in the order the
// operation checks them; the assignment members of a tape volume name the volume by either of two
// fields and check their counts alone.
#include <cstring>

#include "bridge/runtime/ms_requests.h"
#include "bridge/runtime/ms_validate.h"

using tessrt::validate::Checks;
using tessrt::validate::dispatch;
using tessrt::validate::kIfGiven;
using tessrt::validate::Route;

namespace {
// A mask for one bit. The other bits of flags are not looked at in these validators and cannot
// change a result.
constexpr unsigned char kFlagByVolume = 8;  // getfreetape: the volume is named; device update: no device name

// Whether f is well formed and holds at least one character; its count then.
bool named(const string_vr& f, size_t& count) {
  // The length includes the terminator: 1 stands for an empty string, and a six-character volume
  // name has 7. The bytes are judged before strlen reads them, and count is written only when the
  // result is true, so a caller must not use it after false.
  auto length = static_cast<unsigned short>(f.length);
  if (!is_msg_valid_string(f.bytes, length) || length <= 1) return false;
  count = std::strlen(f.bytes);
  return true;
}

// The volume named by volumename (at most 6 characters) or s3082 (at most 8), checked for their
// counts only: 0, 3082 or 3069.
short volumeNamed(const tapevolume* r) {
  size_t count = 0;
  // The answer is kept in byOther because the second call reuses count.
  bool byOther = named(r->s3082, count);
  // An overlong s3082 is refused at once, even beside a good volumename. After that a filled
  // volumename decides: with 6 characters the result is 0, with 7 it is 3069, although s3082 may
  // be in order.
  if (byOther && count > 8) return 3082;
  if (named(r->volumename, count)) return count <= 6 ? 0 : 3069;
  // Reached when volumename is empty or malformed. An s3082 of up to 8 characters is then enough
  // by itself; with neither field usable the error is 3069.
  return byOther ? 0 : 3069;
}
}  // namespace

short msg_validate_tapevolume_getfreetape(const tapevolume* r) {
  // With the flag set, volumename is mandatory and is the only field checked; the requestor is
  // skipped as well. Without it the pool and the requestor are mandatory, the device may be left
  // empty, and volumename is not looked at.
  if (r->flags & kFlagByVolume) return Checks().N(r->volumename, 1, 6, 3069);
  return Checks().N(r->tpoolname, 1, 14, 3441).N(r->requestor, 1, 48, 3001).N(r->devicename, 0, 14, 3129);
}

// The requestor is not checked.
short msg_validate_tapevolume_unassign(const tapevolume* r) { return volumeNamed(r); }

short msg_validate_tapevolume_assign(const tapevolume* r) {
  // A nonzero result ends the check here, so a bad volume is reported ahead of a bad requestor.
  if (short rc = volumeNamed(r)) return rc;
  // jukeboxname is mandatory here, while add and update accept an empty one. mediatype is checked
  // only when it is given.
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->jukeboxname, 1, 14, 3651)
      .media(r->mediatype, 3072, kIfGiven);
}

// With the flag set the device is not named: the two fields that stand for it become mandatory.
short msg_validate_device_update(const device* r) {
  bool unnamed = (r->flags & kFlagByVolume) != 0;
  // The chain needs a named object because its first check is conditional; the rest continues on
  // the same object, so an error in the device name is not lost.
  Checks c;
  if (!unnamed) c.N(r->devicename, 1, 14, 3129);
  // One limit steers two checks. With the flag set, an empty s3140 is refused with 3140 and an
  // empty s3130 with 3130; without it both may be empty, because devicename then identifies the
  // device.
  unsigned short min = unnamed ? 1 : 0;
  return c.R(r->s3140, min, 64, 3140, 2)
      .N(r->s3130, min, 64, 3130)
      .N(r->dpoolname, 0, 14, 3101)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3131, 0, 48, 3131)
      .media(r->mediatype, 3132, kIfGiven)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3141, 0, 4096, 3141, 0);
}

// A pool of kind 'g' (generic) or 'j' (jukebox): a jukebox pool names its type, library and node.
short msg_validate_devicepool_add(const devicepool* r) {
  Checks c;
  // The name and the requestor are checked before the kind is examined, so they hold for either
  // kind and come first in the order of errors.
  c.N(r->dpoolname, 1, 14, 3101, 9).N(r->requestor, 1, 48, 3001);
  // The kind is compared as an exact character, so 'G' is neither of the two and leads to 3102. A
  // generic pool may leave type, library and node empty but still has to keep their limits.
  if (r->kind == 'g') {
    c.R(r->jukeboxtype, 0, 14, 3652).R(r->s3656, 0, 48, 3656).R(r->nodename, 0, 64, 3160);
  } else if (r->kind == 'j') {
    c.jukeboxtype(r->jukeboxtype, 3652).R(r->s3656, 1, 48, 3656).N(r->nodename, 1, 64, 3160);
  } else {
    // An unknown kind is refused without leaving the function: 3102 is recorded in c and the
    // common checks below still run on it.
    c.refuseIf(true, 3102);
  }
  // Shared by both kinds. mediatype carries no kIfGiven here, unlike in update and list, so a new
  // pool has to state it.
  return c.media(r->mediatype, 3103)
      .N(r->s3105, 0, 48, 3105)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3142, 0, 64, 3142, 2)
      .R(r->s3143, 0, 4096, 3143, 0);
}

// An empty volumename is accepted, so the request need not name a volume; the requestor remains
// mandatory.
short msg_validate_tapevolume_listfiles(const tapevolume* r) {
  return Checks()
      .R(r->volumename, 0, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .R(r->jobname, 0, 64, 3309);
}
// Volume, pool and device may all be empty, so a request that fills only its requestor passes.
// cancel repeats the same chain, and a change meant for both has to be made twice.
short msg_validate_tapevolume_cancelall(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 0, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .N(r->tpoolname, 0, 14, 3441)
      .N(r->devicename, 0, 14, 3129);
}
// The name is checked at an explicit level 0, where get and update leave the level to its default.
// The delete members of the other media objects treat their own names the same way.
short msg_validate_tapevolume_delete(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069, 0)
      .N(r->requestor, 1, 48, 3001);
}
// Both requestor fields report 3001, so the number alone does not tell which one failed. Only the
// second may be empty.
short msg_validate_tapevolume_get(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .R(r->requestor2, 0, 48, 3001, 0);
}
// The device is mandatory, while the device pool may be left out.
short msg_validate_tapevolume_catalog(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3078)
      .N(r->dpoolname, 0, 14, 3101)
      .N(r->devicename, 1, 14, 3129);
}
// Two volume names are needed, volumename and s3080, with the same limits but separate errors,
// 3069 and 3080, so the caller can tell which one was bad. Nothing here compares them, so two
// equal names pass.
short msg_validate_tapevolume_switch(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .N(r->s3080, 1, 6, 3080)
      .N(r->s3086, 0, 14, 3086)
      .N(r->tpoolname, 1, 14, 3441)
      .N(r->devicename, 1, 14, 3129);
}
// mounted, still_available and unmounted run the same three checks in the same order; volume,
// requestor and device are mandatory in each.
short msg_validate_tapevolume_mounted(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .N(r->devicename, 1, 14, 3129);
}
short msg_validate_tapevolume_still_available(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .N(r->devicename, 1, 14, 3129);
}
short msg_validate_tapevolume_unmounted(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .N(r->devicename, 1, 14, 3129);
}
short msg_validate_tapevolume_cancel(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 0, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .N(r->tpoolname, 0, 14, 3441)
      .N(r->devicename, 0, 14, 3129);
}
short msg_validate_tapevolume_check(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .N(r->tpoolname, 1, 14, 3441);
}
short msg_validate_tapevolume_labelled(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_tapevolume_listjobs(const tapevolume* r) {
  return Checks()
      .R(r->volumename, 0, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .R(r->jobname, 0, 64, 3309)
      .R(r->devicename, 0, 14, 3129);
}
// Neither this member nor error and getdbtapes checks the requestor, so a result of 0 says nothing
// about who asked.
short msg_validate_tapevolume_duplicate(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->s3080, 1, 6, 3080)
      .N(r->s3086, 0, 14, 3086);
}
// Unlike duplicate, this accepts an empty s3080, so only the first volume has to be named.
short msg_validate_tapevolume_error(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->s3080, 0, 6, 3080)
      .N(r->s3086, 0, 14, 3086);
}
// Both members have a lower limit of 0, so a request that fills neither of them passes.
short msg_validate_tapevolume_getdbtapes(const tapevolume* r) {
  return Checks()
      .N(r->nodename, 0, 64, 3160)
      .R(r->s3562, 0, 48, 3562, 0);
}
// A new volume must state its pool, its media type and the two numbers s3070 and s3071. These are
// checked as values, not as strings, so a zero in s3070 is refused with 3070.
short msg_validate_tapevolume_add(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069, 4)
      .N(r->tpoolname, 1, 14, 3441)
      .N(r->requestor, 1, 48, 3001)
      .positive(r->s3070, 3070)
      .positive(r->s3071, 3071)
      .media(r->mediatype, 3072)
      .R(r->jukeboxname, 0, 14, 3651)
      .R(r->s3082, 0, 8, 3082)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Only the volume and the requestor are mandatory. The media type is checked when given, and s3070
// and s3071 are not checked at all, so code behind an update cannot assume they are positive.
short msg_validate_tapevolume_update(const tapevolume* r) {
  return Checks()
      .N(r->volumename, 1, 6, 3069)
      .N(r->requestor, 1, 48, 3001)
      .N(r->tpoolname, 0, 14, 3441)
      .media(r->mediatype, 3072, kIfGiven)
      .R(r->jukeboxname, 0, 14, 3651)
      .R(r->s3082, 0, 8, 3082)
      .R(r->s3002, 0, 48, 3002, 2);
}
// No member is mandatory here, not even the requestor, and each string is checked at level 0. An
// overlong value is still refused: a volumename of 7 characters gives 3069.
short msg_validate_tapevolume_list(const tapevolume* r) {
  return Checks()
      .R(r->volumename, 0, 6, 3069, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->tpoolname, 0, 14, 3441, 0)
      .media(r->mediatype, 3072, kIfGiven)
      .R(r->jukeboxname, 0, 14, 3651, 0)
      .R(r->s3082, 0, 8, 3082, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->requestor2, 0, 48, 3001, 0);
}

short msg_validate_tapevolume(short code, const tapevolume* record) {
  // The null rows stand at the end, out of numerical order: 3198 comes after 3250. The table is
  // therefore not sorted and does not suit a search that halves it. 3660 also appears in the
  // jukebox table, so a code alone does not tell the record type.
  static const Route<tapevolume> routes[] = {
      {3207, 3207, msg_validate_tapevolume_listfiles},
      {3209, 3209, msg_validate_tapevolume_cancelall},
      {3210, 3210, msg_validate_tapevolume_add},
      {3211, 3211, msg_validate_tapevolume_delete},
      {3212, 3212, msg_validate_tapevolume_get},
      {3213, 3213, msg_validate_tapevolume_update},
      {3214, 3214, msg_validate_tapevolume_list},
      {3216, 3216, msg_validate_tapevolume_catalog},
      {3217, 3217, msg_validate_tapevolume_getfreetape},
      {3224, 3224, msg_validate_tapevolume_switch},
      {3225, 3225, msg_validate_tapevolume_mounted},
      {3226, 3226, msg_validate_tapevolume_still_available},
      {3227, 3227, msg_validate_tapevolume_unmounted},
      {3228, 3228, msg_validate_tapevolume_cancel},
      {3229, 3229, msg_validate_tapevolume_check},
      {3231, 3231, msg_validate_tapevolume_labelled},
      {3232, 3232, msg_validate_tapevolume_listjobs},
      {3236, 3236, msg_validate_tapevolume_assign},
      {3237, 3237, msg_validate_tapevolume_unassign},
      {3239, 3239, msg_validate_tapevolume_duplicate},
      {3240, 3240, msg_validate_tapevolume_error},
      {3250, 3250, msg_validate_tapevolume_getdbtapes},
      {3198, 3198, nullptr},
      {3215, 3215, nullptr},
      {3218, 3218, nullptr},
      {3221, 3221, nullptr},
      {3233, 3235, nullptr},
      {3238, 3238, nullptr},
      {3248, 3248, nullptr},
      {3249, 3249, nullptr},
      {3660, 3660, nullptr},
  };
  return dispatch(code, record, routes);
}

short msg_validate_tapepool_delete(const tapepool* r) {
  return Checks()
      .N(r->tpoolname, 1, 14, 3441, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_tapepool_get(const tapepool* r) {
  return Checks()
      .N(r->tpoolname, 1, 14, 3441)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_tapepool_listtapes(const tapepool* r) {
  return Checks()
      .N(r->tpoolname, 1, 14, 3441)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_tapepool_getfreetape(const tapepool* r) {
  return Checks()
      .N(r->tpoolname, 1, 14, 3441)
      .N(r->requestor, 1, 48, 3001);
}
// adminname is mandatory both here and in unassign. The assign members of device pools and
// jukeboxes use the same limit and the same error, 3711, for it.
short msg_validate_tapepool_assign(const tapepool* r) {
  return Checks()
      .N(r->tpoolname, 1, 14, 3441)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
short msg_validate_tapepool_unassign(const tapepool* r) {
  return Checks()
      .N(r->tpoolname, 1, 14, 3441)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
// The pool name is checked at level 7 when the pool is created, while later operations use the
// default level or 0. volumename may be empty, so a pool can be added without naming a volume.
short msg_validate_tapepool_add(const tapepool* r) {
  return Checks()
      .N(r->tpoolname, 1, 14, 3441, 7)
      .N(r->requestor, 1, 48, 3001)
      .positive(r->s3442, 3442)
      .media(r->mediatype, 3443)
      .N(r->volumename, 0, 6, 3069)
      .R(r->s3002, 0, 48, 3002, 2);
}
// s3442, which add requires to be positive, is not checked here; the media type is checked only
// when given.
short msg_validate_tapepool_update(const tapepool* r) {
  return Checks()
      .N(r->tpoolname, 1, 14, 3441)
      .N(r->requestor, 1, 48, 3001)
      .media(r->mediatype, 3443, kIfGiven)
      .N(r->volumename, 0, 6, 3069)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Reached from two codes, 3194 and 3203. As in the volume list, the requestor may be empty, and
// requestor and requestor2 share error 3001.
short msg_validate_tapepool_list(const tapepool* r) {
  return Checks()
      .R(r->tpoolname, 0, 14, 3441, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .media(r->mediatype, 3443, kIfGiven)
      .R(r->volumename, 0, 6, 3069, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->requestor2, 0, 48, 3001, 0);
}

short msg_validate_tapepool(short code, const tapepool* record) {
  // Together the rows cover 3190 to 3204 without a gap. 3203 stands beside 3194 because both lead
  // to the same member, so the rows are not in numerical order.
  static const Route<tapepool> routes[] = {
      {3190, 3190, msg_validate_tapepool_add},
      {3191, 3191, msg_validate_tapepool_delete},
      {3192, 3192, msg_validate_tapepool_get},
      {3193, 3193, msg_validate_tapepool_update},
      {3194, 3194, msg_validate_tapepool_list},
      {3203, 3203, msg_validate_tapepool_list},
      {3195, 3195, msg_validate_tapepool_listtapes},
      {3196, 3196, msg_validate_tapepool_getfreetape},
      {3201, 3201, msg_validate_tapepool_assign},
      {3202, 3202, msg_validate_tapepool_unassign},
      {3197, 3200, nullptr},
      {3204, 3204, nullptr},
  };
  return dispatch(code, record, routes);
}

short msg_validate_devicepool_delete(const devicepool* r) {
  return Checks()
      .N(r->dpoolname, 1, 14, 3101, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_devicepool_get(const devicepool* r) {
  return Checks()
      .N(r->dpoolname, 1, 14, 3101)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_devicepool_listdevices(const devicepool* r) {
  return Checks()
      .N(r->dpoolname, 1, 14, 3101)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_devicepool_assign(const devicepool* r) {
  return Checks()
      .N(r->dpoolname, 1, 14, 3101)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
short msg_validate_devicepool_unassign(const devicepool* r) {
  return Checks()
      .N(r->dpoolname, 1, 14, 3101)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
// The kind is not examined, so the demands that add makes of a jukebox pool are not repeated:
// type, library and node may all stay empty in an update. What is given still has to pass its
// check.
short msg_validate_devicepool_update(const devicepool* r) {
  return Checks()
      .N(r->dpoolname, 1, 14, 3101)
      .N(r->requestor, 1, 48, 3001)
      .jukeboxtype(r->jukeboxtype, 3652, kIfGiven)
      .media(r->mediatype, 3103, kIfGiven)
      .R(r->s3656, 0, 48, 3656)
      .N(r->nodename, 0, 64, 3160)
      .N(r->s3105, 0, 48, 3105)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3142, 0, 64, 3142, 2)
      .R(r->s3143, 0, 4096, 3143, 0);
}
// Type and media are checked only when given, and the strings may all be empty, so a list request
// without any restriction passes.
short msg_validate_devicepool_list(const devicepool* r) {
  return Checks()
      .R(r->dpoolname, 0, 14, 3101, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .jukeboxtype(r->jukeboxtype, 3652, kIfGiven)
      .media(r->mediatype, 3103, kIfGiven)
      .R(r->s3656, 0, 48, 3656, 0)
      .R(r->nodename, 0, 64, 3160, 0)
      .R(r->s3105, 0, 48, 3105, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->requestor2, 0, 48, 3001, 0)
      .R(r->s3142, 0, 64, 3142, 0)
      .R(r->s3143, 0, 4096, 3143, 0);
}

short msg_validate_devicepool(short code, const devicepool* record) {
  // 3337 lies inside the null range 3336 to 3338 and is also a null row of the device table. The
  // caller has to choose the validator by record type, not by code alone.
  static const Route<devicepool> routes[] = {
      {3330, 3330, msg_validate_devicepool_add},
      {3331, 3331, msg_validate_devicepool_delete},
      {3332, 3332, msg_validate_devicepool_get},
      {3333, 3333, msg_validate_devicepool_update},
      {3334, 3334, msg_validate_devicepool_list},
      {3335, 3335, msg_validate_devicepool_listdevices},
      {3339, 3339, msg_validate_devicepool_assign},
      {3340, 3340, msg_validate_devicepool_unassign},
      {3336, 3338, nullptr},
  };
  return dispatch(code, record, routes);
}

short msg_validate_jukebox_delete(const jukebox* r) {
  return Checks()
      .N(r->jukeboxname, 1, 14, 3651, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_jukebox_get(const jukebox* r) {
  return Checks()
      .N(r->jukeboxname, 1, 14, 3651)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_jukebox_listdevices(const jukebox* r) {
  return Checks()
      .N(r->jukeboxname, 1, 14, 3651)
      .N(r->requestor, 1, 48, 3001);
}
// Besides the mandatory jukebox, a tape pool may be named; an empty tpoolname passes.
short msg_validate_jukebox_listtapes(const jukebox* r) {
  return Checks()
      .N(r->jukeboxname, 1, 14, 3651)
      .N(r->requestor, 1, 48, 3001)
      .R(r->tpoolname, 0, 14, 3441);
}
short msg_validate_jukebox_assign(const jukebox* r) {
  return Checks()
      .N(r->jukeboxname, 1, 14, 3651)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
short msg_validate_jukebox_unassign(const jukebox* r) {
  return Checks()
      .N(r->jukeboxname, 1, 14, 3651)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
// Type, media type, s3656 and s3657 are mandatory for a new jukebox; s3658 and the three members
// after it may be empty. The name is checked at level 9, as it is when a device pool is added.
short msg_validate_jukebox_add(const jukebox* r) {
  return Checks()
      .N(r->jukeboxname, 1, 14, 3651, 9)
      .N(r->requestor, 1, 48, 3001)
      .jukeboxtype(r->jukeboxtype, 3652)
      .media(r->mediatype, 3654)
      .R(r->s3656, 1, 48, 3656)
      .N(r->s3657, 1, 64, 3657)
      .N(r->s3658, 0, 48, 3658)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3675, 0, 64, 3675, 2)
      .R(r->s3676, 0, 4096, 3676, 0);
}
// The same fields as in add, but only the name and the requestor remain mandatory: the type checks
// get kIfGiven and the lower limits of s3656 and s3657 drop from 1 to 0. A limit changed in one
// chain has to be changed in the other.
short msg_validate_jukebox_update(const jukebox* r) {
  return Checks()
      .N(r->jukeboxname, 1, 14, 3651)
      .N(r->requestor, 1, 48, 3001)
      .jukeboxtype(r->jukeboxtype, 3652, kIfGiven)
      .media(r->mediatype, 3654, kIfGiven)
      .R(r->s3656, 0, 48, 3656)
      .N(r->s3657, 0, 64, 3657)
      .N(r->s3658, 0, 48, 3658)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3675, 0, 64, 3675, 2)
      .R(r->s3676, 0, 4096, 3676, 0);
}
short msg_validate_jukebox_list(const jukebox* r) {
  return Checks()
      .R(r->jukeboxname, 0, 14, 3651, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .jukeboxtype(r->jukeboxtype, 3652, kIfGiven)
      .media(r->mediatype, 3654, kIfGiven)
      .R(r->s3656, 0, 48, 3656, 0)
      .R(r->s3657, 0, 64, 3657, 0)
      .R(r->s3658, 0, 48, 3658, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->requestor2, 0, 48, 3001)
      .R(r->s3675, 0, 64, 3675, 0)
      .R(r->s3676, 0, 4096, 3676, 0);
}

short msg_validate_jukebox(short code, const jukebox* record) {
  // The values 3651, 3652, 3654 and 3656 are request codes in this table but error numbers in the
  // chains above; 3652 as a result means a bad jukebox type, not a get request.
  static const Route<jukebox> routes[] = {
      {3650, 3650, msg_validate_jukebox_add},
      {3651, 3651, msg_validate_jukebox_delete},
      {3652, 3652, msg_validate_jukebox_get},
      {3653, 3653, msg_validate_jukebox_update},
      {3654, 3654, msg_validate_jukebox_list},
      {3655, 3655, msg_validate_jukebox_listdevices},
      {3656, 3656, msg_validate_jukebox_listtapes},
      {3661, 3661, msg_validate_jukebox_assign},
      {3662, 3662, msg_validate_jukebox_unassign},
      {3657, 3660, nullptr},
  };
  return dispatch(code, record, routes);
}

short msg_validate_device_delete(const device* r) {
  return Checks()
      .N(r->devicename, 1, 14, 3129, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_device_get(const device* r) {
  return Checks()
      .N(r->devicename, 1, 14, 3129)
      .N(r->requestor, 1, 48, 3001);
}
// used and cleaned check the same two fields as get, so they only establish which device is meant
// and who asks.
short msg_validate_device_used(const device* r) {
  return Checks()
      .N(r->devicename, 1, 14, 3129)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_device_cleaned(const device* r) {
  return Checks()
      .N(r->devicename, 1, 14, 3129)
      .N(r->requestor, 1, 48, 3001);
}
// A new device must name its pool, s3130, s3131 and its media type, while s3140 may be empty. An
// update with the flag set is stricter on that point and demands s3140 as well.
short msg_validate_device_add(const device* r) {
  return Checks()
      .N(r->devicename, 1, 14, 3129, 8)
      .N(r->dpoolname, 1, 14, 3101)
      .N(r->requestor, 1, 48, 3001)
      .N(r->s3130, 1, 64, 3130)
      .R(r->s3131, 1, 48, 3131)
      .media(r->mediatype, 3132)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3140, 0, 64, 3140, 2)
      .R(r->s3141, 0, 4096, 3141, 0);
}
short msg_validate_device_list(const device* r) {
  return Checks()
      .R(r->devicename, 0, 14, 3129, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->dpoolname, 0, 14, 3101, 0)
      .R(r->s3130, 0, 64, 3130, 0)
      .R(r->s3131, 0, 48, 3131, 0)
      .media(r->mediatype, 3132, kIfGiven)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->s3140, 0, 64, 3140, 0)
      .R(r->s3141, 0, 4096, 3141, 0)
      .R(r->requestor2, 0, 48, 3001, 0);
}

short msg_validate_device(short code, const device* record) {
  // The update member in this table is the one defined near the top of the file, next to the flag
  // it tests. The null rows 3337 and 3659 lie outside the run 3350 to 3358 and recur in the device
  // pool and jukebox tables.
  static const Route<device> routes[] = {
      {3350, 3350, msg_validate_device_add},
      {3351, 3351, msg_validate_device_delete},
      {3352, 3352, msg_validate_device_get},
      {3353, 3353, msg_validate_device_update},
      {3354, 3354, msg_validate_device_list},
      {3357, 3357, msg_validate_device_used},
      {3358, 3358, msg_validate_device_cleaned},
      {3337, 3337, nullptr},
      {3355, 3355, nullptr},
      {3356, 3356, nullptr},
      {3659, 3659, nullptr},
  };
  return dispatch(code, record, routes);
}
