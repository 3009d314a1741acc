// File attributes from access programs: files of some foreign organisations are served by
// programs started through pipes ("keldrun", "pomvert", "triskel", "fendrol", found on the
// search path). Before such a file is used the program is asked once for the file's attributes.
#pragma once

#include <cstdint>

// What an access program answered for a file.
struct AccessAttributes {
  int32_t claim[2];          // the claim word, twice: 1 when the program claims the file
  int32_t answered;          // 1 once a reply was recorded
  double quantity[2];        // the file's floating-point quantity, twice
  int64_t control[2];        // the two file-control words
  int32_t recordFormat;      // 1 fixed, 2 variable, 0 left
  int32_t formatWord;
  int32_t shortest;
  int32_t longest;
  unsigned char words[48];   // reply bytes 16-63 as they came
  int32_t mode;
  int32_t replyDescriptor;   // the descriptors as they were at the query
  int32_t streamDescriptor;
  char displayName[256];
};

// Asks the access program of the mode (0 keldrun, 1 pomvert, 2 triskel, 3 fendrol) about the
// file: 1 when the file is served by it, 0 otherwise (also when the program cannot be started).
// A reply shorter than 64 bytes or of another version than 1 ends the program and raises
// message 139 for the file (severity 32): the caller's error, not a stop of the process. direction 1 reads, otherwise writes; blockSize (0 none) is passed to
// mode 3. *access becomes 1 when the program opened the file.
int vhgetatp(int direction, const char* endpoint, const char* name, int32_t nameLength,
             int32_t* access, int32_t mode, int32_t requestOption, int32_t blockSize,
             AccessAttributes* attributes);

// Tries "pomvert", then "keldrun", then (only when XUANUM is set) "triskel": 1 when one claims
// the file, else what the unclaimed answers combine to.
int xuanum(int direction, const char* endpoint, const char* name, int32_t nameLength,
           int32_t* access, AccessAttributes* attributes);
