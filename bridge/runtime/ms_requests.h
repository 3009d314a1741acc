// The product's database requests as the runtime validates them, and the request validators.
//
// Each object kind has one request record, shared by all its operations. The records list the
// members validation reads, in their order, after the request id; string members are counted
// strings (string_vr, the length counting the NUL, 0 absent), and a member named s<n> is a field
// whose checks report the error number n.
//
// A member validator, msg_validate_<object>_<operation>, checks the fields its operation uses from
// left to right and answers 0, or the error number of the first check that refuses; fields it does
// not check are never read. A dispatcher, msg_validate_<object>, takes an operation code: the codes
// of its block run their member or are accepted (0, the record not read, so it may be null), and
// any other code answers its negation (16 bits). Validators print nothing and keep no state.
//
// Type tests read the job and resource type tables and the loaded media and jukebox type lists
// (ms_types_db.h).
#pragma once

#include "bridge/runtime/mdat.h"
#include "bridge/runtime/ms_types.h"
#include "bridge/runtime/tessexport.h"

extern "C" {
// Defines the plain data handed to request validation and the C entry points that judge it. A
// caller fills the record of one object kind, then passes it with an operation code to that kind's
// dispatcher, or straight to the member of one operation. The records share only their opening,
// the request id and then the requestor; what follows differs by kind, and the short that comes
// back is the whole answer. C linkage keeps parameter types out of the symbol names, so a caller
// built against an older record layout still links: rebuild both sides when a member is added,
// moved or retyped.
struct node {
  short_vr reqid;
  string_vr requestor;
  uchar_vr flags;
  string_vr nodename;
  ushort_vr kind;
  string_vr s3163;
  string_vr nodeaddr;
  string_vr s3165;
  string_vr s3166;
  string_vr s3167;
  string_vr s3168;
  // Stands after s3168, so position and not the number decides the answer: when an operation
  // checks both and both are bad, the caller gets 3168 and not 3164.
  string_vr s3164;
  string_vr groupname;
  string_vr dpoolname;
  string_vr tpoolname;
  // Many other records have a member of this number, so 3002 alone does not tell which object kind
  // was refused; the caller has to know which validator it called.
  string_vr s3002;
  // Independent of the requestor at the start of the record: filling one does not fill the other.
  string_vr requestor2;
  string_vr s3149;
};
// POSIX grp.h defines a struct of the same name at global scope, so one source file cannot include
// both that header and this one.
struct group {
  short_vr reqid;
  string_vr requestor;
  string_vr groupname;
  string_vr dpoolname;
  string_vr tpoolname;
  string_vr adminname;
  string_vr s3002;
  string_vr requestor2;
};
// The adminname member precedes the class name, so an operation that checks both and finds both
// bad answers for adminname.
struct privclass {
  short_vr reqid;
  string_vr requestor;
  string_vr adminname;
  string_vr privclassname;
  string_vr s3846;
  string_vr s3002;
};
// The class name comes before the privilege's own name, so where both are checked a bad class
// hides a bad privilege name until the class is corrected.
struct privilege {
  short_vr reqid;
  string_vr requestor;
  string_vr privclassname;
  string_vr privilegename;
  // Only one refusal is reported per call. If an operation checks this member and the next two,
  // and only s3848 is good, the answer is 3881; 3882 appears on the next try, once s3881 is
  // corrected.
  string_vr s3848;
  string_vr s3881;
  string_vr s3882;
  string_vr s3002;
};
// The members of admingroupx begin with these same five in the same order, so a change here
// usually needs its twin there. The two are still unrelated types, and a pointer to one does not
// convert to the other.
struct admingroup {
  short_vr reqid;
  string_vr requestor;
  string_vr admingroupname;
  string_vr s3842;
  string_vr s3002;
};
struct admingroupx {
  short_vr reqid;
  string_vr requestor;
  string_vr admingroupname;
  string_vr s3842;
  string_vr s3002;
  // The one member admingroup lacks. As the last in the record, it can give 3836 only after the
  // operation's earlier checks have passed.
  string_vr s3836;
};
// Carries neither a group nor a privilege class; a request that needs them uses admin2.
struct admin {
  short_vr reqid;
  string_vr requestor;
  string_vr adminname;
  // By the counting rule for strings, an eight-character password has length 9 and an empty one
  // length 1; length 0 says that no password was given at all.
  string_vr password;
  string_vr s3002;
};
// Repeats the members of admin in order and adds one at the end; keep the shared part in step with
// admin.
struct adminx {
  short_vr reqid;
  string_vr requestor;
  string_vr adminname;
  string_vr password;
  string_vr s3002;
  // Last in the record, so 3837 means that whatever the operation checked before it was accepted.
  string_vr s3837;
};
// The group name sits between the admin name and the password, so from the fourth member on the
// layout differs from admin and neither record can stand in for the other.
struct admin2 {
  short_vr reqid;
  string_vr requestor;
  string_vr adminname;
  string_vr admingroupname;
  string_vr password;
  // Follows the password, so where both are checked a bad password is answered before a bad class.
  string_vr privclassname;
  string_vr s3002;
};
// Repeats the members of admin2 in order and adds one at the end; keep the shared part in step
// with admin2.
struct admin2x {
  short_vr reqid;
  string_vr requestor;
  string_vr adminname;
  string_vr admingroupname;
  string_vr password;
  string_vr privclassname;
  string_vr s3002;
  // The counterpart of s3836 in admingroupx and s3837 in adminx: each of the three extended
  // records has its own number, so this answer also tells which of them was refused.
  string_vr s3838;
};
struct resource {
  short_vr reqid;
  string_vr requestor;
  string_vr adminname;
  // Precedes the resource name, so where both are checked a bad type is answered first. Which
  // values pass depends on the resource type table, so the same record can be judged differently
  // under another table.
  uchar_vr resourcetype;
  string_vr resourcename;
  string_vr s3002;
};
// Has the same shape as seldir, apart from the name member. The types stay separate so that the
// compiler rejects a record passed to the other kind's validators.
struct jobdef {
  short_vr reqid;
  string_vr requestor;
  string_vr jobdefname;
  // Absent and empty differ here too: length 0 means no text was given, while an empty text still
  // counts its NUL and has length 1.
  string_vr deftext;
  string_vr s3002;
};
// Holds the folder's name and an admin group's name but no job name, so a single job cannot be
// identified through this record.
struct jobfolder {
  short_vr reqid;
  string_vr requestor;
  string_vr jobfoldername;
  string_vr admingroupname;
  string_vr s3002;
  string_vr requestor2;
};
struct job {
  short_vr reqid;
  string_vr requestor;
  string_vr jobname;
  // Judged against the job type table, and placed before jobdefname, so where both are checked a
  // bad type is answered before a bad definition name.
  uchar_vr jobtype;
  string_vr jobdefname;
  // Kept apart from desttext because the two are fetched and replaced by separate operations. A
  // caller fills only what its operation uses, since the rest is not looked at.
  string_vr globaltext;
  string_vr desttext;
  string_vr s3002;
  string_vr adminname;
  string_vr requestor2;
};
// This is job with the folder name inserted after the job name. Every member from jobtype on
// therefore lies further into the record than in job, and a cast between the two would misread
// them.
struct job2 {
  short_vr reqid;
  string_vr requestor;
  string_vr jobname;
  string_vr jobfoldername;
  uchar_vr jobtype;
  string_vr jobdefname;
  string_vr globaltext;
  string_vr desttext;
  string_vr s3002;
  string_vr adminname;
  string_vr requestor2;
};
// Shares its opening and its closing s3002 with jobdef and seldir, but the text in the middle has
// its own number, 3350, so a refusal of it can be told from theirs.
struct preference {
  short_vr reqid;
  string_vr requestor;
  string_vr preferencename;
  string_vr s3350;
  string_vr s3002;
};
struct seldir {
  short_vr reqid;
  string_vr requestor;
  string_vr seldirname;
  string_vr deftext;
  string_vr s3002;
};
// Has no name member: after the requestor come only numbered members, in rising order except for
// the closing s3002.
struct todo {
  short_vr reqid;
  string_vr requestor;
  string_vr s3975;
  string_vr s3978;
  string_vr s3982;
  string_vr s3002;
};
struct command {
  short_vr reqid;
  string_vr requestor;
  // The higher number comes first, so an operation that checks both answers 3587 when both are
  // bad. Swapping the two lines to sort them would no longer match the order of the checks.
  string_vr s3587;
  string_vr s3586;
};
// Carries nothing but the id and the requestor: what is to be condensed is told by the operation
// code alone, so one filled record serves for all the condense codes.
struct condense {
  short_vr reqid;
  string_vr requestor;
};
// Has the same members as condense but is a distinct type, so a repair request cannot slip into a
// condense validator without a cast.
struct repair {
  short_vr reqid;
  string_vr requestor;
};
struct catalog {
  short_vr reqid;
  string_vr requestor;
  // The job, node and volume names share one record with s3562 and s3563 between them, so where
  // all are checked a bad volume name is answered last.
  string_vr jobname;
  string_vr nodename;
  // tapevolume has a member of this number as well, so 3562 can come from either kind.
  string_vr s3562;
  string_vr s3563;
  string_vr volumename;
};
// The gap between 3783 and 3789 has no meaning for the order: the members are simply taken as
// listed.
struct query {
  short_vr reqid;
  string_vr requestor;
  string_vr s3782;
  string_vr s3783;
  string_vr s3789;
  string_vr s3790;
};
// Shares its name with a standard container, as map below does. In a file that says using
// namespace std and includes that container's header, the bare name is ambiguous and has to be
// written ::set.
struct set {
  short_vr reqid;
  string_vr requestor;
  string_vr s3775;
  string_vr s3776;
};
// The first two groups of three members run 3886, 3884, 3885, so when an operation checks a whole
// group and all of it is bad, the answer is 3886 although 3884 is the lowest number.
struct map {
  short_vr reqid;
  string_vr requestor;
  short_vr maptype;
  string_vr s3886;
  string_vr s3884;
  string_vr s3885;
  // Opens the second group of three, in the same order as the first. The letter is there because
  // one struct cannot have two members of the same name.
  string_vr s3886b;
  string_vr s3884b;
  string_vr s3885b;
  string_vr s3909;
  string_vr s3911;
  string_vr s3912;
  string_vr s3913;
  string_vr s3914;
  // Placed after s3914 despite its lower number, so it is the last in line: an operation that
  // checks both and finds both bad answers 3914.
  string_vr s3887;
};
// The widest of the records, used by operations as different as mounting, labelling and listing. A
// caller need fill only the members its operation uses, and must not expect the others to be
// verified.
struct tapevolume {
  short_vr reqid;
  string_vr requestor;
  string_vr volumename;
  string_vr tpoolname;
  string_vr mediatype;
  // A number has no absent state as a counted string has: whatever is stored here is what a check
  // sees, so set it whenever the operation uses it.
  long_vr s3070;
  short_vr s3071;
  string_vr s3080;
  string_vr s3086;
  string_vr jobname;
  uchar_vr jobtype;
  string_vr dpoolname;
  string_vr devicename;
  string_vr jukeboxname;
  // Lies after the job, device and jukebox names while s3086 lies before them, so a refusal for
  // 3086 comes ahead of one for 3082.
  string_vr s3082;
  string_vr s3002;
  string_vr nodename;
  string_vr requestor2;
  uchar_vr flags;
  // Last in the record, behind the flags, so 3562 is reached only when the operation's other
  // checks have passed.
  string_vr s3562;
};
struct tapepool {
  short_vr reqid;
  string_vr requestor;
  string_vr tpoolname;
  string_vr mediatype;
  // The only numbered member here that is not a string, so the rule that length 0 means absent
  // does not apply to it.
  short_vr s3442;
  string_vr s3002;
  string_vr requestor2;
  string_vr volumename;
  string_vr adminname;
};
struct devicepool {
  short_vr reqid;
  string_vr requestor;
  string_vr dpoolname;
  // Plain char, whose signedness depends on the platform: compare it with character constants
  // rather than with numbers above 127.
  char kind;
  string_vr jukeboxtype;
  string_vr mediatype;
  // jukebox has this number too, so a 3656 has to be read together with the validator that gave
  // it.
  string_vr s3656;
  string_vr nodename;
  string_vr s3105;
  string_vr s3002;
  string_vr requestor2;
  string_vr s3142;
  string_vr s3143;
  string_vr adminname;
};
// The jukebox type comes before the media type, and both are tested against lists loaded at run
// time: a value refused before the lists change may pass afterwards.
struct jukebox {
  short_vr reqid;
  string_vr requestor;
  string_vr jukeboxname;
  string_vr jukeboxtype;
  string_vr mediatype;
  string_vr s3656;
  string_vr s3657;
  string_vr s3658;
  string_vr s3002;
  string_vr requestor2;
  // Stands behind s3002, so where both are checked a bad s3002 is answered before 3675.
  string_vr s3675;
  string_vr s3676;
  string_vr tpoolname;
  string_vr adminname;
};
struct device {
  short_vr reqid;
  string_vr requestor;
  string_vr devicename;
  // Another pair out of numeric order: with both checked and both bad, the answer is 3131 and not
  // 3130.
  string_vr s3131;
  string_vr s3130;
  string_vr dpoolname;
  string_vr mediatype;
  string_vr s3002;
  string_vr requestor2;
  uchar_vr flags;
  // Follows the flags; 3140 is therefore answered only when the operation's checks up to and
  // including the flags have passed.
  string_vr s3140;
  string_vr s3141;
};

// A code outside the block comes back with its sign turned: 300 gives -300, and -5 gives 5. A
// caller that tells an unknown code from a failed check by the sign must therefore pass positive
// codes. In 16 bits -32768 has no positive counterpart and comes back unchanged.
TESS_EXPORT short msg_validate_node(short code, const node* record);
TESS_EXPORT short msg_validate_node_delete(const node* record);
TESS_EXPORT short msg_validate_node_get(const node* record);
TESS_EXPORT short msg_validate_node_add(const node* record);
TESS_EXPORT short msg_validate_node_update(const node* record);
TESS_EXPORT short msg_validate_node_list(const node* record);

// Adding an operation takes two steps, a member and its code in the dispatcher. Without the
// second, the member can be called directly but its code is still answered as unknown.
TESS_EXPORT short msg_validate_group(short code, const group* record);
TESS_EXPORT short msg_validate_group_add(const group* record);
TESS_EXPORT short msg_validate_group_delete(const group* record);
TESS_EXPORT short msg_validate_group_get(const group* record);
TESS_EXPORT short msg_validate_group_update(const group* record);
TESS_EXPORT short msg_validate_group_list(const group* record);
TESS_EXPORT short msg_validate_group_listnodes(const group* record);
TESS_EXPORT short msg_validate_group_assign(const group* record);
TESS_EXPORT short msg_validate_group_unassign(const group* record);

// The members can be called without the dispatcher when the operation is fixed at the call site;
// the code is then not needed, but a member that checks anything needs a real record.
TESS_EXPORT short msg_validate_privclass(short code, const privclass* record);
TESS_EXPORT short msg_validate_privclass_add(const privclass* record);
TESS_EXPORT short msg_validate_privclass_delete(const privclass* record);
TESS_EXPORT short msg_validate_privclass_get(const privclass* record);
TESS_EXPORT short msg_validate_privclass_update(const privclass* record);
TESS_EXPORT short msg_validate_privclass_list(const privclass* record);
TESS_EXPORT short msg_validate_privclass_listprivileges(const privclass* record);
TESS_EXPORT short msg_validate_privclass_assign(const privclass* record);
TESS_EXPORT short msg_validate_privclass_unassign(const privclass* record);

// Unlike the class validators there is no member for listing what belongs to a privilege; assign
// and unassign work on the same record, which names both the class and the privilege.
TESS_EXPORT short msg_validate_privilege(short code, const privilege* record);
TESS_EXPORT short msg_validate_privilege_add(const privilege* record);
TESS_EXPORT short msg_validate_privilege_delete(const privilege* record);
TESS_EXPORT short msg_validate_privilege_get(const privilege* record);
TESS_EXPORT short msg_validate_privilege_update(const privilege* record);
TESS_EXPORT short msg_validate_privilege_list(const privilege* record);
TESS_EXPORT short msg_validate_privilege_assign(const privilege* record);
TESS_EXPORT short msg_validate_privilege_unassign(const privilege* record);

// Two list members go beyond the plain list, for admins and for resources; both take the same
// record type as the rest.
TESS_EXPORT short msg_validate_admingroup(short code, const admingroup* record);
TESS_EXPORT short msg_validate_admingroup_add(const admingroup* record);
TESS_EXPORT short msg_validate_admingroup_delete(const admingroup* record);
TESS_EXPORT short msg_validate_admingroup_get(const admingroup* record);
TESS_EXPORT short msg_validate_admingroup_update(const admingroup* record);
TESS_EXPORT short msg_validate_admingroup_list(const admingroup* record);
TESS_EXPORT short msg_validate_admingroup_listadmins(const admingroup* record);
TESS_EXPORT short msg_validate_admingroup_listresources(const admingroup* record);
TESS_EXPORT short msg_validate_admingroup_assign(const admingroup* record);
TESS_EXPORT short msg_validate_admingroup_unassign(const admingroup* record);

// Offers the same operations as the admingroup set, but on the extended record. Choose the set by
// the record that was filled, since the compiler accepts no other pairing.
TESS_EXPORT short msg_validate_admingroupx(short code, const admingroupx* record);
TESS_EXPORT short msg_validate_admingroupx_add(const admingroupx* record);
TESS_EXPORT short msg_validate_admingroupx_delete(const admingroupx* record);
TESS_EXPORT short msg_validate_admingroupx_get(const admingroupx* record);
TESS_EXPORT short msg_validate_admingroupx_update(const admingroupx* record);
TESS_EXPORT short msg_validate_admingroupx_list(const admingroupx* record);
TESS_EXPORT short msg_validate_admingroupx_listadmins(const admingroupx* record);
TESS_EXPORT short msg_validate_admingroupx_listresources(const admingroupx* record);
TESS_EXPORT short msg_validate_admingroupx_assign(const admingroupx* record);
TESS_EXPORT short msg_validate_admingroupx_unassign(const admingroupx* record);

TESS_EXPORT short msg_validate_admin(short code, const admin* record);
TESS_EXPORT short msg_validate_admin_add(const admin* record);
TESS_EXPORT short msg_validate_admin_delete(const admin* record);
TESS_EXPORT short msg_validate_admin_get(const admin* record);
TESS_EXPORT short msg_validate_admin_update(const admin* record);
TESS_EXPORT short msg_validate_admin_list(const admin* record);
TESS_EXPORT short msg_validate_admin_listresources(const admin* record);
// Takes the ordinary admin record, which has a single password member, so there is no separate
// place for an old and a new one.
TESS_EXPORT short msg_validate_admin_changepwd(const admin* record);

// Mirrors the admin operations one for one; an operation added there is likely to be wanted here
// too.
TESS_EXPORT short msg_validate_adminx(short code, const adminx* record);
TESS_EXPORT short msg_validate_adminx_add(const adminx* record);
TESS_EXPORT short msg_validate_adminx_delete(const adminx* record);
TESS_EXPORT short msg_validate_adminx_get(const adminx* record);
TESS_EXPORT short msg_validate_adminx_update(const adminx* record);
TESS_EXPORT short msg_validate_adminx_list(const adminx* record);
TESS_EXPORT short msg_validate_adminx_listresources(const adminx* record);
TESS_EXPORT short msg_validate_adminx_changepwd(const adminx* record);

// Where admin lists resources, this set lists privileges, in keeping with a record that names a
// privilege class.
TESS_EXPORT short msg_validate_admin2(short code, const admin2* record);
TESS_EXPORT short msg_validate_admin2_add(const admin2* record);
TESS_EXPORT short msg_validate_admin2_delete(const admin2* record);
TESS_EXPORT short msg_validate_admin2_get(const admin2* record);
TESS_EXPORT short msg_validate_admin2_update(const admin2* record);
TESS_EXPORT short msg_validate_admin2_list(const admin2* record);
TESS_EXPORT short msg_validate_admin2_listprivileges(const admin2* record);
TESS_EXPORT short msg_validate_admin2_changepwd(const admin2* record);

// Mirrors the admin2 operations one for one, on the record that ends in s3838.
TESS_EXPORT short msg_validate_admin2x(short code, const admin2x* record);
TESS_EXPORT short msg_validate_admin2x_add(const admin2x* record);
TESS_EXPORT short msg_validate_admin2x_delete(const admin2x* record);
TESS_EXPORT short msg_validate_admin2x_get(const admin2x* record);
TESS_EXPORT short msg_validate_admin2x_update(const admin2x* record);
TESS_EXPORT short msg_validate_admin2x_list(const admin2x* record);
TESS_EXPORT short msg_validate_admin2x_listprivileges(const admin2x* record);
TESS_EXPORT short msg_validate_admin2x_changepwd(const admin2x* record);

TESS_EXPORT short msg_validate_resource(short code, const resource* record);
TESS_EXPORT short msg_validate_resource_add(const resource* record);
TESS_EXPORT short msg_validate_resource_delete(const resource* record);
// Separate from delete because the two may need different fields: a member checks just what its
// own operation uses. The same holds for get and getall.
TESS_EXPORT short msg_validate_resource_deleteall(const resource* record);
TESS_EXPORT short msg_validate_resource_get(const resource* record);
TESS_EXPORT short msg_validate_resource_getall(const resource* record);
TESS_EXPORT short msg_validate_resource_list(const resource* record);
TESS_EXPORT short msg_validate_resource_update(const resource* record);

// Offers replace where other kinds have update; the names are not interchangeable, so look up the
// member before calling it.
TESS_EXPORT short msg_validate_jobdef(short code, const jobdef* record);
TESS_EXPORT short msg_validate_jobdef_add(const jobdef* record);
TESS_EXPORT short msg_validate_jobdef_delete(const jobdef* record);
TESS_EXPORT short msg_validate_jobdef_get(const jobdef* record);
TESS_EXPORT short msg_validate_jobdef_replace(const jobdef* record);
TESS_EXPORT short msg_validate_jobdef_list(const jobdef* record);

// Covers the folder itself, its assignment and the listing of its jobs, all on the one folder
// record.
TESS_EXPORT short msg_validate_jobfolder(short code, const jobfolder* record);
TESS_EXPORT short msg_validate_jobfolder_add(const jobfolder* record);
TESS_EXPORT short msg_validate_jobfolder_delete(const jobfolder* record);
TESS_EXPORT short msg_validate_jobfolder_get(const jobfolder* record);
TESS_EXPORT short msg_validate_jobfolder_update(const jobfolder* record);
TESS_EXPORT short msg_validate_jobfolder_list(const jobfolder* record);
TESS_EXPORT short msg_validate_jobfolder_assign(const jobfolder* record);
TESS_EXPORT short msg_validate_jobfolder_unassign(const jobfolder* record);
TESS_EXPORT short msg_validate_jobfolder_listjobs(const jobfolder* record);

TESS_EXPORT short msg_validate_job(short code, const job* record);
TESS_EXPORT short msg_validate_job_add(const job* record);
TESS_EXPORT short msg_validate_job_delete(const job* record);
TESS_EXPORT short msg_validate_job_get(const job* record);
TESS_EXPORT short msg_validate_job_replace(const job* record);
TESS_EXPORT short msg_validate_job_list(const job* record);
// The global and the destination text each have their own get and replace member, so a request for
// one is not refused over the state of the other.
TESS_EXPORT short msg_validate_job_getglobal(const job* record);
TESS_EXPORT short msg_validate_job_getdest(const job* record);
TESS_EXPORT short msg_validate_job_repglobal(const job* record);
TESS_EXPORT short msg_validate_job_repdest(const job* record);
TESS_EXPORT short msg_validate_job_assign(const job* record);
TESS_EXPORT short msg_validate_job_unassign(const job* record);

// Has the operations of the job set and one more, update, so code written for job2 cannot simply
// be turned back to job.
TESS_EXPORT short msg_validate_job2(short code, const job2* record);
TESS_EXPORT short msg_validate_job2_add(const job2* record);
TESS_EXPORT short msg_validate_job2_delete(const job2* record);
TESS_EXPORT short msg_validate_job2_get(const job2* record);
TESS_EXPORT short msg_validate_job2_replace(const job2* record);
TESS_EXPORT short msg_validate_job2_list(const job2* record);
TESS_EXPORT short msg_validate_job2_getglobal(const job2* record);
TESS_EXPORT short msg_validate_job2_getdest(const job2* record);
TESS_EXPORT short msg_validate_job2_repglobal(const job2* record);
TESS_EXPORT short msg_validate_job2_repdest(const job2* record);
TESS_EXPORT short msg_validate_job2_assign(const job2* record);
TESS_EXPORT short msg_validate_job2_unassign(const job2* record);
TESS_EXPORT short msg_validate_job2_update(const job2* record);

TESS_EXPORT short msg_validate_preference(short code, const preference* record);
TESS_EXPORT short msg_validate_preference_add(const preference* record);
TESS_EXPORT short msg_validate_preference_delete(const preference* record);
TESS_EXPORT short msg_validate_preference_get(const preference* record);
TESS_EXPORT short msg_validate_preference_replace(const preference* record);
TESS_EXPORT short msg_validate_preference_list(const preference* record);

// Offers the same five operations as jobdef and preference, but with its own record and its own
// dispatcher.
TESS_EXPORT short msg_validate_seldir(short code, const seldir* record);
TESS_EXPORT short msg_validate_seldir_add(const seldir* record);
TESS_EXPORT short msg_validate_seldir_delete(const seldir* record);
TESS_EXPORT short msg_validate_seldir_get(const seldir* record);
TESS_EXPORT short msg_validate_seldir_replace(const seldir* record);
TESS_EXPORT short msg_validate_seldir_list(const seldir* record);

TESS_EXPORT short msg_validate_todo(short code, const todo* record);
TESS_EXPORT short msg_validate_todo_add(const todo* record);
TESS_EXPORT short msg_validate_todo_delete(const todo* record);
TESS_EXPORT short msg_validate_todo_get(const todo* record);
TESS_EXPORT short msg_validate_todo_update(const todo* record);
TESS_EXPORT short msg_validate_todo_list(const todo* record);

TESS_EXPORT short msg_validate_command(short code, const command* record);
TESS_EXPORT short msg_validate_command_add(const command* record);
TESS_EXPORT short msg_validate_command_delete(const command* record);
TESS_EXPORT short msg_validate_command_get(const command* record);
TESS_EXPORT short msg_validate_command_update(const command* record);
TESS_EXPORT short msg_validate_command_list(const command* record);

// The members take identical records and differ only in the target their names give, which is why
// the code matters more here than the contents.
TESS_EXPORT short msg_validate_condense(short code, const condense* record);
TESS_EXPORT short msg_validate_condense_all(const condense* record);
TESS_EXPORT short msg_validate_condense_node(const condense* record);
TESS_EXPORT short msg_validate_condense_tapepool(const condense* record);
TESS_EXPORT short msg_validate_condense_tapevolume(const condense* record);
TESS_EXPORT short msg_validate_condense_chunk(const condense* record);
TESS_EXPORT short msg_validate_condense_job(const condense* record);
TESS_EXPORT short msg_validate_condense_jobdef(const condense* record);
TESS_EXPORT short msg_validate_condense_seldir(const condense* record);
TESS_EXPORT short msg_validate_condense_jobstat(const condense* record);
TESS_EXPORT short msg_validate_condense_preference(const condense* record);
TESS_EXPORT short msg_validate_condense_devicepool(const condense* record);
TESS_EXPORT short msg_validate_condense_device(const condense* record);
TESS_EXPORT short msg_validate_condense_jobckpt(const condense* record);
TESS_EXPORT short msg_validate_condense_catalog(const condense* record);
TESS_EXPORT short msg_validate_condense_file(const condense* record);
TESS_EXPORT short msg_validate_condense_volstat(const condense* record);
TESS_EXPORT short msg_validate_condense_group(const condense* record);
TESS_EXPORT short msg_validate_condense_admin(const condense* record);
TESS_EXPORT short msg_validate_condense_resource(const condense* record);
TESS_EXPORT short msg_validate_condense_admin2(const condense* record);
TESS_EXPORT short msg_validate_condense_jobfolder(const condense* record);
TESS_EXPORT short msg_validate_condense_map(const condense* record);
TESS_EXPORT short msg_validate_condense_todo(const condense* record);

// Has no member for admin2 or jobfolder, although condense has both; do not assume that a target
// of one set exists in the other.
TESS_EXPORT short msg_validate_repair(short code, const repair* record);
TESS_EXPORT short msg_validate_repair_all(const repair* record);
TESS_EXPORT short msg_validate_repair_node(const repair* record);
TESS_EXPORT short msg_validate_repair_tapepool(const repair* record);
TESS_EXPORT short msg_validate_repair_tapevolume(const repair* record);
TESS_EXPORT short msg_validate_repair_chunk(const repair* record);
TESS_EXPORT short msg_validate_repair_job(const repair* record);
TESS_EXPORT short msg_validate_repair_jobdef(const repair* record);
TESS_EXPORT short msg_validate_repair_seldir(const repair* record);
TESS_EXPORT short msg_validate_repair_jobstat(const repair* record);
TESS_EXPORT short msg_validate_repair_preference(const repair* record);
TESS_EXPORT short msg_validate_repair_devicepool(const repair* record);
TESS_EXPORT short msg_validate_repair_device(const repair* record);
TESS_EXPORT short msg_validate_repair_jobckpt(const repair* record);
TESS_EXPORT short msg_validate_repair_catalog(const repair* record);
TESS_EXPORT short msg_validate_repair_file(const repair* record);
TESS_EXPORT short msg_validate_repair_volstat(const repair* record);
TESS_EXPORT short msg_validate_repair_group(const repair* record);
TESS_EXPORT short msg_validate_repair_admin(const repair* record);
TESS_EXPORT short msg_validate_repair_resource(const repair* record);
TESS_EXPORT short msg_validate_repair_map(const repair* record);
TESS_EXPORT short msg_validate_repair_todo(const repair* record);

// One record serves a wide range of operations, from listing to expiry, so a record that passes
// one member may still be refused by another. Validate again when the operation changes.
TESS_EXPORT short msg_validate_catalog(short code, const catalog* record);
TESS_EXPORT short msg_validate_catalog_createdeletedfilelist(const catalog* record);
TESS_EXPORT short msg_validate_catalog_listdeletedfiles(const catalog* record);
TESS_EXPORT short msg_validate_catalog_listoffsite(const catalog* record);
TESS_EXPORT short msg_validate_catalog_list(const catalog* record);
TESS_EXPORT short msg_validate_catalog_listjobs(const catalog* record);
TESS_EXPORT short msg_validate_catalog_listvolumes(const catalog* record);
TESS_EXPORT short msg_validate_catalog_listnodes(const catalog* record);
TESS_EXPORT short msg_validate_catalog_listdisks(const catalog* record);
TESS_EXPORT short msg_validate_catalog_listfiles(const catalog* record);
TESS_EXPORT short msg_validate_catalog_delete(const catalog* record);
TESS_EXPORT short msg_validate_catalog_undelete(const catalog* record);
TESS_EXPORT short msg_validate_catalog_update(const catalog* record);
TESS_EXPORT short msg_validate_catalog_condense(const catalog* record);
TESS_EXPORT short msg_validate_catalog_reverse(const catalog* record);
TESS_EXPORT short msg_validate_catalog_check(const catalog* record);
TESS_EXPORT short msg_validate_catalog_get(const catalog* record);
TESS_EXPORT short msg_validate_catalog_listdeleted(const catalog* record);
TESS_EXPORT short msg_validate_catalog_listchunks(const catalog* record);
TESS_EXPORT short msg_validate_catalog_expirejobs(const catalog* record);

TESS_EXPORT short msg_validate_query(short code, const query* record);
TESS_EXPORT short msg_validate_query_gen(const query* record);
TESS_EXPORT short msg_validate_query_dbtable(const query* record);
TESS_EXPORT short msg_validate_query_dboptions(const query* record);
TESS_EXPORT short msg_validate_query_condense(const query* record);
TESS_EXPORT short msg_validate_query_dbinfo(const query* record);

// The block has a single member, yet the dispatcher still matters: it is what turns away codes
// that do not belong to set requests.
TESS_EXPORT short msg_validate_set(short code, const set* record);
TESS_EXPORT short msg_validate_set_gen(const set* record);

// Besides the usual operations there are undelete and listdeleted, which catalog has as well.
TESS_EXPORT short msg_validate_map(short code, const map* record);
TESS_EXPORT short msg_validate_map_add(const map* record);
TESS_EXPORT short msg_validate_map_delete(const map* record);
TESS_EXPORT short msg_validate_map_undelete(const map* record);
TESS_EXPORT short msg_validate_map_get(const map* record);
TESS_EXPORT short msg_validate_map_update(const map* record);
TESS_EXPORT short msg_validate_map_list(const map* record);
TESS_EXPORT short msg_validate_map_listdeleted(const map* record);

// Acceptance speaks for the fields alone. These functions keep no state, so a volume reported as
// unmounted is not compared with an earlier mounted request.
TESS_EXPORT short msg_validate_tapevolume(short code, const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_listfiles(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_cancelall(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_delete(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_get(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_catalog(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_switch(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_mounted(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_still_available(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_unmounted(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_cancel(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_check(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_labelled(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_listjobs(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_duplicate(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_error(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_getdbtapes(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_getfreetape(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_unassign(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_add(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_update(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_list(const tapevolume* record);
TESS_EXPORT short msg_validate_tapevolume_assign(const tapevolume* record);

TESS_EXPORT short msg_validate_tapepool(short code, const tapepool* record);
TESS_EXPORT short msg_validate_tapepool_delete(const tapepool* record);
TESS_EXPORT short msg_validate_tapepool_get(const tapepool* record);
TESS_EXPORT short msg_validate_tapepool_listtapes(const tapepool* record);
// The tapevolume set has a member with the same ending but another record type; the prefix decides
// which record to fill.
TESS_EXPORT short msg_validate_tapepool_getfreetape(const tapepool* record);
TESS_EXPORT short msg_validate_tapepool_assign(const tapepool* record);
TESS_EXPORT short msg_validate_tapepool_unassign(const tapepool* record);
TESS_EXPORT short msg_validate_tapepool_add(const tapepool* record);
TESS_EXPORT short msg_validate_tapepool_update(const tapepool* record);
TESS_EXPORT short msg_validate_tapepool_list(const tapepool* record);

// Validates the pool and the assignment to it through one record, whose kind member is a single
// character and not a counted string.
TESS_EXPORT short msg_validate_devicepool(short code, const devicepool* record);
TESS_EXPORT short msg_validate_devicepool_delete(const devicepool* record);
TESS_EXPORT short msg_validate_devicepool_get(const devicepool* record);
TESS_EXPORT short msg_validate_devicepool_listdevices(const devicepool* record);
TESS_EXPORT short msg_validate_devicepool_assign(const devicepool* record);
TESS_EXPORT short msg_validate_devicepool_unassign(const devicepool* record);
TESS_EXPORT short msg_validate_devicepool_update(const devicepool* record);
TESS_EXPORT short msg_validate_devicepool_list(const devicepool* record);
TESS_EXPORT short msg_validate_devicepool_add(const devicepool* record);

// The result can depend on the loaded type lists, so load them before validating requests that
// carry a jukebox or media type.
TESS_EXPORT short msg_validate_jukebox(short code, const jukebox* record);
TESS_EXPORT short msg_validate_jukebox_delete(const jukebox* record);
TESS_EXPORT short msg_validate_jukebox_get(const jukebox* record);
TESS_EXPORT short msg_validate_jukebox_listdevices(const jukebox* record);
TESS_EXPORT short msg_validate_jukebox_listtapes(const jukebox* record);
TESS_EXPORT short msg_validate_jukebox_assign(const jukebox* record);
TESS_EXPORT short msg_validate_jukebox_unassign(const jukebox* record);
TESS_EXPORT short msg_validate_jukebox_add(const jukebox* record);
TESS_EXPORT short msg_validate_jukebox_update(const jukebox* record);
TESS_EXPORT short msg_validate_jukebox_list(const jukebox* record);

// The used and cleaned operations go through the same record as the administrative ones, so a
// caller that reports use fills a device record too.
TESS_EXPORT short msg_validate_device(short code, const device* record);
TESS_EXPORT short msg_validate_device_delete(const device* record);
TESS_EXPORT short msg_validate_device_get(const device* record);
TESS_EXPORT short msg_validate_device_used(const device* record);
TESS_EXPORT short msg_validate_device_cleaned(const device* record);
TESS_EXPORT short msg_validate_device_add(const device* record);
TESS_EXPORT short msg_validate_device_list(const device* record);
TESS_EXPORT short msg_validate_device_update(const device* record);
}
