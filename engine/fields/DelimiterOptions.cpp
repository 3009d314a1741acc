// Delimiter options of chains, outputs and join legs; see DelimiterOptions.h.
#include "engine/fields/DelimiterOptions.h"

#include <cstring>

#include "common/Generic/Utilities/InternalError.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhckmsg.h"

namespace {
// Works out which field separator applies to a chain of input files, to an output or to joined
// legs. Each file is first reduced to a ChainDelimiterOptions value, and a walk along the chain
// then picks the first explicit one, with the blank default as fallback. Outputs start from the
// chain's result and lay their own separator over it, or have the chain's result stored in them as
// a default. The options carry borrowed byte pointers, so the separator texts they came from must
// outlive them.
constexpr int kMsgEnclosingPrefixesSeparator = 3073;  // DLMECNOC
constexpr int32_t kDelimiterAscii = 8;
const char kNulByte[1] = {0};

// A file that gives a separator of a kind other than 1 still ends up with the blank default; only
// kind 1 with a separator record becomes explicit.
ChainDelimiterOptions optionsOf(const InputEntry* file) {
  ChainDelimiterOptions options = vhdelimiteroptions_default();
  const SeparatorText* separator = file->fieldSeparator;
  if (file->separatorMode == kOptionsGiven && separator != nullptr &&
      separator->separatorKind == 1) {
    options.kind = kOptionsExplicit;
    options.bytes = separator->bytes;
    options.length = separator->length;
    options.encoding = separator->encoding;
  }
  return options;
}

// The encoding is not compared, so legs with equal kind and bytes count as alike even when their
// encodings differ. The length test keeps memcmp away from the byte pointers when there is nothing
// to compare.
bool alike(const ChainDelimiterOptions& a, const ChainDelimiterOptions& b) {
  return a.kind == b.kind && a.length == b.length &&
         (a.length <= 0 || std::memcmp(a.bytes, b.bytes, static_cast<size_t>(a.length)) == 0);
}
}  // namespace

ChainDelimiterOptions vhdelimiteroptions_default() {
  return ChainDelimiterOptions{kOptionsBlankSeparated, " ", 1, kDelimiterAscii};
}

void vhdelimiteroptions_of_chain(const InputEntry* first, const InputEntry* last, int32_t* state,
                                 ChainDelimiterOptions* options) {
  *options = vhdelimiteroptions_default();
  bool met = false;
  for (const InputEntry* file = first; file != nullptr; file = file->next) {
    // Any mode other than not applicable sets the state to given, even when the file names no
    // separator and the result stays at the blank default.
    if (file->separatorMode != kOptionsNotApplicable) {
      met = true;
      const ChainDelimiterOptions own = optionsOf(file);
      // A blank-separated file does not end the search. With a blank file followed by one giving
      // ";", the chain's options are ";".
      if (own.kind != kOptionsBlankSeparated) {
        *options = own;
        break;
      }
    }
    // Tested after the file has been looked at, so last itself is included; a null last never
    // matches and the walk runs to the chain's end.
    if (file == last) break;
  }
  *state = met ? kOptionsGiven : kOptionsNotApplicable;
}

void vhdelimiteroptions_of_chain_with_enclosing(const InputEntry* first, const InputEntry* last,
                                                int32_t* state, ChainDelimiterOptions* options,
                                                const TextListNode** pairs) {
  vhdelimiteroptions_of_chain(first, last, state, options);
  *pairs = nullptr;
  // Without an applicable file there are no pairs to look for, and the caller gets the null set
  // above.
  if (*state != kOptionsGiven) return;
  for (const InputEntry* file = first; file != nullptr; file = file->next) {
    if (file->separatorMode != kOptionsNotApplicable && file->enclosingCharacters != nullptr) {
      *pairs = file->enclosingCharacters;
      return;
    }
    if (file == last) break;
  }
}

void vhdelimiteroptions_of_output(const OutputEntry* output, const InputEntry* chain,
                                  int32_t* state, ChainDelimiterOptions* options,
                                  const TextListNode** pairs) {
  if (output == nullptr || state == nullptr || options == nullptr)
    reportInternalError("VHDelimiterOptions", 461);
  if (pairs != nullptr) {
    vhdelimiteroptions_of_chain_with_enclosing(chain, nullptr, state, options, pairs);
  } else {
    vhdelimiteroptions_of_chain(chain, nullptr, state, options);
  }
  const SeparatorText* separator = output->fieldSeparator;
  // An output's own separator replaces the chain's completely: the options go back to the default
  // first, so an output stating blanks does not keep an explicit ";" from the chain. Pairs found
  // in the chain stay as they are.
  if (output->separatorMode == kOptionsGiven && separator != nullptr) {
    *options = vhdelimiteroptions_default();
    if (separator->separatorKind == 1) {
      options->kind = kOptionsExplicit;
      options->bytes = separator->bytes;
      options->length = separator->length;
      options->encoding = separator->encoding;
    }
    *state = kOptionsGiven;
  }
}

void vhdelimiteroptions_set_output_default(OutputEntry* output, const TaskDefinition* task) {
  if (output == nullptr || task == nullptr) reportInternalError("VHDelimiterOptions", 480);
  // This also makes a repeated call harmless once the mode has become given, but inputs changed
  // after that no longer reach the output.
  if (output->separatorMode == kOptionsGiven) return;
  int32_t state = kOptionsNotApplicable;
  ChainDelimiterOptions options{};
  vhdelimiteroptions_of_chain(task->inputList.head, nullptr, &state, &options);
  auto* separator = static_cast<SeparatorText*>(vhgtmps(sizeof(SeparatorText)));
  // Kind 0 with the default blank reads back as blank-separated in vhdelimiteroptions_of_output,
  // so the stored record and the options agree.
  separator->separatorKind = options.kind == kOptionsExplicit ? 1 : 0;
  // Only the pointer is stored; the output shares its bytes with the input's separator or with the
  // default's literal.
  separator->bytes = options.bytes;
  separator->length = options.length;
  separator->encoding = options.encoding;
  output->fieldSeparator = separator;
  output->separatorMode = state;
}

const InputEntry* vhdelimiteroptions_find(const InputEntry* chain) {
  for (const InputEntry* file = chain; file != nullptr; file = file->next) {
    if (file->separatorMode != kOptionsNotApplicable) return file;
  }
  return nullptr;
}

const InputEntry* vhdelimiteroptions_find_explicit(const InputEntry* chain) {
  for (const InputEntry* file = chain; file != nullptr; file = file->next) {
    if (file->separatorMode != kOptionsNotApplicable &&
        optionsOf(file).kind == kOptionsExplicit) {
      return file;
    }
  }
  return nullptr;
}

bool vhdelimiteroptions_all_single_byte(const InputEntry* chain) {
  for (const InputEntry* file = chain; file != nullptr; file = file->next) {
    // Unlike the searches above, a file whose options are not applicable is not passed over here
    // but makes the answer false.
    if (file->separatorMode == kOptionsNotApplicable) return false;
    const ChainDelimiterOptions own = optionsOf(file);
    if (own.kind != kOptionsExplicit || own.length != 1) return false;
  }
  return true;
}

void vhdelimiteroptions_of_join(const ChainDelimiterOptions* legs, int32_t count,
                                ChainDelimiterOptions* options) {
  *options = count > 0 ? legs[0] : vhdelimiteroptions_default();
  // Comparing every leg with the first is enough, since equal kind and bytes carry over from leg
  // to leg. Legs ";", ";" and "," stop at the third and give kind 2; a single leg is returned as
  // it is.
  for (int32_t i = 1; i < count; ++i) {
    if (!alike(legs[0], legs[i])) {
      *options = ChainDelimiterOptions{kOptionsLegsDiffer, kNulByte, 1, kDelimiterAscii};
      return;
    }
  }
}

int vhdelimiteroptions_check_conflicts(const TextListNode* pairs,
                                       const ChainDelimiterOptions* options,
                                       const TextPosition* place) {
  // Only an explicit, non-empty separator is checked, which also guarantees that the first byte
  // read below exists.
  if (options == nullptr || options->kind != kOptionsExplicit || options->length <= 0) return 0;
  const char first = options->bytes[0];
  for (const TextListNode* pair = pairs; pair != nullptr; pair = pair->next) {
    if (pair->text == nullptr || pair->length < 1) continue;
    const char opening = pair->text[0];
    // A pair without a second text closes with its opening character.
    const char closing = pair->secondText != nullptr ? pair->secondText[0] : opening;
    // Only the separator's first byte counts: "';" conflicts with a pair opened by ', while ";'"
    // does not. The first conflict ends the check, so at most one message is reported per call.
    if (first == opening || first == closing) {
      vhck_report(kMsgEnclosingPrefixesSeparator, 32, place);
      return 1;
    }
  }
  return 0;
}
