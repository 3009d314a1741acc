// The records an XML source delivers: set-of-values records of the selected values of the
// source's layout, in the layout's field order, a nillable value after its one-byte null
// indicator ("1" present, "0" null). They come in two forms:
//
//   fixed    every value at a place of its own: texts and binary values 256 bytes (a text
//            filled with blanks, binary bytes with zero bytes), numbers 32 right-aligned,
//            booleans one byte; no length word, no offset table.
//   varying  texts and binary values of at most 256 bytes through the record's offset table,
//            numbers, booleans and indicators at fixed places before them (see
//            SetOfValuesRecordDescriptor.h): a record is as long as its values.
//
// Values of at most 256 bytes are the same in both forms. A longer text is cut at a character
// boundary at its fixed place, or within its longest in the varying form when the extraction
// is prepared to cut texts of varying length alike (the extraction reports the record, 2833).
// The descriptor gives each selected field its value ids (and a number or a boolean its
// reading format) and tells where each value lies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class SetOfValuesRecordDescriptor;
class ValueDescriptor;
class ValueFormat;
class XMLDocumentFieldImp;
class XMLDocumentLayoutImp;

enum class XmlRecordForm { kFixed, kVarying };

class XmlSourceRecordDescriptor {
 public:
  // Where one selected value lies in the records.
  struct Place {
    XMLDocumentFieldImp* field;
    const ValueFormat* format;  // the value's format in the records (owned by the descriptor)
    int32_t indicatorOffset;    // offset of the null indicator byte; -1 without one
    int32_t offset;             // offset of a value at a fixed place; -1 for a table value
    int32_t tableEntry;         // offset of a table value's entry in the offset table, else -1
    int32_t nextTableEntry;     // the next table value's entry; -1 when it runs to the end
  };

  // The width of a text or binary value, and of a number, in the records.
  static constexpr uint32_t kTextWidth = 256;
  static constexpr uint32_t kNumberWidth = 32;

  // Lays the layout's selected values out in the form, the texts in the encoding.
  XmlSourceRecordDescriptor(XMLDocumentLayoutImp* layout, int32_t encoding, XmlRecordForm form);
  ~XmlSourceRecordDescriptor();
  XmlSourceRecordDescriptor(const XmlSourceRecordDescriptor&) = delete;
  XmlSourceRecordDescriptor& operator=(const XmlSourceRecordDescriptor&) = delete;

  XmlRecordForm form() const { return form_; }
  // The set-of-values descriptor of the records; the caller takes it over.
  SetOfValuesRecordDescriptor* takeDescriptor();
  // The selected values in the layout's field order.
  const std::vector<Place>& places() const { return places_; }
  // The records' shortest and longest lengths (equal in the fixed form).
  uint32_t minimumLength() const { return minimum_; }
  uint32_t maximumLength() const { return maximum_; }
  // A text or binary value of the offset table (place.tableEntry >= 0) read from a record as
  // the engine holds a variable record, without its length word: the entry 2 bytes earlier, the
  // offsets it holds less 2. Given as the fixed form holds it at its place: a text filled with
  // the blanks of its encoding, a binary value (fixed text of no encoding) with zero bytes, an
  // absent value all fill; the caller owns it.
  ValueDescriptor* newTableValue(const Place& place) const;
  // The entries a text newTableValue made reads by (its own and the last table value's), for
  // reading it where a record holds it (tableTextSpan); false for any other value, a binary
  // value or a text whose encoding's blank is not one byte.
  static bool tableTextEntries(const ValueDescriptor* value, int32_t* entry, int32_t* lastEntry);
  // As tableTextEntries for a text of any blank, also telling how the fixed form fills it:
  // blank 0 with the one-byte blank 0x20, 1 with UTF-16LE blanks, 2 with UTF-16BE ones.
  static bool tableTextEntries(const ValueDescriptor* value, int32_t* entry, int32_t* lastEntry,
                               uint8_t* blank);
  // Where that text lies in a record held without its length word: its start and its length
  // (up to the next present value's start or the record's end, at most kTextWidth); false for
  // an absent value (a 0 entry, or an entry or offset outside the record).
  static bool tableTextSpan(const unsigned char* record, uint32_t recordLength, int32_t entry,
                            int32_t lastEntry, uint32_t* start, uint32_t* length);
  // As tableTextSpan for a present text (true); for an absent one (false) the place a text put
  // in would take: the next present value's start, or the record's end, with length 0.
  static bool tableTextPlace(const unsigned char* record, uint32_t recordLength, int32_t entry,
                             int32_t lastEntry, uint32_t* start, uint32_t* length);
  // Sets the offset table of a record held without its length word whose table values were
  // rewritten in table order, some of them at new widths: oldLength is the record's length
  // before and its table still holds the offsets of then; widths holds for each entry (the
  // k-th at 2 + 2k, up to lastEntry) the new width of its value (which is then present, an
  // absent one taking the place tableTextPlace gave), or -1 for a value left as it was.
  static void relayTableTexts(unsigned char* record, uint32_t oldLength, int32_t lastEntry,
                              const int32_t* widths);
  // Whether value is one newTableValue made: it reads the same bytes of a record however often
  // it is read, always the full width.
  static bool readsTableValue(const ValueDescriptor* value);

 private:
  void addValues(XMLDocumentFieldImp* field);
  void placeValues();

  XmlRecordForm form_;
  int32_t encoding_;
  std::unique_ptr<SetOfValuesRecordDescriptor> descriptor_;  // until taken
  std::vector<std::unique_ptr<ValueFormat>> formats_;        // the places' formats
  std::vector<Place> places_;
  int32_t nextId_ = 1;
  uint32_t minimum_ = 0;
  uint32_t maximum_ = 0;
};
