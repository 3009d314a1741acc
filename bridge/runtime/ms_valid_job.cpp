// Request validators of the job objects: job definitions, job folders, jobs, preferences,
// selections, to-do items and commands (see ms_requests.h). Each member is its chain of field
// checks in the order the operation checks them.
#include "bridge/runtime/ms_requests.h"
#include "bridge/runtime/ms_validate.h"

using tessrt::validate::Checks;
using tessrt::validate::dispatch;
using tessrt::validate::Route;

// The Checks temporary is built, chained and turned into the short result within one return
// expression, so no state survives between calls. A link gives the field, its lower and upper
// bounds, its code and sometimes a further argument: jobdefname has bounds 1 and 64, code 3279 and
// then 5. Reordering links can change which code a record with two bad fields yields. The record
// must exist, because its fields are read with no null test here.
short msg_validate_jobdef_add(const jobdef* r) {
  return Checks()
      .N(r->jobdefname, 1, 64, 3279, 5)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->deftext, 1, 30720, 3051, 0);
}
// The name bounds match those of add and get, but the last argument is 0 here, 5 in add and left
// out in get. Equal bounds therefore do not make the three chains interchangeable.
short msg_validate_jobdef_delete(const jobdef* r) {
  return Checks()
      .N(r->jobdefname, 1, 64, 3279, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_jobdef_get(const jobdef* r) {
  return Checks()
      .N(r->jobdefname, 1, 64, 3279)
      .N(r->requestor, 1, 48, 3001);
}
// Apart from the name check, which has no 5 here, this chain equals the one in add. A new limit
// for s3002 or deftext has to go into both.
short msg_validate_jobdef_replace(const jobdef* r) {
  return Checks()
      .N(r->jobdefname, 1, 64, 3279)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->deftext, 1, 30720, 3051, 0);
}
// Lower bounds of 0 let a filter field be empty: a zero-length jobdefname meets the 0 used here
// but not the 1 used by get. The last argument for s3002 is 0, while add and replace pass 2.
short msg_validate_jobdef_list(const jobdef* r) {
  return Checks()
      .R(r->jobdefname, 0, 64, 3279, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->s3002, 0, 48, 3002, 0);
}

// Entry point for jobdef records. The code alone picks the validator; for example, 3122 leads to
// the get chain, and the record's contents play no part in the choice.
short msg_validate_jobdef(short code, const jobdef* record) {
  // A row holds the first and last code of a range and the function for it, so 3120 to 3120 is one
  // code and 3126 to 3127 is two. The nullptr row names no validator, so no field chain here
  // covers those two codes. Code 3123 has no row. The element type ties the table to functions
  // taking a const jobdef pointer, so a validator for another record type does not compile.
  static const Route<jobdef> routes[] = {
      {3120, 3120, msg_validate_jobdef_add},
      {3121, 3121, msg_validate_jobdef_delete},
      {3122, 3122, msg_validate_jobdef_get},
      {3124, 3124, msg_validate_jobdef_replace},
      {3125, 3125, msg_validate_jobdef_list},
      {3126, 3127, nullptr},
  };
  // No row count is passed, so a new row needs no second edit here. The result goes back to the
  // caller unchanged.
  return dispatch(code, record, routes);
}

// Folder names have an upper bound of 48, not the 64 used for job and job definition names, so
// limits cannot be copied between these chains.
short msg_validate_jobfolder_add(const jobfolder* r) {
  return Checks()
      .N(r->jobfoldername, 1, 48, 3840, 5)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2);
}
short msg_validate_jobfolder_delete(const jobfolder* r) {
  return Checks()
      .N(r->jobfoldername, 1, 48, 3840, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_jobfolder_get(const jobfolder* r) {
  return Checks()
      .N(r->jobfoldername, 1, 48, 3840)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_jobfolder_update(const jobfolder* r) {
  return Checks()
      .N(r->jobfoldername, 1, 48, 3840)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Both requestor and requestor2 carry code 3001, so the code alone does not tell which of them was
// rejected. The two links check different fields and are not duplicates.
short msg_validate_jobfolder_list(const jobfolder* r) {
  return Checks()
      .R(r->jobfoldername, 0, 48, 3840, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->requestor2, 0, 48, 3001, 0);
}
// The group name has a lower bound of 1 and is checked after the folder name and requestor.
// Unassign uses the same chain, so a change to one normally belongs in the other.
short msg_validate_jobfolder_assign(const jobfolder* r) {
  return Checks()
      .N(r->jobfoldername, 1, 48, 3840)
      .N(r->requestor, 1, 48, 3001)
      .N(r->admingroupname, 1, 48, 3841);
}
short msg_validate_jobfolder_unassign(const jobfolder* r) {
  return Checks()
      .N(r->jobfoldername, 1, 48, 3840)
      .N(r->requestor, 1, 48, 3001)
      .N(r->admingroupname, 1, 48, 3841);
}
// The folder name keeps a lower bound of 1 here, unlike in list where it is 0, so an empty name
// does not meet the range. The requestor may still be empty.
short msg_validate_jobfolder_listjobs(const jobfolder* r) {
  return Checks()
      .R(r->jobfoldername, 1, 48, 3840, 0)
      .R(r->requestor, 0, 48, 3001, 0);
}

short msg_validate_jobfolder(short code, const jobfolder* record) {
  // These codes start at 3159, directly after 3158, the last code in the job table. A new code
  // must not reuse a number from a neighbouring table.
  static const Route<jobfolder> routes[] = {
      {3159, 3159, msg_validate_jobfolder_add},
      {3160, 3160, msg_validate_jobfolder_delete},
      {3161, 3161, msg_validate_jobfolder_get},
      {3162, 3162, msg_validate_jobfolder_update},
      {3163, 3163, msg_validate_jobfolder_list},
      {3164, 3164, msg_validate_jobfolder_assign},
      {3165, 3165, msg_validate_jobfolder_unassign},
      {3166, 3166, msg_validate_jobfolder_listjobs},
      {3167, 3169, nullptr},
  };
  return dispatch(code, record, routes);
}

// The short fields come before the two long texts. Since globaltext and desttext share code 3051,
// a result of 3051 does not say which text was at fault.
short msg_validate_job_add(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309, 5)
      .N(r->requestor, 1, 48, 3001)
      .N(r->jobdefname, 1, 64, 3279)
      .jobtype(r->jobtype, 3310)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->globaltext, 1, 30720, 3051, 0)
      .R(r->desttext, 1, 30720, 3051, 0);
}
short msg_validate_job_delete(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309, 0)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310);
}
short msg_validate_job_get(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310);
}
// Here jobdefname has a lower bound of 0 and follows jobtype, while add requires at least 1 and
// checks it before jobtype. A replace can thus leave the definition name empty, which add's range
// does not allow.
short msg_validate_job_replace(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310)
      .N(r->jobdefname, 0, 64, 3279)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->globaltext, 1, 30720, 3051, 0)
      .R(r->desttext, 1, 30720, 3051, 0);
}
// No jobtype link appears here, unlike in get, delete and replace, so a listing is not judged on
// that field.
short msg_validate_job_list(const job* r) {
  return Checks()
      .R(r->jobname, 0, 64, 3309, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->jobdefname, 0, 64, 3279, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->requestor2, 0, 48, 3001, 0);
}
short msg_validate_job_getglobal(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310);
}
short msg_validate_job_getdest(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310);
}
// Only globaltext is checked, because repdest covers desttext. What desttext holds has no effect
// on this result.
short msg_validate_job_repglobal(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310)
      .R(r->globaltext, 1, 30720, 3051, 0);
}
short msg_validate_job_repdest(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310)
      .R(r->desttext, 1, 30720, 3051, 0);
}
// The jobtype field is not examined for assign or unassign; the administrator name, with code
// 3711, takes its place as the third check.
short msg_validate_job_assign(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
short msg_validate_job_unassign(const job* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}

short msg_validate_job(short code, const job* record) {
  // Rows for 3157 and 3158 follow the nullptr row, so that row is not an end marker and must not
  // be treated as one when rows are added. Codes 3143 and 3148 to 3150 have no row.
  static const Route<job> routes[] = {
      {3140, 3140, msg_validate_job_add},
      {3141, 3141, msg_validate_job_delete},
      {3142, 3142, msg_validate_job_get},
      {3144, 3144, msg_validate_job_replace},
      {3145, 3145, msg_validate_job_list},
      {3146, 3146, msg_validate_job_getglobal},
      {3147, 3147, msg_validate_job_getdest},
      {3151, 3151, msg_validate_job_repglobal},
      {3152, 3152, msg_validate_job_repdest},
      {3153, 3156, nullptr},
      {3157, 3157, msg_validate_job_assign},
      {3158, 3158, msg_validate_job_unassign},
  };
  return dispatch(code, record, routes);
}

// Beyond the job version, this chain requires a folder name of 1 to 48 right after the job name.
// Both names pass 5 as their last argument.
short msg_validate_job2_add(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309, 5)
      .N(r->jobfoldername, 1, 48, 3840, 5)
      .N(r->requestor, 1, 48, 3001)
      .N(r->jobdefname, 1, 64, 3279)
      .jobtype(r->jobtype, 3310)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->globaltext, 1, 30720, 3051, 0)
      .R(r->desttext, 1, 30720, 3051, 0);
}
// The folder name is not checked here or in get, so these two chains match their job counterparts
// and a bad jobfoldername does not affect the result.
short msg_validate_job2_delete(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309, 0)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310);
}
short msg_validate_job2_get(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310);
}
// A folder name is required, with a lower bound of 1, whereas jobdefname may be empty with its
// lower bound of 0. Neither name passes the 5 seen in add.
short msg_validate_job2_replace(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->jobfoldername, 1, 48, 3840)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310)
      .N(r->jobdefname, 0, 64, 3279)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->globaltext, 1, 30720, 3051, 0)
      .R(r->desttext, 1, 30720, 3051, 0);
}
// The folder name joins the filters with a lower bound of 0. As in the job version, requestor and
// requestor2 share code 3001 and jobtype is left unchecked.
short msg_validate_job2_list(const job2* r) {
  return Checks()
      .R(r->jobname, 0, 64, 3309, 0)
      .R(r->jobfoldername, 0, 48, 3840, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->jobdefname, 0, 64, 3279, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->requestor2, 0, 48, 3001, 0);
}
short msg_validate_job2_getglobal(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310);
}
short msg_validate_job2_getdest(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310);
}
short msg_validate_job2_repglobal(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310)
      .R(r->globaltext, 1, 30720, 3051, 0);
}
short msg_validate_job2_repdest(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .jobtype(r->jobtype, 3310)
      .R(r->desttext, 1, 30720, 3051, 0);
}
short msg_validate_job2_assign(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
short msg_validate_job2_unassign(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
// This operation has no job counterpart. The folder name may be empty here, with a lower bound of
// 0, although replace demands at least 1. Neither jobtype nor the texts are examined.
short msg_validate_job2_update(const job2* r) {
  return Checks()
      .N(r->jobname, 1, 64, 3309)
      .N(r->jobfoldername, 0, 48, 3840)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2);
}

short msg_validate_job2(short code, const job2* record) {
  // Codes up to 3898 are the job codes plus 740: 3140 becomes 3880 and 3158 becomes 3898. Only
  // 3899 breaks the pattern, as 3159 belongs to job folders. The same offset carries over the
  // gaps, such as 3883, and the nullptr range.
  static const Route<job2> routes[] = {
      {3880, 3880, msg_validate_job2_add},
      {3881, 3881, msg_validate_job2_delete},
      {3882, 3882, msg_validate_job2_get},
      {3884, 3884, msg_validate_job2_replace},
      {3885, 3885, msg_validate_job2_list},
      {3886, 3886, msg_validate_job2_getglobal},
      {3887, 3887, msg_validate_job2_getdest},
      {3891, 3891, msg_validate_job2_repglobal},
      {3892, 3892, msg_validate_job2_repdest},
      {3893, 3896, nullptr},
      {3897, 3897, msg_validate_job2_assign},
      {3898, 3898, msg_validate_job2_unassign},
      {3899, 3899, msg_validate_job2_update},
  };
  return dispatch(code, record, routes);
}

// The name passes 12 as its last argument, where the other add chains with a name pass 5, so this
// link cannot be copied from them.
short msg_validate_preference_add(const preference* r) {
  return Checks()
      .N(r->preferencename, 1, 48, 3349, 12)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3350, 0, 1024, 3350, 2)
      .R(r->s3002, 0, 48, 3002, 2);
}
short msg_validate_preference_delete(const preference* r) {
  return Checks()
      .N(r->preferencename, 1, 48, 3349, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_preference_get(const preference* r) {
  return Checks()
      .N(r->preferencename, 1, 48, 3349)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_preference_replace(const preference* r) {
  return Checks()
      .N(r->preferencename, 1, 48, 3349)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3350, 0, 1024, 3350, 2)
      .R(r->s3002, 0, 48, 3002, 2);
}
// For s3350 the bounds stay 0 and 1024 as in add and replace, but the last argument drops from 2
// to 0, in step with s3002.
short msg_validate_preference_list(const preference* r) {
  return Checks()
      .R(r->preferencename, 0, 48, 3349, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->s3350, 0, 1024, 3350, 0)
      .R(r->s3002, 0, 48, 3002, 0);
}

short msg_validate_preference(short code, const preference* record) {
  static const Route<preference> routes[] = {
      {3241, 3241, msg_validate_preference_add},
      {3242, 3242, msg_validate_preference_delete},
      {3243, 3243, msg_validate_preference_get},
      {3244, 3244, msg_validate_preference_replace},
      {3245, 3245, msg_validate_preference_list},
      {3246, 3247, nullptr},
  };
  return dispatch(code, record, routes);
}

// The upper bound for this name is 68, not 64 or 48. All five chains for this record repeat it, so
// they have to change together.
short msg_validate_seldir_add(const seldir* r) {
  return Checks()
      .N(r->seldirname, 1, 68, 3379, 5)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->deftext, 1, 30720, 3051, 0);
}
short msg_validate_seldir_delete(const seldir* r) {
  return Checks()
      .N(r->seldirname, 1, 68, 3379, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_seldir_get(const seldir* r) {
  return Checks()
      .N(r->seldirname, 1, 68, 3379)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_seldir_replace(const seldir* r) {
  return Checks()
      .N(r->seldirname, 1, 68, 3379)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->deftext, 1, 30720, 3051, 0);
}
short msg_validate_seldir_list(const seldir* r) {
  return Checks()
      .R(r->seldirname, 0, 68, 3379, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->s3002, 0, 48, 3002, 0);
}

short msg_validate_seldir(short code, const seldir* record) {
  static const Route<seldir> routes[] = {
      {3100, 3100, msg_validate_seldir_add},
      {3101, 3101, msg_validate_seldir_delete},
      {3102, 3102, msg_validate_seldir_get},
      {3104, 3104, msg_validate_seldir_replace},
      {3105, 3105, msg_validate_seldir_list},
      {3106, 3107, nullptr},
  };
  return dispatch(code, record, routes);
}

// The requestor comes first because this record has no name link ahead of it. The required s3975
// is checked after s3002, and update repeats the same chain.
short msg_validate_todo_add(const todo* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2)
      .N(r->s3975, 1, 48, 3975)
      .R(r->s3978, 0, 64, 3978, 2)
      .R(r->s3982, 0, 30720, 3982, 0);
}
short msg_validate_todo_delete(const todo* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .N(r->s3975, 1, 48, 3975);
}
short msg_validate_todo_get(const todo* r) { return Checks().N(r->requestor, 1, 48, 3001).N(r->s3975, 1, 48, 3975); }
short msg_validate_todo_update(const todo* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2)
      .N(r->s3975, 1, 48, 3975)
      .R(r->s3978, 0, 64, 3978, 2)
      .R(r->s3982, 0, 30720, 3982, 0);
}
// Unlike the job and folder listings, this one requires a requestor of at least 1. The remaining
// fields are filters and may be empty.
short msg_validate_todo_list(const todo* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->s3975, 0, 48, 3975, 0)
      .R(r->s3978, 0, 64, 3978, 0)
      .R(r->s3982, 0, 30720, 3982, 0);
}

short msg_validate_todo(short code, const todo* record) {
  // Some numbers serve twice: 3975 is the message code for update here and also the field code of
  // s3975 in the chains, and 3978 lies in the nullptr range while being the code of s3978. A route
  // number must not be read as a check result.
  static const Route<todo> routes[] = {
      {3972, 3972, msg_validate_todo_add},
      {3973, 3973, msg_validate_todo_delete},
      {3974, 3974, msg_validate_todo_get},
      {3975, 3975, msg_validate_todo_update},
      {3976, 3976, msg_validate_todo_list},
      {3977, 3978, nullptr},
  };
  return dispatch(code, record, routes);
}

// The s3586 link has a lower bound of 1 but uses R, not N, and passes no last argument.
short msg_validate_command_add(const command* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3586, 1, 48, 3586)
      .R(r->s3587, 0, 32, 3587);
}
// Only the requestor is checked, so a result of success says nothing about s3586 or s3587.
short msg_validate_command_delete(const command* r) { return Checks().N(r->requestor, 1, 48, 3001); }
short msg_validate_command_get(const command* r) { return Checks().N(r->requestor, 1, 48, 3001); }
// An empty s3586 meets the lower bound of 0 here, while add sets 1. That is the sole difference
// between the two chains.
short msg_validate_command_update(const command* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3586, 0, 48, 3586)
      .R(r->s3587, 0, 32, 3587);
}
// The bounds equal those in update, but both filters pass an explicit 0 as the last argument, so
// the chains are not the same. The requestor stays required.
short msg_validate_command_list(const command* r) {
  return Checks()
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3586, 0, 48, 3586, 0)
      .R(r->s3587, 0, 32, 3587, 0);
}

short msg_validate_command(short code, const command* record) {
  static const Route<command> routes[] = {
      {3610, 3610, msg_validate_command_add},
      {3611, 3611, msg_validate_command_delete},
      {3612, 3612, msg_validate_command_get},
      {3613, 3613, msg_validate_command_update},
      {3614, 3614, msg_validate_command_list},
      {3615, 3616, nullptr},
  };
  return dispatch(code, record, routes);
}
