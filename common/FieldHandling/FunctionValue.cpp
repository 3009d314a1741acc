// Function values; see FunctionValue.h.
#include "common/FieldHandling/FunctionValue.h"

#include <cstring>
#include <type_traits>
#include <typeinfo>

#include "common/FieldHandling/DelimitedFieldIterator.h"
#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/FieldHandling/DelimitedFieldValue.h"
#include "common/FieldHandling/EnclosedDelimitedFieldValue.h"
#include "common/FieldHandling/EnclosedFieldScanner.h"
#include "common/FieldHandling/FieldValuePlaces.h"
#include "common/Generic/Utilities/InternalError.h"

namespace {

constexpr const char* kCompressSource = "common/FieldHandling CompressCharacterValueFunction";

// A length that grows: wanted, or twice the current one when wanted would not grow it.
uint32_t grown(uint64_t wanted, uint32_t current) {
  if (wanted <= current) wanted = 2ULL * current + 1;
  return wanted > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<uint32_t>(wanted);
}

bool isEnclosed(const ValueExtractionInformation& information) {
  return information.enclosureAnalysis != nullptr && information.enclosureAnalysis->enclosed != 0;
}

void markNotEnclosed(ValueExtractionInformation& out) {
  if (out.enclosureAnalysis != nullptr) out.enclosureAnalysis->enclosed = 0;
}

constexpr EnclosureAnalysis kNotEnclosed{};

#if defined(__SSE2__)
// The n bytes of short content at content with closing bytes reduced in steps into out, which
// value then holds (0).
[[gnu::noinline]] int reduceContentInSteps(const unsigned char* content, uint32_t n,
                                           unsigned char closing, unsigned char* out,
                                           ValueSlice& value) {
  value = ValueSlice{out, reduceShortNarrowContentInSteps(content, n, closing, out)};
  return ValueDescriptor::kFound;
}

// The n bytes of short content at content with closing bytes (marks, bit 0 for the first)
// reduced into out, which value then holds (0); out of line, as the rarer road of a reduce. The
// content reduced in steps is reached by a jump, so that this road keeps nothing across a call.
[[gnu::noinline]] int reduceMarkedContent(const unsigned char* content, uint32_t n,
                                          uint64_t marks, unsigned char closing,
                                          unsigned char* out, ValueSlice& value) {
  if (!dropsOneMarkedByte(n, marks)) return reduceContentInSteps(content, n, closing, out, value);
  value = ValueSlice{out, dropFirstMarkedByte(content, n, marks, out)};
  return ValueDescriptor::kFound;
}
#endif

// The transformation of a short value the function value writes in one pass (0), or -1 when it
// has none for this value: only enclose and reduce have one.
template <class Function>
int transformShortValue(const Function&, const ValueSlice&, const EnclosureAnalysis&, ValueSlice&,
                        ValueSlice&, ValueExtractionInformation&) {
  return -1;
}
template <>
inline int transformShortValue(const EncloseValueFunction& function, const ValueSlice& argument,
                        const EnclosureAnalysis& analysis, ValueSlice& work, ValueSlice& value,
                        ValueExtractionInformation& out) {
  return function.encloseShortValue(argument, analysis, work, value, out);
}
template <>
[[gnu::always_inline]] inline int transformShortValue(const ReduceValueFunction& function,
                                                      const ValueSlice& argument,
                                                      const EnclosureAnalysis& analysis,
                                                      ValueSlice& work, ValueSlice& value,
                                                      ValueExtractionInformation& out) {
  return function.reduceShortValue(argument, analysis, [&work] { return work; }, value, out);
}

// Where a plain positional argument lies (a value of that class itself, not of one derived from
// it): read by the function value without a call.
FunctionValue::ArgumentPlace placeOf(const ValueDescriptor& argument) {
  if (typeid(argument) != typeid(PositionalFieldValue)) return FunctionValue::ArgumentPlace{};
  const auto& positional = static_cast<const PositionalFieldValue&>(argument);
  return FunctionValue::ArgumentPlace{true, positional.hasEnd(), positional.getStartOffset(),
                                      positional.getEndOffset()};
}

// The reduced value of an enclosed delimited value within one field (of that class itself):
// reduce reads its content through it.
const ReducedDelimitedFieldValue* contentOf(const ValueDescriptor& argument) {
  if (typeid(argument) != typeid(EnclosedDelimitedFieldValue)) return nullptr;
  return static_cast<const EnclosedDelimitedFieldValue&>(argument).singleFieldContent();
}

}  // namespace

FunctionValue::FunctionValue(const ValueDescriptor& argument)
    : Value(argument.getValueFormat()),
      argument_(cloneValueDescriptor(argument)),
      place_(placeOf(*argument_)) {}

FunctionValue::FunctionValue(const FunctionValue& other)
    : Cloneable(other),
      Value(other),
      argument_(cloneValueDescriptor(*other.argument_)),
      place_(other.perElement_ ? ArgumentPlace{} : placeOf(*argument_)),
      perElement_(other.perElement_),
      wholeValueRoad_(other.wholeValueRoad_),
      wholeValueRoadClosed_(other.wholeValueRoadClosed_),
      hasSeparator_(other.hasSeparator_),
      outputSeparator_(other.outputSeparator_) {}

FunctionValue::~FunctionValue() { delete argument_; }

void FunctionValue::setElementMode(int perElement, const char* separator) {
  perElement_ = perElement != 0;
  wholeValueRoad_ = !perElement_ && !wholeValueRoadClosed_;
  // The argument is read in place only outside element mode: one test on the usual road.
  place_ = perElement_ ? ArgumentPlace{} : placeOf(*argument_);
  hasSeparator_ = separator != nullptr;
  outputSeparator_ = separator != nullptr ? separator : "";
}

template <class Function>
inline int FunctionValue::extractThrough(const unsigned char* record, uint32_t recordLength,
                                         const ProcessedRecordInformation* information,
                                         ValueSlice& work, ValueSlice& value,
                                         ValueExtractionInformation& extraction,
                                         uint32_t argumentShare, bool missingStaysMissing) const {
  const uint32_t argumentLength = work.length / argumentShare;
  ValueSlice argumentWork{work.data, argumentLength};
  ValueSlice resultWork{work.data + argumentLength, work.length - argumentLength};
  // Only what an argument may leave is reset: an argument need not write its missing fields or
  // raw bytes, and it writes the analysis (all of it) only when it marks the value enclosed.
  EnclosureAnalysis analysis;
  analysis.enclosed = 0;
  ValueExtractionInformation argumentInformation;
  argumentInformation.bitPosition = 0;
  argumentInformation.missingFieldCount = 0;
  argumentInformation.rawStart = nullptr;
  argumentInformation.rawLength = 0;
  argumentInformation.enclosureAnalysis = &analysis;
  // Only element mode reads the argument's separators; otherwise the argument describes them
  // straight to the caller.
  SeparatorDescription separators;
  SeparatorDescription* described = extraction.separatorDescription;
  if (perElement_) {
    separators = SeparatorDescription{};
    described = &separators;
  }
  argumentInformation.separatorDescription = described;
  argumentInformation.context = extraction.context;
  ValueSlice argument{};
  const int answer = argument_->extractValue(record, recordLength, information, argumentWork,
                                             argument, argumentInformation);
  if (answer == kFound && !perElement_) {
    // The usual case: a short value transformed in one pass.
    extraction.missingFieldCount = argumentInformation.missingFieldCount;
    extraction.rawStart = argumentInformation.rawStart;
    extraction.rawLength = argumentInformation.rawLength;
    extraction.bitPosition = 0;
    if (transformShortValue(*static_cast<const Function*>(this), argument, analysis, resultWork,
                            value, extraction) == kFound) {
      return kFound;
    }
  }
  return finishThrough<Function>(answer, argument, argumentInformation, argumentWork, resultWork,
                                 work, value, extraction, argumentShare, missingStaysMissing);
}

template <class Function>
int FunctionValue::extractThroughOutOfLine(const unsigned char* record, uint32_t recordLength,
                                           const ProcessedRecordInformation* information,
                                           ValueSlice& work, ValueSlice& value,
                                           ValueExtractionInformation& extraction,
                                           uint32_t argumentShare,
                                           bool missingStaysMissing) const {
  return extractThrough<Function>(record, recordLength, information, work, value, extraction,
                                  argumentShare, missingStaysMissing);
}

template <class Function>
int FunctionValue::finishThrough(int answer, ValueSlice& argument,
                                 ValueExtractionInformation& argumentInformation,
                                 const ValueSlice& argumentWork, ValueSlice& resultWork,
                                 ValueSlice& work, ValueSlice& value,
                                 ValueExtractionInformation& extraction, uint32_t argumentShare,
                                 bool missingStaysMissing) const {
  SeparatorDescription* described = argumentInformation.separatorDescription;
  if (answer == kWorkTooSmall) {
    work.length = grown(static_cast<uint64_t>(argumentShare) * argumentWork.length, work.length);
    value = ValueSlice{work.data, 0};
    return kWorkTooSmall;
  }
  if (answer != kFound && answer != kMissing) return strangeAnswer(answer);
  extraction.missingFieldCount = argumentInformation.missingFieldCount;
  extraction.rawStart = argumentInformation.rawStart;
  extraction.rawLength = argumentInformation.rawLength;
  extraction.bitPosition = 0;
  if (answer == kMissing) {
    // A missing value describes no separators.
    if (described != nullptr) *described = SeparatorDescription{};
    if (missingStaysMissing) {
      value = argument;
      markNotEnclosed(extraction);
      return kMissing;
    }
    // Compress and enclose make a value of a missing argument: the empty one.
    argument = ValueSlice{resultWork.data, 0};
    *argumentInformation.enclosureAnalysis = EnclosureAnalysis{};
  }
  // In element mode the argument described its separators into a description of its own.
  const bool eachElement = perElement_ && described->configured;
  if (perElement_ && extraction.separatorDescription != nullptr) {
    *extraction.separatorDescription = *described;
  }
  const int transformed =
      eachElement
          ? transformEachElement(argument, argumentInformation, resultWork, value, extraction)
          : static_cast<const Function*>(this)->Function::transformValue(
                argument, argumentInformation, resultWork, value, extraction);
  if (transformed == kWorkTooSmall) {
    work.length = grown(2ULL * resultWork.length, work.length);
    value = ValueSlice{work.data, 0};
    return kWorkTooSmall;
  }
  return transformed;
}

int FunctionValue::transformEachElement(const ValueSlice& argument,
                                        const ValueExtractionInformation& argumentInformation,
                                        ValueSlice& work, ValueSlice& value,
                                        ValueExtractionInformation& out) const {
  const SeparatorDescription& separators = *argumentInformation.separatorDescription;
  const char* joiner = separators.separator;
  uint32_t joinerLength = separators.separatorLength;
  if (hasSeparator_) {
    joiner = outputSeparator_.data();
    joinerLength = static_cast<uint32_t>(outputSeparator_.size());
    if (out.separatorDescription != nullptr) {
      out.separatorDescription->configured = false;
      out.separatorDescription->enclosed = nullptr;
    }
  }
  const bool blankRuns = !hasSeparator_ && separators.kind == 0;
  const uint32_t blankSize = separators.scanner != nullptr
                                 ? static_cast<uint32_t>(separators.scanner->blank().size())
                                 : 0;
  uint32_t written = 0;
  const auto overflow = [&](uint64_t wanted) {
    uint64_t largest = work.length;
    if (written + wanted > largest) largest = written + wanted;
    if (argument.length > largest) largest = argument.length;
    work.length = grown(2 * largest, work.length);
    value = ValueSlice{work.data, 0};
    return kWorkTooSmall;
  };
  DelimitedFieldIterator fields(separators);
  fields.reset(argument.data, argument.length);
  bool first = true;
  while (fields.nextField()) {
    ValueSlice field{};
    EnclosureAnalysis fieldAnalysis{};
    ValueExtractionInformation fieldInformation{};
    fieldInformation.enclosureAnalysis = &fieldAnalysis;
    fields.getCurrentField(field, fieldInformation);
    uint32_t joined = 0;
    if (!first) {
      if (work.length - written < joinerLength) return overflow(joinerLength);
      if (joinerLength != 0) std::memcpy(work.data + written, joiner, joinerLength);
      written += joinerLength;
      joined = joinerLength;
    }
    first = false;
    ValueSlice room{work.data + written, work.length - written};
    ValueSlice element{};
    EnclosureAnalysis elementAnalysis{};
    ValueExtractionInformation elementInformation{};
    elementInformation.enclosureAnalysis = &elementAnalysis;
    if (transformValue(field, fieldInformation, room, element, elementInformation) ==
        kWorkTooSmall) {
      return overflow(room.length);
    }
    if (blankRuns && joined != 0 && blankSize != 0 && element.length >= blankSize &&
        (std::memcmp(element.data, separators.scanner->blank().data(), blankSize) == 0 ||
         (separators.scanner->tab().size() == blankSize &&
          std::memcmp(element.data, separators.scanner->tab().data(), blankSize) == 0))) {
      written -= joined;  // the element's own leading blank separates it
    }
    if (element.length > work.length - written) return overflow(element.length);
    if (element.data != work.data + written && element.length != 0) {
      std::memmove(work.data + written, element.data, element.length);
    }
    written += element.length;
  }
  value = ValueSlice{work.data, written};
  out.missingFieldCount = argumentInformation.missingFieldCount;
  out.rawStart = argumentInformation.rawStart;
  out.rawLength = argumentInformation.rawLength;
  markNotEnclosed(out);
  // Trimmed elements no longer carry the blanks that separated them.
  if (trimsElements() && out.separatorDescription != nullptr &&
      out.separatorDescription->kind == 0) {
    out.separatorDescription->kind = 1;
  }
  return kFound;
}

CompressCharacterValueFunction::CompressCharacterValueFunction(const ValueDescriptor& argument,
                                                               const char* pad,
                                                               uint32_t padLength,
                                                               uint32_t width)
    : FunctionValue(argument), width_(width <= 1 ? 1 : static_cast<int32_t>(width)) {
  const auto w = static_cast<uint32_t>(width_);
  if (w == 1) {
    if (padLength == 0) {
      pad_ = " \t";
    } else {
      pad_.assign(pad, 1);
      pad_.push_back(padLength >= 2 ? pad[1] : pad[0]);
    }
    markTwoCharacters(pad_.data(), table_);
  } else {
    if (padLength == 0 || pad == nullptr) reportInternalError(kCompressSource, 83);
    // One character given stands for both.
    pad_.assign(pad, padLength >= w ? w : padLength);
    pad_.resize(w, '\0');
    if (padLength >= 2 * w) {
      pad_.append(pad + w, w);
    } else {
      pad_.append(pad_.substr(0, w));
    }
  }
  initCharacterSetDescriptor(width_, pad_.data(), table_, &characters_);
}

CompressCharacterValueFunction::CompressCharacterValueFunction(
    const CompressCharacterValueFunction& other)
    : Cloneable(other), FunctionValue(other), width_(other.width_), pad_(other.pad_) {
  std::memcpy(table_, other.table_, sizeof table_);
  initCharacterSetDescriptor(width_, pad_.data(), table_, &characters_);
}

int CompressCharacterValueFunction::strangeAnswer(int) const {
  reportInternalError(kCompressSource, 254);
}

bool CompressCharacterValueFunction::isPad(const unsigned char* at) const {
  const auto w = static_cast<size_t>(width_);
  return std::memcmp(at, characters_.first, w) == 0 || std::memcmp(at, characters_.second, w) == 0;
}

ValueSlice CompressCharacterValueFunction::trimPadCharacters(const unsigned char* bytes,
                                                             uint32_t length) const {
  const unsigned char* from = bytes;
  const unsigned char* to = bytes + length;
  if (width_ == 1) {
    while (from < to && table_[*from] != 0) ++from;
    while (to > from && table_[to[-1]] != 0) --to;
  } else {
    const auto w = static_cast<uint32_t>(width_);
    // Whole characters only: bytes left over at the end are never trimmed.
    to = bytes + length - length % w;
    const unsigned char* tail = bytes + length;
    const bool ragged = tail != to;
    while (to - from >= w && isPad(from)) from += w;
    if (!ragged) {
      while (to - from >= w && isPad(to - w)) to -= w;
    } else {
      to = tail;
    }
  }
  return ValueSlice{const_cast<unsigned char*>(from), static_cast<uint32_t>(to - from)};
}

int CompressCharacterValueFunction::trimInsideEnclosing(const ValueSlice& argument,
                                                        const EnclosureAnalysis& analysis,
                                                        ValueSlice& work, ValueSlice& value,
                                                        ValueExtractionInformation& out) const {
  const uint32_t n = analysis.width > 0 ? static_cast<uint32_t>(analysis.width) : 1;
  const auto clamp = [&](int64_t at) {
    return static_cast<uint32_t>(at < 0 ? 0 : (at > argument.length ? argument.length : at));
  };
  const uint32_t opening = clamp(analysis.openingOffset);
  const uint32_t contentStart = clamp(static_cast<int64_t>(analysis.openingOffset) + n);
  uint32_t contentEnd = clamp(analysis.closingOffset);
  if (contentEnd < contentStart) contentEnd = contentStart;
  const ValueSlice content =
      trimPadCharacters(argument.data + contentStart, contentEnd - contentStart);
  const bool closed = analysis.open == 0 && static_cast<uint64_t>(contentEnd) + n <= argument.length;
  const unsigned char* closing =
      closed ? argument.data + contentEnd : reinterpret_cast<const unsigned char*>(analysis.closing);
  const bool untouched = content.length == contentEnd - contentStart;
  if (untouched && closed && analysis.closing != nullptr &&
      std::memcmp(closing, analysis.closing, n) == 0) {
    value = ValueSlice{argument.data + opening, contentEnd + n - opening};
  } else {
    const uint64_t needed = static_cast<uint64_t>(content.length) + 2 * n;
    if (work.length < needed) {
      work.length = static_cast<uint32_t>(needed);
      value = ValueSlice{work.data, 0};
      return kWorkTooSmall;
    }
    std::memcpy(work.data, argument.data + opening,
                opening + n <= argument.length ? n : argument.length - opening);
    if (content.length != 0) std::memmove(work.data + n, content.data, content.length);
    if (closing != nullptr) std::memcpy(work.data + n + content.length, closing, n);
    value = ValueSlice{work.data, static_cast<uint32_t>(needed)};
  }
  if (out.enclosureAnalysis != nullptr) {
    EnclosureAnalysis& result = *out.enclosureAnalysis;
    result = analysis;
    result.enclosed = 1;
    result.opening = reinterpret_cast<const char*>(value.data);
    result.openingOffset = 0;
    result.open = 0;
    result.closingOffset = static_cast<int32_t>(value.length - n);
  }
  return kFound;
}

int CompressCharacterValueFunction::transformValue(
    const ValueSlice& argument, const ValueExtractionInformation& argumentInformation,
    ValueSlice& work, ValueSlice& value, ValueExtractionInformation& out) const {
  out.rawStart = argumentInformation.rawStart;
  out.rawLength = argumentInformation.rawLength;
  if (isEnclosed(argumentInformation)) {
    return trimInsideEnclosing(argument, *argumentInformation.enclosureAnalysis, work, value, out);
  }
  value = trimPadCharacters(argument.data, argument.length);
  markNotEnclosed(out);
  return kFound;
}

int CompressCharacterValueFunction::extractValue(const unsigned char* record,
                                                 uint32_t recordLength,
                                                 const ProcessedRecordInformation* information,
                                                 ValueSlice& work, ValueSlice& value,
                                                 ValueExtractionInformation& extraction) const {
  return extractThrough<CompressCharacterValueFunction>(record, recordLength, information, work,
                                                        value, extraction, 2, false);
}

EncloseValueFunction::EncloseValueFunction(const ValueDescriptor& argument, const char* opening,
                                           const char* closing, uint32_t length)
    : FunctionValue(argument),
      opening_(opening),
      closing_(closing),
      length_(length == 0 ? 1 : static_cast<int32_t>(length)) {}

int EncloseValueFunction::transformValue(const ValueSlice& argument,
                                         const ValueExtractionInformation& argumentInformation,
                                         ValueSlice& work, ValueSlice& value,
                                         ValueExtractionInformation& out) const {
  const uint32_t outputLength = work.length / 3 * 2;
  // Member by member: the argument was just written that way, and one wide load of it would
  // wait for both stores to finish.
  ValueSlice plain{argument.data, argument.length};
  if (isEnclosed(argumentInformation)) {
    // An enclosed argument is freed of its enclosing characters first, not enclosed twice.
    ValueSlice decoded{work.data + outputLength, work.length - outputLength};
    if (decodeEnclosedField(argument.data, argument.length, argumentInformation, decoded,
                            plain) == kWorkTooSmall) {
      work.length = grown(3ULL * decoded.length, work.length);
      return kWorkTooSmall;
    }
  }
  const uint64_t needed = 2ULL * static_cast<uint32_t>(length_) + 2ULL * plain.length;
  if (outputLength < needed) {
    work.length = grown(3 * needed, work.length);
    value = ValueSlice{work.data, 0};
    return kWorkTooSmall;
  }
  const auto close = static_cast<unsigned char>(*closing_);
  // One-byte characters without a closing one inside, the usual case: nothing to double.
  if (length_ == 1 && !fieldHoldsByte(plain.data, plain.length, close)) {
    encloseNarrowPlainValue(plain.data, plain.length, static_cast<unsigned char>(*opening_), close,
                            work.data);
    value = ValueSlice{work.data, plain.length + 2};
    describeEncodedField(out.enclosureAnalysis, opening_, closing_, 1, 0, value.length);
    return kFound;
  }
  ValueSlice output{work.data, outputLength};
  encodeEnclosedField(plain.data, plain.length, opening_, closing_, length_, output, value, out);
  return kFound;
}

[[gnu::always_inline]] inline int EncloseValueFunction::encloseShortValue(
    const ValueSlice& argument, const EnclosureAnalysis& analysis, ValueSlice& resultWork,
    ValueSlice& value, ValueExtractionInformation& out) const {
#if defined(__SSE2__)
  // The text goes where transformValue writes it: the first two thirds of the result's share.
  // Its room, resultWork.length / 3 * 2 (rounded down), holds 2 n + 2 + kShortValueSlack bytes
  // (an even number) exactly when resultWork.length is at least 3 (n + 1 + kShortValueSlack / 2):
  // a multiplication by three instead of the division.
  static_assert(kShortValueSlack % 2 == 0);
  const uint32_t n = argument.length;
  if (length_ != 1 || analysis.enclosed != 0 || n < kShortValueFloor || n > kShortValueCeiling ||
      resultWork.length < 3 * (n + 1 + kShortValueSlack / 2)) {
    return -1;
  }
  int32_t doubled = 0;
  const uint32_t length =
      encloseShortNarrowValue(argument.data, n, static_cast<unsigned char>(*opening_),
                              static_cast<unsigned char>(*closing_), resultWork.data, &doubled);
  value = ValueSlice{resultWork.data, length};
  describeEncodedField(out.enclosureAnalysis, opening_, closing_, 1, doubled, length);
  return kFound;
#else
  return -1;
#endif
}

int EncloseValueFunction::extractValue(const unsigned char* record, uint32_t recordLength,
                                       const ProcessedRecordInformation* information,
                                       ValueSlice& work, ValueSlice& value,
                                       ValueExtractionInformation& extraction) const {
#if defined(__SSE2__)
  // The usual case: a plain positional argument read here, and a short value enclosed in one
  // pass where transformValue writes it: the first two thirds of the result's share, which is
  // what follows the argument's quarter of work. That room, resultWork / 3 * 2 (rounded down),
  // holds 2 n + 2 + kShortValueSlack bytes (an even number) exactly when resultWork is at least
  // 3 (n + 1 + kShortValueSlack / 2): a multiplication by three instead of the division. A value
  // with closing bytes is enclosed out of line, reached by a jump, so that this road keeps no
  // registers for its copy.
  static_assert(kShortValueSlack % 2 == 0);
  ValueSlice argument{};
  if (readPlainArgument(record, recordLength, argument)) {
    const uint32_t n = argument.length;
    const uint32_t argumentLength = work.length / 4;
    const uint32_t resultWork = work.length - argumentLength;
    if (length_ == 1 && n - kShortValueFloor <= kShortValueCeiling - kShortValueFloor &&
        resultWork >= 3 * (n + 1 + kShortValueSlack / 2)) {
      // As the argument's own extraction tells: no field missing, its bytes the raw ones.
      extraction.missingFieldCount = 0;
      extraction.rawStart = argument.data;
      extraction.rawLength = n;
      extraction.bitPosition = 0;
      unsigned char* out = work.data + argumentLength;
      const char* opening = opening_;
      const char* closing = closing_;
      const auto close = static_cast<unsigned char>(*closing);
      const ShortNarrowValue bytes(argument.data, n);
      const uint32_t marks = bytes.marks(close);
      value.data = out;
      if (marks != 0) return encloseMarkedValue(argument.data, n, marks, value, extraction);
      // No closing byte inside: nothing to double.
      describeEncodedField(extraction.enclosureAnalysis, opening, closing, 1, 0, n + 2);
      out[0] = static_cast<unsigned char>(*opening);
      bytes.copyTo(out + 1);
      out[n + 1] = close;
      value.length = n + 2;
      return kFound;
    }
  }
#endif
  return extractGeneral(record, recordLength, information, work, value, extraction);
}

#if defined(__SSE2__)
int EncloseValueFunction::encloseMarkedValue(const unsigned char* bytes, uint32_t n,
                                             uint32_t marks, ValueSlice& value,
                                             ValueExtractionInformation& extraction) const {
  if (!doublesOneMarkedByte(n, marks)) {
    return encloseMarkedValueInSteps(bytes, n, marks, value, extraction);
  }
  const uint32_t length = encloseDoublingFirstMarkedByte(
      bytes, n, marks, static_cast<unsigned char>(*opening_),
      static_cast<unsigned char>(*closing_), value.data);
  value.length = length;
  describeEncodedField(extraction.enclosureAnalysis, opening_, closing_, 1, 1, length);
  return kFound;
}

int EncloseValueFunction::encloseMarkedValueInSteps(const unsigned char* bytes, uint32_t n,
                                                    uint32_t marks, ValueSlice& value,
                                                    ValueExtractionInformation& extraction) const {
  int32_t doubled = 0;
  const uint32_t length = encloseMarkedShortNarrowValue(
      bytes, n, marks, static_cast<unsigned char>(*opening_),
      static_cast<unsigned char>(*closing_), value.data, &doubled);
  value.length = length;
  describeEncodedField(extraction.enclosureAnalysis, opening_, closing_, 1, doubled, length);
  return kFound;
}
#endif

int EncloseValueFunction::extractGeneral(const unsigned char* record, uint32_t recordLength,
                                         const ProcessedRecordInformation* information,
                                         ValueSlice& work, ValueSlice& value,
                                         ValueExtractionInformation& extraction) const {
  return extractThrough<EncloseValueFunction>(record, recordLength, information, work, value,
                                              extraction, 4, false);
}

ReduceValueFunction::ReduceValueFunction(const ValueDescriptor& argument)
    : FunctionValue(argument), content_(contentOf(*getArgument())) {
  // Such an argument's content is read through content_ instead.
  if (content_ != nullptr) closeWholeValueRoad();
}

ReduceValueFunction::ReduceValueFunction(const ReduceValueFunction& other)
    : Cloneable(other), FunctionValue(other), content_(contentOf(*getArgument())) {}

int ReduceValueFunction::reduce(const ValueSlice& argument,
                                const ValueExtractionInformation& argumentInformation,
                                ValueSlice& work, ValueSlice& value,
                                ValueExtractionInformation& out) {
  if (!isEnclosed(argumentInformation)) {
    value.data = argument.data;
    value.length = argument.length;
    markNotEnclosed(out);
    return kFound;
  }
  // Member by member: work was just written that way (see EncloseValueFunction::transformValue).
  ValueSlice decoded{work.data, work.length};
  if (decodeEnclosedField(argument.data, argument.length, argumentInformation, decoded, value) ==
      kWorkTooSmall) {
    work.length = grown(decoded.length, work.length);
    return kWorkTooSmall;
  }
  markNotEnclosed(out);
  return kFound;
}

int ReduceValueFunction::transformValue(const ValueSlice& argument,
                                        const ValueExtractionInformation& argumentInformation,
                                        ValueSlice& work, ValueSlice& value,
                                        ValueExtractionInformation& out) const {
  return reduce(argument, argumentInformation, work, value, out);
}

[[gnu::always_inline]] inline bool ReduceValueFunction::findShortContent(
    const ValueSlice& argument, const EnclosureAnalysis& analysis, const unsigned char*& content,
    uint32_t& n, unsigned char& closing) {
#if defined(__SSE2__)
  // Only a text with doubled closing characters is looked at; one without is its content in
  // place, which transformValue gives at no cost.
  if (analysis.enclosed == 0 || analysis.width > 1 || analysis.doubled == 0 ||
      analysis.closing == nullptr) {
    return false;
  }
  // The content between the opening and the closing character, as locateEnclosedContent finds
  // it when the analysis lies within the text (the usual case: nothing to cut); any other goes
  // the general way, which cuts it.
  // A closing offset before the content's start makes n wrap past the ceiling: one test for both.
  const uint32_t from = static_cast<uint32_t>(analysis.openingOffset) + 1;
  const auto end = static_cast<uint32_t>(analysis.closingOffset);
  if (analysis.openingOffset < 0 || end > argument.length) return false;
  n = end - from;
  if (n - kShortValueFloor > kShortValueCeiling - kShortValueFloor) return false;
  closing = static_cast<unsigned char>(*analysis.closing);
  content = argument.data + from;
  return true;
#else
  (void)argument;
  (void)analysis;
  (void)content;
  (void)n;
  (void)closing;
  return false;
#endif
}

template <class ResultWork>
[[gnu::always_inline]] inline int ReduceValueFunction::reduceShortValue(
    const ValueSlice& argument, const EnclosureAnalysis& analysis, const ResultWork& resultWork,
    ValueSlice& value, ValueExtractionInformation& out) {
#if defined(__SSE2__)
  const unsigned char* content = nullptr;
  uint32_t n = 0;
  unsigned char close = 0;
  if (!findShortContent(argument, analysis, content, n, close)) return -1;
  const uint64_t marks = ShortNarrowValue(content, n).marks(close);
  if (marks == 0) {
    // No closing byte inside after all: the content where it lies, as decodeEnclosedField's
    // copy would give it.
    markNotEnclosed(out);
    value = ValueSlice{const_cast<unsigned char*>(content), n};
    return kFound;
  }
  const ValueSlice share = resultWork();
  if (share.length < n + kShortValueSlack) return -1;
  // Marked before the copy, so that nothing but the result's place is kept across the call.
  markNotEnclosed(out);
  return reduceMarkedContent(content, n, marks, close, share.data, value);
#else
  (void)argument;
  (void)analysis;
  (void)resultWork;
  (void)value;
  (void)out;
  return -1;
#endif
}

int ReduceValueFunction::finishLent(int answer, ValueSlice& value, uint32_t argumentWorkLength,
                                    ValueSlice& work, ValueExtractionInformation& extraction) {
  if (answer == kWorkTooSmall) {
    work.length = grown(2ULL * argumentWorkLength, work.length);
    value = ValueSlice{work.data, 0};
    return kWorkTooSmall;
  }
  // Other answers are returned as they are; the missing fields and raw bytes the argument wrote
  // are the result's already.
  if (answer != kFound && answer != kMissing) return answer;
  if (answer == kMissing) {
    // A missing value describes no separators, and stays missing (the argument's value).
    if (extraction.separatorDescription != nullptr) {
      *extraction.separatorDescription = SeparatorDescription{};
    }
    markNotEnclosed(extraction);
    return kMissing;
  }
  const uint32_t argumentLength = work.length / 2;
  ValueSlice resultWork{work.data + argumentLength, work.length - argumentLength};
  const ValueSlice argument = value;
  if (reduce(argument, extraction, resultWork, value, extraction) == kWorkTooSmall) {
    work.length = grown(2ULL * resultWork.length, work.length);
    value = ValueSlice{work.data, 0};
    return kWorkTooSmall;
  }
  return kFound;
}

[[gnu::noinline]] int ReduceValueFunction::extractContent(
    const unsigned char* record, uint32_t recordLength,
    const ProcessedRecordInformation* information, ValueSlice& work, ValueSlice& value,
    ValueExtractionInformation& extraction) const {
  // The enclosed value would read its content into the first third of the argument's share,
  // enclose it again when the field was enclosed, and this value would take that text apart:
  // the content is the result. The shares are the ones the enclosed value is given, so that a
  // share too small asks for what it would ask for. The caller's information is lent to the
  // content as to any argument; the content writes the missing fields, the raw bytes and the
  // separators, nothing else.
  const uint32_t argumentLength = work.length / 2;
  ValueSlice contentWork{work.data, argumentLength / 3};
  EnclosureAnalysis analysis;
  extraction.bitPosition = 0;
  const int answer = content_->extractReduced(record, recordLength, information, contentWork,
                                              value, extraction, analysis);
  if (answer == kFound) {
    // Enclosing characters of several bytes are enclosed again and taken apart as the general
    // way does it, whose doubling and undoubling count whole characters.
    if (analysis.enclosed != 0 && analysis.width > 1) {
      return extractThroughOutOfLine<ReduceValueFunction>(record, recordLength, information, work,
                                                          value, extraction, 2, true);
    }
    markNotEnclosed(extraction);
    return kFound;
  }
  // The enclosed value grows by three times its content's new share.
  const uint64_t asked = static_cast<uint64_t>(argumentLength) + 3ULL * contentWork.length;
  return finishLent(answer, value,
                    asked > 0xFFFFFFFFULL ? 0xFFFFFFFFu : static_cast<uint32_t>(asked), work,
                    extraction);
}

int ReduceValueFunction::extractGeneral(const unsigned char* record, uint32_t recordLength,
                                        const ProcessedRecordInformation* information,
                                        ValueSlice& work, ValueSlice& value,
                                        ValueExtractionInformation& extraction) const {
  if (content_ != nullptr && !perElement()) {
    return extractContent(record, recordLength, information, work, value, extraction);
  }
  return extractThrough<ReduceValueFunction>(record, recordLength, information, work, value,
                                             extraction, 2, true);
}

int ReduceValueFunction::extractValue(const unsigned char* record, uint32_t recordLength,
                                      const ProcessedRecordInformation* information,
                                      ValueSlice& work, ValueSlice& value,
                                      ValueExtractionInformation& extraction) const {
  if (!wholeValueRoad() || extraction.enclosureAnalysis == nullptr) {
    return extractGeneral(record, recordLength, information, work, value, extraction);
  }
  // The result is never enclosed, so the caller's information and value are lent to the
  // argument instead of ones of its own (reset as extractThrough resets its own), and nothing is
  // copied back; the caller's analysis holds the argument's until the result marks it not
  // enclosed. The element mode and an argument read through content_ take extractGeneral: one
  // flag tells both. What an argument may leave unwritten is reset; the separators and the context are
  // the caller's, as extractThrough hands them on outside element mode.
  ValueSlice argumentWork{work.data, work.length / 2};
  extraction.bitPosition = 0;
  extraction.missingFieldCount = 0;
  extraction.rawStart = nullptr;
  extraction.rawLength = 0;
  extraction.enclosureAnalysis->enclosed = 0;
  value = ValueSlice{};
  const int answer = getArgument()->extractValue(record, recordLength, information, argumentWork,
                                                 value, extraction);
  extraction.bitPosition = 0;
  // Any answer but a short value taken in one pass goes on in finishLent, which reads the
  // argument's value and information where the argument left them (the caller's).
  if (answer != kFound) return finishLent(answer, value, argumentWork.length, work, extraction);
#if defined(__SSE2__)
  const unsigned char* content = nullptr;
  uint32_t n = 0;
  unsigned char close = 0;
  EnclosureAnalysis& analysis = *extraction.enclosureAnalysis;
  if (!findShortContent(value, analysis, content, n, close)) {
    return finishLent(kFound, value, argumentWork.length, work, extraction);
  }
  // Whether a closing byte is inside is told in fewer steps than where: the value's two loads of
  // sixteen bytes or of eight taken apart, so that each road knows which.
  const auto reduceIn = [&](auto wide) -> int {
    constexpr bool kWide = decltype(wide)::value;
    const ShortNarrowValue bytes(content, n);
    const ShortNarrowValue::Matches closings(bytes, close);
    if (!closings.template anyOf<kWide>()) {
      // No closing byte inside after all: the content where it lies, as decodeEnclosedField's
      // copy would give it.
      analysis.enclosed = 0;
      value = ValueSlice{const_cast<unsigned char*>(content), n};
      return kFound;
    }
    // The result's share is worked out from work, which the argument does not see, only where a
    // closing byte is dropped.
    const uint32_t argumentLength = work.length / 2;
    if (work.length - argumentLength < n + kShortValueSlack) {
      return finishLent(kFound, value, argumentWork.length, work, extraction);
    }
    analysis.enclosed = 0;
    return reduceMarkedContent(content, n, closings.template marksOf<kWide>(), close,
                               work.data + argumentLength, value);
  };
  return n >= 16 ? reduceIn(std::true_type{}) : reduceIn(std::false_type{});
#else
  return finishLent(kFound, value, argumentWork.length, work, extraction);
#endif
}
