// The factory of engine file objects: chooses a plain file, a named pipe, a tape, a labelled
// tape or a record-stream adapter for one source or target, from its label settings and what
// the file is.
//
// The engine asks for file objects only when its file-object switch is on, which it is not on
// this system (vh_file_objects_enabled); the factory is complete and tested over file-backed
// tapes. The settings record carries what the factory reads of the source's or target's file
// definition and file specification.
#pragma once

#include <cstdint>

#include "engine/files/VHCFile.h"

struct VHCFileSettings {
  const char* path;                  // the file's path, or null with a caller's descriptor
  int descriptor;                    // the caller's descriptor, -1 when the path is used
  int32_t labelType;                 // 1 standard labels
  unsigned char* labelTemplate;      // a leading int + VOL1, HDR1, HDR2 (240 bytes), or null
  int32_t recordFormat;              // 1 fixed, 9 variable; for sources 6 when not given
  int32_t recordLength;
  int32_t blockSize;                 // for sources -1 when not given
  int32_t spanned;                   // 1 yes, 2 no, 0 not given
  int32_t blocked;
  int32_t fileSequenceNumber;        // 0 when not given
  int32_t volumeCount;               // 0 when not given
};

constexpr int kVhcFactorySource = 1;
constexpr int kVhcFactoryTarget = 2;

// The file object for a source (kind 1: opened for reading, positioned, its labels applied to
// the settings) or a target (kind 2; a labelled tape target is opened for writing, the others are
// returned unopened), or null when the engine file handles it alone. Failures raise their codes.
VHCFileInterface* vhcfileobjectfactory(VHCFileSettings* settings, int kind);
// The guarded factory entry: *status 42 and *detail 0, or the caught code and system error number
// (and null).
VHCFileInterface* vhcrfobj(VHCFileSettings* settings, int kind, int* status, int* detail);
