// Small accessors of the sort core: the raise flag of a conversion, sortwork devices, and the
// optional path switch.
#pragma once

#include <sys/types.h>

#include <cstdint>

struct ConversionStatus;

// Word 0 of the status record when one is given, else the raise flag of the calling thread's
// current record evaluation (1 when no record is current).
int32_t vh_status_raise_flag(const ConversionStatus* status);

// Whether two device numbers are the same device; the capacity of a device that was not
// measured (all bits set).
int vh_same_device(dev_t a, dev_t b);
uint64_t vh_unmeasured_capacity();

// Always 0: no multi-volume tape object is made and no optional path is switched to.
int vh_optional_path_switch();

struct SortworkDevice;
struct SortworkDeviceLists;
struct SortworkPlace;

// The device a sortwork place was made on: the device of the lists whose places include it;
// none for a place of no listed device.
SortworkDevice* vh_place_device(const SortworkDeviceLists* devices, const SortworkPlace* place);
