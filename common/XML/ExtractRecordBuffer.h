// The values of the record the extraction program is assembling, one value slot after another,
// and the hand-over of the finished record to the caller's set-of-values record descriptor,
// which composes it into the caller's output buffer. A field with a null indicator takes two
// slots: its indicator byte (1 present, 0 null) and its value.
//
// Values are kept in one fixed store of 65535 bytes; a value that does not fit is cut where the
// store ends and the record is marked truncated (emitRecord's bit 1), so the extractor reports
// it. A text copied into a fixed place of the record is cut there at a character boundary, and
// a value cut there or by its converter marks the record (bit 3). A record larger than the
// caller's whole buffer goes through the spill buffer and arrives in consecutive pieces.
// Nothing is allocated after construction.
#pragma once

#include <cstdint>
#include <vector>

#include "common/FieldHandling/UpdatableFieldSet.h"
#include "common/XML/XMLAPIWrapper.h"

class SetOfValuesRecordDescriptor;
class ValueFormatConverter;

// The caller's output area of an extraction call: records are appended at `used`.
struct ExtractOutputBuffer {
  unsigned char* data;
  uint64_t capacity;
  uint64_t used;
};

class ExtractRecordBuffer {
 public:
  // emitRecord's bits.
  static constexpr uint32_t kNotDelivered = 1;     // the record is not yet completely in out
  static constexpr uint32_t kTruncated = 2;        // cut to the maximum record length
  static constexpr uint32_t kConversionProblem = 4;
  static constexpr uint32_t kValueCut = 8;         // a value was cut to its place in the record
  static constexpr int32_t kStoreSize = 65535;

  // Takes over values (one entry per slot), converters (one per slot, null for indicator slots)
  // and the spill buffer with its data (sized 2 x slots + 65537 by the caller).
  ExtractRecordBuffer(uint32_t fieldCount, uint32_t indicatorCount,
                      const std::vector<bool>& hasIndicator,
                      SetOfValuesRecordDescriptor* recordTarget, NewFieldValue* values,
                      ValueFormatConverter** converters, ExtractOutputBuffer* spillBuffer);
  virtual ~ExtractRecordBuffer();
  ExtractRecordBuffer(const ExtractRecordBuffer&) = delete;
  ExtractRecordBuffer& operator=(const ExtractRecordBuffer&) = delete;

  // The converter from UTF-8 into the document's encoding (may be null) and its owner.
  void setConverter(XMLAPIWrapper* wrapper, void* converterHandle);
  // The next field's value; with convert set and a converter, converted into the store.
  void appendValue(const char* text, uint32_t length, bool convert);
  // The next field's null: indicator 0 and an empty value (an empty value alone without one).
  void appendNull();
  // The next field's value where its element is absent: null when the field has an indicator
  // (an absent element has no value), else the empty value.
  void appendAbsent(bool convert);
  // Forgets the fields from f on (nothing when f is not below the next field's index).
  void resetToField(uint32_t f);
  // Texts of varying length from now on are cut as texts at a place are: at a character
  // boundary within their longest, the record marked kValueCut (the records of an XML source).
  void cutVaryingTexts() { findFixedTexts(true); }
  // Composes the record into out (or delivers the next piece of a spilled one); the bits above.
  uint32_t emitRecord(ExtractOutputBuffer* out);

  uint32_t getTotalSlots() const { return totalSlots; }
  uint32_t getSlotCount() const { return slotCount; }
  uint32_t getFieldIndex() const { return fieldIndex; }
  // A record is being composed or delivered: a value was appended or a spilled record waits.
  bool holdsRecord() const { return slotCount > 0 || spilling; }

 private:
  void appendSlot(const unsigned char* bytes, uint32_t length);
  void appendIndicator(unsigned char present);
  uint32_t deliverSpill(ExtractOutputBuffer* out);
  // The bits with kValueCut added when a value was cut to its place.
  uint32_t markCutValues(uint32_t result) const;
  // The fixed places of the texts that are copied (with varying, also the longest of texts of
  // varying length): width and character unit per field.
  void findFixedTexts(bool varying);
  // The length of the text's longest head of at most width bytes that ends on a character.
  uint32_t cutToPlace(const unsigned char* text, uint32_t length, uint32_t f) const;

  uint32_t totalSlots;
  int32_t capacity = kStoreSize;
  unsigned char* storage;                  // owned, kStoreSize bytes
  uint32_t freeSpace = kStoreSize;
  uint32_t* slotOffsets;                   // owned, totalSlots + 1
  uint32_t* slotLengths;                   // owned, totalSlots
  uint32_t slotCount = 0;
  uint32_t fieldIndex = 0;
  SetOfValuesRecordDescriptor* recordTarget;  // not owned
  NewFieldValue* values;                   // owned; entries point into storage or indicators
  ValueFormatConverter** converters;       // owned with the converters
  bool anyConverter = false;               // whether any slot has a converter
  uint32_t* scratch;                       // owned; per-slot statuses of the composition
  unsigned char* spillData;                // owned, the data of spillBuffer
  ExtractOutputBuffer* spillBuffer;               // owned
  uint64_t spillReadPosition = 0;
  bool spilling = false;
  uint32_t spillResult = 0;
  XMLAPIWrapper* wrapper = nullptr;        // not owned
  void* converterHandle = nullptr;         // released through wrapper
  XMLTextBuffer inText{nullptr, 0, 0, 2};
  XMLTextBuffer outText;
  std::vector<bool> hasIndicator;          // per field
  unsigned char* indicators;               // owned, per field
  uint32_t* fieldFirstSlot;                // owned, per field
  uint32_t fieldCount;
  uint32_t firstCutSlot;                   // the first slot whose value was cut; none: UINT32_MAX
  uint32_t* fixedWidths;                   // owned, per field: its copied text's place (or
                                           // longest), 0 none
  unsigned char* fixedUnits;               // owned, per field: 0 bytes, 1 UTF-8, 2/3 UTF-16LE/BE
  uint32_t firstShortSlot;                 // the first slot cut to its place; none: UINT32_MAX
};
