// Derived layouts and reformats; see DerivedLayoutHelper.h.
#include "engine/definitions/DerivedLayoutHelper.h"

#include <cstring>

#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/vhsymref.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/ReformatRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/layouts/DynamicLayout.h"
#include "engine/records/vhopf.h"

namespace {

// Passed to vhinterr with a number that tells the failed checks apart: 1 is a bad organisation
// kind, 2 a missing item or layout name, 3 an item of reformat kind 1.
constexpr const char* kDerivedLayoutTrace = "DerivedLayoutHelper";

// No constructor runs on the memory, so T must be plain data whose starting state is whatever
// vhgtmps delivers.
template <typename T>
T* permanent() {
  return static_cast<T*>(vhgtmps(static_cast<int64_t>(sizeof(T))));
}

// The buffer for a plain value of `size` bytes: the caller's when large enough, else a new one.
unsigned char* bufferOf(unsigned char** outBuffer, int32_t* inOutSize, int32_t size) {
  // The old bytes are not carried over when the buffer is replaced, so a value pointer an earlier
  // call gave into it is no longer valid. A null buffer is allocated whatever *inOutSize says, and
  // size 0 still gets one byte so that the buffer exists.
  if (*outBuffer == nullptr || *inOutSize < size) {
    if (*outBuffer != nullptr) {
      void* old = *outBuffer;
      vhfrmef(&old);
    }
    *outBuffer = static_cast<unsigned char*>(vhgtmef(size > 0 ? size : 1));
    *inOutSize = size;
  }
  return *outBuffer;
}

bool isBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// Layout names are compared with ASCII letters taken in either case.
bool sameName(const CountedText& defined, const NameReference& used) {
  // The lengths must agree before any byte is read, since the loop indexes both texts by the
  // length of the name used.
  if (defined.length != used.length) return false;
  for (int64_t i = 0; i < used.length; ++i) {
    char a = defined.data[i], b = used.text[i];
    // Folding by hand keeps the match independent of the process locale; bytes outside a to z must
    // be equal as they stand.
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

LayoutOrganisation* vh_new_layout_organisation(int32_t kind, void* options) {
  if (kind < 1 || kind > 3) vhinterr(kDerivedLayoutTrace, 1);
  auto* organisation = permanent<LayoutOrganisation>();
  organisation->organisationKind = kind;
  organisation->options = options;
  return organisation;
}

LayoutListCell* vh_new_layout_list_cell() { return permanent<LayoutListCell>(); }
BaseLayoutEntry* vh_new_derived_layout_item() { return permanent<BaseLayoutEntry>(); }

// Counts the definitions of the name first and picks one only when the count is exactly 1, so a
// duplicate is reported rather than settled by list order. The item is not changed here: the
// layout is handed back as the return value.
void* vh_bind_derived_layout(TaskDefinition* task, void* context, int32_t flag, void*,
                             ReformatSpec* item, void* target) {
  if (item == nullptr || item->layout == nullptr) vhinterr(kDerivedLayoutTrace, 2);
  // The cast below reads item->layout as a NameReference, which does not hold for an item of kind
  // 1.
  if (item->reformatKind == 1) vhinterr(kDerivedLayoutTrace, 3);
  const auto* name = static_cast<const NameReference*>(item->layout);
  int matches = 0;
  for (auto* spec = static_cast<DynamicLayoutDefinition*>(task->derivedLayouts); spec != nullptr;
       spec = spec->next) {
    if (sameName(spec->name, *name)) ++matches;
  }
  if (matches == 0) {
    vhperr(2344, 32, nullptr, 1, kInsertText, name->text, static_cast<int>(name->length));
    return nullptr;
  }
  if (matches > 1) {
    vhperr(475, 32, nullptr, 1, kInsertText, name->text, static_cast<int>(name->length));
    return nullptr;
  }
  const DynamicLayoutDefinition* definition = nullptr;
  // Exactly one definition matches at this point, so the search always leaves `definition` set.
  for (auto* spec = static_cast<DynamicLayoutDefinition*>(task->derivedLayouts); spec != nullptr;
       spec = spec->next) {
    if (sameName(spec->name, *name)) definition = spec;
  }
  auto* output = static_cast<OutputEntry*>(target);
  const auto* options = static_cast<const ReformatLayoutOptions*>(item->options);
  // Only enclosure code 1 turns the mode on; missing options and every other code give 0.
  const int32_t enclosingMode = options != nullptr && options->enclosureCode == 1 ? 1 : 0;
  const TargetFilePart* file = output != nullptr ? vhopf_get_file(output) : nullptr;
  // Without a target the layout gets separator mode 0 and no separator; without a file part the
  // encoding is 9, the code for not given.
  DynamicLayout* layout = newDynamicLayout(
      definition, static_cast<FieldResolutionContext*>(context), flag == 1,
      enclosingMode, options != nullptr ? options->enclosure : nullptr,
      output != nullptr ? output->separatorMode : 0,
      output != nullptr ? output->fieldSeparator : nullptr,
      file != nullptr ? file->encoding : 9);
  layout->build();
  return layout;
}

int vh_any_address_output(const TaskDefinition* task) {
  if (task == nullptr) return 0;
  for (const OutputEntry* output = task->outputList.head; output != nullptr;
       output = output->next) {
    if (output->addressOutput != nullptr) return 1;
  }
  return 0;
}

void* vh_get_icu_utility() { return vhctx()->icuUtility; }
void* vh_get_conversion_settings() { return vhctx()->conversionSettings; }

void vh_copy_occurrences(const EnclosureDescriptor* descriptor, const unsigned char* record,
                         int32_t, unsigned char** outBuffer, int32_t* inOutSize,
                         const unsigned char** outValue, int32_t* outLength) {
  // Start 0, end -1 and no blank skipping select the whole value, so the substring copy serves
  // here as a plain undoubling.
  if (descriptor->enclosingLength == 1) {
    vh_copy_enclosed_substring(descriptor, 0, 0, -1, 0, record, outBuffer, inOutSize, outValue,
                               outLength);
  } else {
    vh_copy_enclosed_multibyte(descriptor, record, outBuffer, inOutSize, outValue, outLength);
  }
}

void vh_copy_enclosed_multibyte(const EnclosureDescriptor* descriptor,
                                const unsigned char* record, unsigned char** outBuffer,
                                int32_t* inOutSize, const unsigned char** outValue,
                                int32_t* outLength) {
  const int32_t unit = descriptor->enclosingLength;
  const int32_t start = descriptor->valueStart + unit;
  const int32_t end = descriptor->valueEnd;
  // Nothing to undouble: the result points into the record itself and is valid only as long as the
  // record's bytes are; the caller's buffer stays untouched.
  if (descriptor->doubledCount == 0) {
    *outValue = record + start;
    *outLength = end - start;
    return;
  }
  // Each double drops one whole character: 8 bytes of two-byte characters with one double leave 6.
  const int32_t size = (end - start) - unit * descriptor->doubledCount;
  unsigned char* out = bufferOf(outBuffer, inOutSize, size);
  int32_t written = 0;
  // Stepping by whole characters keeps the comparison on character boundaries, so bytes straddling
  // two characters are not taken for an enclosing one. The second bound keeps the writes inside
  // the buffer even if doubledCount disagrees with the data.
  for (int32_t at = start; at + unit <= end && written + unit <= size; at += unit) {
    std::memcpy(out + written, record + at, static_cast<size_t>(unit));
    written += unit;
    if (std::memcmp(record + at, descriptor->enclosingBytes, static_cast<size_t>(unit)) == 0) {
      at += unit;  // its double
    }
  }
  *outValue = out;
  *outLength = written;
}

// Works in two stages: doubles are removed into the buffer, as far as the window needs, then the
// window is cut from the plain text. `start` must be 0 or more, as only the upper side is clamped.
void vh_copy_enclosed_substring(const EnclosureDescriptor* descriptor, int32_t start,
                                int32_t skipBlanksAtStart, int32_t end, int32_t skipBlanksAtEnd,
                                const unsigned char* record, unsigned char** outBuffer,
                                int32_t* inOutSize, const unsigned char** outValue,
                                int32_t* outLength) {
  const int32_t first = descriptor->valueStart + 1;
  const int32_t last = descriptor->valueEnd;
  const unsigned char* text = record + first;
  int32_t produced = last - first;
  if (descriptor->doubledCount != 0) {
    int32_t plain = produced - descriptor->doubledCount;
    // Copies no more than the window can reach. For two blanks then a""bc, 7 bytes with one
    // double, plain is 6; with end 1 counted after the blanks, wanted is 2 + 2 = 4, and the copy
    // stops after two blanks, a and one quote.
    if (end >= 0) {
      int32_t wanted = end + 1;
      if (skipBlanksAtEnd != 0) {
        for (int32_t i = 0; i < produced && isBlank(text[i]); ++i) ++wanted;
      }
      if (wanted < plain) plain = wanted;
    }
    unsigned char* out = bufferOf(outBuffer, inOutSize, plain);
    const unsigned char enclosing = descriptor->enclosingBytes[0];
    int32_t written = 0;
    // `i` runs over the doubled text and `written` over the plain one; they drift apart by one at
    // each double.
    for (int32_t i = 0; i < produced && written < plain; ++i) {
      out[written++] = text[i];
      if (text[i] == enclosing) ++i;  // its double
    }
    text = out;
    produced = written;
  }
  // Counted on the plain text, since the window offsets refer to it and not to the record's bytes.
  int32_t opening = 0;
  while (opening < produced && isBlank(text[opening])) ++opening;
  int32_t windowStart = start + (skipBlanksAtStart != 0 ? opening : 0);
  // `end` is inclusive, hence the + 1. In the example above, with both ends counted after the
  // blanks and start 0, the window is 2 to 4 and the value is a and one quote.
  int32_t windowEnd = end < 0 ? produced : end + 1 + (skipBlanksAtEnd != 0 ? opening : 0);
  // A window beyond the value shrinks to an empty one at its end, giving length 0 rather than an
  // error.
  if (windowStart > produced) windowStart = produced;
  if (windowEnd > produced) windowEnd = produced;
  *outValue = text + windowStart;
  *outLength = windowStart < windowEnd ? windowEnd - windowStart : 0;
}
