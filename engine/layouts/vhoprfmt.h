// The header record of a delimited target file (/OUTFILE ... HEADER): a first record that holds
// the names of the target's fields, made before the run from the target's reformat (a delimited
// layout or a list of items), written in the target's encoding, separated by its separator and
// enclosed as the data are. The header items are kept in the target's header record; the
// target's record writer writes them once in front of its first record.
#pragma once

#include <cstdint>
#include <string>

struct FieldResolutionContext;
struct LayoutItem;
struct OutputEntry;
struct TaskDefinition;
class ReformattedLayout;

// Makes the target's header items once: from its own reformat, else from its first selection's.
// A layout reformat that is not bound to a layout makes none. The target must be a file with
// HEADER; without a reformat the target's open check reports 2361.
void setUpTargetHeader(TaskDefinition* task, OutputEntry* output, FieldResolutionContext* context);

// Whether a layout can carry a header: only a delimited one (else 2361), without composite or
// array fields (else 2369), whose field names hold none of "[]." (else 2367). Severity 32.
bool checkHeaderLayout(const ReformattedLayout* layout, const OutputEntry* output);
// The same for a list of items: each must be a delimited field or a value (else 2361), of one
// delimited field (else 2369), and its name must hold none of "[]." (else 2367).
bool checkHeaderItems(LayoutItem* items, const OutputEntry* output,
                      FieldResolutionContext* context);

// Header items of the layout's included field names in the target encoding (9 taken as 8),
// enclosed as the layout encloses its values.
LayoutItem* makeLayoutHeader(const ReformattedLayout* layout, int32_t encoding);
// Header items of the names of a list's items in the target encoding, each enclosed as its item.
LayoutItem* makeItemsHeader(LayoutItem* items, int32_t encoding);

// 1 when the item's value is an enclose-value function, with its enclosing characters (one byte
// each) and the kind word; else 0.
int getItemEnclosing(const LayoutItem* item, const char** start, const char** end,
                     int32_t* kindWord);
// True when the name is not empty and holds none of the reserved characters (multibyte text of
// the locale).
bool nameHasNoReservedCharacters(const std::string& name, const char* reserved);
