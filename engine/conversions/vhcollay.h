// The column layout of an output written in columns: the widths and spacing of the columns, the
// data line that writes each record's values and the heading lines above them.
#pragma once

#include <cstdint>

struct FieldDefinition;

// One listed column: its field, the spacing before and after it and its width (each -1 when not
// given), and its heading lines, top first.
struct ColumnSpec {
  FieldDefinition* field;
  int32_t spacingBefore;
  int32_t spacingAfter;
  int32_t width;
  const char* const* headings;
  const int32_t* headingLengths;
  int32_t headingCount;
};

// The output's defaults: the spacing before the first column and between columns (-1 when not
// given) and whether a data line is written.
struct ColumnDefaults {
  int32_t firstSpacing;
  int32_t betweenSpacing;
  int32_t dataLine;
};

constexpr int32_t kColumnItemBlanks = 1;     // length blanks
constexpr int32_t kColumnItemField = 2;      // the field's value, length bytes wide
constexpr int32_t kColumnItemText = 3;       // length bytes of text
constexpr int32_t kColumnItemLineBreak = 4;

// One item of a line; the line's items are linked in order.
struct ColumnItem {
  int32_t kind;
  int32_t length;
  FieldDefinition* field;  // field items
  int32_t padBefore;       // field items of a fixed length: blanks before the value (numbers)
  int32_t padAfter;        // and after it (other values)
  const char* text;        // text items
  ColumnItem* next;
};

// Lays out count columns for a line of lineLength bytes (0 or less: no limit). Each column is as
// wide as its value (a field without a fixed length: its width option or 20) or its longest
// heading, whichever is wider; a column without headings takes its field's name when others have
// some. Without any spacing given the columns are spread over the line (at most 10 apart, 1
// without a line length); a line too short for the columns gives 673 (SHORTLINE) as a warning.
// *dataLine gets the items of the data line (none when the defaults ask for none), *headings the
// items of the heading lines, aligned to the bottom, each ended by a line break (none without
// headings). Items come from the general area.
void vh_column_layout(const ColumnSpec* columns, int32_t count, int32_t lineLength,
                      const ColumnDefaults* defaults, ColumnItem** dataLine,
                      ColumnItem** headings);
