// Delimiter options of file chains, outputs and join legs: which separator a chain of input files
// is cut by (the first file that gives one decides), the common options of the legs of a join,
// and the check that an enclosing character does not begin the field separator.
//
// Options here are the Part's view of a file's delimiters: kind 0 blank-separated, 1 an explicit
// separator, 2 the legs of a join differ (their joined records carry the byte 0 between sides).
#pragma once

#include <cstdint>

struct InputEntry;
struct OutputEntry;
struct SeparatorText;
struct TextListNode;
struct TextPosition;
struct TaskDefinition;

constexpr int32_t kOptionsBlankSeparated = 0;
constexpr int32_t kOptionsExplicit = 1;
constexpr int32_t kOptionsLegsDiffer = 2;

// The states of a chain's options: 0 not given, 1 given, 2 not applicable.
constexpr int32_t kOptionsNotGiven = 0;
constexpr int32_t kOptionsGiven = 1;
constexpr int32_t kOptionsNotApplicable = 2;

struct ChainDelimiterOptions {
  int32_t kind;
  const char* bytes;     // ASCII
  int32_t length;
  int32_t encoding;      // 8 ASCII
};

// The default options: blank-separated, the one-byte separator " " in ASCII.
ChainDelimiterOptions vhdelimiteroptions_default();

// The options of the chain from first to last (both included; a null last: to the chain's end):
// files whose options are not applicable are passed over; the first file that gives a separator
// gives its kind, bytes, length and encoding. *state is 1 when a file was met, else 2.
void vhdelimiteroptions_of_chain(const InputEntry* first, const InputEntry* last, int32_t* state,
                                 ChainDelimiterOptions* options);

// The same, with the chain's enclosing pairs (those of the file that gave the options, else of
// the first file with pairs) when the state is 1; none otherwise.
void vhdelimiteroptions_of_chain_with_enclosing(const InputEntry* first, const InputEntry* last,
                                                int32_t* state, ChainDelimiterOptions* options,
                                                const TextListNode** pairs);

// The first file of a chain whose options apply (state other than 2), or null.
const InputEntry* vhdelimiteroptions_find(const InputEntry* chain);

// The same, with the chain's enclosing pairs (those of the file that gave the options, else of
// the first file with pairs) when the state is 1; none otherwise.
void vhdelimiteroptions_of_chain_with_enclosing(const InputEntry* first, const InputEntry* last,
                                                int32_t* state, ChainDelimiterOptions* options,
                                                const TextListNode** pairs);

// The first file of a chain whose options apply and give an explicit separator, or null.
const InputEntry* vhdelimiteroptions_find_explicit(const InputEntry* chain);

// True when every file of the chain has explicit options with a one-byte separator (an empty
// chain answers true).
bool vhdelimiteroptions_all_single_byte(const InputEntry* chain);

// The options an output's records are written with: the chain's (with its enclosing pairs when
// pairs is given), replaced by the output's own separator when the output gives one (state 1).
void vhdelimiteroptions_of_output(const OutputEntry* output, const InputEntry* chain,
                                  int32_t* state, ChainDelimiterOptions* options,
                                  const TextListNode** pairs);
// An output that states no separator of its own (state other than 1) takes the options of the
// task's input chain: their state, and as its separator the chain's explicit separator, or the
// default blank when the chain is blank-separated. An output with its own keeps it.
void vhdelimiteroptions_set_output_default(OutputEntry* output, const TaskDefinition* task);

// The common options of the legs of a join (count legs' options): all alike (same kind and
// separator bytes) give those options, else kind 2 with the one-byte separator 0 in ASCII.
void vhdelimiteroptions_of_join(const ChainDelimiterOptions* legs, int32_t count,
                                ChainDelimiterOptions* options);

// Message 3073 (severity 32) at the place when an explicit separator's first byte is the opening
// or the closing character of an enclosing pair of the list. Returns 1 when it was reported.
int vhdelimiteroptions_check_conflicts(const TextListNode* pairs,
                                       const ChainDelimiterOptions* options,
                                       const TextPosition* place);
