// The column layout of an output written in columns; see vhcollay.h.
#include "engine/conversions/vhcollay.h"

#include <cstring>
#include <vector>

#include "common/Generic/Utilities/CountedText.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/conversions/vhfldatt.h"

namespace {

// A warning: both places that issue it go on and lay out the columns, which then run past
// lineLength.
constexpr int kMsgShortLine = 673;  // SHORTLINE
constexpr int32_t kVariableFieldWidth = 20;
constexpr int32_t kWidestGap = 10;

// Appends items to a line kept by its last item.
struct LineBuilder {
  ColumnItem* first = nullptr;
  ColumnItem* last = nullptr;
  ColumnItem* add(int32_t kind, int32_t length) {
    auto* item = static_cast<ColumnItem*>(vhgtmef(sizeof(ColumnItem)));
    // Clears next, which ends the list, and the pads and pointers an item of this kind does not
    // use.
    std::memset(item, 0, sizeof *item);
    item->kind = kind;
    item->length = length;
    if (last == nullptr) first = item;
    else last->next = item;
    last = item;
    return item;
  }
  void blanks(int32_t length) {
    if (length > 0) add(kColumnItemBlanks, length);
  }
  void text(const char* bytes, int32_t length, int32_t width) {
    // The bytes are not copied, so the caller's headings and the fields' names must live as long
    // as the items.
    if (length > 0) add(kColumnItemText, length)->text = bytes;
    // A negative length counts as 0, otherwise the blanks would exceed the column.
    blanks(width - (length > 0 ? length : 0));
  }
};

// What one column takes on a line.
struct ColumnPlan {
  int32_t dataWidth;
  bool fixed;
  int32_t width;
  // Blanks in front of the column, with the after-spacing of the column to its left already added
  // in.
  int32_t spacing;
  const char* const* headings;
  const int32_t* headingLengths;
  int32_t headingCount;
};

}  // namespace

void vh_column_layout(const ColumnSpec* columns, int32_t count, int32_t lineLength,
                      const ColumnDefaults* defaults, ColumnItem** dataLine,
                      ColumnItem** headings) {
  *dataLine = nullptr;
  *headings = nullptr;
  if (count <= 0) return;
  bool anyHeadings = false;
  // Zero counts as given: a single spacing anywhere, even 0, turns off the spreading over the
  // line.
  bool anySpacing = defaults->firstSpacing >= 0 || defaults->betweenSpacing >= 0;
  for (int32_t i = 0; i < count; ++i) {
    if (columns[i].headingCount > 0) anyHeadings = true;
    if (columns[i].spacingBefore >= 0 || columns[i].spacingAfter >= 0) anySpacing = true;
  }

  // Widths: the value's or the longest heading's, a column without headings taking its name.
  std::vector<ColumnPlan> plans(static_cast<size_t>(count));
  // Sized once and not grown, because the plans point at the elements.
  std::vector<const char*> names(static_cast<size_t>(count), nullptr);
  std::vector<int32_t> nameLengths(static_cast<size_t>(count), 0);
  int32_t widths = 0;
  for (int32_t i = 0; i < count; ++i) {
    const ColumnSpec& c = columns[i];
    ColumnPlan& p = plans[static_cast<size_t>(i)];
    const int32_t length = vhdfldln(c.field);
    p.fixed = length > 0;
    // The width option is ignored for a field of fixed length.
    p.dataWidth = p.fixed ? length : (c.width > 0 ? c.width : kVariableFieldWidth);
    p.headings = c.headings;
    p.headingLengths = c.headingLengths;
    p.headingCount = c.headingCount;
    if (anyHeadings && c.headingCount <= 0) {
      const CountedText* name = vhdfldns_get_name(c.field);
      if (name != nullptr && name->length > 0) {
        names[static_cast<size_t>(i)] = name->data;
        nameLengths[static_cast<size_t>(i)] = name->length;
        p.headings = &names[static_cast<size_t>(i)];
        p.headingLengths = &nameLengths[static_cast<size_t>(i)];
        p.headingCount = 1;
      }
    }
    int32_t headingWidth = 0;
    for (int32_t k = 0; k < p.headingCount; ++k)
      if (p.headingLengths[k] > headingWidth) headingWidth = p.headingLengths[k];
    p.width = p.dataWidth > headingWidth ? p.dataWidth : headingWidth;
    widths += p.width;
  }

  // Spacing: given, or spread over the line.
  if (anySpacing) {
    int32_t total = widths;
    for (int32_t i = 0; i < count; ++i) {
      const ColumnSpec& c = columns[i];
      int32_t before = c.spacingBefore;
      if (before < 0) before = i == 0 && defaults->firstSpacing >= 0 ? defaults->firstSpacing : 0;
      int32_t after = 0;
      if (i > 0) {
        // An after-spacing of 2 and a before-spacing of 3 on the next column give 5 blanks between
        // them. The last column's after-spacing is not used.
        after = columns[i - 1].spacingAfter;
        if (after < 0) after = defaults->betweenSpacing >= 0 ? defaults->betweenSpacing : 1;
      }
      plans[static_cast<size_t>(i)].spacing = after + before;
      total += after + before;
    }
    if (lineLength > 0 && lineLength < total) vhperr(kMsgShortLine, 2, nullptr, 0);
  } else {
    int32_t gap = 1;
    if (lineLength > 0) {
      // At least one blank must separate neighbours: widths of 30 in 3 columns need 32 bytes, so a
      // line of 31 is warned about and keeps the gap of 1.
      if (lineLength - widths < count - 1) {
        vhperr(kMsgShortLine, 2, nullptr, 0);
      } else {
        // The first column takes half a gap and the others a full one. With 4 columns, widths of
        // 40 and a line of 80 this is 41 / 4 = 10, using 5 + 30 of the 40 free bytes.
        gap = (lineLength - widths + 1) / count;
        if (gap > kWidestGap) gap = kWidestGap;
      }
    }
    for (int32_t i = 0; i < count; ++i) plans[static_cast<size_t>(i)].spacing = i == 0 ? gap / 2 : gap;
  }

  // The data line: spacing, then each value in its column (numbers to the right).
  if (defaults->dataLine != 0) {
    LineBuilder line;
    for (int32_t i = 0; i < count; ++i) {
      const ColumnPlan& p = plans[static_cast<size_t>(i)];
      line.blanks(p.spacing);
      if (!p.fixed) {
        // The item spans the whole column and gets no pads, since the value's length is not known
        // here.
        line.add(kColumnItemField, p.width)->field = columns[i].field;
        continue;
      }
      ColumnItem* item = line.add(kColumnItemField, p.dataWidth);
      item->field = columns[i].field;
      const int32_t pad = p.width - p.dataWidth;
      // A value of 4 bytes in a column of 10 gets 6 blanks before it when numeric, after it
      // otherwise.
      if (vhdtclas(vhdflddt(columns[i].field)) == kTypeClassNumeric) item->padBefore = pad;
      else item->padAfter = pad;
    }
    *dataLine = line.first;
  }

  // The heading lines, aligned to the bottom line.
  int32_t lines = 0;
  for (const ColumnPlan& p : plans)
    if (p.headingCount > lines) lines = p.headingCount;
  LineBuilder heading;
  for (int32_t row = 0; row < lines; ++row) {
    for (const ColumnPlan& p : plans) {
      heading.blanks(p.spacing);
      // Negative while the column has no line in this row yet: with 3 lines and 1 heading k runs
      // -2, -1, 0, so the heading lands on the bottom line.
      const int32_t k = row - (lines - p.headingCount);
      if (k >= 0) {
        heading.text(p.headings[k], p.headingLengths[k], p.width);
      } else {
        heading.blanks(p.width);
      }
    }
    heading.add(kColumnItemLineBreak, 0);
  }
  *headings = heading.first;
}
