// The labels of aggregation paths: a path writes its coarser grouping sets with the dimensions
// they drop replaced by their labels (the set's ALLVALUELABELS values, or the default label).
// Each labelled dimension becomes a label field of the summary with one bit of the label mask
// (the first dimension the highest bit); activating the labels for a grouping set's mask makes
// the fields outside the mask active, and the write-out puts the active labels into the record.
// A dimension at a fixed place takes its label over its bytes, blank-padded to its length; a
// delimited dimension (found in each record by the inputs' delimiters) is replaced by the
// label's text, so the labelled record is rebuilt at its new length in a buffer of the labels.
//
// Beside them, the two moves between the summary's roles that the cascade of a path uses to
// hand a finished group of one level to the next as if it were a new record.
#pragma once

#include <cstdint>

#include "engine/definitions/AggregationDefinitions.h"
#include "engine/tasks/vhsum.h"

struct KeyAreaPlan;
struct FieldDefinition;
struct ProcessingDescriptor;
struct TaskDefinition;

// A label value a path gives for a field (the labels of hierarchy elements above the leaves of
// date/time and delimited dimensions).
struct LabelValue {
  const unsigned char* data;
  int32_t length;
};

// Of an evaluated text label in records of two or four bytes a character: the task's characters,
// or the records' own (SummaryLabelField::wideText).
constexpr int32_t kWideTaskText = 1;
constexpr int32_t kWideRecordText = 2;
// A character field of an encoding of its own at a fixed place of such records.
constexpr int32_t kWideOwnText = 3;

// One label field: where the dimension lies, its bit and its label in the field's format.
struct SummaryLabelField {
  uint32_t labelBit;
  int32_t position;             // 0-based byte of the record's data
  int32_t length;
  ValueSpec* labelValueNode;
  uint32_t labelType;           // the label's engine type
  int32_t labelFixedLength;     // 1 when the label's length is fixed
  uint32_t labelIsConstant;
  int32_t labelCached;          // the buffer holds the label for the rest of the run
  unsigned char* labelBuffer;   // the label converted to the field's format
  uint32_t labelLength;
  int32_t labelValueIndex;      // its slot among the path's label values, -1 none (a
                                // date/time or delimited dimension naming hierarchies has one)
  int32_t labelFromArray;       // the current value comes from the slot
  int32_t labelOwnEncoding;     // a delimited label already in its field's encoding
  // A label naming a field at a fixed place: its bytes in the record labelled, taken into the
  // buffer (blank-padded or cut to the field's length) before any label is written.
  int32_t labelFromRecord;
  int32_t labelSourcePosition;  // 0-based byte of the record's data
  int32_t labelSourceLength;
  // Its null test when the field may be null (its value over the record labelled): a field null
  // there gives the default label (labelNull); none for a field that is never null.
  ProcessingDescriptor* labelNullTest;
  // A label evaluated over each record labelled (a function, arithmetic, a field the record does
  // not hold at a fixed place in the dimension's type and length), before any label is written
  // over it: its value in the field's type (at a fixed place text cut or blank-padded to the
  // field, any other value of the field's length; a bit field's bits). None for a label prepared
  // once. A record whose label cannot be evaluated is reported (2299) with the field left as
  // the record holds it (labelFailed for that record).
  ProcessingDescriptor* labelEvaluation;
  int32_t labelEvaluatedText;   // the evaluated value is text, of any length
  // Records of two or four bytes a character: an edited number at a fixed place takes its label
  // in wideChars characters of the task (the label is converted or evaluated into them, the
  // rest of the buffer unused), written as the records' characters through wideAscii (their
  // forms of the characters 0x20 to 0x7E, wideWidth bytes each; a blank fills the rest of the
  // field). None (wideChars 0) in other records.
  int32_t wideChars;
  int32_t wideWidth;
  const unsigned char* wideAscii;
  // Records of an EBCDIC code page (of a field naming no encoding of its own) take the same
  // split one byte a character: wideWidth 1, wideAscii the code page's characters from the
  // blank on (codePage + 0x20), the evaluated label of an edited number, a date/time or a
  // number in scientific notation at a fixed place in wideChars of the field's length.
  // Records of two or four bytes a character, an evaluated label of character data at a fixed
  // place or of a dimension found by delimiters or running to the record's end (wideWidth and
  // wideAscii as above): kWideTaskText when its value is text of the task's characters (a
  // function, arithmetic, a number converted), written as the records' characters (a delimited
  // or running one into wideBuffer); kWideRecordText when it is the records' own characters
  // (character data of a field of the records), taken as they stand. At a fixed place either is
  // cut to the whole characters the field holds and followed by the records' blanks.
  // kWideOwnText for a character field of an encoding of its own at a fixed place: the label's
  // text (the task's characters, or the records' when it reads their text fields, wideWidth
  // bytes a character) converted by wideConverter into the field's encoding, as many whole
  // characters as the field holds, that encoding's blank (ownBlank) behind them. 0 in other
  // records and for other labels. In records of an EBCDIC code page a text cut or joined from
  // the records' character fields alone by arithmetic, or joined with text constants, is of the
  // records' too, and so is a text made through a function or joined with other text of the
  // task's characters, which is converted into the code page.
  int32_t wideText;
  unsigned char ownBlank[4];
  int32_t ownBlankLength;
  unsigned char* wideBuffer;
  // kWideTaskText: the converter of the task's characters into the records' encoding (a
  // UnicodeConverterOfVarnholt, released with the invocation); kWideOwnText: the one into the
  // field's encoding; 0 for other labels.
  void* wideConverter;
  // kWideTaskText in records of an EBCDIC code page: the code page's byte of each of the task's
  // (ebcdicAsciiTable), through which a text of ASCII characters is written (one holding other
  // characters goes through wideConverter); none in other records.
  const unsigned char* codePage;
  int32_t wideLittle;           // the records' characters are little-endian
  int32_t labelFailed;
  const unsigned char* evaluatedText;  // a delimited dimension's evaluated text for the record
  int32_t evaluatedLength;
  unsigned char* evaluatedCopy;  // the text taken out of the record before labels are written

  uint32_t active;
  // A delimited dimension: found in each record by these words (start field, offset, no-blank;
  // end field, offset, no-blank), and where the record being labelled holds it.
  uint32_t variableField;
  int32_t delimitedWords[6];
  // A header field the sources' headers place apart: delimitedWords of the same-named field of
  // each source's header (six a source, by the number a record's key area carries), and the
  // sources whose header lacks it (their records keep what they hold); none when the field
  // lies alike in every source.
  const FieldDefinition* delimitedField;  // the dimension's field
  int32_t* sourceWords;
  unsigned char* sourceLacks;
  int32_t sourceWordCount;
  int32_t foundAt;
  int32_t foundLength;
  // A field running to the record's end of a variable record that ends before it: the blanks
  // the label is written behind, at the record's end, to stand at the field's place.
  int32_t foundBehind;
  // A field at a fixed place without a length of its own (it runs to the record's end): its
  // label replaces the bytes from position to the record's end.
  int32_t toRecordEnd;
  // Such a field of an encoding of its own: its blank (endBlankLength bytes; 0 none), which fills
  // the bytes behind its label in a record of a fixed length, where the records' blank would not.
  unsigned char endBlank[4];
  int32_t endBlankLength;
  // A bit field: its first bit in the byte at position (0 the high-order bit) and its bits; the
  // label is labelLength bits from the buffer's first bit, copied in with the rest cleared.
  int32_t bitOffset;
  int32_t bitLength;
  // A field null by the byte in front of it (NULLBYTEPREFIX): that byte's 0-based place in the
  // record's data plus 1 (0 none). A label written over the field sets it as the summary sets a
  // field's indicator: 1 for a value, 0 for the default label (the label NULL, none given, an
  // evaluated label whose value is null, a named field null in the record labelled), which is
  // written as a null is.
  int32_t nullByteAt;
  int32_t labelNull;            // the label written is the default label
  SummaryLabelField* next;
  SummaryLabelField* nextActive;
};

// Where a labelled record's delimited label goes: bytes of the record's data replaced by a
// label's text (the label of the widest of the dimensions found there).
struct LabelPlace {
  int32_t at;
  int32_t length;
  int32_t order;                // the label's place in the active list (the later wins a tie)
  const SummaryLabelField* label;
  int32_t behind;               // blanks in front of the label (SummaryLabelField::foundBehind)
};

// Bytes of a summed field at a fixed place that a label at a fixed place lies over (of a bit
// field, its bits), or of a dimension the grouping set keeps: kept aside when a record is
// labelled and put back once it is written, so that a coarser level folds the group's total and
// compares the dimension's value, not the label written over them.
struct LabelSharedTotal {
  const SummaryLabelField* label;
  int32_t at;                   // 0-based byte of the record's data
  int32_t length;               // bytes (of a bit field, the bytes its bits touch)
  int32_t bitOffset;            // a bit field: its first bit in the byte at (0 the high-order bit)
  int32_t bitLength;            // a bit field's bits; 0 for bytes
  int32_t keptAt;               // where they are kept in SummaryLabels::keptTotals
  int32_t held;                 // 1: kept from the record last labelled
  const SummaryLabelField* keeper;  // a dimension's label, kept while inactive; none: a total
  // A summed field not at a fixed place (found by delimiters, by its source's layout or header,
  // by the record's counts): found in each record labelled, at and length then its bytes under
  // the label (room for the label's length kept at keptAt); none for the others.
  SummaryField* placed;
};

// A dimension at a fixed place without a label field (a SUBCUBE's dimension that no grouping
// set of the path drops): a label at a fixed place lying over its bytes keeps them aside, as a
// total's, for the coarser levels to compare.
struct UnlabelledPlace {
  int32_t position;             // 0-based byte of the record's data
  int32_t length;               // bytes (of a bit field, the bytes its bits touch)
  int32_t bitOffset;            // a bit field: its first bit in the byte at position
  int32_t bitLength;            // a bit field's bits; 0 for bytes
};

struct SummaryLabels {
  uint32_t labelMask;           // 2^n - 1 for n dimensions
  SummaryLabelField* labelFields;
  SummaryLabelField* activeLabels;
  const LabelValue* labelValues;  // the path's label values for the record labelled, or none
  int32_t labelValueCount;
  // Delimited dimensions: the inputs' delimiters they are found by (DelimitedScanInfo; when the
  // sources' delimiters differ, one per source, chosen by the number a record's key area
  // carries), the places of the active ones in the record being labelled, and the buffer the
  // labelled record is rebuilt in (made at set-up: nothing is allocated per record).
  int32_t variableCount;
  int32_t toEndCount;           // labels of fields running to the record's end (toRecordEnd)
  int32_t activeVariable;
  int32_t width;                // bytes a character of the records (1, 2 or 4)
  uint8_t blank[4];             // their blank: for labels without delimited ones in wide
                                // records, and in records of one byte a character (the code
                                // page's in records read from EBCDIC files)
  const void* delimitedInfo;
  const void** sourceDelimitedInfo;
  int32_t sourceCount;
  LabelPlace* places;
  unsigned char* rebuilt;
  int32_t variable;             // the stored records' geometry (vh_summary_labels_set_geometry)
  int32_t fixedLength;
  int32_t dataOffset;
  int32_t front;
  const KeyAreaPlan* keyArea;
  // The summed fields' bytes the labels lie over (vh_summary_labels_keep_totals), none without.
  LabelSharedTotal* sharedTotals;
  int32_t sharedTotalCount;
  unsigned char* keptTotals;
  const unsigned char* keptFrom;  // the data of the record they were kept from
  UnlabelledPlace* unlabelled;  // the path's dimensions at fixed places without a label field
  int32_t unlabelledCount;
  SummaryControl* placedControl;  // the summary whose fields LabelSharedTotal::placed are
};

// Sets up the label fields of a path's dimensions (checked, in list order; kind the dimension
// set's; values: valueCount slots of label values the path gives per record, one for each
// date/time or delimited dimension that names hierarchies, vh_hierarchy_label_index) on the
// summary control: every dimension that needs a label gets a field from its positional or
// delimited field and its label converted to the field's format once. At a fixed
// place: a character constant into a character field padded with blanks to the field's length,
// any other constant by the engine's conversion for the pair, the default label blanks. A
// delimited field (of one field or several, or a byte range of them): a character constant's
// text as written (repeats included), a number into an edited numeric as a plain number (no
// plus sign, no leading zeros), the default label empty; records of two or four bytes a
// character take the text in their encoding (2425 for a text it cannot hold), their enclosing
// pairs and blanks as their delimiters give them. A character field of an encoding of its
// own, or naming none in records read from EBCDIC files (their code page), takes a character
// constant and the default blanks in that encoding; in such records an edited number, a
// date/time and a number in scientific notation take their labels (the default blanks too) as
// the code page's characters, an evaluated one too. A bit field: a bit string's bits (its
// repeats one after another), the default label all bits clear. Any other label (a function,
// arithmetic, a field the record does not hold at a fixed place in the dimension's type and
// length, a constant for a field with a format or of another bit form) is taken by the engine's
// conversion of values into the field's type: a constant once, any other over each record
// labelled (SummaryLabelField::labelEvaluation); in records of two or four bytes a character the
// label reads their text fields by their characters, a text of the task's characters is written
// as the records' characters, the records' characters as they stand, and a character field of
// an encoding of its own takes either converted into that encoding
// (SummaryLabelField::wideText). Records of an EBCDIC code page take the same split one byte a
// character (a text cut or joined from their character fields alone is theirs; one joining
// them with other text of the task's characters, or made through a function, reads their text
// fields as the code page's characters and is converted into the code page); dimensions of
// other kinds and delimited dimensions of inputs without delimiters stop the run as not built. Dimensions at fixed places without a
// label field (a SUBCUBE's) are noted for vh_summary_labels_keep_totals.
SummaryLabels* vhsmini_label_setup(SummaryControl* control, AggregationDimension* dimensions,
                                   int32_t kind, LabelValue* values, int32_t valueCount);

// Delimited labels of header fields the task's sources' headers place apart: each found in a
// record where the record's own source's header places the field (the number its key area
// carries); a source whose header lacks the name keeps what its records hold. A field of
// another type or span in another source's header stops the run as not built.
void vh_summary_labels_place_by_source(SummaryLabels* labels, const TaskDefinition* task);

// Activates the labels for a grouping set's mask: the fields whose bit is outside the mask are
// active, and so is every field whose slot in values (the path's label values for the record,
// or none) holds a value, which it then writes in place of its own label (a date/time element
// above the leaves, already in the field's format; a delimited dimension's element, its text).
// A mask of -1 deactivates every label. Answers the number of active labels.
int32_t vh_summary_activate_labels(SummaryLabels* labels, uint32_t mask,
                                   const LabelValue* values = nullptr);

// Writes the active labels at a fixed place into a record's data of the given length; a field
// beyond the record's end is left out. A field null by the byte in front of it gets that byte
// set: 1 for a label that is a value, 0 for the default label. Delimited labels are not
// written here.
void vh_summary_write_labels(const SummaryLabels* labels, unsigned char* data, int32_t length);

// The geometry of the stored records the labels are written into (as the summary's: variable
// records lead their data with a 2-byte length, dataOffset bytes of key area lie in front of the
// data, front bytes in front of the length word, keyArea the sort run's area among them or
// none). Makes the buffer delimited labels rebuild a record in; delimited dimensions of sources
// whose delimiters differ, in records whose key area carries no source number, stop the run as
// not built.
void vh_summary_labels_set_geometry(SummaryLabels* labels, int32_t variable,
                                    int32_t fixedLength, int32_t dataOffset, int32_t front,
                                    const KeyAreaPlan* keyArea);

// The stored record (record: the address a sort run's record carries) with the active labels
// written over the dimensions: fixed labels in place (the bytes of summed fields they lie over
// kept first, vh_summary_labels_keep_totals), and, when a delimited label is active, a
// copy in the labels' buffer with each delimited dimension the record holds replaced by its
// label's text inside its enclosing characters, the copy's key area located again over it.
// Dimensions found over shared bytes are replaced together, the bytes of them all by the label
// of the one over the most bytes (the later in the list among equals): a dimension inside
// another that is dropped too shows within the other's label. A record of a fixed length keeps
// its length: a label shorter than the field's bytes is followed by blanks, a longer one is
// reported with message 2299 and the field keeps its bytes. Answers the record or its copy
// (valid until the next call); none when the copy would pass 65535 bytes (reported with message
// 857 and left out).
unsigned char* vh_summary_label_record(SummaryLabels* labels, unsigned char* record);

// Notes the summed fields (the summary control's) and the dimensions at fixed
// places (labelled ones, and those without a label field, which every grouping set keeps) whose
// bytes labels at fixed places lie over, so that vh_summary_label_record keeps those bytes of
// each record it labels (of a labelled dimension, while the grouping set keeps it) for
// vh_summary_labels_restore_totals. For a path whose coarser levels fold the records a level
// writes: they fold the group's totals and compare its dimensions, not the labels written over
// them.
void vh_summary_labels_keep_totals(SummaryLabels* labels, SummaryControl* control);

// Puts back into record (the stored record last given to vh_summary_label_record, once its
// labelled form is written) the bytes of summed fields and kept dimensions its labels were
// written over; nothing for any other record or where no label lay over them.
void vh_summary_labels_restore_totals(SummaryLabels* labels, unsigned char* record);

// For every summary field, the new value becomes the accumulated one (the buffers swapped, the
// length and count taken from the new value), or the accumulated value becomes the new one.
void vh_summary_new_to_accumulated(SummaryControl* control);
void vh_summary_accumulated_to_new(SummaryControl* control);
