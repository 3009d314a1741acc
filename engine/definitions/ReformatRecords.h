// Records of /REFORMAT besides ReformatSpec and LayoutItem: the enclosing characters of an item
// or layout, and the options of a layout reformat.
//
// A reformat given as a field list is a null-terminated list of LayoutItems (itemValue: the
// source value; itemWords[0]: field separator 0 not given, 1 FIELDSEPARATOR, 2 NOFIELDSEPARATOR;
// itemWords[1]: enclosure 0 not given, 1 ENCLOSEDBY, 2 NOTENCLOSED; itemWords[2]: the
// ReformatEnclosure of ENCLOSEDBY). A reformat given by a layout is one ReformatSpec whose options
// are a ReformatLayoutOptions and whose range is a ReformatMappingRange over LayoutItems (item
// name: the target field; itemValue: the source). Both come from the invocation's permanent area.
#pragma once

#include <cstdint>

#include "engine/definitions/DefinitionRecords.h"

struct LayoutItem;

struct ReformatEnclosure {
  char opening;
  char closing;  // the opening character when none is given
  TextPosition openingLocation;
  TextPosition closingLocation;
};

struct ReformatLayoutOptions {
  int32_t enclosureCode;         // 0 not given, 1 ENCLOSEDBY, 2 NOTENCLOSED
  ReformatEnclosure* enclosure;
  int32_t compressed;            // 1 with COMPRESSED MAPPINGS
  int32_t bindingState;          // 1 once the reformat was bound to its layout
  void* boundLayout;             // the ReformattedLayout it was bound to (none: failed)
};

struct ReformatMappingRange {
  LayoutItem* first;
  LayoutItem* last;
};

// The header record HEADER attaches to a target file (its headerRecord).
struct TargetHeaderRecord {
  int32_t setUp;       // 1 once the header was set up (made or refused)
  LayoutItem* items;   // the names, one item each; none when no header could be made
};
