// Function values: a Value whose bytes are computed from another value, its argument, by a
// character transformation, for delimited records with enclosing characters (quotes):
//   CompressCharacterValueFunction  two pad characters (blank and tab unless others are given)
//                                   trimmed from both ends, inside the enclosing characters of an
//                                   enclosed argument;
//   EncloseValueFunction            the argument, freed of its own enclosing characters, written
//                                   between an opening and a closing character, every closing
//                                   character inside it doubled;
//   ReduceValueFunction             the argument freed of its enclosing characters, every doubled
//                                   closing character made single.
// In element mode an argument that spans several delimited fields is transformed field by field
// and the results are joined again (by the output separator when one is set, else by the record's
// separator). Extraction allocates nothing: the work area is split into a share for the argument
// and a share for the result, and a share too small is answered with 1 and a larger length, as
// every value does. Results point into the argument's bytes whenever those do not change. An
// answer 0 or 2 writes every field the caller reads (missing fields, raw bytes, bit position, and
// the caller's analysis), so a caller may keep its information from record to record.
#pragma once

#include <cstdint>
#include <string>

#include "common/FieldHandling/CharacterTables.h"
#include "common/FieldHandling/FieldValue.h"
#include "common/FieldHandling/FieldValuePlaces.h"

struct EnclosureAnalysis;
struct SeparatorDescription;
class ReducedDelimitedFieldValue;

class FunctionValue : public Value {
 public:
  // The place of an argument that is a plain positional value, read by the function value
  // without a call; known is false for any other argument.
  struct ArgumentPlace {
    bool known;
    bool hasEnd;
    uint32_t start;
    uint32_t end;
  };

  FunctionValue(const FunctionValue& other);
  ~FunctionValue() override;

  bool isPlainField() const override { return false; }
  bool getFixedPosition(uint32_t&, int32_t&) const override { return false; }
  bool isConstant() const override { return false; }
  // Transforms the value of argument (its bytes and what its extraction told) into value: 0, or
  // 1 when work is too small (its length then says what is wanted). value may point into the
  // argument's bytes; out receives the result's enclosure analysis when it has one.
  virtual int transformValue(const ValueSlice& argument,
                             const ValueExtractionInformation& argumentInformation,
                             ValueSlice& work, ValueSlice& value,
                             ValueExtractionInformation& out) const = 0;
  // Element mode on or off, and the text written between elements (copied; null: the
  // argument's own separator).
  void setElementMode(int perElement, const char* separator);

  const ValueDescriptor* getArgument() const { return argument_; }

 protected:
  // Keeps a clone of argument and a copy of its format.
  explicit FunctionValue(const ValueDescriptor& argument);

  // The extraction shared by the three: the argument into 1/argumentShare of work, then the
  // transformation (element by element in element mode) into the rest. Function is the class
  // whose transformValue is called without a virtual call (FunctionValue.cpp makes the three).
  template <class Function>
  int extractThrough(const unsigned char* record, uint32_t recordLength,
                     const ProcessedRecordInformation* information, ValueSlice& work,
                     ValueSlice& value, ValueExtractionInformation& extraction,
                     uint32_t argumentShare, bool missingStaysMissing) const;
  // extractThrough out of line: for an extractValue that tries its own short road first, whose
  // frame then stays that road's.
  template <class Function>
  [[gnu::noinline]] int extractThroughOutOfLine(const unsigned char* record, uint32_t recordLength,
                                                const ProcessedRecordInformation* information,
                                                ValueSlice& work, ValueSlice& value,
                                                ValueExtractionInformation& extraction,
                                                uint32_t argumentShare,
                                                bool missingStaysMissing) const;
  // The rest of extractThrough, out of line, once the argument answered: whatever is not a short
  // value found outside element mode.
  template <class Function>
  [[gnu::noinline]] int finishThrough(int answer, ValueSlice& argument,
                                      ValueExtractionInformation& argumentInformation,
                                      const ValueSlice& argumentWork, ValueSlice& resultWork,
                                      ValueSlice& work, ValueSlice& value,
                                      ValueExtractionInformation& extraction,
                                      uint32_t argumentShare, bool missingStaysMissing) const;
  // A plain positional argument read by the function value itself (the usual case taken before
  // extractThrough): true with its bytes when the argument is such a value and found there, as
  // its own extraction would tell (nothing enclosed, no field missing). In element mode the
  // place is not known.
  bool readPlainArgument(const unsigned char* record, uint32_t recordLength,
                         ValueSlice& argument) const {
    return place_.known && readFixedPlaceValue(record, recordLength, place_.start,
                                               place_.hasEnd, place_.end, argument) == kFound;
  }
  // Element mode: each field of the argument transformed and joined into work.
  int transformEachElement(const ValueSlice& argument,
                           const ValueExtractionInformation& argumentInformation,
                           ValueSlice& work, ValueSlice& value,
                           ValueExtractionInformation& out) const;
  // Whether the value is transformed element by element.
  bool perElement() const { return perElement_; }
  // Whether a derived value's own road for a whole value is open: outside element mode, unless
  // the derived value closed it for good (closeWholeValueRoad). One test on that road.
  bool wholeValueRoad() const { return wholeValueRoad_; }
  void closeWholeValueRoad() {
    wholeValueRoadClosed_ = true;
    wholeValueRoad_ = false;
  }
  // What answers other than 0, 1 and 2 of the argument become.
  virtual int strangeAnswer(int answer) const { return answer; }
  // Whether a multi-field result keeps blank-run separators (compress trims them away).
  virtual bool trimsElements() const { return false; }

 private:
  ValueDescriptor* argument_;  // owned
  ArgumentPlace place_{};  // not known in element mode
  bool perElement_ = false;
  bool wholeValueRoad_ = true;        // !perElement_ && !wholeValueRoadClosed_
  bool wholeValueRoadClosed_ = false;
  bool hasSeparator_ = false;
  std::string outputSeparator_;
};

class CompressCharacterValueFunction final : public FunctionValue {
 public:
  // width 1: padLength 0 means blank and tab, else the first two bytes; a larger width needs the
  // first two characters of that width (padLength 0 is an internal error).
  CompressCharacterValueFunction(const ValueDescriptor& argument, const char* pad,
                                 uint32_t padLength, uint32_t width);
  CompressCharacterValueFunction(const CompressCharacterValueFunction& other);

  Cloneable* clone() const override { return new CompressCharacterValueFunction(*this); }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  int transformValue(const ValueSlice& argument,
                     const ValueExtractionInformation& argumentInformation, ValueSlice& work,
                     ValueSlice& value, ValueExtractionInformation& out) const override;
  // The bytes between the leading and the trailing pad characters.
  ValueSlice trimPadCharacters(const unsigned char* bytes, uint32_t length) const;
  // An enclosed value with its content trimmed, its enclosing characters kept.
  int trimInsideEnclosing(const ValueSlice& argument, const EnclosureAnalysis& analysis,
                          ValueSlice& work, ValueSlice& value,
                          ValueExtractionInformation& out) const;

 protected:
  int strangeAnswer(int answer) const override;
  bool trimsElements() const override { return true; }

 private:
  bool isPad(const unsigned char* at) const;

  int32_t width_;
  std::string pad_;                 // the two pad characters, width bytes each
  unsigned char table_[256] = {};   // width 1: the pad bytes marked
  CharacterSetDescriptor characters_{};  // width 2 and more: over pad_
};

class EncloseValueFunction final : public FunctionValue {
 public:
  // opening and closing (length bytes each) stay the caller's and must outlive the value.
  EncloseValueFunction(const ValueDescriptor& argument, const char* opening, const char* closing,
                       uint32_t length);

  Cloneable* clone() const override { return new EncloseValueFunction(*this); }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  int transformValue(const ValueSlice& argument,
                     const ValueExtractionInformation& argumentInformation, ValueSlice& work,
                     ValueSlice& value, ValueExtractionInformation& out) const override;

  // The enclosed text of a short value of one-byte characters written in one pass into the
  // result's share of work (0), or -1 when the value is not such a value: the usual case, taken
  // before the general transformValue.
  inline int encloseShortValue(const ValueSlice& argument, const EnclosureAnalysis& analysis,
                               ValueSlice& resultWork, ValueSlice& value,
                               ValueExtractionInformation& out) const;

 private:
  // The short road's value with closing bytes, out of line: value.data is where the text goes;
  // value and the analysis are written. Its parameters are all in registers, so that
  // extractValue reaches it by a jump and the usual road holds no copy of its own.
  [[gnu::noinline]] int encloseMarkedValue(const unsigned char* bytes, uint32_t n, uint32_t marks,
                                           ValueSlice& value,
                                           ValueExtractionInformation& extraction) const;
  // The same for a value with more than one closing byte (or of 32 bytes), reached by a jump.
  [[gnu::noinline]] int encloseMarkedValueInSteps(const unsigned char* bytes, uint32_t n,
                                                  uint32_t marks, ValueSlice& value,
                                                  ValueExtractionInformation& extraction) const;
  // extractValue for any value its short road does not take. Its parameters are extractValue's,
  // so that extractValue reaches it by a jump, with no arguments of its own to push.
  [[gnu::noinline]] int extractGeneral(const unsigned char* record, uint32_t recordLength,
                                       const ProcessedRecordInformation* information,
                                       ValueSlice& work, ValueSlice& value,
                                       ValueExtractionInformation& extraction) const;

  const char* opening_;  // not owned
  const char* closing_;  // not owned
  int32_t length_;
};

class ReduceValueFunction final : public FunctionValue {
 public:
  explicit ReduceValueFunction(const ValueDescriptor& argument);
  ReduceValueFunction(const ReduceValueFunction& other);

  Cloneable* clone() const override { return new ReduceValueFunction(*this); }
  int extractValue(const unsigned char* record, uint32_t recordLength,
                   const ProcessedRecordInformation* information, ValueSlice& work,
                   ValueSlice& value, ValueExtractionInformation& extraction) const override;
  int transformValue(const ValueSlice& argument,
                     const ValueExtractionInformation& argumentInformation, ValueSlice& work,
                     ValueSlice& value, ValueExtractionInformation& out) const override;
  // The short content of an enclosed text of one-byte characters reduced in one pass into the
  // result's share of work, which resultWork() answers when it is needed (0), or -1 when the text
  // is not such a text.
  template <class ResultWork>
  static inline int reduceShortValue(const ValueSlice& argument,
                                     const EnclosureAnalysis& analysis,
                                     const ResultWork& resultWork, ValueSlice& value,
                                     ValueExtractionInformation& out);

 private:
  // Where the content of an enclosed text lies when the text is one reduceShortValue takes: one
  // of one-byte characters with doubled closing characters, whose content (kShortValueFloor to
  // kShortValueCeiling bytes) lies within the text; then the content's first byte, its length
  // and the closing byte, else false.
  static inline bool findShortContent(const ValueSlice& argument,
                                      const EnclosureAnalysis& analysis,
                                      const unsigned char*& content, uint32_t& n,
                                      unsigned char& closing);
  // transformValue, which reads nothing of the value itself.
  static int reduce(const ValueSlice& argument,
                    const ValueExtractionInformation& argumentInformation, ValueSlice& work,
                    ValueSlice& value, ValueExtractionInformation& out);
  // The rest of an extraction that lent the caller's information and value to the argument
  // (outside element mode, with a caller's analysis), for an argument's answer other than 0 or a
  // found value not reduced in one pass: as extractThrough goes on from there, reading the
  // argument's information and value before it writes the result's (they are one). The
  // argument's share of work has argumentWorkLength as the argument left it. Static, so that the
  // extraction keeps nothing of the value itself across the argument's call.
  [[gnu::noinline]] static int finishLent(int answer, ValueSlice& value,
                                          uint32_t argumentWorkLength, ValueSlice& work,
                                          ValueExtractionInformation& extraction);
  // extractValue for an extraction the lent road does not take (element mode, an argument read
  // through content_, no caller's analysis). Its parameters are extractValue's, so that
  // extractValue reaches it by a jump.
  [[gnu::noinline]] int extractGeneral(const unsigned char* record, uint32_t recordLength,
                                       const ProcessedRecordInformation* information,
                                       ValueSlice& work, ValueSlice& value,
                                       ValueExtractionInformation& extraction) const;
  // The extraction of an argument that is an enclosed delimited value within one field: its
  // content read through content_, without enclosing it again to undo that here (a content with
  // enclosing characters wider than a byte takes the general way). Out of line, so that the
  // usual road's frame stays its own.
  int extractContent(const unsigned char* record, uint32_t recordLength,
                     const ProcessedRecordInformation* information, ValueSlice& work,
                     ValueSlice& value, ValueExtractionInformation& extraction) const;

  // Found once, when the value is made: the argument's reduced value when the argument is an
  // enclosed delimited value within one field (its content is what this value makes of it),
  // else null. Part of the argument, which this value owns.
  const ReducedDelimitedFieldValue* content_;
};
