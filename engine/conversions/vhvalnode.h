// Builders of the value nodes that conversion chains are made of: fitting, cutting, converting,
// scaling, canonical-text, formatting and numeric-text nodes. Each node owns the per-record
// buffers it is given (general area; a worker's clone gets its own copies) and takes its input
// descriptor in the child slot of its kind.
#pragma once

#include <cstdint>

#include "engine/definitions/ProcessingDescriptor.h"

// A fitting node (kind 5): the source cut or padded to length; the node takes over the source's
// blank and pad patterns. clone null: the common callback of nodes with buffers.
ProcessingDescriptor* vh_new_fit_node(ProcessingDescriptor* source, int32_t length,
                                      uint8_t padByte, DescriptorCloneProc clone);

// A cutting node (kind 6): the source cut to at most length bytes.
ProcessingDescriptor* vh_new_cut_node(ProcessingDescriptor* source, int32_t length,
                                      DescriptorCloneProc clone);

// A conversion node (kind 1): a source buffer of sourceLength when padSource is set, a target
// buffer of targetLength (bits when bitTarget is set); the source's code and the pad byte and
// blank pattern given. The caller stores the routine.
ProcessingDescriptor* vh_new_conversion_node(int32_t sourceLength, int padSource,
                                             int32_t targetLength, int bitTarget,
                                             ProcessingDescriptor* source, int32_t sourceCode,
                                             uint8_t padByte, const PadText* blank,
                                             DescriptorCloneProc clone);

// A converted numeric node (kind 20): the source as edited numeric of its natural length,
// aligned by scaleDifference (the source's scale less the target's), then converted to the
// target code and length. A target length of 0 takes the aligned text's converted length, which
// *outLength receives either way. A target of code 16 needs no second routine.
ProcessingDescriptor* vh_new_scaled_numeric_node(int32_t sourceCode, int32_t sourceLength,
                                                 int padSource, ProcessingDescriptor* source,
                                                 int32_t scaleDifference, int32_t targetCode,
                                                 int32_t targetLength, int32_t* outLength,
                                                 DescriptorCloneProc clone);

// A canonical-text node (kind 13) whose text routine gives the canonical text of the code
// (character, leading separate sign, edited numeric, scientific notation); length is the
// largest value it reads.
ProcessingDescriptor* vh_new_canonical_node(ProcessingDescriptor* source, int32_t code,
                                            const void* attributes, int32_t length,
                                            DescriptorCloneProc clone);

// A formatting node (kind 11): a numeric text written as edited numeric of targetLength with
// the integer and fraction digit counts (grouping on).
ProcessingDescriptor* vh_new_format_node(ProcessingDescriptor* source, int32_t integerDigits,
                                         int32_t fractionDigits, int32_t sourceLength,
                                         int32_t targetLength, DescriptorCloneProc clone);

// A numeric text node (kind 12): the source (padded to workLength when padSource is set) written
// by the numeric text routine; resultLength above 0 aligns the text into edited numeric of that
// length, 0 leaves the numeric text as the value.
ProcessingDescriptor* vh_new_numeric_text_node(ProcessingDescriptor* source, uint8_t padByte,
                                               void* numericTextRoutine,
                                               int32_t sourceLength, int padSource,
                                               int32_t workLength, int32_t resultLength,
                                               DescriptorCloneProc clone);

// A date reformat node (kind 32): a datetime read by the source mask's DateMaskRecord and
// written by the target mask's, padded with blanks to targetLength (maximumLength the longest
// text the target mask gives). A value the source mask does not read fails with 975.
ProcessingDescriptor* vh_new_date_reformat_node(ProcessingDescriptor* source,
                                                const void* sourceMask, const void* targetMask,
                                                int32_t targetLength, int32_t maximumLength);
