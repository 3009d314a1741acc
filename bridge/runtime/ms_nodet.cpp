// The node type table, its name list and the node-type predicates (see ms_types_db.h).
#include <cstring>

#include "bridge/runtime/ms_types_db.h"

// Answers questions about node types by number or by name, from two tables that hold the same 23
// number and name pairs. The predicates by number search nodetype_tab for its flags and transport,
// while the name and number conversions walk ms_nodetype_list. The predicates by name first get a
// number from the loaded node type list and then call the ones by number. A new node type
// therefore has to be added to both tables with the same number and name.
const nodetype_info nodetype_tab[] = {
    {"UNIX_VIA_TCPIP", 1, 0x03, 1},          {"NOVELL_VIA_TCPIP", 2, 0x20, 1},
    {"NOVELL_VIA_IPX", 3, 0x20, 2},          {"PC_VIA_TCPIP", 4, 0x04, 1},
    {"PC_VIA_IPX", 5, 0x04, 2},              {"NT_VIA_TCPIP", 6, 0x0C, 1},
    {"UNIX_VIA_TCPIP_HPUX", 7, 0x03, 1},     {"UNIX_VIA_TCPIP_DGUX", 8, 0x03, 1},
    {"UNIX_VIA_TCPIP_SOLARIS", 9, 0x03, 1},  {"UNIX_VIA_TCPIP_AIX", 10, 0x03, 1},
    {"UNIX_VIA_TCPIP_SCO", 11, 0x01, 1},     {"UNIX_VIA_TCPIP_OSF", 12, 0x03, 1},
    {"UNIX_VIA_TCPIP_SUNOS", 13, 0x03, 1},   {"UNIX_VIA_TCPIP_NCR", 14, 0x03, 1},
    {"UNIX_VIA_TCPIP_MIPS", 15, 0x03, 1},    {"WIN95_VIA_TCPIP", 16, 0x14, 1},
    {"UNIX_VIA_TCPIP_LINUX", 17, 0x01, 1},   {"NAS_VIA_NDMP", 18, 0x00, 3},
    {"UNIX_VIA_TCPIP_FREEBSD", 19, 0x01, 1}, {"UNIX_VIA_TCPIP_MACOSX", 20, 0x01, 1},
    {"VMHOST_VIA_TCPIP", 21, 0x40, 1},       {"STORAGECTL_VIA_TCPIP", 22, 0x80, 1},
    {"VMHOST_VIA_VIAPI", 23, 0x40, 4},
};
constexpr int kNodeTypes = sizeof nodetype_tab / sizeof nodetype_tab[0];
// Stops the build when a row is added or removed without changing the count here.
static_assert(kNodeTypes == 23, "23 node types");

// The row with number 0 ends the list for the loops below, so no node type may have number 0.
const ms_type_name ms_nodetype_list[] = {
    {1, "UNIX_VIA_TCPIP"},          {2, "NOVELL_VIA_TCPIP"},      {3, "NOVELL_VIA_IPX"},
    {4, "PC_VIA_TCPIP"},            {5, "PC_VIA_IPX"},            {6, "NT_VIA_TCPIP"},
    {7, "UNIX_VIA_TCPIP_HPUX"},     {8, "UNIX_VIA_TCPIP_DGUX"},   {9, "UNIX_VIA_TCPIP_SOLARIS"},
    {10, "UNIX_VIA_TCPIP_AIX"},     {11, "UNIX_VIA_TCPIP_SCO"},   {12, "UNIX_VIA_TCPIP_OSF"},
    {13, "UNIX_VIA_TCPIP_SUNOS"},   {14, "UNIX_VIA_TCPIP_NCR"},   {15, "UNIX_VIA_TCPIP_MIPS"},
    {16, "WIN95_VIA_TCPIP"},        {17, "UNIX_VIA_TCPIP_LINUX"}, {18, "NAS_VIA_NDMP"},
    {19, "UNIX_VIA_TCPIP_FREEBSD"}, {20, "UNIX_VIA_TCPIP_MACOSX"}, {21, "VMHOST_VIA_TCPIP"},
    {22, "STORAGECTL_VIA_TCPIP"},   {23, "VMHOST_VIA_VIAPI"},     {0, nullptr},
};

namespace {
const nodetype_info_x_glob kNodeGlob = {nodetype_tab, kNodeTypes};

// Gives 1 or 0, and 0 for an unknown number. Number 3 has transport 2, so is_via_ipx_by_index
// gives 1 and is_via_tcpip_by_index gives 0.
int transportIs(int number, int transport) {
  const nodetype_info* e = nodetype_info_find(number);
  return e && e->transport == transport ? 1 : 0;
}

// Returns the flag bit itself, not 1: number 2 with flag 0x20 gives 32. Callers should test for
// nonzero.
int flagOf(int number, int flag) {
  const nodetype_info* e = nodetype_info_find(number);
  return e ? (e->flags & flag) : 0;
}

// The name's index in the loaded node type list, taken as the table number.
int loadedNumber(const char* name) {
  // No row has number 0, so a null name makes the predicates answer 0.
  if (name == nullptr) return 0;
  // The length passed includes the NUL: 15 for "UNIX_VIA_TCPIP".
  return is_node_type_by_nodetype(name, static_cast<short>(std::strlen(name) + 1));
}
}  // namespace

// Compares the stored number instead of indexing, so the order of the rows doesn't matter.
const nodetype_info* nodetype_info_find(int number) {
  for (const nodetype_info& e : nodetype_tab)
    if (e.number == number) return &e;
  return nullptr;
}

// Needs the exact name, case included.
const nodetype_info* nodetype_info_find_from_name(const char* name) {
  if (name == nullptr) return nullptr;
  for (const nodetype_info& e : nodetype_tab)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

int nodetype_info_get_count(void) { return kNodeTypes; }
const nodetype_info_x_glob* nodetype_info_x_glob_get(void) { return &kNodeGlob; }

int is_via_tcpip_by_index(int number) { return transportIs(number, 1); }
int is_via_ipx_by_index(int number) { return transportIs(number, 2); }
int is_via_viapi_by_index(int number) { return transportIs(number, 4); }
int is_unix_server_by_index(int number) { return flagOf(number, 0x01); }
int is_novell_server_by_index(int number) { return flagOf(number, 0x20); }
int is_via_tcpip_by_nodetype(const char* name) { return is_via_tcpip_by_index(loadedNumber(name)); }
int is_via_ipx_by_nodetype(const char* name) { return is_via_ipx_by_index(loadedNumber(name)); }
int is_via_viapi_by_nodetype(const char* name) { return is_via_viapi_by_index(loadedNumber(name)); }
int is_unix_server_by_nodetype(const char* name) { return is_unix_server_by_index(loadedNumber(name)); }
int is_novell_server_by_nodetype(const char* name) { return is_novell_server_by_index(loadedNumber(name)); }

// Number 0 gives "UNKNOWN" too, because the loop stops before it compares the end row.
const char* ms_get_nodetype_name(unsigned short number) {
  for (const ms_type_name* e = ms_nodetype_list; e->number != 0; ++e)
    if (static_cast<unsigned short>(e->number) == number) return e->name;
  return "UNKNOWN";
}

// Returns 0 for a null or unlisted name, which can't be mistaken for a node type.
unsigned short ms_get_nodetype(const char* name) {
  if (name == nullptr) return 0;
  for (const ms_type_name* e = ms_nodetype_list; e->number != 0; ++e)
    if (std::strcmp(e->name, name) == 0) return static_cast<unsigned short>(e->number);
  return 0;
}
