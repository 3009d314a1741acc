// The job type and resource type tables and their lookups (see ms_types_db.h).
#include <cstring>

#include "bridge/runtime/ms_types_db.h"

// Holds the fixed job type and resource type tables and answers lookups on them by linear scan. A
// search by number or by name returns a pointer to the first matching row, or null when none
// matches. Those rows are static constants, so callers may keep the pointers and must not free
// them. The glob getters instead hand out a table's address with its row count, for callers that
// walk it themselves. ms_get_jobtype works on a separate, shorter table that ends in a sentinel
// row.
const jobtype_info jobtype_tab[] = {
    {"BACKUP_BASE", 1},  {"BACKUP_INCR", 2},   {"BACKUP_DIFR", 3},   {"BACKUP_CATALOG", 4},
    {"RESTORE", 5},      {"RESTORE_JOB", 6},   {"RESTORE_TAPE", 7},  {"RESTORE_CATALOG", 8},
    {"COPY", 9},         {"DUPLICATE", 10},    {"CONDENSE", 11},     {"BACKUP_RAW", 12},
    {"RESTORE_RAW", 13}, {"RESTORE_TAPE_RAW", 14}, {"RESTORE_JOB_RAW", 15}, {"DRIVE_CLEAN", 16},
    {"BACKUP_DT", 17},   {"RESTORE_DT", 18},   {"USER_SCRIPT", 19},  {"BACKUP_SAP", 20},
    {"RESTORE_SAP", 21}, {"BACKUP_OOSV", 22},  {"RESTORE_OOSV", 23}, {"BACKUP_RAW_INCR", 24},
    {"BACKUP_RAW_DIFR", 25}, {"BACKUP_CATALOG_INCR", 26}, {"BACKUP_CATALOG_DIFR", 27}, {"COPY_INCR", 28},
    {"COPY_DIFR", 29},   {"BACKUP_SNAPVAULT", 30}, {"BACKUP_SNAPVAULT_INCR", 31}, {"BACKUP_ADS", 32},
    {"BACKUP_ADS_INCR", 33}, {"BACKUP_ADS_DIFR", 34}, {"RESTORE_SNAPVAULT", 35}, {"RESTORE_ADS", 36},
    {"BACKUP_IMAGE", 37}, {"BACKUP_IMAGE_INCR", 38}, {"BACKUP_IMAGE_DIFR", 39}, {"RESTORE_IMAGE", 40},
    {"BACKUP_XRS", 41},  {"RESTORE_XRS", 42},  {"VERIFY", 43},       {"GRANULAR_RECOVERY", 44},
    {"BACKUP_SNAPSHOT", 45}, {"BACKUP_SNAPSHOT_INCR", 46}, {"RESTORE_SNAPSHOT", 47},
    {"BACKUP_VIRTUALIZATION", 49}, {"BACKUP_VIRTUALIZATION_INCR", 50}, {"RESTORE_VIRTUALIZATION", 51},
    {"VMWARE_IV_RRP", 48},
};
// The count comes from the array itself, so loops and getters follow the table; the assertion
// below makes any added or removed row a deliberate change in both places.
constexpr int kJobTypes = sizeof jobtype_tab / sizeof jobtype_tab[0];
static_assert(kJobTypes == 51, "51 job types");

// Ends with the row numbered 0, which stops the scan in ms_get_jobtype, so new rows go before it
// and none may use 0. It covers codes 1 to 23 only.
const ms_type_name jobtype_convert_array[] = {
    {1, "backup_base"},   {2, "backup_incr"},    {3, "backup_difr"},      {4, "backup_catalog"},
    {5, "restore"},       {6, "restore_job"},    {7, "restore_tape"},     {8, "restore_catalog"},
    {9, "copy"},          {10, "duplicate"},     {11, "condense"},        {12, "backup_raw"},
    {13, "restore_raw"},  {14, "restore_tape_raw"}, {15, "restore_job_raw"}, {16, "drive_clean"},
    {17, "backup_dt"},    {18, "restore_dt"},    {19, "user_script"},     {20, "backup_SAP"},
    {21, "restore_SAP"},  {22, "backup_OOSV"},   {23, "restore_OOSV"},    {0, nullptr},
};

const resourcetype_info resourcetype_tab[] = {
    {"DEVICE_CLUSTER", "Device_Cluster", 1}, {"GROUP", "Group", 2},           {"JOB", "Job", 3},
    {"JUKEBOX", "Jukebox", 4},               {"MEDIA_POOL", "Media_Pool", 5}, {"ADMIN", "Admin", 6},
    {"DEVICE", "Device", 7},                 {"MANAGER", "Manager", 8},       {"MEDIA", "Media", 9},
    {"NODE", "Node", 10},                    {"ADMINGROUP", "Admin_Group", 11}, {"JOBFOLDER", "Job_Folder", 12},
    {"KEYRING", "Key_Ring", 13},
};
constexpr int kResourceTypes = sizeof resourcetype_tab / sizeof resourcetype_tab[0];
static_assert(kResourceTypes == 13, "13 resource types");

namespace {
const jobtype_info_x_glob kJobGlob = {jobtype_tab, kJobTypes};
const resourcetype_info_x_glob kResourceGlob = {resourcetype_tab, kResourceTypes};
}  // namespace

const jobtype_info* jobtype_info_find(int number) {
  // Position does not give the number: index 47 holds 49 and the last row holds 48, so the table
  // is scanned rather than indexed.
  for (const jobtype_info& e : jobtype_tab)
    if (e.number == number) return &e;
  return nullptr;
}

const jobtype_info* jobtype_info_find_from_name(const char* name) {
  if (name == nullptr) return nullptr;
  // The comparison is exact and case-sensitive: "COPY" finds number 9, while the "copy" of
  // jobtype_convert_array finds nothing.
  for (const jobtype_info& e : jobtype_tab)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

const resourcetype_info* resourcetype_info_find(int number) {
  for (const resourcetype_info& e : resourcetype_tab)
    if (e.number == number) return &e;
  return nullptr;
}

const resourcetype_info* resourcetype_info_find_from_name(const char* name) {
  if (name == nullptr) return nullptr;
  // Each row carries two spellings, and only the one held in name can match, case included.
  for (const resourcetype_info& e : resourcetype_tab)
    if (std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

int jobtype_info_get_count(void) { return kJobTypes; }
int resourcetype_info_get_count(void) { return kResourceTypes; }
const jobtype_info_x_glob* jobtype_info_x_glob_get(void) { return &kJobGlob; }
const resourcetype_info_x_glob* resourcetype_info_x_glob_get(void) { return &kResourceGlob; }

const char* ms_get_jobtype(unsigned char code) {
  // The sentinel is tested before the comparison, so code 0 gives null instead of the sentinel's
  // row; code 24 also gives null, although jobtype_tab knows it.
  for (const ms_type_name* e = jobtype_convert_array; e->number != 0; ++e)
    if (e->number == code) return e->name;
  return nullptr;
}
