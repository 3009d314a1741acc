// Request validators of the administration objects: nodes, groups, privilege classes,
// privileges, administrator groups, administrators and resources (see ms_requests.h). Each member
// is its chain of field checks in the order the operation checks them.
#include "bridge/runtime/ms_requests.h"
#include "bridge/runtime/ms_validate.h"

using tessrt::validate::Checks;
using tessrt::validate::dispatch;
using tessrt::validate::Route;

namespace {
// The third node address field of a node of kind 2 with bit 0 of its flags set holds any
// characters and reports 3168.
bool altNodeField(const node* r) { return (r->flags & 1) != 0 && r->kind == 2; }
}  // namespace

// Requires a group name, with a range starting at 1, and is the only node validator that checks
// s3163. The node name carries the closing argument 3, which the update leaves out.
short msg_validate_node_add(const node* r) {
  // Worked out once because it selects two arguments of the s3166 check. With kind 2 and flags 5,
  // bit 0 is set and the check gets 3168 and 0; with flags 4 it gets 3166 and 1.
  bool alt = altNodeField(r);
  // The value of the whole chain becomes the short result, so a new field check belongs inside the
  // chain, before the semicolon.
  return Checks()
      .N(r->nodename, 1, 64, 3160, 3)
      .N(r->requestor, 1, 48, 3001)
      .N(r->s3163, 1, 14, 3163)
      .N(r->nodeaddr, 0, 256, 3162)
      .N(r->s3164, 0, 48, 3164)
      .R(r->s3165, 0, 48, 3165)
      .R(r->s3166, 0, 48, alt ? 3168 : 3166, alt ? 0 : 1)
      .R(r->s3167, 0, 256, 3167)
      .R(r->s3168, 0, 48, 3168, 0)
      .N(r->dpoolname, 0, 14, 3101)
      .N(r->tpoolname, 0, 14, 3441)
      .N(r->groupname, 1, 48, 3192)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3149, 0, 4096, 3149, 0);
}

// Follows the add with three differences: s3163 is not checked, the group name's range starts at 0
// instead of 1, and the node name has no closing argument.
short msg_validate_node_update(const node* r) {
  bool alt = altNodeField(r);
  return Checks()
      .N(r->nodename, 1, 64, 3160)
      .N(r->requestor, 1, 48, 3001)
      .N(r->nodeaddr, 0, 256, 3162)
      .N(r->s3164, 0, 48, 3164)
      .R(r->s3165, 0, 48, 3165)
      .R(r->s3166, 0, 48, alt ? 3168 : 3166, alt ? 0 : 1)
      .R(r->s3167, 0, 256, 3167)
      .R(r->s3168, 0, 48, 3168, 0)
      .N(r->dpoolname, 0, 14, 3101)
      .N(r->tpoolname, 0, 14, 3441)
      .N(r->groupname, 0, 48, 3192)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3149, 0, 4096, 3149, 0);
}

// The list reports an over-long s3165 as 2130, not 3165.
short msg_validate_node_list(const node* r) {
  // Every range starts at 0, so the fields of a list request may be empty. The closing argument of
  // s3166 is 0 in both cases here, so altNodeField selects only the number. The second requestor
  // field comes last and shares 3001 with the first.
  return Checks()
      .R(r->nodename, 0, 64, 3160, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->nodeaddr, 0, 256, 3162, 0)
      .R(r->s3165, 0, 48, 2130, 0)
      .R(r->s3164, 0, 48, 3164, 0)
      .R(r->s3166, 0, 48, altNodeField(r) ? 3168 : 3166, 0)
      .R(r->s3167, 0, 256, 3167, 0)
      .R(r->s3168, 0, 48, 3168, 0)
      .R(r->dpoolname, 0, 14, 3101, 0)
      .R(r->tpoolname, 0, 14, 3441, 0)
      .R(r->groupname, 0, 48, 3192, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->s3149, 0, 4096, 3149, 0)
      .R(r->requestor2, 0, 48, 3001, 0);
}

// An update with a blank resource type keeps the type it has: the type is not tested.
short msg_validate_resource_update(const resource* r) {
  // The final true is what lets a blank type through; the add calls the same check without it. The
  // administrator name is optional here, its range starting at 0, while the add starts it at 1.
  return Checks()
      .N(r->resourcename, 1, 48, 3729)
      .N(r->requestor, 1, 48, 3001)
      .resourcetype(r->resourcetype, 3730, true)
      .N(r->adminname, 0, 48, 3711)
      .R(r->s3002, 0, 48, 3002, 2);
}

// Same fields and ranges as the get, but the node name is passed with a closing 0, which the get
// leaves out.
short msg_validate_node_delete(const node* r) {
  return Checks()
      .N(r->nodename, 1, 64, 3160, 0)
      .N(r->requestor, 1, 48, 3001);
}
// Looks only at the key of the record and the requestor; whatever else the record holds is not
// tested.
short msg_validate_node_get(const node* r) {
  return Checks()
      .N(r->nodename, 1, 64, 3160)
      .N(r->requestor, 1, 48, 3001);
}

// Picks the validator for a request code. Each row gives a first code, a last code and a function,
// so 3281 leads to the delete. Code 3285 has no row, while 3286 to 3287 and 3398 have rows that
// name no validator.
short msg_validate_node(short code, const node* record) {
  // Static, so the table is set up once and not rebuilt on each call.
  static const Route<node> routes[] = {
      {3280, 3280, msg_validate_node_add},
      {3281, 3281, msg_validate_node_delete},
      {3282, 3282, msg_validate_node_get},
      {3283, 3283, msg_validate_node_update},
      {3284, 3284, msg_validate_node_list},
      {3286, 3287, nullptr},
      {3398, 3398, nullptr},
  };
  return dispatch(code, record, routes);
}

// The new group's name is passed with a closing 6, where a new node's name has 3. Both pool names
// may be empty.
short msg_validate_group_add(const group* r) {
  return Checks()
      .N(r->groupname, 1, 48, 3192, 6)
      .N(r->requestor, 1, 48, 3001)
      .N(r->dpoolname, 0, 14, 3101)
      .N(r->tpoolname, 0, 14, 3441)
      .R(r->s3002, 0, 48, 3002, 2);
}
// The closing 0 on the name sets this apart from the get, as with nodes.
short msg_validate_group_delete(const group* r) {
  return Checks()
      .N(r->groupname, 1, 48, 3192, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_group_get(const group* r) {
  return Checks()
      .N(r->groupname, 1, 48, 3192)
      .N(r->requestor, 1, 48, 3001);
}
// Checks the fields of the add in the same order and ranges; only the closing 6 on the group name
// is absent.
short msg_validate_group_update(const group* r) {
  return Checks()
      .N(r->groupname, 1, 48, 3192)
      .N(r->requestor, 1, 48, 3001)
      .N(r->dpoolname, 0, 14, 3101)
      .N(r->tpoolname, 0, 14, 3441)
      .R(r->s3002, 0, 48, 3002, 2);
}
// All ranges start at 0 and all closing arguments are 0, as in the node list. Both requestor
// fields use 3001, so that number alone does not tell which one was meant.
short msg_validate_group_list(const group* r) {
  return Checks()
      .R(r->groupname, 0, 48, 3192, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->dpoolname, 0, 14, 3101, 0)
      .R(r->tpoolname, 0, 14, 3441, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->requestor2, 0, 48, 3001, 0);
}
// Its checks equal those of the get; a change to the group name's limits has to be made in both.
short msg_validate_group_listnodes(const group* r) {
  return Checks()
      .N(r->groupname, 1, 48, 3192)
      .N(r->requestor, 1, 48, 3001);
}
// An assignment needs both ends named: group and administrator ranges start at 1. The requestor is
// required as well, which is not so when privilege classes are assigned.
short msg_validate_group_assign(const group* r) {
  return Checks()
      .N(r->groupname, 1, 48, 3192)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
// Takes the same three fields as the assign, so a pair that could be assigned can also be named
// for removal.
short msg_validate_group_unassign(const group* r) {
  return Checks()
      .N(r->groupname, 1, 48, 3192)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}

// The rows cover 3390 to 3400 without a gap, with 3396 to 3398 naming no validator. Code 3398 also
// stands in the node table, so the code alone does not tell which dispatcher to call; the caller
// must know the record type.
short msg_validate_group(short code, const group* record) {
  static const Route<group> routes[] = {
      {3390, 3390, msg_validate_group_add},
      {3391, 3391, msg_validate_group_delete},
      {3392, 3392, msg_validate_group_get},
      {3393, 3393, msg_validate_group_update},
      {3394, 3394, msg_validate_group_list},
      {3395, 3395, msg_validate_group_listnodes},
      {3396, 3398, nullptr},
      {3399, 3399, msg_validate_group_assign},
      {3400, 3400, msg_validate_group_unassign},
  };
  return dispatch(code, record, routes);
}

// The administrator name and s3846 are looked at before the requestor, so the order differs from
// the group validators, where the requestor comes second. The class name may take up to 1021.
short msg_validate_privclass_add(const privclass* r) {
  return Checks()
      .N(r->privclassname, 1, 1021, 3845, 2)
      .R(r->adminname, 0, 48, 3711, 2)
      .R(r->s3846, 0, 1024, 3711, 2)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2);
}
// The name keeps the upper limit 1021 of the add but is passed with a closing 0.
short msg_validate_privclass_delete(const privclass* r) {
  return Checks()
      .N(r->privclassname, 1, 1021, 3845, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_privclass_get(const privclass* r) {
  return Checks()
      .N(r->privclassname, 1, 1021, 3845)
      .N(r->requestor, 1, 48, 3001);
}
// The requestor sits between s3846 and the administrator name here, while the add puts it after
// both.
short msg_validate_privclass_update(const privclass* r) {
  return Checks()
      .N(r->privclassname, 1, 1021, 3845)
      .R(r->s3846, 0, 1024, 3846, 2)
      .N(r->requestor, 1, 48, 3001)
      .R(r->adminname, 0, 48, 3711, 2)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Every range starts at 0, yet the upper limits are those of the add: 1021 for the class name,
// 1024 for s3846, 48 for the others.
short msg_validate_privclass_list(const privclass* r) {
  return Checks()
      .R(r->privclassname, 0, 1021, 3845, 0)
      .R(r->s3846, 0, 1024, 3846, 0)
      .R(r->adminname, 0, 48, 3711, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->s3002, 0, 48, 3002, 0);
}
// Needs only the class name and the requestor, exactly as the get does.
short msg_validate_privclass_listprivileges(const privclass* r) {
  return Checks()
      .N(r->privclassname, 1, 1021, 3845)
      .N(r->requestor, 1, 48, 3001);
}
// The class name may take up to 1024 here, against 1021 in the add, get, update, delete and lists.
// The requestor's range starts at 0, so it may be empty, unlike in the other privilege class
// operations apart from the unassign and the list.
short msg_validate_privclass_assign(const privclass* r) {
  return Checks()
      .N(r->privclassname, 1, 1024, 3845)
      .N(r->adminname, 1, 48, 3711)
      .R(r->requestor, 0, 48, 3001, 0);
}
// Must keep the limits of the assign, or a class name accepted there could not be named here.
short msg_validate_privclass_unassign(const privclass* r) {
  return Checks()
      .N(r->privclassname, 1, 1024, 3845)
      .N(r->adminname, 1, 48, 3711)
      .R(r->requestor, 0, 48, 3001, 0);
}

// Codes 3075 to 3085 are all covered; the last three share one row without a validator. For
// example, 3080 leads to the listing of a class's privileges.
short msg_validate_privclass(short code, const privclass* record) {
  static const Route<privclass> routes[] = {
      {3075, 3075, msg_validate_privclass_add},
      {3076, 3076, msg_validate_privclass_delete},
      {3077, 3077, msg_validate_privclass_get},
      {3078, 3078, msg_validate_privclass_update},
      {3079, 3079, msg_validate_privclass_list},
      {3080, 3080, msg_validate_privclass_listprivileges},
      {3081, 3081, msg_validate_privclass_assign},
      {3082, 3082, msg_validate_privclass_unassign},
      {3083, 3085, nullptr},
  };
  return dispatch(code, record, routes);
}

// The privilege name and s3848 share the number 3848, so that number does not tell the two apart.
// The name takes 1 to 45, s3848 takes 0 to 1024.
short msg_validate_privilege_add(const privilege* r) {
  return Checks()
      .R(r->privilegename, 1, 45, 3848, 2)
      .N(r->privclassname, 0, 1024, 3845, 2)
      .R(r->s3848, 0, 1024, 3848, 2)
      .R(r->s3881, 0, 48, 3881, 2)
      .R(r->s3882, 0, 48, 3882, 2)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Unlike the delete validators of the other families here, this one does not pass a closing 0 for
// the name; it makes the same checks as the get.
short msg_validate_privilege_delete(const privilege* r) {
  return Checks()
      .R(r->privilegename, 1, 45, 3848, 2)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_privilege_get(const privilege* r) {
  return Checks()
      .R(r->privilegename, 1, 45, 3848, 2)
      .N(r->requestor, 1, 48, 3001);
}
// The chain is the same as in the add, field for field, so a changed limit must be changed in
// both.
short msg_validate_privilege_update(const privilege* r) {
  return Checks()
      .R(r->privilegename, 1, 45, 3848, 2)
      .N(r->privclassname, 0, 1024, 3845, 2)
      .R(r->s3848, 0, 1024, 3848, 2)
      .R(r->s3881, 0, 48, 3881, 2)
      .R(r->s3882, 0, 48, 3882, 2)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2);
}
// The upper limits of the add stay, but every range starts at 0 and every closing argument is 0.
short msg_validate_privilege_list(const privilege* r) {
  return Checks()
      .R(r->privilegename, 0, 45, 3848, 0)
      .N(r->privclassname, 0, 1024, 3845, 0)
      .R(r->s3848, 0, 1024, 3848, 0)
      .R(r->s3881, 0, 48, 3881, 0)
      .R(r->s3882, 0, 48, 3882, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->s3002, 0, 48, 3002, 0);
}
// The privilege name may take up to 48 here, against 45 in the add, update, get, delete and list.
// The class name's range starts at 1, so it is required, while the add accepts an empty one.
short msg_validate_privilege_assign(const privilege* r) {
  return Checks()
      .R(r->privilegename, 1, 48, 3848, 2)
      .N(r->privclassname, 1, 1024, 3845, 2)
      .N(r->requestor, 1, 48, 3001);
}
// Same limits as the assign, including the 48 for the privilege name.
short msg_validate_privilege_unassign(const privilege* r) {
  return Checks()
      .R(r->privilegename, 1, 48, 3848, 2)
      .N(r->privclassname, 1, 1024, 3845, 2)
      .N(r->requestor, 1, 48, 3001);
}

// Codes 3089 to 3097 are all covered, with 3096 and 3097 in one row without a validator.
short msg_validate_privilege(short code, const privilege* record) {
  static const Route<privilege> routes[] = {
      {3089, 3089, msg_validate_privilege_add},
      {3090, 3090, msg_validate_privilege_delete},
      {3091, 3091, msg_validate_privilege_get},
      {3092, 3092, msg_validate_privilege_update},
      {3093, 3093, msg_validate_privilege_list},
      {3094, 3094, msg_validate_privilege_assign},
      {3095, 3095, msg_validate_privilege_unassign},
      {3096, 3097, nullptr},
  };
  return dispatch(code, record, routes);
}

// A new administrator group's name is passed with a closing 10, the value also used for a new
// administrator's name. s3842 may be empty.
short msg_validate_admingroup_add(const admingroup* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841, 10)
      .R(r->s3842, 0, 48, 3842, 2)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Only the closing 0 on the name differs from the get.
short msg_validate_admingroup_delete(const admingroup* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_admingroup_get(const admingroup* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->requestor, 1, 48, 3001);
}
// Here the requestor is checked before s3842; the add has them the other way round. The name has
// no closing 10.
short msg_validate_admingroup_update(const admingroup* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3842, 0, 48, 3842, 2)
      .R(r->s3002, 0, 48, 3002, 2);
}
short msg_validate_admingroup_list(const admingroup* r) {
  return Checks()
      .R(r->admingroupname, 0, 48, 3841, 0)
      .R(r->s3842, 0, 48, 3842, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->s3002, 0, 48, 3002, 0);
}
// This validator, the one for listing resources and the get make the same two checks; they stay
// separate so that each request code has a function of its own.
short msg_validate_admingroup_listadmins(const admingroup* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_admingroup_listresources(const admingroup* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->requestor, 1, 48, 3001);
}
// s3842 takes 1 to 48 here and so is required, whereas the add and the update let it be empty. The
// requestor may be empty instead.
short msg_validate_admingroup_assign(const admingroup* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->s3842, 1, 48, 3842)
      .R(r->requestor, 0, 48, 3001, 0);
}
// Mirrors the assign, so both accept the same pairs.
short msg_validate_admingroup_unassign(const admingroup* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->s3842, 1, 48, 3842)
      .R(r->requestor, 0, 48, 3001, 0);
}

// Codes 3429 to 3440 have no row, and 3441 to 3444 have one without a validator. 3441 is also the
// number passed with the tpoolname checks: request codes and check numbers are separate sets, even
// where their values meet.
short msg_validate_admingroup(short code, const admingroup* record) {
  static const Route<admingroup> routes[] = {
      {3420, 3420, msg_validate_admingroup_add},
      {3421, 3421, msg_validate_admingroup_delete},
      {3422, 3422, msg_validate_admingroup_get},
      {3423, 3423, msg_validate_admingroup_update},
      {3424, 3424, msg_validate_admingroup_list},
      {3425, 3425, msg_validate_admingroup_listadmins},
      {3426, 3426, msg_validate_admingroup_listresources},
      {3427, 3427, msg_validate_admingroup_assign},
      {3428, 3428, msg_validate_admingroup_unassign},
      {3441, 3444, nullptr},
  };
  return dispatch(code, record, routes);
}

// The admingroup add with one more check at the end: s3836, which may be empty or take up to 4096.
// The fields both records have keep the same limits, so a change there usually concerns both
// families.
short msg_validate_admingroupx_add(const admingroupx* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841, 10)
      .R(r->s3842, 0, 48, 3842, 2)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3836, 0, 4096, 3836, 0);
}
// s3836 is not looked at, since a delete tests only the name and the requestor; the same holds for
// the get.
short msg_validate_admingroupx_delete(const admingroupx* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_admingroupx_get(const admingroupx* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->requestor, 1, 48, 3001);
}
// Puts s3836 last, after the chain of the plain admingroup update.
short msg_validate_admingroupx_update(const admingroupx* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->requestor, 1, 48, 3001)
      .R(r->s3842, 0, 48, 3842, 2)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3836, 0, 4096, 3836, 0);
}
// Adds s3836 to the plain list; its check is the same as in the add and update, as it has 0 as its
// lower limit and closing argument there too.
short msg_validate_admingroupx_list(const admingroupx* r) {
  return Checks()
      .R(r->admingroupname, 0, 48, 3841, 0)
      .R(r->s3842, 0, 48, 3842, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->s3836, 0, 4096, 3836, 0);
}
short msg_validate_admingroupx_listadmins(const admingroupx* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_admingroupx_listresources(const admingroupx* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->requestor, 1, 48, 3001);
}
// As in the plain family, both names are required and the requestor may be empty.
short msg_validate_admingroupx_assign(const admingroupx* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->s3842, 1, 48, 3842)
      .R(r->requestor, 0, 48, 3001, 0);
}
short msg_validate_admingroupx_unassign(const admingroupx* r) {
  return Checks()
      .N(r->admingroupname, 1, 48, 3841)
      .N(r->s3842, 1, 48, 3842)
      .R(r->requestor, 0, 48, 3001, 0);
}

// The operation codes are those of the admingroup table plus 510: the get is 3422 there and 3932
// here. The row without a validator follows directly, from 3939 to 3942, and does not keep that
// distance.
short msg_validate_admingroupx(short code, const admingroupx* record) {
  static const Route<admingroupx> routes[] = {
      {3930, 3930, msg_validate_admingroupx_add},
      {3931, 3931, msg_validate_admingroupx_delete},
      {3932, 3932, msg_validate_admingroupx_get},
      {3933, 3933, msg_validate_admingroupx_update},
      {3934, 3934, msg_validate_admingroupx_list},
      {3935, 3935, msg_validate_admingroupx_listadmins},
      {3936, 3936, msg_validate_admingroupx_listresources},
      {3937, 3937, msg_validate_admingroupx_assign},
      {3938, 3938, msg_validate_admingroupx_unassign},
      {3939, 3942, nullptr},
  };
  return dispatch(code, record, routes);
}

// The administrator name carries the closing 10. The password takes up to 14, the same limit in
// each administrator family of this file.
short msg_validate_admin_add(const admin* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711, 10)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Passes the name with a closing 0 and leaves the password and s3002 untested.
short msg_validate_admin_delete(const admin* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_admin_get(const admin* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001);
}
// Equals the add apart from the closing 10 on the name.
short msg_validate_admin_update(const admin* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712)
      .R(r->s3002, 0, 48, 3002, 2);
}
// The password is a listed field like the others, with its usual upper limit of 14 and a closing
// 0.
short msg_validate_admin_list(const admin* r) {
  return Checks()
      .R(r->adminname, 0, 48, 3711, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->password, 0, 14, 3712, 0)
      .R(r->s3002, 0, 48, 3002, 0);
}
short msg_validate_admin_listresources(const admin* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001);
}
// Uses the same password range and number as the add and the update, so a new password limit has
// to be set in all three, and in the list.
short msg_validate_admin_changepwd(const admin* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712);
}

// Codes 3710 to 3720 are all covered. The password change, 3719, stands between two rows without a
// validator. 3718 is also a row of the resource table, so the record type, not the code, decides
// which dispatcher is right.
short msg_validate_admin(short code, const admin* record) {
  static const Route<admin> routes[] = {
      {3710, 3710, msg_validate_admin_add},
      {3711, 3711, msg_validate_admin_delete},
      {3712, 3712, msg_validate_admin_get},
      {3713, 3713, msg_validate_admin_update},
      {3714, 3714, msg_validate_admin_list},
      {3715, 3715, msg_validate_admin_listresources},
      {3716, 3718, nullptr},
      {3719, 3719, msg_validate_admin_changepwd},
      {3720, 3720, nullptr},
  };
  return dispatch(code, record, routes);
}

// The admin add followed by s3837, which may be empty or take up to 4096.
short msg_validate_adminx_add(const adminx* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711, 10)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3837, 0, 4096, 3837, 0);
}
short msg_validate_adminx_delete(const adminx* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_adminx_get(const adminx* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001);
}
// Keeps the order of the plain admin update and ends with s3837.
short msg_validate_adminx_update(const adminx* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3837, 0, 4096, 3837, 0);
}
// s3837 is the only check the plain admin list does not have.
short msg_validate_adminx_list(const adminx* r) {
  return Checks()
      .R(r->adminname, 0, 48, 3711, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->password, 0, 14, 3712, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->s3837, 0, 4096, 3837, 0);
}
short msg_validate_adminx_listresources(const adminx* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001);
}
// Does not test s3837, so a password change is judged on the same three fields as in the plain
// family.
short msg_validate_adminx_changepwd(const adminx* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712);
}

// Every code is the one of the admin table plus 236: the password change is 3719 there and 3955
// here, and the rows without a validator move along with it.
short msg_validate_adminx(short code, const adminx* record) {
  static const Route<adminx> routes[] = {
      {3946, 3946, msg_validate_adminx_add},
      {3947, 3947, msg_validate_adminx_delete},
      {3948, 3948, msg_validate_adminx_get},
      {3949, 3949, msg_validate_adminx_update},
      {3950, 3950, msg_validate_adminx_list},
      {3951, 3951, msg_validate_adminx_listresources},
      {3952, 3954, nullptr},
      {3955, 3955, msg_validate_adminx_changepwd},
      {3956, 3956, nullptr},
  };
  return dispatch(code, record, routes);
}

// A new administrator must name a group here: its range starts at 1, and it carries the same
// closing 10 as the administrator name. The privilege class name may be empty and takes up to
// 1024.
short msg_validate_admin2_add(const admin2* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711, 10)
      .N(r->admingroupname, 1, 48, 3841, 10)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712)
      .R(r->privclassname, 0, 1024, 3845, 2)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Group and privilege class are not tested; the administrator name alone is the key.
short msg_validate_admin2_delete(const admin2* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_admin2_get(const admin2* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001);
}
// The group name's range starts at 0, so an update may leave it empty, but it still carries the
// closing 10. The administrator name has lost that argument.
short msg_validate_admin2_update(const admin2* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->admingroupname, 0, 48, 3841, 10)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712)
      .R(r->privclassname, 0, 1024, 3845, 2)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Checks the six fields of the add in the same order, with ranges from 0 and closing arguments of
// 0.
short msg_validate_admin2_list(const admin2* r) {
  return Checks()
      .R(r->adminname, 0, 48, 3711, 0)
      .R(r->admingroupname, 0, 48, 3841, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->password, 0, 14, 3712, 0)
      .R(r->privclassname, 0, 1024, 3845, 0)
      .R(r->s3002, 0, 48, 3002, 0);
}
// The privilege class name may be empty, and its closing argument is 0, not the 2 of the add and
// update. It is checked before the requestor.
short msg_validate_admin2_listprivileges(const admin2* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .R(r->privclassname, 0, 1024, 3845, 0)
      .N(r->requestor, 1, 48, 3001);
}
// Tests neither the group nor the privilege class, even if the record holds them.
short msg_validate_admin2_changepwd(const admin2* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712);
}

// Codes 3447 to 3457 are all covered; 3453 to 3455 and 3457 have no validator. The order of
// operations is that of the admin table, with the listing of privileges in place of the listing of
// resources.
short msg_validate_admin2(short code, const admin2* record) {
  static const Route<admin2> routes[] = {
      {3447, 3447, msg_validate_admin2_add},
      {3448, 3448, msg_validate_admin2_delete},
      {3449, 3449, msg_validate_admin2_get},
      {3450, 3450, msg_validate_admin2_update},
      {3451, 3451, msg_validate_admin2_list},
      {3452, 3452, msg_validate_admin2_listprivileges},
      {3453, 3455, nullptr},
      {3456, 3456, msg_validate_admin2_changepwd},
      {3457, 3457, nullptr},
  };
  return dispatch(code, record, routes);
}

// The admin2 add plus s3838 at the end, which takes 0 to 4096.
short msg_validate_admin2x_add(const admin2x* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711, 10)
      .N(r->admingroupname, 1, 48, 3841, 10)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712)
      .R(r->privclassname, 0, 1024, 3845, 2)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3838, 0, 4096, 3838, 0);
}
short msg_validate_admin2x_delete(const admin2x* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_admin2x_get(const admin2x* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001);
}
// As in admin2, the group name may be empty in an update; s3838 is checked last.
short msg_validate_admin2x_update(const admin2x* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->admingroupname, 0, 48, 3841, 10)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712)
      .R(r->privclassname, 0, 1024, 3845, 2)
      .R(r->s3002, 0, 48, 3002, 2)
      .R(r->s3838, 0, 4096, 3838, 0);
}
// Differs from the admin2 list only by the s3838 check.
short msg_validate_admin2x_list(const admin2x* r) {
  return Checks()
      .R(r->adminname, 0, 48, 3711, 0)
      .R(r->admingroupname, 0, 48, 3841, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->password, 0, 14, 3712, 0)
      .R(r->privclassname, 0, 1024, 3845, 0)
      .R(r->s3002, 0, 48, 3002, 0)
      .R(r->s3838, 0, 4096, 3838, 0);
}
// Same three checks as in admin2; s3838 plays no part.
short msg_validate_admin2x_listprivileges(const admin2x* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .R(r->privclassname, 0, 1024, 3845, 0)
      .N(r->requestor, 1, 48, 3001);
}
short msg_validate_admin2x_changepwd(const admin2x* r) {
  return Checks()
      .N(r->adminname, 1, 48, 3711)
      .N(r->requestor, 1, 48, 3001)
      .R(r->password, 0, 14, 3712);
}

// Every code is the one of the admin2 table plus 513: the add is 3447 there and 3960 here, the
// last row 3457 there and 3970 here.
short msg_validate_admin2x(short code, const admin2x* record) {
  static const Route<admin2x> routes[] = {
      {3960, 3960, msg_validate_admin2x_add},
      {3961, 3961, msg_validate_admin2x_delete},
      {3962, 3962, msg_validate_admin2x_get},
      {3963, 3963, msg_validate_admin2x_update},
      {3964, 3964, msg_validate_admin2x_list},
      {3965, 3965, msg_validate_admin2x_listprivileges},
      {3966, 3968, nullptr},
      {3969, 3969, msg_validate_admin2x_changepwd},
      {3970, 3970, nullptr},
  };
  return dispatch(code, record, routes);
}

// A new resource needs an administrator, the range starting at 1, and its name carries a closing
// 11. The type is checked against number 3730, which is also the request code of this very
// operation; the two have nothing to do with each other.
short msg_validate_resource_add(const resource* r) {
  return Checks()
      .N(r->resourcename, 1, 48, 3729, 11)
      .N(r->requestor, 1, 48, 3001)
      .resourcetype(r->resourcetype, 3730)
      .N(r->adminname, 1, 48, 3711)
      .R(r->s3002, 0, 48, 3002, 2);
}
// Names one administrator's resource, so the administrator is required and, like the resource
// name, passed with a closing 0.
short msg_validate_resource_delete(const resource* r) {
  return Checks()
      .N(r->resourcename, 1, 48, 3729, 0)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711, 0);
}
// Leaves out the administrator name, which is the one difference from the single delete.
short msg_validate_resource_deleteall(const resource* r) {
  return Checks()
      .N(r->resourcename, 1, 48, 3729, 0)
      .N(r->requestor, 1, 48, 3001);
}
// Requires the administrator name, as the single delete does, but without the closing 0.
short msg_validate_resource_get(const resource* r) {
  return Checks()
      .N(r->resourcename, 1, 48, 3729)
      .N(r->requestor, 1, 48, 3001)
      .N(r->adminname, 1, 48, 3711);
}
// The administrator name is not tested, so the request is judged by resource name and requestor
// alone.
short msg_validate_resource_getall(const resource* r) {
  return Checks()
      .N(r->resourcename, 1, 48, 3729)
      .N(r->requestor, 1, 48, 3001);
}
// The resource type is not checked at all here, neither for a blank nor for an unknown value.
short msg_validate_resource_list(const resource* r) {
  return Checks()
      .R(r->resourcename, 0, 48, 3729, 0)
      .R(r->requestor, 0, 48, 3001, 0)
      .R(r->adminname, 0, 48, 3711, 0)
      .R(r->s3002, 0, 48, 3002, 0);
}

// Code 3718 stands alone in front, without a validator, and 3719 to 3729 have no row. From 3730 on
// the codes run without a gap to 3739, the last three again without a validator.
short msg_validate_resource(short code, const resource* record) {
  static const Route<resource> routes[] = {
      {3718, 3718, nullptr},
      {3730, 3730, msg_validate_resource_add},
      {3731, 3731, msg_validate_resource_delete},
      {3732, 3732, msg_validate_resource_deleteall},
      {3733, 3733, msg_validate_resource_get},
      {3734, 3734, msg_validate_resource_getall},
      {3735, 3735, msg_validate_resource_update},
      {3736, 3736, msg_validate_resource_list},
      {3737, 3739, nullptr},
  };
  return dispatch(code, record, routes);
}
