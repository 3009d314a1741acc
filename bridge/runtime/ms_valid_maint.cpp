// Request validators of the maintenance and catalogue requests: condense, repair, catalogue,
// query and set (see ms_requests.h). Each member is its chain of field checks in the order the
// operation checks them.
#include "bridge/runtime/ms_requests.h"
#include "bridge/runtime/ms_validate.h"

using tessrt::validate::Checks;
using tessrt::validate::dispatch;
using tessrt::validate::Route;

namespace {
// Every condense and repair member checks the requestor alone.
template <class Record>
short requestorOnly(const Record* r) {
  // The lower limit of 1 makes the requestor mandatory, so an empty one is refused with 3001 just
  // as one of 49 characters is. The chain starts on a temporary that becomes the short result
  // before the return statement ends, so nothing of it outlives the call.
  return Checks().N(r->requestor, 1, 48, 3001);
}
}  // namespace

// The query members share one check; the long value is free of blanks and of sets A and B.
short msg_validate_query_gen(const query* r) {
  // Only the requestor is mandatory; the other four have a lower limit of 0 and may be empty. Each
  // of those is reported under the number in its own name, so an overlong s3783 comes back as
  // 3783. These are error numbers: the same values are request codes in the repair table below,
  // and the two meanings must be kept apart.
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .N(r->s3782, 0, 48, 3782)
      .N(r->s3783, 0, 64, 3783)
      .N(r->s3789, 0, 48, 3789)
      .N(r->s3790, 0, 4096, 3790);
}
// These four add nothing to the shared check. Each is the target of its own row in the query
// table, so a check that one kind of query needs belongs in its wrapper; put into
// msg_validate_query_gen it would bind all four.
short msg_validate_query_dbtable(const query* r) { return msg_validate_query_gen(r); }
short msg_validate_query_dboptions(const query* r) { return msg_validate_query_gen(r); }
short msg_validate_query_condense(const query* r) { return msg_validate_query_gen(r); }
short msg_validate_query_dbinfo(const query* r) { return msg_validate_query_gen(r); }

// Both s3775 and s3776 may be empty, so a request that fills only its requestor passes. Code that
// runs after this check cannot count on either of them holding text.
short msg_validate_set_gen(const set* r) {
  return Checks().N(r->requestor, 1, 48, 3001).N(r->s3775, 0, 48, 3775).N(r->s3776, 0, 4096, 3776);
}

// From here to msg_validate_condense_todo the members differ in name alone. A change in
// requestorOnly reaches all of them and the repair members too; to tighten a single operation,
// change the body of its own member instead.
short msg_validate_condense_all(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_node(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_tapepool(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_tapevolume(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_chunk(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_job(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_jobdef(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_seldir(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_jobstat(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_preference(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_devicepool(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_device(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_jobckpt(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_catalog(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_file(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_volstat(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_group(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_admin(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_resource(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_admin2(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_jobfolder(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_map(const condense* r) { return requestorOnly(r); }
short msg_validate_condense_todo(const condense* r) { return requestorOnly(r); }

short msg_validate_condense(short code, const condense* record) {
  // A row holds the first code, the last code and the member; here each range is a single code.
  // The table is static and const, so it is built once and calls cannot affect each other through
  // it. The numbering has gaps: 3497, 3498, 3501, 3505 and 3506 have no row.
  static const Route<condense> routes[] = {
      {3480, 3480, msg_validate_condense_all},
      {3481, 3481, msg_validate_condense_node},
      {3482, 3482, msg_validate_condense_tapepool},
      {3483, 3483, msg_validate_condense_tapevolume},
      {3484, 3484, msg_validate_condense_chunk},
      {3485, 3485, msg_validate_condense_job},
      {3486, 3486, msg_validate_condense_jobdef},
      {3487, 3487, msg_validate_condense_seldir},
      {3488, 3488, msg_validate_condense_jobstat},
      {3489, 3489, msg_validate_condense_preference},
      {3490, 3490, msg_validate_condense_devicepool},
      {3491, 3491, msg_validate_condense_device},
      {3492, 3492, msg_validate_condense_jobckpt},
      {3493, 3493, msg_validate_condense_catalog},
      {3494, 3494, msg_validate_condense_file},
      {3495, 3495, msg_validate_condense_volstat},
      {3496, 3496, msg_validate_condense_group},
      {3499, 3499, msg_validate_condense_admin},
      {3500, 3500, msg_validate_condense_resource},
      {3502, 3502, msg_validate_condense_admin2},
      {3503, 3503, msg_validate_condense_jobfolder},
      {3504, 3504, msg_validate_condense_map},
      {3507, 3507, msg_validate_condense_todo},
  };
  // Neither a count nor a closing row goes along with the table, so its length has to come from
  // the array type. Passing a plain pointer to the rows would lose it; adding a row needs no
  // second edit.
  return dispatch(code, record, routes);
}

// The repair members mirror the condense ones, except that admin2 and jobfolder have no
// counterpart. They take a record type of their own, which is why requestorOnly is a template: one
// body reads the requestor of either type.
short msg_validate_repair_all(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_node(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_tapepool(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_tapevolume(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_chunk(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_job(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_jobdef(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_seldir(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_jobstat(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_preference(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_devicepool(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_device(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_jobckpt(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_catalog(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_file(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_volstat(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_group(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_admin(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_resource(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_map(const repair* r) { return requestorOnly(r); }
short msg_validate_repair_todo(const repair* r) { return requestorOnly(r); }

short msg_validate_repair(short code, const repair* record) {
  // The codes run parallel to the condense table, but the distance changes once. From all to group
  // it is 300 (3480 and 3780, 3496 and 3796); from admin on it is 298 (3499 and 3797, 3507 and
  // 3805). Adding 300 to the code of condense admin would give 3799, which has no row.
  static const Route<repair> routes[] = {
      {3780, 3780, msg_validate_repair_all},
      {3781, 3781, msg_validate_repair_node},
      {3782, 3782, msg_validate_repair_tapepool},
      {3783, 3783, msg_validate_repair_tapevolume},
      {3784, 3784, msg_validate_repair_chunk},
      {3785, 3785, msg_validate_repair_job},
      {3786, 3786, msg_validate_repair_jobdef},
      {3787, 3787, msg_validate_repair_seldir},
      {3788, 3788, msg_validate_repair_jobstat},
      {3789, 3789, msg_validate_repair_preference},
      {3790, 3790, msg_validate_repair_devicepool},
      {3791, 3791, msg_validate_repair_device},
      {3792, 3792, msg_validate_repair_jobckpt},
      {3793, 3793, msg_validate_repair_catalog},
      {3794, 3794, msg_validate_repair_file},
      {3795, 3795, msg_validate_repair_volstat},
      {3796, 3796, msg_validate_repair_group},
      {3797, 3797, msg_validate_repair_admin},
      {3798, 3798, msg_validate_repair_resource},
      {3802, 3802, msg_validate_repair_map},
      {3805, 3805, msg_validate_repair_todo},
  };
  return dispatch(code, record, routes);
}

// Past the requestor nothing is mandatory, but a filled member must keep its limit, such as 6
// characters for volumename. listdeletedfiles, listfiles and listchunks repeat this chain in full,
// so a changed limit has to be entered in all four.
short msg_validate_catalog_createdeletedfilelist(const catalog* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->jobname, 0, 64, 3309, 0)
      .R(r->nodename, 0, 64, 3160, 0)
      .R(r->s3562, 0, 48, 3562, 0)
      .R(r->volumename, 0, 6, 3069, 0)
      .R(r->s3563, 0, 4096, 3563, 0);
}
short msg_validate_catalog_listdeletedfiles(const catalog* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->jobname, 0, 64, 3309, 0)
      .R(r->nodename, 0, 64, 3160, 0)
      .R(r->s3562, 0, 48, 3562, 0)
      .R(r->volumename, 0, 6, 3069, 0)
      .R(r->s3563, 0, 4096, 3563, 0);
}
// The catalogue members that check the requestor alone spell the chain out, so a change to
// requestorOnly does not reach them.
short msg_validate_catalog_listoffsite(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
// Here the requestor is checked at an explicit level 0, like the members after it, and stays
// mandatory through its lower limit of 1. volumename and s3563 are not looked at. Two request
// codes, 3550 and 3574, lead to this member.
short msg_validate_catalog_list(const catalog* r) {
  return Checks()
      .R(r->requestor, 1, 48, 3001, 0)
      .R(r->jobname, 0, 64, 3309, 0)
      .R(r->nodename, 0, 64, 3160, 0)
      .R(r->s3562, 0, 48, 3562, 0);
}
short msg_validate_catalog_listjobs(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_listvolumes(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_listnodes(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_listdisks(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_listfiles(const catalog* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->jobname, 0, 64, 3309, 0)
      .R(r->nodename, 0, 64, 3160, 0)
      .R(r->s3562, 0, 48, 3562, 0)
      .R(r->volumename, 0, 6, 3069, 0)
      .R(r->s3563, 0, 4096, 3563, 0);
}
// From here to listdeleted a result of 0 vouches for the requestor alone and says nothing about
// jobname, nodename or volumename.
short msg_validate_catalog_delete(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_undelete(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_update(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_condense(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_reverse(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_check(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_get(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_listdeleted(const catalog* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_catalog_listchunks(const catalog* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->jobname, 0, 64, 3309, 0)
      .R(r->nodename, 0, 64, 3160, 0)
      .R(r->s3562, 0, 48, 3562, 0)
      .R(r->volumename, 0, 6, 3069, 0)
      .R(r->s3563, 0, 4096, 3563, 0);
}
short msg_validate_catalog_expirejobs(const catalog* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->nodename, 0, 64, 3160, 0);
}

short msg_validate_catalog(short code, const catalog* record) {
  // A row may span several codes, both ends included: {3566, 3571} stands for six. A null member
  // marks codes that are listed without a check function, whereas 3544, 3576 and 3580 are not
  // listed at all.
  static const Route<catalog> routes[] = {
      {3208, 3208, nullptr},
      {3542, 3543, nullptr},
      {3545, 3545, msg_validate_catalog_createdeletedfilelist},
      {3546, 3546, msg_validate_catalog_listdeletedfiles},
      {3547, 3547, nullptr},
      {3548, 3548, msg_validate_catalog_listoffsite},
      {3549, 3549, nullptr},
      {3550, 3550, msg_validate_catalog_list},
      {3551, 3551, msg_validate_catalog_listjobs},
      {3552, 3552, msg_validate_catalog_listvolumes},
      {3553, 3553, msg_validate_catalog_listnodes},
      {3554, 3554, msg_validate_catalog_listdisks},
      {3555, 3555, msg_validate_catalog_listfiles},
      {3556, 3556, msg_validate_catalog_delete},
      {3557, 3557, msg_validate_catalog_undelete},
      {3558, 3558, msg_validate_catalog_update},
      {3559, 3559, msg_validate_catalog_condense},
      {3560, 3560, msg_validate_catalog_reverse},
      {3561, 3561, msg_validate_catalog_check},
      {3562, 3562, nullptr},
      {3563, 3563, msg_validate_catalog_get},
      {3564, 3564, nullptr},
      {3565, 3565, msg_validate_catalog_listdeleted},
      {3566, 3571, nullptr},
      {3572, 3572, msg_validate_catalog_listchunks},
      {3573, 3573, nullptr},
      {3574, 3574, msg_validate_catalog_list},
      {3575, 3575, nullptr},
      {3577, 3577, msg_validate_catalog_expirejobs},
      {3578, 3579, nullptr},
      {3581, 3582, nullptr},
  };
  return dispatch(code, record, routes);
}


short msg_validate_query(short code, const query* record) {
  // The odd codes carry a member and the even ones are listed with null. All four members end in
  // the same chain, so the rows differ in code but not in what they refuse.
  static const Route<query> routes[] = {
      {3851, 3851, msg_validate_query_dbtable},
      {3852, 3852, nullptr},
      {3853, 3853, msg_validate_query_dboptions},
      {3854, 3854, nullptr},
      {3855, 3855, msg_validate_query_condense},
      {3856, 3856, nullptr},
      {3857, 3857, msg_validate_query_dbinfo},
      {3858, 3858, nullptr},
  };
  return dispatch(code, record, routes);
}


short msg_validate_set(short code, const set* record) {
  // One row answers for eleven codes. To give 3825 a check of its own, split the range into {3820,
  // 3824}, {3825, 3825} and {3826, 3830}; with overlapping rows the outcome would hang on the
  // order of the search.
  static const Route<set> routes[] = {
      {3820, 3830, msg_validate_set_gen},
  };
  return dispatch(code, record, routes);
}
