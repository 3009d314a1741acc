// Text message formatter; see TextMessageFormatter.h.
#include "common/MessageFormatting/TextMessageFormatter.h"

#include "common/Generic/System/MutexSystemObject.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/MessageFormatterHelper.h"
#include "common/MessageFormatting/MessageLinePrefix.h"
#include "common/MessageFormatting/TextMessageFormattingFunction.h"
#include "common/ValueHandling/EditedNumericFormattingOptions.h"
#include "common/Generic/Utilities/GarbageCollectedMemoryAllocator.h"
#include "common/Generic/Utilities/vhithsep.h"
#include "common/MessageFormatting/StatisticsEntry.h"
#include "common/MessageFormatting/Vhomadjb.h"
#include "common/ResourceInterlude/MessageCatalogue.h"
#include "common/Generic/Utilities/CountedText.h"

#include <cstring>
#include <string>

TextMessageFormatter::TextMessageFormatter(int productKey)
    : MessageFormatter(productKey), estimateLock_(MutexSystemObject::create(true)) {}

TextMessageFormatter::~TextMessageFormatter() { delete estimateLock_; }

// Starts the helper with the current size estimate and afterwards raises the estimate to the
// capacity the helper reports, so that later calls begin with a buffer of that size.
void TextMessageFormatter::formatMessage(GarbageCollectedMemoryAllocator* allocator,
                                         const MessageRecord* chain, char** text) {
  MessageFormatterHelper helper(allocator, showLocation, chain, sizeEstimate(), productKey);
  helper.format();
  int capacity = 0;
  *text = helper.output(&capacity);
  // The first test avoids the lock when there is nothing to raise. The second is needed because
  // another thread may have stored a larger value meanwhile: if two threads need 5000 and 4000
  // while the estimate is 3332, both pass the first test, and the second keeps 4000 from replacing
  // 5000.
  if (sizeEstimate() < capacity) {
    estimateLock_->lock();
    if (sizeEstimate_.load(std::memory_order_relaxed) < capacity) {
      sizeEstimate_.store(capacity, std::memory_order_relaxed);
    }
    estimateLock_->unlock();
  }
}

void TextMessageFormatter::formatJobMessage(const ExceptionMessage& message, std::string& text) {
  char prefix[128];
  // Goes in as the size of the buffer and is used after the call as the length of the prefix.
  int prefixLength = sizeof(prefix);
  int issuerLength = 0;
  vhmsgpre(productKey, prefix, &prefixLength, &issuerLength);
  // The chain function needs somewhere to put these positions; a plain text log has no use for
  // them.
  int textOffset = 0;
  int textLength = 0;
  int followingOffset = 0;
  int followingLength = 0;
  formatExceptionMessageChain(productKey, CountedText{prefixLength, prefix}, message, text,
                              &textOffset, &textLength, &followingOffset, &followingLength);
}

namespace {

constexpr double kLargestShownCount = 4503599627370495.0;  // 2^52 - 1

// The numeric value text: digits grouped by the separator, "*" when out of range. width counts
// each separator as one column.
void numericText(double value, const char* separator, int separatorLength, std::string& text,
                 int* width) {
  if (value == 0) value = 0;  // -0 counts as 0
  // Written as a negated comparison so that NaN, for which each comparison is false, is also shown
  // as "*".
  if (!(value >= 0) || value > kLargestShownCount) {
    text = "*";
    *width = 1;
    return;
  }
  char digits[32];
  const int count = formatDoubleIntegerDigits(digits, sizeof digits, value);
  char grouped[64];
  // bytes and columns differ when the separator takes more than one byte: seven digits with two
  // separators of two bytes each are 11 bytes but 9 columns. The string needs the first number,
  // the alignment the second.
  int bytes = 0;
  int columns = 0;
  vhithsep(digits, count, separator, separatorLength, grouped, sizeof grouped, &bytes, &columns);
  text.assign(grouped, static_cast<size_t>(bytes));
  *width = columns;
}

}  // namespace

// Numeric cells read separator_ and separatorLength_, which formatStatistics stores, so those must
// be set before this is called. cell is replaced, not appended to.
void TextMessageFormatter::formatStatisticCell(int width, const StatisticsEntry& item,
                                               std::string& cell, int* cellWidth) const {
  std::string value;
  int valueWidth = 0;
  if (item.valueIsText != 0) {
    if (item.value.text != nullptr && item.value.text->length > 0) {
      value.assign(item.value.text->data, static_cast<size_t>(item.value.text->length));
    }
    // A text value counts one column per byte; a null or empty text has width 0.
    valueWidth = static_cast<int>(value.size());
  } else {
    numericText(item.value.number, separator_, separatorLength_, value, &valueWidth);
  }
  char text[kMessageTextCapacity];
  int textLength = kMessageTextCapacity;
  char mnemonic[kMessageTextCapacity];
  int mnemonicLength = 0;
  message_text_expand(productKey, item.labelMessage, text, &textLength, mnemonic, &mnemonicLength);
  // With a null text insert the argument stays zero-initialized, but it is still passed, so the
  // template call below always gets one argument.
  TemplateArgument argument{};
  if (item.insertIsValue == 1) {
    argument.kind = TemplateArgument::kInteger;
    argument.value = item.insert.value;
  } else if (item.insert.pointer != nullptr) {
    argument.kind = TemplateArgument::kText;
    argument.pointer = item.insert.pointer;
    argument.length = static_cast<int32_t>(std::strlen(item.insert.pointer));
  }
  int capacity = 257;
  // The template call takes the address of both the buffer pointer and its capacity. The label
  // must therefore be read and released through the pointer as it stands after that call.
  char* label = vhomadjb_allocate(nullptr, capacity);
  const int labelLength = vhomadjb_template(nullptr, &label, &capacity, 0, text, &argument, 1);
  // The gap pushes the value to the right edge of the cell. With width 40, a label of 20 and a
  // value of 5 the gap is 15. With a label of 30 and a value of 12 it would be -2, so it becomes 1
  // and the cell grows to 43.
  int gap = width - valueWidth - labelLength;
  if (gap < 1) gap = 1;
  cell.assign(label, static_cast<size_t>(labelLength));
  vhomadjb_release(nullptr, label);
  cell.append(static_cast<size_t>(gap), ' ');
  cell += value;
  *cellWidth = labelLength + gap + valueWidth;
}

// Goes through the list twice: first to find how wide each column must be, then to lay out the
// lines with those widths. The result is a NUL-terminated block from the caller's allocator.
void TextMessageFormatter::formatStatistics(GarbageCollectedMemoryAllocator* allocator,
                                            const StatisticsEntryList* items, const char* separator,
                                            int separatorLength, const StatisticsSummary*,
                                            char** text) {
  if (allocator == nullptr) reportInternalError("TextMessageFormatter", 250);
  statisticsAllocator_ = allocator;
  separator_ = separator;
  separatorLength_ = separatorLength;
  // A nonzero second width selects two columns. With one column, the remainder by count sends
  // column 1 to column 0.
  const int count = resource_text_get_number(10019) != 0 ? 2 : 1;
  int widths[2] = {resource_text_get_number(10018), resource_text_get_number(10019)};
  const StatisticsEntry* first = items != nullptr ? items->first : nullptr;
  std::string cell;
  int cellWidth = 0;
  for (const StatisticsEntry* item = first; item != nullptr; item = item->next) {
    // Items that aren't aligned run freely and must not widen the column for the others.
    if (item->aligned == 0) continue;
    // Width 0 gives the narrowest form of the cell: label, one blank, value. The configured widths
    // are minimums, so with 45 configured and a cell that needs 52, the column becomes 52.
    formatStatisticCell(0, *item, cell, &cellWidth);
    int& width = widths[item->column % count];
    if (cellWidth > width) width = cellWidth;
  }
  std::string out;
  out.reserve(4096);
  out += "    \n";
  char title[kMessageTextCapacity];
  int defined = 0;
  const int titleLength = vhrtnmsg(productKey, 405, "", 0, title, sizeof title, &defined);
  out.append(title, static_cast<size_t>(titleLength));
  out += "\n    \n";
  std::string cells[2];
  const StatisticsEntry* item = first;
  // Each pass makes one line and takes an item only when its column matches the position, keeping
  // list order. Columns 0, 1, 1, 0 give three lines: both cells, the right cell alone, the left
  // cell alone.
  while (item != nullptr) {
    int lastFilled = -1;
    for (int position = 0; position < count && item != nullptr; ++position) {
      if (item->column % count == position) {
        formatStatisticCell(item->aligned != 0 ? widths[position] : 0, *item, cells[position],
                            &cellWidth);
        lastFilled = position;
        item = item->next;
      } else {
        // Blanks of the full column width keep a right item in its place when the line has no left
        // item.
        cells[position].assign(static_cast<size_t>(widths[position]), ' ');
      }
    }
    // Only cells up to the last one filled are written. After a left item alone, cells[1] may hold
    // blanks or the text of an earlier line, and neither belongs in the output.
    if (lastFilled == 1) {
      out += cells[0];
      out += "  ";
      out += cells[1];
    } else if (lastFilled == 0) {
      out += cells[0];
    } else {
      // Neither position accepted the item's column, so item hasn't advanced and the same item
      // would come up again.
      reportInternalError("TextMessageFormatter", 389);
    }
    out += '\n';
  }
  out += "    \n";
  // One byte more than the text, for the NUL.
  auto* result = static_cast<char*>(allocator->allocateMemory(static_cast<int32_t>(out.size() + 1)));
  std::memcpy(result, out.data(), out.size());
  result[out.size()] = '\0';
  *text = result;
}

void TextMessageFormatter::beginTextEntry(const ExceptionMessage&, std::string&) {
  reportInternalError("TextMessageFormatter", 527);
}

void TextMessageFormatter::endTextEntry(const ExceptionMessage&, std::string&) {
  reportInternalError("TextMessageFormatter", 542);
}
