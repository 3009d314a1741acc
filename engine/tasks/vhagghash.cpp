// Hash aggregation of an aggregation path; see vhagghash.h.
//
// The buckets are open: a key's entry lies in the first bucket from its hash's that holds it or
// is empty (the next one after a taken bucket, round the end). A bucket word holds the entry's
// address and, in its high 16 bits, bits of the key's hash the bucket's place does not take, so
// that a walk reads only entries whose key may be the one sought; the buckets hold up to three
// quarters as many entries, more when the memory does not hold twice the buckets. An entry is
// the low half of the hash and the fold's state, then the stored record as the phase-1 control
// keeps it (sequence, 2-byte length of a variable record, data): the fold and the writers read
// it as they read any stored record. The fold is the summary's own (vhsum_fold_record): the
// entry's record takes the folded values; a summary of totals of edited numerics alone keeps
// them as binary numbers beside the record instead, edited into it when the entry leaves the
// table. The loads come in input order (the phase-1 control fills one partition per load for a
// table), so that a group keeps its first record.
#include "engine/tasks/vhagghash.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <memory_resource>
#include <mutex>
#include <new>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/FieldHandling/DelimitedFieldScanner.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/RecordMessageReport.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhmsgctl.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsmallutil.h"
#include "engine/api/vhswitch.h"
#include "engine/conversions/UnicodeConverterOfVarnholt.h"
#include "engine/conversions/vhcvfix.h"
#include "engine/conversions/vhdtclas.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhkeyrtn.h"
#include "engine/definitions/vhkyinf.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/execution/vhAvgExt.h"
#include "engine/fields/FieldProperties.h"
#include "engine/fields/NullIndication.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/vhdelimfld.h"
#include "engine/records/vhrecproc.h"
#include "engine/sort/vhaggpath.h"
#include "engine/sort/vhbfral.h"
#include "engine/sort/vhkeyarea.h"
#include "engine/sort/vhppagg.h"
#include "engine/sort/vhpp1ctl.h"
#include "engine/sort/vhrunblk.h"
#include "engine/sort/vhs1ctl.h"
#include "engine/sort/vhsrtcore.h"
#include "engine/sort/vhworker.h"
#include "engine/tasks/vhagglevel.h"
#include "engine/tasks/vhhrynode.h"
#include "engine/tasks/vhhryproc.h"
#include "engine/tasks/vhppctl.h"
#include "engine/tasks/vhrpini.h"
#include "engine/tasks/vhsum.h"
#include "engine/tasks/vhsumlab.h"

// The most totals whose fraction digits an entry's header holds (binary totals, see below).
constexpr int32_t kHeldFractions = 5;

// An entry of a path's hash table.
// Its order among entries of equal keys (a group started again after a refused fold) is the
// input sequence number its stored record begins with: as wide as the input, and the same
// whatever the table was emptied or the loads were cut.
struct AggregationHashEntry {
  uint32_t hash;      // the low half of the key's hash
  int32_t level;      // the grouping set of the entry (0 unless the path expands hierarchies)
  int16_t refused;    // 0, or the message its record takes: 942 too short, 435 an overflow
  uint8_t totals;     // where the totals of a table of binary totals are (kTotals...)
  int8_t fractions[kHeldFractions];  // the binary totals' fraction digits
  // A table of binary totals: the totals, 8 bytes each. With hierarchies, the 16-bit level
  // numbers of the key parts. Then the stored record.
};
static_assert(sizeof(AggregationHashEntry) == 16);

namespace {

using HashEntry = AggregationHashEntry;

constexpr int32_t kPositionalPart = 1;
constexpr int32_t kDelimitedHashPart = 2;
constexpr int32_t kCharacterType = 0;
constexpr int32_t kBitType = 19;
constexpr int32_t kBitPart = 0;
constexpr int32_t kNullIfEmptyField = 2;  // a field's null indication NULLIFEMPTY
constexpr int32_t kNullBytePrefixField = 8;  // NULLBYTEPREFIX
constexpr int32_t kTaskSettingField = 16;    // TASKSETTING
constexpr uint8_t kEbcdicBlank = 0x40;    // the blank of every EBCDIC code page
constexpr int kMsgRecordTooShortForSum = 942;  // SHSUM
constexpr int kMsgSummaryOverflow = 435;       // SOVFL
constexpr int kMsgShortForHierarchy = 2491;    // SHORTHFD
constexpr int64_t kLargestChunk = int64_t{4} << 20;
constexpr int64_t kSmallestChunk = int64_t{64} << 10;
// A table split into shares (AggregationPathState::shares): at most this many, each given at
// least kSmallestShare bytes of the memory.
constexpr int32_t kMostShares = 8;
constexpr int64_t kSmallestShare = int64_t{16} << 20;
// The groups from which the first table of a split one hands the other shares theirs.
constexpr int64_t kSplitEntries = int64_t{1} << 16;
// Entries further on in the bucket array whose record is fetched while one is read.
constexpr size_t kListedAhead = 8;
constexpr int64_t kFirstBuckets = 1024;
// A bucket word: the entry's address in its low 48 bits, the key's tag in the high 16; 0 empty.
constexpr uint64_t kTagBits = ~((uint64_t{1} << 48) - 1);
// Buckets walked ahead of a record's fold to find the entry to fetch.
constexpr int32_t kBucketsLooked = 8;
// Records whose hashes are taken ahead of their folds: the bucket of the record kBucketsAhead
// places on is fetched, and the entry whose tag the one kEntriesAhead places on finds, while a
// record folds; kFetchedAhead records are held at once.
constexpr int32_t kFetchedAhead = 16;
constexpr int32_t kBucketsAhead = 10;
constexpr int32_t kEntriesAhead = 5;
static_assert(kEntriesAhead < kBucketsAhead && kBucketsAhead < kFetchedAhead);
constexpr int kMsgWorkFileNotMade = 352;  // UCUN
constexpr int32_t kLongestText = 65535;   // a record's bytes at most
constexpr int kMsgWorkFileAccess = 369;   // UAWF

constexpr int64_t kEntryHeader = sizeof(HashEntry);
// What a value kept for a part collated by a caller's routine takes beside its bytes: its node
// in the ordered set and its string.
constexpr int64_t kKeptValueBytes = 64;

// Memory of the table taken with malloc and given back with free.
struct FreeBytes {
  void operator()(void* p) const { std::free(p); }
};

// Blocks of a large page or more of a large table lie on large pages where the system gives them:
// a table of many groups is read at random places, each a page-table walk on small pages (a small
// table only touches what it takes of its first chunk). Throws std::bad_alloc as new does.
void* tableMemory(int64_t bytes, bool large) {
  constexpr int64_t kLargePage = int64_t{2} << 20;
  void* p = nullptr;
  if (large && bytes >= kLargePage) {
    const int64_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
    p = std::aligned_alloc(static_cast<size_t>(kLargePage), static_cast<size_t>(rounded));
    if (p != nullptr) vh_advise_large_pages(p, rounded);
  } else {
    p = std::malloc(static_cast<size_t>(bytes));
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// The bucket words, all 0 when made.
class BucketWords {
 public:
  size_t size() const { return count_; }
  uint64_t& operator[](size_t i) { return words_[i]; }
  uint64_t operator[](size_t i) const { return words_[i]; }
  const uint64_t* begin() const { return words_.get(); }
  const uint64_t* end() const { return words_.get() + count_; }
  void assign(size_t count) {
    words_.reset(static_cast<uint64_t*>(tableMemory(static_cast<int64_t>(count * 8), true)));
    count_ = count;
    clear();
  }
  void clear() { std::memset(words_.get(), 0, count_ * sizeof(uint64_t)); }
  void swap(BucketWords& other) {
    words_.swap(other.words_);
    std::swap(count_, other.count_);
  }

 private:
  std::unique_ptr<uint64_t[], FreeBytes> words_;
  size_t count_ = 0;
};

// A table whose summary holds only totals of edited numerics keeps each entry's totals as
// binary numbers and edits them into its record once, when the entries leave the table or
// spill: a fold reads the record's texts alone. The record's texts are current (kTotalsInText:
// no binary totals, the summary's own fold; kTotalsWritten: the binary ones are current too) or
// older than the binary totals (kTotalsHeld).
constexpr uint8_t kTotalsInText = 0;
constexpr uint8_t kTotalsWritten = 1;
constexpr uint8_t kTotalsHeld = 2;
// What one entry of a compared table's index takes: its node in the ordered map and its place
// in the list of entries.
constexpr int64_t kIndexEntryBytes = 80;

}  // namespace

// A dimension of the path's largest grouping set, as the table reads it: every part lies at a
// fixed place of the records (offset from a record's data, length bytes), compared byte by
// byte; a hierarchy dimension's part has its 16-bit level number in the entry's hierarchy area
// (markerOffset from the entry's start; -1 for other parts, whose number is 0).
// A number or date/time of a path that expands hierarchies compares by its comparison form
// instead (vhhrynode.h), kept in the entry's form area at formAt from the entry's start: a byte
// 1 and the form, or a byte 0 and zero bytes for bytes that are no value of the field (which
// compare by their bytes after every value).
// A delimited text of a path that expands hierarchies (delimited) has no fixed place: it is found
// in each record once, by the inputs' delimiters and its words (start field, offset, no-blank;
// end field, offset, no-blank, as labels find it), and its slot in the form area at formAt
// (a DelimitedValue) says where its value is; it compares by those bytes, blank-padded. A
// delimited number or date/time (delimited and form) has its form behind its slot
// (numberFormIn), a byte 1 and the form of its text, or a byte 0 and zero bytes for a text that
// is no value of the field (compared by its bytes after every value).
// A part of a path that expands hierarchies whose bytes a summed field shares (copied) keeps a
// copy of its bytes in the form area at formAt, length bytes, taken as the record is read (an
// element's value where the element stands for it, written only there: the record's bytes are
// the summed field's, totalled as read): the fold writes the group's total over the bytes in
// the entry's record, and the part compares, hashes and sorts by the copy. A part with a form
// whose bytes a summed field shares (shared) keeps the record's bytes too, an element's value
// standing for it only in its form.
struct KeyPartDescriptor {
  int32_t offset;
  int32_t length;
  int32_t markerOffset;
  const HierarchyNodeOperations* form = nullptr;
  int32_t formAt = -1;
  int32_t copied = 0;
  int32_t shared = 0;
  int32_t delimited = 0;
  int32_t words[6] = {};
  int32_t converted = 0;  // a delimited text of UTF-8, UTF-16, UTF-32 or an EBCDIC code page (its
                          // own encoding, textEncoding) in records of one byte a character, or
                          // text running to the record's end of such an encoding (its own or
                          // its records'): matched as the task's characters, its elements
                          // written in it
  int32_t textEncoding = 0;
  // Such a text of UTF-16 or UTF-32: compared and hashed by characters of unitWidth bytes, as if
  // padded with its encoding's blank (unitBlank), as the run's keys compare it ("par" and "par"
  // with a blank behind are one value); other parts 1, padded as their records' text is.
  int32_t unitWidth = 1;
  uint8_t unitBlank[4] = {' '};
  int32_t ownEncoding = 0;  // a delimited text names an encoding (ASCII or UTF-8)
  // A value null when empty (blanks and tabs) in a path expanding hierarchies, at a fixed place
  // or delimited (a hierarchy dimension or beside one: text, collated or not, or a number or
  // date/time written as text): a null value equals every null and no value (it orders before
  // them), adds no bytes to the hash, matches no leaf and is written as blanks at a fixed
  // place, as an empty value (its label) where delimited.
  int32_t nullIfEmpty = 0;
  // A part at a fixed place null by the same rule otherwise: nullByte, null when the byte in
  // front of its first byte is 0 (NULLBYTEPREFIX). Text null when empty whose blank and tab are
  // not the one-byte ASCII ones: nullWidth bytes each (nullBlank, nullTab: two- or four-byte
  // characters, an EBCDIC code page). A null at a fixed place is written as the summary writes
  // one: blanks of the field's encoding (nullBlank), a bit field's bits as zeros.
  int32_t nullByte = 0;
  // Such a part whose bytes a summed field shares (its null indicator byte among them, or its
  // blanks): its null state as read, a byte (1 null) in the form area at nullAt from the
  // entry's start, which the fold's totals written over the record leave as it was; -1 for
  // other parts. Its null is not written over the record's bytes, which are the total's.
  int32_t nullAt = -1;
  // A value the task derives beside a hierarchy dimension: none in the record's data, kept in
  // each stored record's key area as phase 1 computed it there (a record's expansions and the
  // entries' records keep that area, and its variable section, in the table and through its
  // work file alike): keyLength bytes at keyOffset from the record's data, or with keySection
  // a value of the record's variable section (or of its data: a derived copy of a delimited
  // field, found where it lies) that the key part's slot locates (2: compared
  // filled with the pad byte; 1: kept as it stands or as weights compared byte by byte);
  // compared as the run compares them (keyOrder, set as the run is prepared) and hashed by
  // those bytes (a null's are its null byte and pad bytes; a filled value's without the pad
  // bytes behind them). Text running to the record's end beside a hierarchy dimension that the
  // run compares otherwise than the table does (in records of UTF-16, UTF-32 or an EBCDIC code
  // page naming a sequence or the locale) is read so too. With keySection 3 a value the run compares by a
  // routine of its part's own that is handed the values' lengths, where the record holds it or
  // where the part's slot locates it (a derived copy of a collated delimited field): hashed by
  // the value kept for it (AggregationPathState::keyedValues); with keySection 4 one the run
  // compares by its bytes up to the record's end, filled with the pad byte: hashed by those
  // bytes without the pad bytes behind them.
  int32_t derived = 0;
  int32_t keyOffset = 0;
  int32_t keyLength = 0;
  int32_t keySection = 0;
  const KeyCompareContext* keyOrder = nullptr;
  int32_t nullWidth = 1;
  uint8_t nullBlank[4] = {' '};
  uint8_t nullTab[4] = {'\t'};
  // Text at a fixed place running to the record's end in a path expanding hierarchies: compared
  // over the shorter value, the rest against the pad byte, and hashed without the pad bytes
  // behind it; of UTF-16, UTF-32 or an EBCDIC code page (converted), the rest against its
  // encoding's blank (unitBlank, of unitWidth bytes), hashed without the blanks behind it. As
  // a hierarchy dimension (elementSlot) its slot in the form area at formAt (a
  // DelimitedValue) holds the text of the element above the leaves that stands for the record's
  // value (none: the record's own), which is compared and hashed in its place and goes out as
  // the dimension's label, the record written at the element's length.
  int32_t toEnd = 0;
  int32_t elementSlot = 0;
  // A delimited text collated by a caller's routine, or such a hierarchy dimension running to
  // the record's end: its operations (vhhrynode.h), by whose padding its values are handed to
  // the routine where they lie, as the records hold them (an element's text as their encoding
  // writes it); behind its slot in a form area, the address of the value kept for it
  // (AggregationPathState::routineTexts). None for other parts.
  const HierarchyNodeOperations* routine = nullptr;
  // A header field the sources' headers place apart: its words in each source's records (six a
  // source, by the number the record's key area carries) and the sources whose header lacks it
  // (its value empty there); both empty when the field lies alike in every source.
  std::vector<int32_t> sourceWords;
  std::vector<char> sourceLacks;
};

// Where the value of a delimited part of an entry or of the record being folded is: bytes of
// its record's data (element none; start, length), or the text of the hierarchy element that
// stands for it (element, length) in the records' characters (elementText), which lives as long
// as the path. The record keeps its own value; the path's output writes an element's text as
// the dimension's label. An enclosed
// value of one field that holds its closing character doubled compares, hashes and matches as
// the sort compares it, each doubled closing character as one: closing is that character in
// records of one byte a character, the number of its enclosing pair (among every source's
// pairs: closings) in wider ones, else -1.
struct DelimitedValue {
  const unsigned char* element;
  int32_t start;
  int32_t length;
  int32_t closing = -1;
};

// The layout of an entry of the table: its header (AggregationHashEntry); with hierarchy
// dimensions their level numbers, 2 bytes a part in key order (hierarchyArea, hierarchyLength
// bytes, rounded up to 8); with averages the group's counts and sums (extensionBound bytes from
// extensionAt; with a summary whose values are held, only written as the entry leaves); with
// binary totals 8 bytes each from totalsAt; with totals of fields without a fixed place the
// group's held values (heldBound bytes from heldAt, engine/tasks/vhsum.h: the record stays as
// it was read); then the stored record, from header on, and with held values behind it (from
// the next 8 bytes) their tail, as long as the held values say. A record needs keyEnd bytes to hold
// every dimension. With hierarchies the comparison forms of the parts that have one follow the
// level numbers (formArea, formLength bytes, rounded up to 8).
struct AggregationRecordLayout {
  int32_t keyEnd;
  int32_t header;
  int32_t hierarchyArea;
  int32_t hierarchyLength;
  int32_t formArea;
  int32_t formLength;
  int32_t extensionAt;
  int32_t extensionBound;
  int32_t totalsAt;
  int32_t heldAt;
  int32_t heldBound;
};

// The hash table of a path: its open buckets and its entry area, cut from chunks of the
// table's memory that a table emptied by a release to the sub-sort takes again in order.
struct AggregationHashTable {
  BucketWords buckets;            // open buckets: tag and entry address, 0 when empty
  int64_t entries;
  // Entries no bucket (or index node) holds any longer: a group's older entries, which a record
  // their fold refused started again.
  std::vector<AggregationHashEntry*> retired;
  std::vector<std::unique_ptr<unsigned char[], FreeBytes>> chunks;
  std::vector<int64_t> chunkSizes;
  size_t nextChunk;               // the next chunk a table emptied by a release takes again
  unsigned char* cursor;
  unsigned char* chunkEnd;
  int64_t used;                   // chunk bytes taken
  int64_t live;                   // chunk bytes taken since the table was last emptied
};

// The sub-sort of a path (vh_subsort_setup): the entries its table releases, each time in key
// order, make one run of an unnamed work file in the task's first work-space directory; at the
// end of phase 1 the runs are merged, equal keys folded again, into the level output.
struct AggregationSubSort {
  int32_t allowed;                // the path may release entries (vh_subsort_setup)
  const WorkspaceDirectory* directories;  // the task's work-space directories
  int fd;                         // the work file, -1 until started (vh_subsort_start)
  int64_t size;                   // bytes written: the work space it used
  std::vector<std::pair<int64_t, int64_t>> runs;  // (first byte, end) of each run
  std::vector<unsigned char> buffer;             // a run's bytes on their way to the file
  std::string name;               // the work file's name as made (it is unlinked at once)
};

// The order of a compared table's index: the records' dimensions as the run compares them.
struct AggregationIndexOrder {
  const AggregationPathState* h;
  bool operator()(const unsigned char* a, const unsigned char* b) const;
};

struct AggregationPathState {
  TaskDefinition* task;
  const AggregationPath* path;
  const SortLevelSink* sink;
  int64_t memory;                 // what entries and buckets may take
  int32_t partCount;              // dimensions of the largest grouping set, in key order
  std::vector<KeyPartDescriptor> parts;  // in key order
  AggregationRecordLayout layout;
  // The hierarchy expansion of the path's records, or none: each expanded record is folded into
  // an entry of every grouping set it counts for, keyed by the set's parts and level numbers.
  HierarchyProcessing* hierarchy;
  std::vector<int32_t> dimensionOfPart;  // the part's hierarchy dimension, -1 none
  std::vector<int32_t> levelParts;       // per grouping set, its leading key parts
  std::vector<int16_t> numbers;          // the level numbers of the current expansion by part
  std::vector<HierarchyValue> values;    // a record's hierarchy values by dimension
  std::vector<unsigned char> forms;      // the current expansion's form area (as an entry's)
  std::vector<unsigned char> recordForms;  // the forms of the record's own values
  std::vector<unsigned char> wholeWeights;  // a text weighed whole: all its weights
  std::vector<int32_t> present;
  std::vector<unsigned char> work;       // the expanded record (prefix, then data)
  // The date/time and delimited hierarchy dimensions among the parts: an entry's element above
  // the leaves goes out as the dimension's label, in its slot of the path's label values (one
  // row of labelSlots a record handed out).
  struct ElementLabel {
    int32_t part;
    int32_t slot;
  };
  std::vector<ElementLabel> elementLabels;
  int32_t labelSlots = 0;
  std::vector<LabelValue> labelValues;
  std::vector<const LabelValue*> labelRows;
  // The inputs' delimiters the delimited parts are found by (prepare), and whether they enclose.
  const DelimitedScanInfo* scan = nullptr;
  bool enclosed = false;
  // Sources whose delimiters differ: each source's (by the number the record's key area carries
  // at sourceAt from its data) and whether they enclose; empty when one set serves all.
  std::vector<const DelimitedScanInfo*> sourceScans;
  std::vector<char> sourceEncloses;
  int32_t sourceAt = 0;
  // Records of two or four bytes a character: the closing characters of every source's
  // enclosing pairs, one after another (a value's closing numbers them), and where each
  // source's begin.
  std::vector<unsigned char> closings;
  std::vector<int32_t> sourcePairs;
  // Records of two or four bytes a character (width, the encoding's blank): a delimited part's
  // value is matched against the hierarchy's elements as text of the task's characters (narrowed,
  // by part; toLocal for what is not ASCII), and an element above the leaves goes out as its text
  // in the records' encoding (fromLocal, made once an element).
  int32_t width = 1;
  uint8_t blank[4] = {' '};
  std::vector<std::vector<unsigned char>> narrowed;
  std::vector<std::vector<unsigned char>> undoubledWide;  // by part, before it is narrowed
  struct Converters {
    UnicodeConverterOfVarnholt* toLocal = nullptr;
    UnicodeConverterOfVarnholt* fromLocal = nullptr;
    ~Converters() {
      if (toLocal != nullptr) toLocal->release();
      if (fromLocal != nullptr) fromLocal->release();
    }
  } converters;
  std::unordered_map<const unsigned char*, std::string> encodedElements;
  // Delimited texts of UTF-8 or an EBCDIC code page (an encoding of their own, each part its
  // own): converted to and from the task's characters, through one set of converters an
  // encoding (by part, their text as the task's characters; the elements written in each
  // encoding, made once an element and encoding).
  struct OwnText {
    int32_t encoding = 0;
    Converters converters;
    std::unordered_map<const unsigned char*, std::string> elements;
  };
  std::vector<std::unique_ptr<OwnText>> ownTexts;
  std::vector<int32_t> ownTextOf;  // by part: its index in ownTexts, -1 none
  std::vector<std::vector<unsigned char>> localText;
  // Tables of the other paths of the pass fed from the same loads (sources read once).
  std::vector<AggregationPathState*> companions;
  SummaryControl* fold;           // the summary folding a record into its entry
  // Binary totals: their count (0: the table folds texts); their place is the layout's.
  int32_t totalCount;
  // The quick forms of the usual grouping (vh_path_phase1_step): a key of one part of at most
  // 8 bytes, compared as one word; records that never end before a dimension (no padded copy);
  // one binary total of at most 8 bytes in every record, whose blanks-then-digits texts are
  // added here (from totalAt of the record's data, totalLength bytes; a sum of such a text fits
  // the field below totalAbove, 10^totalLength), totalAt -1 none.
  int32_t oneWord;
  int32_t keyShift;               // 8 x (8 - the part's length)
  int32_t unpadded;
  int32_t totalAt;
  int32_t totalLength;
  uint64_t totalFront;            // the bytes before the total in the word ending with it
  int64_t totalAbove;
  SortRunState* run;
  SortFileRun* fileRun;
  int32_t prefix;                 // bytes in front of a stored record's data
  AggregationHashTable table;
  uint64_t hashMask;              // the bits of a key's hash kept (all but in tests)
  int32_t overflowed;
  uint8_t pad;                    // the keys' pad byte
  std::vector<unsigned char> padded[kFetchedAhead];  // padded copies of records folded together
  // A table whose memory is full releases its entries to the path's sub-sort and starts empty.
  AggregationSubSort subSort;
  // Parts collated by a caller's routine (by part; none for other parts): the routine gives no
  // weights to hash by, so each value the table holds is kept once among the values the routine
  // orders, and a record's value, or an element's, is hashed and compared by the first one kept
  // that the routine calls equal to it. Emptied with the table: the entries' forms keep their
  // own copies, and entries of the table's runs are compared by the routine itself.
  struct RoutineOrder {
    int (*routine)(const void*, const void*);
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
      return routine(a.data(), b.data()) < 0;
    }
  };
  std::vector<std::unique_ptr<std::set<std::string, RoutineOrder>>> routineValues;
  // Delimited parts collated by a caller's routine (by part; none for other parts): the texts
  // kept so, ordered by the routine over each text filled as the part hands it, a record's or an
  // element's text hashed by the one kept that the routine calls equal to it. A spill keeps the
  // ones the record being folded stands for (its own and its current expansion's), which the
  // entries hashed before the spill and the rest of its expansion take.
  struct PaddedOrder {
    const HierarchyNodeOperations* operations;
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
      return vh_hierarchy_padded_order(operations, reinterpret_cast<const unsigned char*>(a.data()),
                                       static_cast<int32_t>(a.size()),
                                       reinterpret_cast<const unsigned char*>(b.data()),
                                       static_cast<int32_t>(b.size())) < 0;
    }
  };
  std::vector<std::unique_ptr<std::set<std::string, PaddedOrder>>> routineTexts;
  // Parts the run compares by a routine of their part's own (keySection 3; by part, none for
  // other parts): each value the table holds is kept once among the values the routine orders,
  // and a record's value is hashed by the first one kept that the routine calls equal to it.
  // The one the record being folded took (pinned) is kept again after a spill, for the rest of
  // the record's expansion and the entry it goes on to make.
  struct KeyRoutineOrder {
    KeyCompareRoutine routine;  // over the values themselves
    void* parameter;
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
      auto la = static_cast<int32_t>(a.size());
      auto lb = static_cast<int32_t>(b.size());
      void* slot = parameter;
      return routine(reinterpret_cast<const unsigned char*>(a.data()),
                     reinterpret_cast<const unsigned char*>(b.data()), &la, &lb, &slot) < 0;
    }
  };
  std::vector<std::unique_ptr<std::set<std::string, KeyRoutineOrder>>> keyedValues;
  std::vector<std::string> keyedPinned;
  // What the kept values and texts take of the memory (kKeptValueBytes and their bytes each).
  int64_t keptBytes = 0;
  // Dimensions that are not all text at a fixed place (numbers, dates, collated text) compare as
  // the run compares them: the table finds a record's entry in an index ordered by that
  // comparison instead of in its buckets, and puts its entries in that order.
  int32_t compared;
  KeyCompareContext* keys;        // the comparison, made when the run is known
  std::unique_ptr<std::pmr::monotonic_buffer_resource> indexMemory;
  std::unique_ptr<std::pmr::map<unsigned char*, HashEntry*, AggregationIndexOrder>> index;
  // A plain table of a run the parallel control feeds is split by its keys' hashes into shares,
  // one per CPU worker (at most kMostShares): each share is a table of its own (this one the
  // first), with its share of the memory, fed every load and folding the records whose hash
  // falls to it, each share on a worker of its own. A group lies in one share, so the shares fold
  // in parallel what one table folds; their entries are put in key order apart as phase 1 ends
  // and merged on their way to the level output. A share that spills writes its run to the
  // first table's sub-sort under spillLock, a lock taken per run. Few groups fold faster in one
  // table than in shares that each read every record: the first table folds every record alone
  // until it holds kSplitEntries groups (or a quarter of its memory, or spilled), then hands the
  // other shares their groups (splitTable) and every share picks its own records from the next
  // load on (splitFrom, the first load split; the loads come to every share in turn together).
  std::vector<AggregationPathState*> shares;  // the other shares (the first table owns them)
  AggregationPathState* first = nullptr;      // the first table, for another share
  int32_t share = 0;                          // which hashes the table takes
  int32_t shareCount = 1;
  int32_t picking = 0;                        // the step folds only its share's records
  int64_t loadsSeen = 0;                      // the loads handed to the share
  std::atomic<int64_t> splitFrom{INT64_MAX};
  std::mutex spillLock;
  std::vector<unsigned char*> selected;      // the records of a load that fall to the share
  std::vector<HashEntry*> ordered;           // the entries in key order, made as phase 1 ends
  std::vector<std::pair<uint64_t, HashEntry*>> keyed;  // a share's, with their leading bytes
  int32_t delivered = 0;                     // the entries went to the level output
  std::vector<AggregationPart> objectParts;  // one part of the object per share
  struct Object {
    AggregationObject object;     // first: the routines are handed its address
    AggregationPathState* hash;
  } object;
};

bool AggregationIndexOrder::operator()(const unsigned char* a, const unsigned char* b) const {
  return vh_compare_key_parts(a, b, h->keys, h->keys->keys->partCount) < 0;
}

namespace {

// Eight bytes of a key from at, of which the first n (1 to 8) count; the rest are zero.
inline uint64_t keyWord(const unsigned char* at, int32_t n) {
  uint64_t w = 0;
  if (n >= 8) {
    std::memcpy(&w, at, 8);
  } else {
    std::memcpy(&w, at, static_cast<size_t>(n));
  }
  return w;
}

// Mixes a key word into the hash (a multiply and a fold of the high half, so that every byte
// of the word reaches the low bits the buckets take).
inline uint64_t mixWord(uint64_t x, uint64_t w) {
  x = (x ^ w) * 0x9E3779B97F4A7C15ULL;
  return x ^ (x >> 32);
}

// Spreads every bit of x over the whole word: the buckets take the low bits, the tags the high
// ones, and keys that differ only in their last bytes must differ in both.
inline uint64_t finishHash(uint64_t x) {
  x = (x ^ (x >> 33)) * 0xFF51AFD7ED558CCDULL;
  x = (x ^ (x >> 33)) * 0xC4CEB9FE1A85EC53ULL;
  return x ^ (x >> 33);
}

// The hash of the record's dimension bytes, taken eight bytes a step.
uint64_t vh_aggregation_key_hash(const AggregationPathState* h, const unsigned char* data) {
  uint64_t x = 0xAAAAAAAAAAAAAAAAULL;
  for (int32_t p = 0; p < h->partCount; ++p) {
    const unsigned char* at = data + h->parts[static_cast<size_t>(p)].offset;
    int32_t left = h->parts[static_cast<size_t>(p)].length;
    for (; left >= 8; left -= 8, at += 8) x = mixWord(x, keyWord(at, 8));
    if (left > 0) x = mixWord(x, keyWord(at, left));
  }
  return finishHash(x) & h->hashMask;
}

// Equal dimension bytes, compared a word at a time.
bool vh_aggregation_keys_equal(const AggregationPathState* h, const unsigned char* a,
                               const unsigned char* b) {
  for (int32_t p = 0; p < h->partCount; ++p) {
    const auto o = static_cast<size_t>(h->parts[static_cast<size_t>(p)].offset);
    const unsigned char* x = a + o;
    const unsigned char* y = b + o;
    int32_t left = h->parts[static_cast<size_t>(p)].length;
    for (; left >= 8; left -= 8, x += 8, y += 8) {
      if (keyWord(x, 8) != keyWord(y, 8)) return false;
    }
    if (left > 0 && keyWord(x, left) != keyWord(y, left)) return false;
  }
  return true;
}

// The entry a bucket word holds (none for an empty bucket).
inline HashEntry* entryOf(uint64_t word) {
  return reinterpret_cast<HashEntry*>(static_cast<uintptr_t>(word & ~kTagBits));
}

// The bucket word of an entry of a key of that hash.
inline uint64_t bucketWord(const HashEntry* e, uint64_t hash) {
  return (hash & kTagBits) | static_cast<uint64_t>(reinterpret_cast<uintptr_t>(e));
}

// The bucket holding the newest entry of the key of that hash for which same(entry) holds, or the
// empty bucket ending its walk (the buckets are never all taken).
template <class Same>
inline uint64_t* findBucket(AggregationPathState* h, uint64_t hash, Same same) {
  const uint64_t mask = h->table.buckets.size() - 1;
  const uint64_t tag = hash & kTagBits;
  for (uint64_t i = hash & mask;; i = (i + 1) & mask) {
    uint64_t* b = &h->table.buckets[i];
    if (*b == 0) return b;
    if ((*b & kTagBits) != tag) continue;
    HashEntry* e = entryOf(*b);
    if (e->hash == static_cast<uint32_t>(hash) && same(e)) return b;
  }
}

// The sub-sort a table spills to: the first table's for every share.
AggregationSubSort* subSortOf(AggregationPathState* h) {
  return h->first != nullptr ? &h->first->subSort : &h->subSort;
}

// The share a key's hash falls to among count: bits 32 to 47 of the hash, which neither the
// buckets (the low bits) nor the tags (the high 16) take.
inline int32_t shareOfHash(uint64_t hash, int32_t count) {
  return static_cast<int32_t>((((hash >> 32) & 0xFFFF) * static_cast<uint64_t>(count)) >> 16);
}

// The share of the first table h that a step of the part works for.
AggregationPathState* shareOfPart(AggregationPathState* h, const AggregationPart* part) {
  const ptrdiff_t at = part - h->objectParts.data();
  if (at <= 0 || at >= h->shareCount) return h;
  return h->shares[static_cast<size_t>(at - 1)];
}

unsigned char* recordOf(const AggregationPathState* h, const HashEntry* e) {
  return reinterpret_cast<unsigned char*>(const_cast<HashEntry*>(e)) + h->layout.header + h->prefix;
}

unsigned char* extensionOf(const AggregationPathState* h, const HashEntry* e) {
  return reinterpret_cast<unsigned char*>(const_cast<HashEntry*>(e)) + h->layout.extensionAt;
}

// The group's held values of a table whose summary has fields without a fixed place.
unsigned char* heldOf(const AggregationPathState* h, const HashEntry* e) {
  return reinterpret_cast<unsigned char*>(const_cast<HashEntry*>(e)) + h->layout.heldAt;
}

static_assert(kSequenceBytes == sizeof(uint64_t));

// The input sequence number of the entry's stored record (its prefix's first bytes, high first).
uint64_t inputSequenceOf(const AggregationPathState* h, const HashEntry* e) {
  uint64_t big = 0;
  std::memcpy(&big, reinterpret_cast<const unsigned char*>(e) + h->layout.header, sizeof big);
  return __builtin_bswap64(big);
}

int64_t* totalsOf(const AggregationPathState* h, HashEntry* e) {
  return reinterpret_cast<int64_t*>(reinterpret_cast<unsigned char*>(e) + h->layout.totalsAt);
}

// The entry's binary totals' fraction digits, in and out (a table holds at most kHeldFractions).
void keepFractions(const AggregationPathState* h, HashEntry* e, const int32_t* fractions) {
  const int32_t n = std::min(h->totalCount, kHeldFractions);
  for (int32_t i = 0; i < n; ++i) e->fractions[i] = static_cast<int8_t>(fractions[i]);
}
void heldFractions(const AggregationPathState* h, const HashEntry* e, int32_t* fractions) {
  const int32_t n = std::min(h->totalCount, kHeldFractions);
  for (int32_t i = 0; i < n; ++i) fractions[i] = e->fractions[i];
}

// The text of a record's one total (1 to 8 bytes) when it is blanks then digits, at least one,
// as its number; false for any other text (a sign, a point, a blank after a digit, all blanks),
// which the summary reads. The text is read as the word that ends with it, its first byte the
// lowest (the machine is little-endian), the bytes in front of it taken as blanks: a stored
// record has its 8-byte sequence number in front of its data.
inline bool readBlankedDigits(const AggregationPathState* h, const unsigned char* data,
                              int64_t* value) {
  constexpr uint64_t kBlanks = 0x2020202020202020ULL;
  uint64_t word = 0;
  std::memcpy(&word, data + h->totalAt + h->totalLength - 8, sizeof word);
  word = (word & ~h->totalFront) | (kBlanks & h->totalFront);
  return vhsum_blanked_digits(word, value);
}

// Takes the binary totals of a new entry from its record's texts; an entry whose texts are not
// plain is folded by the summary itself.
void startTotals(AggregationPathState* h, HashEntry* e) {
  int32_t fractions[VHSUM_MOST_BINARY_TOTALS];
  e->totals = kTotalsInText;
  int64_t value = 0;
  if (h->totalAt >= 0 && readBlankedDigits(h, recordOf(h, e), &value)) {
    // The usual text of a table's one total: a whole number.
    *totalsOf(h, e) = value;
    e->fractions[0] = 0;
    e->totals = kTotalsWritten;
    return;
  }
  if (!vhsum_read_binary_totals(h->fold, recordOf(h, e), totalsOf(h, e), fractions)) return;
  keepFractions(h, e, fractions);
  e->totals = kTotalsWritten;
}

// Edits the entry's binary totals into its record when they are newer than its texts.
void writeTotals(AggregationPathState* h, HashEntry* e) {
  if (e->totals != kTotalsHeld) return;
  int32_t fractions[VHSUM_MOST_BINARY_TOTALS];
  heldFractions(h, e, fractions);
  vhsum_write_binary_totals(h->fold, totalsOf(h, e), fractions, recordOf(h, e));
  e->totals = kTotalsWritten;
}

// Whether a binary total is below 1 (its magnitude below 10^fraction), the only kind the text
// fold may cut.
bool someBelowOne(const AggregationPathState* h, const int64_t* totals, const int32_t* fractions) {
  for (int32_t i = 0; i < h->totalCount; ++i) {
    if (vhsum_total_below_one(totals[i], fractions[i])) return true;
  }
  return false;
}

// Folds the record's totals into the entry's binary totals: 1 folded, 3 refused as an overflow
// (the entry unchanged), -1 when the record's texts are not plain (the entry's totals are then
// written into its record and the summary's own fold takes over).
int foldTotals(AggregationPathState* h, HashEntry* e, const unsigned char* r) {
  int32_t fractions[VHSUM_MOST_BINARY_TOTALS];
  heldFractions(h, e, fractions);
  int64_t* totals = totalsOf(h, e);
  const int added = vhsum_fold_binary_totals(h->fold, r, totals, fractions);
  if (added == -1) {
    writeTotals(h, e);
    e->totals = kTotalsInText;
    return -1;
  }
  if (added != 1) return added;
  e->totals = kTotalsHeld;
  keepFractions(h, e, fractions);
  if (someBelowOne(h, totals, fractions) && vhsum_binary_totals_cut(h->fold, totals, fractions)) {
    // The text fold cuts such a total where it writes it and goes on from what it reads back.
    writeTotals(h, e);
    if (!vhsum_read_binary_totals(h->fold, recordOf(h, e), totals, fractions)) {
      e->totals = kTotalsInText;
      return 1;
    }
    keepFractions(h, e, fractions);
  }
  return 1;
}

// Folds the record into the entry's record: 1 folded, 0 or 3 refused (vhsum_fold_record).
int foldEntry(AggregationPathState* h, HashEntry* e, unsigned char* r) {
  if (h->layout.extensionBound == 0) return vhsum_fold_record(h->fold, recordOf(h, e), r);
  h->fold->extensionIn = extensionOf(h, e);
  h->fold->extensionInLength = h->layout.extensionBound;
  h->fold->extensionBuffer = extensionOf(h, e);
  const int folded = vhsum_fold_record(h->fold, recordOf(h, e), r);
  h->fold->extensionIn = nullptr;
  h->fold->extensionBuffer = nullptr;
  return folded;
}

unsigned char* tailOf(const AggregationPathState* h, const HashEntry* e);
HashEntry* lengthenTail(AggregationPathState* h, HashEntry* e, int32_t needed, uint64_t hash);

// What folding a record into the entry found for its key did: folded; not folded, the record
// taking an entry of its own (refused says the message that refused the fold, 0 when no entry
// was found); or not folded as the memory does not hold the entry's longer tail (the table is
// to be emptied and the record to start its group again).
enum class Folded { kYes, kNo, kSpent };

// The held values of the entry fold the record, the entry's tail lengthened (and the entry
// moved, found then) where they outgrow it.
int foldHeld(AggregationPathState* h, HashEntry** found, unsigned char* r, uint64_t hash) {
  for (;;) {
    HashEntry* e = *found;
    int32_t needed = 0;
    const int folded =
        vhsum_fold_held(h->fold, heldOf(h, e), recordOf(h, e), tailOf(h, e), r, &needed);
    if (folded != kVhsumHeldTailShort) return folded;
    *found = lengthenTail(h, e, needed, hash);
    if (*found == nullptr) return kVhsumHeldTailShort;
  }
}

// Folds the record into the entry found for its key (of that hash: the bucket of an entry
// that moves is found by it).
Folded foldIntoFound(AggregationPathState* h, HashEntry* found, unsigned char* r, uint64_t hash,
                     int32_t* refused) {
  *refused = 0;
  if (found == nullptr) return Folded::kNo;
  if (h->layout.heldBound != 0) {
    const int folded = foldHeld(h, &found, r, hash);
    if (folded == 1) return Folded::kYes;
    if (folded == kVhsumHeldTailShort) return Folded::kSpent;
    *refused = folded == 3 ? kMsgSummaryOverflow : kMsgRecordTooShortForSum;
    return Folded::kNo;
  }
  if (found->totals != kTotalsInText) {
    const int added = foldTotals(h, found, r);
    if (added == 1) return Folded::kYes;
    if (added == 3) {
      *refused = kMsgSummaryOverflow;
      return Folded::kNo;
    }
  }
  const int folded = foldEntry(h, found, r);
  if (folded == 1) return Folded::kYes;
  *refused = folded == 3 ? kMsgSummaryOverflow : kMsgRecordTooShortForSum;
  return Folded::kNo;
}

int16_t* numbersOf(const AggregationPathState* h, HashEntry* e) {
  return reinterpret_cast<int16_t*>(reinterpret_cast<unsigned char*>(e) + h->layout.hierarchyArea);
}

// The level number of the part in the entry (0 for a part without one).
int16_t markerOf(const KeyPartDescriptor& part, const HashEntry* e) {
  if (part.markerOffset < 0) return 0;
  int16_t n = 0;
  std::memcpy(&n, reinterpret_cast<const unsigned char*>(e) + part.markerOffset, sizeof n);
  return n;
}

// The form of a part in a form area (the entry's or the current record's, area its start).
inline const unsigned char* formIn(const AggregationPathState* h, const KeyPartDescriptor& part,
                                   const unsigned char* area) {
  return area + (part.formAt - h->layout.formArea);
}

inline const unsigned char* formsOf(const AggregationPathState* h, const HashEntry* e) {
  return reinterpret_cast<const unsigned char*>(e) + h->layout.formArea;
}

// The form of a delimited number or date/time in a form area: behind the slot saying where its
// text is.
inline const unsigned char* numberFormIn(const AggregationPathState* h,
                                         const KeyPartDescriptor& part, const unsigned char* area) {
  return formIn(h, part, area) + sizeof(DelimitedValue);
}

// An element standing for a record's value in the expanded record's form area: the slot saying
// where its text is, and behind it a byte 1 and the element's form, or a byte 0 and zero bytes
// for an element without one.
void takeElementForm(AggregationPathState* h, const KeyPartDescriptor& part,
                     const LabelValue& text, const HierarchyValue* value) {
  const DelimitedValue v{text.data, 0, text.length};
  std::memcpy(const_cast<unsigned char*>(formIn(h, part, h->forms.data())), &v, sizeof v);
  auto* at = const_cast<unsigned char*>(numberFormIn(h, part, h->forms.data()));
  at[0] = value->form != nullptr ? 1 : 0;
  if (value->form != nullptr)
    std::memcpy(at + 1, value->form, static_cast<size_t>(part.form->formLength));
  else
    std::memset(at + 1, 0, static_cast<size_t>(part.form->formLength));
}

// The value of a delimited part in a record's data of length bytes: the field found by the
// inputs' delimiters, behind the blanks in front of a blank-separated field and inside the
// enclosing characters of an enclosed one; empty at the record's end when the record lacks it.
DelimitedValue delimitedValueOf(const AggregationPathState* h, const KeyPartDescriptor& part,
                                const unsigned char* data, int32_t length) {
  const DelimitedScanInfo* scan = h->scan;
  bool enclosed = h->enclosed;
  int32_t firstPair = 0;
  const int32_t* words = part.words;
  if (!h->sourceScans.empty() || !part.sourceWords.empty()) {
    int32_t source = 0;
    std::memcpy(&source, data + h->sourceAt, sizeof source);
    if (!h->sourceScans.empty()) {
      // The delimiters of the record's own source.
      if (source < 0 || source >= static_cast<int32_t>(h->sourceScans.size()))
        vhinterr("VHAGGHASH", 6);
      scan = h->sourceScans[static_cast<size_t>(source)];
      enclosed = h->sourceEncloses[static_cast<size_t>(source)] != 0;
      if (!h->sourcePairs.empty()) firstPair = h->sourcePairs[static_cast<size_t>(source)];
    }
    if (!part.sourceWords.empty()) {
      // The field where the record's own source's header places it.
      if (source < 0 || source >= static_cast<int32_t>(part.sourceLacks.size()))
        vhinterr("VHAGGHASH", 7);
      if (part.sourceLacks[static_cast<size_t>(source)] != 0)
        return DelimitedValue{nullptr, length, 0};
      words = part.sourceWords.data() + static_cast<ptrdiff_t>(source) * 6;
    }
  }
  const int32_t from = scan->recordStart < length ? scan->recordStart : length;
  DelimitedFieldSpan span{};
  vh_find_delimited_field(scan->scanner, reinterpret_cast<const char*>(data) + from,
                          length - from, words, enclosed, &span);
  if (span.found == 0) return DelimitedValue{nullptr, length, 0};
  span.start += from;
  vh_delimited_value_span(scan->scanner, data, &span);
  const int32_t w = h->width;
  if (w > 1) {
    // The last pair with the opening character wins.
    const bool several = words[3] > words[0];
    const auto size = static_cast<size_t>(w);
    const uint8_t* closing = nullptr;
    int32_t pair = -1;
    for (int32_t k = 0; span.enclosed != 0 && span.length >= 2 * w && k < scan->pairCount; ++k) {
      const uint8_t* at = scan->pairs + 2 * k * w;
      if (std::memcmp(at, data + span.start, size) == 0) {
        closing = at + w;
        pair = firstPair + k;
      }
    }
    if (closing != nullptr &&
        (!several || std::memcmp(data + span.start + span.length - w, closing, size) == 0)) {
      span.start += w;
      span.length -= 2 * w;
      for (int32_t i = 0; !several && i + w <= span.length; i += w) {
        if (std::memcmp(data + span.start + i, closing, size) == 0)
          return DelimitedValue{nullptr, span.start, span.length, pair};
      }
    }
    return DelimitedValue{nullptr, span.start, span.length};
  }
  if (span.enclosed != 0 && span.length >= 2) {
    const unsigned char first = data[span.start];
    const unsigned char last = data[span.start + span.length - 1];
    const bool several = words[3] > words[0];
    if (scan->opens[first] != 0 && (!several || last == scan->closing[first])) {
      span.start += 1;
      span.length -= 2;
      const unsigned char closing = scan->closing[first];
      if (!several && span.length > 0 &&
          std::memchr(data + span.start, closing, static_cast<size_t>(span.length)) != nullptr)
        return DelimitedValue{nullptr, span.start, span.length, closing};
    }
  }
  return DelimitedValue{nullptr, span.start, span.length};
}

// Every byte value, each at its own place: the closing character of one-byte records.
constexpr std::array<unsigned char, 256> kEveryByte = [] {
  std::array<unsigned char, 256> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
  return bytes;
}();

// The closing character (width bytes) a value's closing names; none for -1.
inline const unsigned char* closingCharacter(const AggregationPathState* h, int32_t closing) {
  if (closing < 0) return nullptr;
  if (h->width <= 1) return &kEveryByte[static_cast<size_t>(closing)];
  return h->closings.data() + static_cast<size_t>(closing) * h->width;
}

// The next character (width bytes) of a value whose closing character is doubled inside it (a
// doubled one read as one; closing none: as it stands); none at its end.
inline const unsigned char* nextUndoubled(const unsigned char* text, int32_t length,
                                          const unsigned char* closing, int32_t width,
                                          int32_t* at) {
  if (*at + width > length) return nullptr;
  const unsigned char* c = text + *at;
  *at += width;
  const auto w = static_cast<size_t>(width);
  if (closing != nullptr && *at + width <= length && std::memcmp(c, closing, w) == 0 &&
      std::memcmp(text + *at, closing, w) == 0)
    *at += width;
  return c;
}

// compareWidePadded of values read by nextUndoubled (ca, cb their closing characters).
int compareUndoubled(const unsigned char* a, int32_t m, const unsigned char* ca,
                     const unsigned char* b, int32_t n, const unsigned char* cb,
                     const uint8_t* blank, int32_t width) {
  int32_t i = 0;
  int32_t j = 0;
  for (;;) {
    const unsigned char* x = nextUndoubled(a, m, ca, width, &i);
    const unsigned char* y = nextUndoubled(b, n, cb, width, &j);
    if (x == nullptr && y == nullptr) return 0;
    const int c = std::memcmp(x != nullptr ? x : blank, y != nullptr ? y : blank,
                              static_cast<size_t>(width));
    if (c != 0) return c;
  }
}

// A value read by nextUndoubled into to (as long as the value at least): its length.
int32_t undoubled(const unsigned char* text, int32_t length, const unsigned char* closing,
                  int32_t width, unsigned char* to) {
  int32_t at = 0;
  int32_t n = 0;
  for (const unsigned char* c = nextUndoubled(text, length, closing, width, &at); c != nullptr;
       c = nextUndoubled(text, length, closing, width, &at)) {
    std::memcpy(to + n, c, static_cast<size_t>(width));
    n += width;
  }
  return n;
}

inline DelimitedValue slotOf(const unsigned char* at) {
  DelimitedValue v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The bytes of a delimited part's value (slot in a form area, data the data of its record).
inline const unsigned char* delimitedText(const unsigned char* slot, const unsigned char* data,
                                          int32_t* length) {
  const DelimitedValue v = slotOf(slot);
  *length = v.length;
  return v.element != nullptr ? v.element : data + v.start;
}

// The address of the value kept for a delimited part collated by a caller's routine, behind its
// slot in a form area.
inline const std::string* keptTextIn(const AggregationPathState* h, const KeyPartDescriptor& part,
                                     const unsigned char* area) {
  const std::string* kept = nullptr;
  std::memcpy(&kept, numberFormIn(h, part, area), sizeof kept);
  return kept;
}
inline void setKeptText(const AggregationPathState* h, const KeyPartDescriptor& part,
                        unsigned char* area, const std::string* kept) {
  std::memcpy(const_cast<unsigned char*>(numberFormIn(h, part, area)), &kept, sizeof kept);
}

int32_t undoubled(const unsigned char* text, int32_t length, const unsigned char* closing,
                  int32_t width, unsigned char* to);
inline const unsigned char* closingCharacter(const AggregationPathState* h, int32_t closing);

// The text of a delimited part as a caller's routine is handed it (slot in a form area, data
// the data of its record): its bytes, an enclosed value's doubled closing characters once (in
// room).
const unsigned char* routineText(const AggregationPathState* h, const unsigned char* slot,
                                 const unsigned char* data, int32_t* length,
                                 std::vector<unsigned char>* room) {
  const unsigned char* text = delimitedText(slot, data, length);
  const int32_t closing = slotOf(slot).closing;
  if (closing < 0) return text;
  if (static_cast<int32_t>(room->size()) < *length) room->resize(static_cast<size_t>(*length));
  *length = undoubled(text, *length, closingCharacter(h, closing), h->width, room->data());
  return room->data();
}

// Compares a delimited part collated by a caller's routine of two records by the routine.
int compareRoutineText(const AggregationPathState* h, const KeyPartDescriptor& part,
                       const unsigned char* xForms, const unsigned char* x,
                       const unsigned char* yForms, const unsigned char* y) {
  thread_local std::vector<unsigned char> xRoom;
  thread_local std::vector<unsigned char> yRoom;
  int32_t m = 0;
  int32_t n = 0;
  const unsigned char* a = routineText(h, formIn(h, part, xForms), x, &m, &xRoom);
  const unsigned char* b = routineText(h, formIn(h, part, yForms), y, &n, &yRoom);
  return vh_hierarchy_padded_order(part.routine, a, m, b, n);
}

// Compares two texts as if the shorter were padded with blanks to the longer's length.
int compareBlankPadded(const unsigned char* a, int32_t m, const unsigned char* b, int32_t n) {
  const int c = std::memcmp(a, b, static_cast<size_t>(std::min(m, n)));
  if (c != 0) return c;
  for (int32_t i = n; i < m; ++i) {
    if (a[i] != ' ') return a[i] < ' ' ? -1 : 1;
  }
  for (int32_t i = m; i < n; ++i) {
    if (b[i] != ' ') return b[i] < ' ' ? 1 : -1;
  }
  return 0;
}

// compareBlankPadded over characters of width bytes, the shorter padded with the blank of
// their encoding.
int compareWidePadded(const unsigned char* a, int32_t m, const unsigned char* b, int32_t n,
                      const uint8_t* blank, int32_t width) {
  const int c = std::memcmp(a, b, static_cast<size_t>(std::min(m, n)));
  if (c != 0) return c;
  const auto w = static_cast<size_t>(width);
  for (int32_t i = n; i + width <= m; i += width) {
    const int d = std::memcmp(a + i, blank, w);
    if (d != 0) return d;
  }
  for (int32_t i = m; i + width <= n; i += width) {
    const int d = std::memcmp(b + i, blank, w);
    if (d != 0) return -d;
  }
  return 0;
}

// compareWidePadded for text running to the record's end, which may end inside a character:
// a text cut inside one is equal to none but itself (the longer of two such texts that agree
// is greater), so that texts compare equal only where they hash equal.
int compareUnitPadded(const unsigned char* a, int32_t m, const unsigned char* b, int32_t n,
                      const uint8_t* blank, int32_t width) {
  if (m % width == 0 && n % width == 0) return compareWidePadded(a, m, b, n, blank, width);
  const int c = std::memcmp(a, b, static_cast<size_t>(std::min(m, n)));
  if (c != 0) return c;
  return m < n ? -1 : (m > n ? 1 : 0);
}

// The length of a delimited value of the part without the blanks behind it.
int32_t unpaddedLength(const AggregationPathState* h, const KeyPartDescriptor& part,
                       const unsigned char* at, int32_t length) {
  const int32_t width = h->width > 1 ? h->width : part.unitWidth;
  const uint8_t* blank = h->width > 1 ? h->blank : part.unitBlank;
  if (width <= 1) {
    while (length > 0 && at[length - 1] == ' ') --length;
    return length;
  }
  const auto w = static_cast<size_t>(width);
  while (length >= width && std::memcmp(at + length - width, blank, w) == 0) length -= width;
  return length;
}

// A delimited value of records of two or four bytes a character as text of the task's
// characters, for the hierarchy to match (in the part's buffer): ASCII characters byte by byte,
// others through the converter; a value that has no such text stays as it is (it matches no
// element).
const unsigned char* narrowValue(AggregationPathState* h, int32_t p, const unsigned char* at,
                                 int32_t* length) {
  const int32_t w = h->width;
  std::vector<unsigned char>& to = h->narrowed[static_cast<size_t>(p)];
  const int32_t chars = *length / w;
  if (static_cast<int32_t>(to.size()) < chars) to.resize(static_cast<size_t>(chars));
  int32_t low = 0;
  for (int32_t k = 0; k < w; ++k) {
    if (h->blank[k] == ' ') low = k;
  }
  bool ascii = true;
  for (int32_t i = 0; i < chars && ascii; ++i) {
    const unsigned char* c = at + static_cast<ptrdiff_t>(i) * w;
    for (int32_t k = 0; k < w && ascii; ++k) {
      if (k == low ? c[k] >= 0x80 : c[k] != 0) ascii = false;
    }
    to[static_cast<size_t>(i)] = c[low];
  }
  if (ascii) {
    *length = chars;
    return to.data();
  }
  const char* text = nullptr;
  int32_t textLength = 0;
  if (!h->converters.toLocal->tryConvert(reinterpret_cast<const char*>(at), chars * w, &text,
                                         &textLength))
    return at;
  if (static_cast<int32_t>(to.size()) < textLength) to.resize(static_cast<size_t>(textLength));
  if (textLength > 0) std::memcpy(to.data(), text, static_cast<size_t>(textLength));
  *length = textLength;
  return to.data();
}

// The text of a hierarchy element above the leaves as the records' characters: its own text
// in one-byte records; made once an element in records of two or four bytes a character (a text
// the encoding cannot hold ends the run with message 2425).
LabelValue elementText(AggregationPathState* h, const DelimitedValue& v) {
  if (h->width <= 1) return LabelValue{v.element, v.length};
  auto found = h->encodedElements.find(v.element);
  if (found == h->encodedElements.end()) {
    const char* text = nullptr;
    int32_t textLength = 0;
    h->converters.fromLocal->convert(reinterpret_cast<const char*>(v.element), v.length, &text,
                                     &textLength);
    found = h->encodedElements
                .emplace(v.element, std::string(text, static_cast<size_t>(textLength)))
                .first;
  }
  return LabelValue{reinterpret_cast<const unsigned char*>(found->second.data()),
                    static_cast<int32_t>(found->second.size())};
}

// A delimited value of its own encoding as the task's characters, for the hierarchy to match
// (in the part's buffer): through the converter (UTF-8 in ASCII as it stands); a value that has
// no such text stays as it is (it matches no element).
const unsigned char* localValue(AggregationPathState* h, int32_t p, const unsigned char* at,
                                int32_t* length) {
  AggregationPathState::OwnText& own =
      *h->ownTexts[static_cast<size_t>(h->ownTextOf[static_cast<size_t>(p)])];
  bool ascii = own.encoding == kEncodingUtf8;
  for (int32_t i = 0; i < *length && ascii; ++i) ascii = at[i] < 0x80;
  if (ascii) return at;
  const char* text = nullptr;
  int32_t textLength = 0;
  if (!own.converters.toLocal->tryConvert(reinterpret_cast<const char*>(at), *length, &text,
                                          &textLength))
    return at;
  std::vector<unsigned char>& to = h->localText[static_cast<size_t>(p)];
  if (static_cast<int32_t>(to.size()) < textLength) to.resize(static_cast<size_t>(textLength));
  // An empty value converts to no text at all.
  if (textLength > 0) std::memcpy(to.data(), text, static_cast<size_t>(textLength));
  *length = textLength;
  return to.data();
}

// elementText for a part: the element of a part of its own encoding in that encoding (made once
// an element; a text the encoding cannot hold ends the run with message 2425).
LabelValue elementTextOf(AggregationPathState* h, const KeyPartDescriptor& part,
                         const DelimitedValue& v) {
  if (part.converted == 0) return elementText(h, v);
  const auto p = static_cast<size_t>(&part - h->parts.data());
  AggregationPathState::OwnText& own = *h->ownTexts[static_cast<size_t>(h->ownTextOf[p])];
  auto found = own.elements.find(v.element);
  if (found == own.elements.end()) {
    const char* text = nullptr;
    int32_t textLength = 0;
    own.converters.fromLocal->convert(reinterpret_cast<const char*>(v.element), v.length, &text,
                                      &textLength);
    found = own.elements
                .emplace(v.element, std::string(text, static_cast<size_t>(textLength)))
                .first;
  }
  return LabelValue{reinterpret_cast<const unsigned char*>(found->second.data()),
                    static_cast<int32_t>(found->second.size())};
}

// The form (formLength bytes) of a part collated by a caller's routine made the first value the
// table keeps that the routine calls equal to it (itself, kept, when there is none), so that
// values the routine calls equal hash and compare alike; other parts' forms stay as they are.
// Without rewrite the form is only kept where the routine finds none equal to it.
void keptRoutineValue(AggregationPathState* h, int32_t p, unsigned char* form,
                      bool rewrite = true) {
  std::set<std::string, AggregationPathState::RoutineOrder>* kept =
      h->routineValues.empty() ? nullptr : h->routineValues[static_cast<size_t>(p)].get();
  if (kept == nullptr) return;
  const auto length = static_cast<size_t>(h->parts[static_cast<size_t>(p)].form->formLength);
  const std::string_view value(reinterpret_cast<const char*>(form), length);
  const auto found = kept->find(value);
  if (found == kept->end()) {
    kept->emplace(value);
    h->keptBytes += kKeptValueBytes + static_cast<int64_t>(length);
    return;
  }
  if (rewrite) std::memcpy(form, found->data(), length);
}

// The text kept for a delimited part p collated by a caller's routine that the routine calls
// equal to the text (length bytes; the text itself, kept, when there is none).
const std::string* keptRoutineText(AggregationPathState* h, int32_t p, const unsigned char* text,
                                   int32_t length) {
  std::set<std::string, AggregationPathState::PaddedOrder>& kept =
      *h->routineTexts[static_cast<size_t>(p)];
  const std::string_view value(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
  auto found = kept.find(value);
  if (found == kept.end()) {
    found = kept.emplace(value).first;
    h->keptBytes += kKeptValueBytes + static_cast<int64_t>(length);
  }
  return &*found;
}

bool nullValueIn(const AggregationPathState* h, const KeyPartDescriptor& part,
                 const unsigned char* forms, const unsigned char* data, bool asRead);

// Takes the forms of the record's parts that have one, and where its delimited parts' values
// are, into the record's form area (data: the record's data, length bytes); and the null state
// of a part whose bytes a summed field shares, as read.
void takeForms(AggregationPathState* h, const unsigned char* data, int32_t length) {
  for (const KeyPartDescriptor& part : h->parts) {
    if (part.nullAt < 0) continue;
    h->recordForms[static_cast<size_t>(part.nullAt - h->layout.formArea)] =
        nullValueIn(h, part, h->recordForms.data(), data, true) ? 1 : 0;
  }
  for (int32_t p = 0; p < h->partCount; ++p) {
    const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
    if (part.delimited != 0) {
      const DelimitedValue v = delimitedValueOf(h, part, data, length);
      std::memcpy(const_cast<unsigned char*>(formIn(h, part, h->recordForms.data())), &v,
                  sizeof v);
      if (part.routine != nullptr) {
        // Hashed by the text kept for it.
        thread_local std::vector<unsigned char> room;
        int32_t n = 0;
        const unsigned char* text =
            routineText(h, formIn(h, part, h->recordForms.data()), data, &n, &room);
        setKeptText(h, part, h->recordForms.data(), keptRoutineText(h, p, text, n));
        continue;
      }
      if (part.form != nullptr) {
        // A number or date/time: the form of the text it is written as (a quote doubled in it
        // makes it no value); collated text: the weights of the text it stands for.
        auto* at = const_cast<unsigned char*>(numberFormIn(h, part, h->recordForms.data()));
        int32_t n = v.length;
        const unsigned char* text = data + v.start;
        const bool collated = part.form->kind == kHierarchyFormCollated;
        if (collated && v.closing >= 0) {
          std::vector<unsigned char>& to =
              (h->width > 1 ? h->undoubledWide : h->narrowed)[static_cast<size_t>(p)];
          if (static_cast<int32_t>(to.size()) < n) to.resize(static_cast<size_t>(n));
          n = undoubled(text, n, closingCharacter(h, v.closing), h->width, to.data());
          text = to.data();
        }
        if (h->width > 1) text = narrowValue(h, p, text, &n);
        if (part.form->whole != 0) {
          // A dimension without hierarchies: the first weights of the whole text.
          at[0] = static_cast<unsigned char>(
              vh_hierarchy_whole_text_form(part.form, text, n, at + 1, &h->wholeWeights));
          continue;
        }
        at[0] = (collated || v.closing < 0) && vh_hierarchy_field_form(part.form, text, n, at + 1)
                    ? 1
                    : 0;
        if (at[0] == 0) std::memset(at + 1, 0, static_cast<size_t>(part.form->formLength));
      }
      continue;
    }
    if (part.copied != 0) {
      std::memcpy(const_cast<unsigned char*>(formIn(h, part, h->recordForms.data())),
                  data + part.offset, static_cast<size_t>(part.length));
      continue;
    }
    if (part.toEnd != 0 && part.form != nullptr) {
      // Collated text running to the record's end: its place to the end in its slot (the
      // record's own value standing for itself), then its weights, as delimited text's.
      const int32_t n = std::max(0, length - part.offset);
      const DelimitedValue v{nullptr, part.offset, n};
      unsigned char* slot = const_cast<unsigned char*>(formIn(h, part, h->recordForms.data()));
      std::memcpy(slot, &v, sizeof v);
      auto* at = const_cast<unsigned char*>(numberFormIn(h, part, h->recordForms.data()));
      const unsigned char* text = data + part.offset;
      int32_t weighed = n;
      // Text of two or four bytes a character: weighed as the task's characters it spells.
      if (part.converted != 0 && part.form->encoder == nullptr)
        text = localValue(h, p, text, &weighed);
      if (part.form->whole != 0) {
        at[0] = static_cast<unsigned char>(
            vh_hierarchy_whole_text_form(part.form, text, n, at + 1, &h->wholeWeights));
        continue;
      }
      at[0] = vh_hierarchy_field_form(part.form, text, weighed, at + 1) ? 1 : 0;
      if (at[0] == 0) std::memset(at + 1, 0, static_cast<size_t>(part.form->formLength));
      continue;
    }
    if (part.elementSlot != 0) {
      // The record's own value stands for itself (collated by a caller's routine: hashed by
      // the text kept for it).
      const DelimitedValue v{nullptr, 0, 0};
      std::memcpy(const_cast<unsigned char*>(formIn(h, part, h->recordForms.data())), &v,
                  sizeof v);
      if (part.routine != nullptr)
        setKeptText(h, part, h->recordForms.data(),
                    keptRoutineText(h, p, data + part.offset, std::max(0, length - part.offset)));
      continue;
    }
    if (part.form == nullptr) continue;
    auto* at = const_cast<unsigned char*>(formIn(h, part, h->recordForms.data()));
    at[0] = vh_hierarchy_field_form(part.form, data + part.offset, part.length, at + 1) ? 1 : 0;
    if (at[0] != 0) keptRoutineValue(h, p, at + 1);
  }
}

// The whole weights of a delimited text weighed whole (a dimension without hierarchies) in a
// record's data, its slot in forms, into weights: as takeForms weighed it. Their count.
int32_t wholeWeightsOf(const AggregationPathState* h, const KeyPartDescriptor& part,
                       const unsigned char* forms, const unsigned char* data,
                       std::vector<unsigned char>* weights) {
  int32_t n = 0;
  const unsigned char* text = delimitedText(formIn(h, part, forms), data, &n);
  const int32_t closing = slotOf(formIn(h, part, forms)).closing;
  thread_local std::vector<unsigned char> undoubledText;
  if (closing >= 0) {
    if (static_cast<int32_t>(undoubledText.size()) < n)
      undoubledText.resize(static_cast<size_t>(n));
    n = undoubled(text, n, closingCharacter(h, closing), h->width, undoubledText.data());
    text = undoubledText.data();
  }
  // The narrowed text lives in the part's own buffer until the next text is narrowed.
  if (h->width > 1)
    text = narrowValue(const_cast<AggregationPathState*>(h),
                       static_cast<int32_t>(&part - h->parts.data()), text, &n);
  return vh_hierarchy_whole_text_weights(part.form, text, n, weights);
}

// Compares a delimited text weighed whole: by the first weights its forms hold, and when they
// are equal and either goes on past them, by all its weights, found again in the records.
int compareWhole(const AggregationPathState* h, const KeyPartDescriptor& part,
                 const unsigned char* xForms, const unsigned char* x, const unsigned char* yForms,
                 const unsigned char* y) {
  const unsigned char* a = numberFormIn(h, part, xForms);
  const unsigned char* b = numberFormIn(h, part, yForms);
  const int c = std::memcmp(a + 1, b + 1, static_cast<size_t>(part.form->formLength));
  if (c != 0 || (a[0] == 1 && b[0] == 1)) return c;
  thread_local std::vector<unsigned char> xWeights;
  thread_local std::vector<unsigned char> yWeights;
  const int32_t m = wholeWeightsOf(h, part, xForms, x, &xWeights);
  const int32_t n = wholeWeightsOf(h, part, yForms, y, &yWeights);
  return vh_hierarchy_whole_text_compare(part.form, xWeights.data(), m, yWeights.data(), n);
}

// The value of a part running to the record's end in a stored record r, and its length: the
// text of the element standing for it where its slot in forms holds one, else the record's own.
const unsigned char* valueToEnd(const AggregationPathState* h, const KeyPartDescriptor& part,
                                const unsigned char* forms, const unsigned char* r,
                                int32_t* length) {
  if (part.elementSlot != 0) {
    const DelimitedValue v = slotOf(formIn(h, part, forms));
    if (v.element != nullptr) {
      *length = v.length;
      return v.element;
    }
  }
  *length = std::max(0, vh_stored_length(h->run, r) - part.offset);
  return r + part.offset;
}

// Whether the part's value in data (a delimited one where forms' slot places it) is null: a
// part null when empty holding blanks and tabs only (of its encoding), or nothing; a part null
// by the byte in front of it where that byte is 0.
bool nullValueIn(const AggregationPathState* h, const KeyPartDescriptor& part,
                 const unsigned char* forms, const unsigned char* data, bool asRead) {
  if (part.nullAt >= 0 && !asRead) return forms[part.nullAt - h->layout.formArea] != 0;
  if (part.nullByte != 0) return data[part.offset - 1] == 0;
  if (part.nullIfEmpty == 0) return false;
  const unsigned char* at = data + part.offset;
  int32_t length = part.length;
  if (part.delimited != 0) at = delimitedText(formIn(h, part, forms), data, &length);
  // Text running to the record's end: the element standing for it, or the record's own to its
  // end (none when the record ends before it).
  if (part.toEnd != 0) at = valueToEnd(h, part, forms, data, &length);
  if (part.nullWidth > 1 || part.nullBlank[0] != ' ') {
    // Characters of the field's encoding, each its blank or its tab.
    const auto w = static_cast<size_t>(part.nullWidth);
    for (int32_t i = 0; i + part.nullWidth <= length; i += part.nullWidth) {
      if (std::memcmp(at + i, part.nullBlank, w) != 0 && std::memcmp(at + i, part.nullTab, w) != 0)
        return false;
    }
    return true;
  }
  for (int32_t i = 0; i < length; ++i) {
    if (at[i] != ' ' && at[i] != '\t') return false;
  }
  return true;
}

// Writes a null of a part at a fixed place into a record's data, as the summary writes a null
// field: a bit field's bits as zeros, any other's bytes as blanks of its encoding.
// Text running to the record's end keeps its length, its bytes blanks.
void writeNull(const AggregationPathState* h, const KeyPartDescriptor& part, unsigned char* data) {
  if (part.form != nullptr && part.form->kind == kHierarchyFormBits) {
    bitfield_clear(data + part.offset, part.form->bitOffset + 1, part.form->bitCount);
    return;
  }
  const int32_t length =
      part.toEnd != 0 ? std::max(0, vh_stored_length(h->run, data) - part.offset) : part.length;
  for (int32_t i = 0; i < length; i += part.nullWidth) {
    std::memcpy(data + part.offset + i, part.nullBlank,
                static_cast<size_t>(std::min(part.nullWidth, length - i)));
  }
}

// Compares one part of two records: a null value before every value and equal to a null; a
// part with a form by its forms (areas x and y), bytes that are no value before every value and
// among themselves by their bytes; any other part by its bytes.
int comparePart(const AggregationPathState* h, const KeyPartDescriptor& part,
                const unsigned char* xForms, const unsigned char* x, const unsigned char* yForms,
                const unsigned char* y) {
  if (part.nullIfEmpty != 0 || part.nullByte != 0) {
    const bool a = nullValueIn(h, part, xForms, x, false);
    const bool b = nullValueIn(h, part, yForms, y, false);
    if (a || b) return a == b ? 0 : (a ? -1 : 1);
  }
  if (part.derived != 0) return vh_compare_key_parts(x, y, part.keyOrder, 1);
  if (part.delimited != 0) {
    if (part.routine != nullptr) return compareRoutineText(h, part, xForms, x, yForms, y);
    if (part.form != nullptr && part.form->whole != 0) return compareWhole(h, part, xForms, x,
                                                                           yForms, y);
    if (part.form != nullptr) {
      // Values by their forms, texts that are none after them by their bytes.
      const unsigned char* a = numberFormIn(h, part, xForms);
      const unsigned char* b = numberFormIn(h, part, yForms);
      const int c = std::memcmp(a, b, static_cast<size_t>(part.form->formLength) + 1);
      if (c != 0 || a[0] != 0) return c;
    }
    int32_t m = 0;
    int32_t n = 0;
    const unsigned char* a = delimitedText(formIn(h, part, xForms), x, &m);
    const unsigned char* b = delimitedText(formIn(h, part, yForms), y, &n);
    const int32_t ca = slotOf(formIn(h, part, xForms)).closing;
    const int32_t cb = slotOf(formIn(h, part, yForms)).closing;
    if (ca >= 0 || cb >= 0) {
      return compareUndoubled(a, m, closingCharacter(h, ca), b, n, closingCharacter(h, cb),
                              h->blank, h->width);
    }
    if (h->width > 1) return compareWidePadded(a, m, b, n, h->blank, h->width);
    if (part.unitWidth > 1) return compareWidePadded(a, m, b, n, part.unitBlank, part.unitWidth);
    return compareBlankPadded(a, m, b, n);
  }
  if (part.toEnd != 0 && part.form != nullptr) {
    // Collated: by its weights (a text weighed whole by all of them where its first agree),
    // a text that has none by its bytes after every value.
    if (part.form->whole != 0) return compareWhole(h, part, xForms, x, yForms, y);
    const unsigned char* a = numberFormIn(h, part, xForms);
    const unsigned char* b = numberFormIn(h, part, yForms);
    const int c = std::memcmp(a, b, static_cast<size_t>(part.form->formLength) + 1);
    if (c != 0 || a[0] != 0) return c;
  }
  if (part.toEnd != 0) {
    int32_t m = 0;
    int32_t n = 0;
    const unsigned char* a = valueToEnd(h, part, xForms, x, &m);
    const unsigned char* b = valueToEnd(h, part, yForms, y, &n);
    if (part.routine != nullptr) return vh_hierarchy_padded_order(part.routine, a, m, b, n);
    if (part.converted != 0) return compareUnitPadded(a, m, b, n, part.unitBlank, part.unitWidth);
    const int c = std::memcmp(a, b, static_cast<size_t>(std::min(m, n)));
    if (c != 0) return c;
    for (int32_t i = n; i < m; ++i) {
      if (a[i] != h->pad) return a[i] < h->pad ? -1 : 1;
    }
    for (int32_t i = m; i < n; ++i) {
      if (b[i] != h->pad) return b[i] < h->pad ? 1 : -1;
    }
    return 0;
  }
  if (part.form != nullptr) {
    const unsigned char* a = formIn(h, part, xForms);
    const unsigned char* b = formIn(h, part, yForms);
    // Text collated by a caller's routine in the routine's order.
    if (part.form->callerRoutine != nullptr && a[0] != 0 && b[0] != 0)
      return vh_hierarchy_form_order(part.form, a + 1, b + 1);
    const int c = std::memcmp(a, b, static_cast<size_t>(part.form->formLength) + 1);
    if (c != 0 || a[0] != 0) return c;
  }
  if (part.copied != 0) {
    return std::memcmp(formIn(h, part, xForms), formIn(h, part, yForms),
                       static_cast<size_t>(part.length));
  }
  const auto o = static_cast<size_t>(part.offset);
  return std::memcmp(x + o, y + o, static_cast<size_t>(part.length));
}

// The value of a record (data: its data address) that the one part of a run's comparison
// compares by its routine or up to the record's end: where the record holds it, up to its end or
// at its length, or where the part's slot locates it.
std::string_view keyedValueOf(const KeyCompareContext* keys, const unsigned char* data) {
  const KeyPart* part = keys->keys->parts;
  if (part->routine == &vh_compare_prefixed_values) {
    // A located value whose slot the key area follows with its first weights: the value the
    // slot locates.
    const unsigned char* value = nullptr;
    int32_t length = 0;
    vh_prefixed_value(data, part->offset, part->parameter, &value, &length);
    return {reinterpret_cast<const char*>(value), static_cast<size_t>(std::max(length, 0))};
  }
  if (part->kind == kKeyRoutine32 || part->kind == kKeyRoutine16) {
    const KeyLocatedValue v = vh_key_located_value(data, part, keys);
    return {reinterpret_cast<const char*>(v.data), static_cast<size_t>(std::max(v.length, 0))};
  }
  const int32_t length = keys->fixedLength == 0 || part->kind == kKeyBytesToEnd
                             ? vh_key_bytes_to_end(data, part, keys)
                             : part->length;
  return {reinterpret_cast<const char*>(data + part->offset), static_cast<size_t>(length)};
}

// The value kept for part p (keySection 3) of a record that its part's routine calls equal to
// the record's (the record's own, kept, when there is none), pinned for the record.
const std::string& keptKeyedValue(AggregationPathState* h, int32_t p, const unsigned char* data) {
  const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
  std::set<std::string, AggregationPathState::KeyRoutineOrder>& kept =
      *h->keyedValues[static_cast<size_t>(p)];
  const std::string_view value = keyedValueOf(part.keyOrder, data);
  auto found = kept.find(value);
  if (found == kept.end()) {
    found = kept.emplace(value).first;
    h->keptBytes += kKeptValueBytes + static_cast<int64_t>(value.size());
  }
  h->keyedPinned[static_cast<size_t>(p)].assign(*found);
  return *found;
}

// The hash of a grouping set's key: per leading part its level number when it has one, else its
// form (and the bytes of what is no value) or its bytes. data's forms are the current ones.
uint64_t taggedHashOf(const AggregationPathState* h, const unsigned char* data, int32_t level) {
  uint64_t x = 0xAAAAAAAAAAAAAAAAULL ^ static_cast<uint64_t>(level);
  for (int32_t p = 0; p < h->levelParts[static_cast<size_t>(level)]; ++p) {
    const int16_t n = h->numbers[static_cast<size_t>(p)];
    if (n != 0) {
      x = (x ^ static_cast<uint16_t>(n) ^ 0x10000U) * 0x100000001B3ULL;
      continue;
    }
    const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
    const unsigned char* at = data + part.offset;
    int32_t length = part.length;
    if (nullValueIn(h, part, h->forms.data(), data, false)) {
      // A null value: no bytes, only its null state.
      x = (x ^ 0x100000U) * 0x100000001B3ULL;
      continue;
    }
    if (part.derived != 0 && part.keySection == 4) {
      // Compared by its bytes up to the record's end: those without the pad bytes behind them,
      // and their count (a null by the byte in front of it: its null state alone, as the run
      // compares it).
      const KeyPart& run = part.keyOrder->keys->parts[0];
      if (run.nullIndicatorKind != 0 && data[run.nullIndicatorOffset] == 0) {
        x = (x ^ 0x100000U) * 0x100000001B3ULL;
        continue;
      }
      const std::string_view v = keyedValueOf(part.keyOrder, data);
      at = reinterpret_cast<const unsigned char*>(v.data());
      length = static_cast<int32_t>(v.size());
      while (length > 0 && at[length - 1] == part.keyOrder->keys->padByte) --length;
      x = (x ^ static_cast<uint32_t>(length) ^ 0x1000000U) * 0x100000001B3ULL;
    } else if (part.derived != 0 && part.keySection == 3) {
      // Compared by the run's routine: the value kept for it, and its length (a null: its null
      // state alone, as the run compares it).
      const KeyPart& run = part.keyOrder->keys->parts[0];
      if (run.nullIndicatorKind != 0 && data[run.nullIndicatorOffset] == 0) {
        x = (x ^ 0x100000U) * 0x100000001B3ULL;
        continue;
      }
      const std::string& kept = keptKeyedValue(const_cast<AggregationPathState*>(h), p, data);
      at = reinterpret_cast<const unsigned char*>(kept.data());
      length = static_cast<int32_t>(kept.size());
      x = (x ^ static_cast<uint32_t>(length) ^ 0x800000U) * 0x100000001B3ULL;
    } else if (part.derived != 0 && part.keySection != 0) {
      // Its value in the variable section, filled values without the pad bytes behind them, and
      // its length.
      const KeyLocatedValue v =
          vh_key_located_value(data, part.keyOrder->keys->parts, part.keyOrder);
      at = v.data;
      length = v.length;
      if (part.keySection == 2) {
        while (length > 0 && at[length - 1] == part.keyOrder->keys->padByte) --length;
      }
      x = (x ^ static_cast<uint32_t>(length) ^ 0x400000U) * 0x100000001B3ULL;
    } else if (part.derived != 0) {
      // Its copy in the key area.
      at = data + part.keyOffset;
      length = part.keyLength;
    } else if (part.toEnd != 0 && part.routine != nullptr) {
      // Text running to the record's end collated by a caller's routine: the text kept for it.
      const std::string* kept = keptTextIn(h, part, h->forms.data());
      at = reinterpret_cast<const unsigned char*>(kept->data());
      length = static_cast<int32_t>(kept->size());
      x = (x ^ static_cast<uint32_t>(length) ^ 0x80000U) * 0x100000001B3ULL;
    } else if (part.toEnd != 0 && part.form != nullptr &&
               numberFormIn(h, part, h->forms.data())[0] != 0) {
      // Collated text: its weights (the first of a text weighed whole).
      at = numberFormIn(h, part, h->forms.data()) + 1;
      length = part.form->formLength;
      x ^= 0x20000U;
    } else if (part.toEnd != 0) {
      // Its bytes without the pad bytes behind them, and their count.
      at = valueToEnd(h, part, h->forms.data(), data, &length);
      if (part.converted != 0) {
        const auto w = static_cast<size_t>(part.unitWidth);
        if (length % part.unitWidth == 0) {
          while (length > 0 && std::memcmp(at + length - part.unitWidth, part.unitBlank, w) == 0)
            length -= part.unitWidth;
        }
      } else {
        while (length > 0 && at[length - 1] == h->pad) --length;
      }
      x = (x ^ static_cast<uint32_t>(length) ^ 0x200000U) * 0x100000001B3ULL;
    } else if (part.routine != nullptr) {
      // Text collated by a caller's routine: the text kept for it.
      const std::string* kept = keptTextIn(h, part, h->forms.data());
      at = reinterpret_cast<const unsigned char*>(kept->data());
      length = static_cast<int32_t>(kept->size());
      x = (x ^ static_cast<uint32_t>(length) ^ 0x80000U) * 0x100000001B3ULL;
    } else if (part.delimited != 0 && part.form != nullptr &&
        numberFormIn(h, part, h->forms.data())[0] != 0) {
      // A number or date/time: its form.
      at = numberFormIn(h, part, h->forms.data()) + 1;
      length = part.form->formLength;
      x ^= 0x20000U;
    } else if (part.delimited != 0) {
      // Its bytes without the blanks after them (equal values blank-padded), and their count.
      at = delimitedText(formIn(h, part, h->forms.data()), data, &length);
      const int32_t closing = slotOf(formIn(h, part, h->forms.data())).closing;
      if (closing >= 0) {
        // Its characters, a doubled closing one read as one, without the blanks after them:
        // the bytes and count of the same text written without doubling.
        const unsigned char* c = closingCharacter(h, closing);
        const int32_t w = h->width;
        int32_t n = 0;
        int32_t kept = 0;
        int32_t i = 0;
        for (const unsigned char* b = nextUndoubled(at, length, c, w, &i); b != nullptr;
             b = nextUndoubled(at, length, c, w, &i)) {
          n += w;
          if (std::memcmp(b, h->blank, static_cast<size_t>(w)) != 0) kept = n;
        }
        x = (x ^ static_cast<uint32_t>(kept) ^ 0x40000U) * 0x100000001B3ULL;
        i = 0;
        for (int32_t k = 0; k < kept; k += w) {
          const unsigned char* b = nextUndoubled(at, length, c, w, &i);
          for (int32_t j = 0; j < w; ++j) x = (x ^ b[j]) * 0x100000001B3ULL;
        }
        continue;
      }
      length = unpaddedLength(h, part, at, length);
      x = (x ^ static_cast<uint32_t>(length) ^ 0x40000U) * 0x100000001B3ULL;
    } else if (part.copied != 0) {
      at = formIn(h, part, h->forms.data());
    } else if (part.form != nullptr) {
      const unsigned char* form = formIn(h, part, h->forms.data());
      if (form[0] != 0) {
        at = form + 1;
        length = part.form->formLength;
        x ^= 0x20000U;
      }
    }
    for (int32_t i = 0; i < length; ++i) x = (x ^ at[i]) * 0x100000001B3ULL;
  }
  return finishHash(x) & h->hashMask;
}

// Parts are equal when their level numbers are equal and not 0, or both 0 and their values
// (comparePart) equal.
bool sameTagged(const AggregationPathState* h, HashEntry* e, const unsigned char* data,
                int32_t level) {
  if (e->level != level) return false;
  const unsigned char* stored = recordOf(h, e);
  for (int32_t p = 0; p < h->levelParts[static_cast<size_t>(level)]; ++p) {
    const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
    const int16_t n = markerOf(part, e);
    if (n != h->numbers[static_cast<size_t>(p)]) return false;
    if (n != 0) continue;
    if (comparePart(h, part, formsOf(h, e), stored, h->forms.data(), data) != 0) return false;
  }
  return true;
}

// The bytes of a stored record an entry keeps: the record and its prefix, and the pad bytes of
// a record that ends before a dimension.
int64_t entrySpan(const AggregationPathState* h, const unsigned char* data) {
  const int64_t span = vh_stored_span(h->run, data);
  return h->run->variable != 0 ? std::max<int64_t>(span, h->prefix + h->layout.keyEnd) : span;
}

// The bytes of an entry up to its held values' tail: its header and stored record, to the next
// 8 bytes.
int64_t bodyLength(const AggregationPathState* h, const HashEntry* e) {
  return h->layout.header + ((entrySpan(h, recordOf(h, e)) + 7) & ~int64_t{7});
}

// The tail of an entry's held values, behind its record.
unsigned char* tailOf(const AggregationPathState* h, const HashEntry* e) {
  return reinterpret_cast<unsigned char*>(const_cast<HashEntry*>(e)) + bodyLength(h, e);
}

int64_t tailLength(const AggregationPathState* h, const HashEntry* e) {
  return h->layout.heldBound != 0 ? vhsum_held_tail_length(heldOf(h, e)) : 0;
}

int64_t bucketBytes(const AggregationPathState* h) {
  if (h->compared != 0) return h->table.entries * kIndexEntryBytes;
  return static_cast<int64_t>(h->table.buckets.size() * sizeof(uint64_t));
}

// Room for an entry of bytes from the chunks; none when the table's memory is spent.
unsigned char* take(AggregationPathState* h, int64_t bytes) {
  bytes = (bytes + 7) & ~int64_t{7};
  if (h->table.cursor == nullptr || h->table.chunkEnd - h->table.cursor < bytes) {
    if (h->table.nextChunk < h->table.chunks.size() &&
        h->table.chunkSizes[h->table.nextChunk] >= bytes) {
      // A chunk of the table before the last spill.
      h->table.cursor = h->table.chunks[h->table.nextChunk].get();
      h->table.chunkEnd = h->table.cursor + h->table.chunkSizes[h->table.nextChunk];
      h->table.live += h->table.chunkSizes[h->table.nextChunk];
      ++h->table.nextChunk;
    } else {
      // Chunks of an eighth of the memory, 64 KiB to 4 MiB.
      const int64_t size =
          std::max(std::clamp(h->memory / 8, kSmallestChunk, kLargestChunk), bytes);
      if (h->table.used + size + bucketBytes(h) + h->keptBytes > h->memory) return nullptr;
      const auto at = static_cast<std::ptrdiff_t>(h->table.nextChunk);
      h->table.chunks.emplace(h->table.chunks.begin() + at,
                        static_cast<unsigned char*>(tableMemory(size, !h->table.chunks.empty())));
      h->table.chunkSizes.insert(h->table.chunkSizes.begin() + at, size);
      h->table.cursor = h->table.chunks[h->table.nextChunk].get();
      h->table.chunkEnd = h->table.cursor + size;
      ++h->table.nextChunk;
      h->table.used += size;
      h->table.live += size;
    }
  }
  unsigned char* at = h->table.cursor;
  h->table.cursor += bytes;
  return at;
}

// A block of body bytes (an entry up to its tail) with a tail of length bytes (a multiple of 8)
// in place of the tail of old bytes behind it: the block itself, longer, when it is the last cut
// from its chunk and the chunk has the room; else a new block holding a copy of it (the old
// one's bytes come back when the table is next emptied). None when the memory is spent.
unsigned char* longerBlock(AggregationPathState* h, unsigned char* block, int64_t body,
                           int64_t old, int64_t length) {
  if (block + body + old == h->table.cursor && h->table.chunkEnd - h->table.cursor >= length - old) {
    h->table.cursor += length - old;
    return block;
  }
  unsigned char* at = take(h, body + length);
  if (at == nullptr) return nullptr;
  // A bucket word keeps 48 bits of the address.
  if ((reinterpret_cast<uintptr_t>(at) & kTagBits) != 0) vhinterr("VHAGGHASH", 2);
  std::memcpy(at, block, static_cast<size_t>(body + old));
  return at;
}

// Makes the tail of a table's entry (of a key of that hash) at least needed bytes long, at
// least twice as long as it was: the entry as it now lies, its bucket or index node pointing
// at it; none when the memory is spent.
HashEntry* lengthenTail(AggregationPathState* h, HashEntry* e, int32_t needed, uint64_t hash) {
  const int64_t old = tailLength(h, e);
  const int64_t length = std::max<int64_t>(needed, 2 * old);
  auto* block = reinterpret_cast<unsigned char*>(e);
  unsigned char* at = longerBlock(h, block, bodyLength(h, e), old, length);
  if (at == nullptr) return nullptr;
  auto* moved = reinterpret_cast<HashEntry*>(at);
  vhsum_set_held_tail_length(heldOf(h, moved), static_cast<int32_t>(length));
  if (moved == e) return e;
  if (h->compared != 0) {
    auto node = h->index->extract(recordOf(h, e));
    node.key() = recordOf(h, moved);
    node.mapped() = moved;
    h->index->insert(std::move(node));
  } else {
    uint64_t* bucket = findBucket(h, hash, [e](const HashEntry* x) { return x == e; });
    *bucket = bucketWord(moved, hash);
  }
  return moved;
}

// Doubles the buckets once the entries fill three quarters of them; false when the memory does
// not hold them.
bool growBuckets(AggregationPathState* h) {
  const size_t size = h->table.buckets.size() * 2;
  // Entries keep the low half of their hash: the buckets take no more of it.
  if (size > (size_t{1} << 32)) return false;
  if (h->table.used + static_cast<int64_t>(size * sizeof(uint64_t)) + h->keptBytes > h->memory)
    return false;
  // Each bucket word moves whole (a key has one: its newest entry).
  BucketWords grown;
  grown.assign(size);
  const uint64_t mask = size - 1;
  for (const uint64_t word : h->table.buckets) {
    if (word == 0) continue;
    uint64_t i = entryOf(word)->hash & mask;
    while (grown[i] != 0) i = (i + 1) & mask;
    grown[i] = word;
  }
  h->table.buckets.swap(grown);
  return true;
}

// A new entry holding a copy of the stored record, the one its key finds first from now on
// (a record its group's entry older could not take starts the group again, as the sort's fold
// does); false when memory is spent.
bool insert(AggregationPathState* h, unsigned char* data, uint64_t hash, int32_t refused,
            HashEntry* older, int32_t level = 0) {
  if (h->compared != 0) {
    if (h->table.used + bucketBytes(h) + h->keptBytes + kIndexEntryBytes > h->memory)
      return false;
  } else {
    // Filled to three quarters the buckets double; when the memory does not hold that, they
    // take entries up to 31 in 32 of them.
    const int64_t held = h->table.entries - static_cast<int64_t>(h->table.retired.size()) + 1;
    const auto size = static_cast<int64_t>(h->table.buckets.size());
    if (4 * held > 3 * size && !growBuckets(h) && 32 * held > 31 * size) return false;
  }
  const int64_t span = entrySpan(h, data);
  unsigned char* at = take(h, h->layout.header + span);
  if (at == nullptr) return false;
  auto* e = reinterpret_cast<HashEntry*>(at);
  // A bucket word keeps 48 bits of the address.
  if ((reinterpret_cast<uintptr_t>(e) & kTagBits) != 0) vhinterr("VHAGGHASH", 2);
  e->hash = static_cast<uint32_t>(hash);
  e->refused = static_cast<int16_t>(refused);
  e->level = level;
  e->totals = kTotalsInText;
  if (h->hierarchy != nullptr) {
    std::memcpy(numbersOf(h, e), h->numbers.data(), h->numbers.size() * sizeof(int16_t));
    if (!h->forms.empty())
      std::memcpy(reinterpret_cast<unsigned char*>(e) + h->layout.formArea, h->forms.data(),
                  h->forms.size());
  }
  std::memcpy(at + h->layout.header, data - h->prefix, static_cast<size_t>(span));
  if (h->layout.heldBound != 0) {
    // The averages' counts and sums are held with the other values until the entry leaves; the
    // values as long as a field in a tail as long as the record's values.
    int32_t needed = 0;
    if (vhsum_hold_record(h->fold, recordOf(h, e), heldOf(h, e), tailOf(h, e), 0, &needed) ==
        kVhsumHeldTailShort) {
      at = longerBlock(h, at, bodyLength(h, e), 0, needed);
      if (at == nullptr) return false;
      e = reinterpret_cast<HashEntry*>(at);
      if (vhsum_hold_record(h->fold, recordOf(h, e), heldOf(h, e), tailOf(h, e), needed,
                            &needed) != 1)
        vhinterr("VHAGGHASH", 5);
    }
  } else if (h->layout.extensionBound != 0) {
    vhsum_start_extension(h->fold, recordOf(h, e), extensionOf(h, e));
  }
  if (h->totalCount != 0) startTotals(h, e);
  if (h->compared != 0) {
    // The index finds the newest entry of a key: a group started again after a refused fold.
    const auto [node, made] = h->index->try_emplace(recordOf(h, e), e);
    if (!made) {
      h->table.retired.push_back(node->second);
      node->second = e;
    }
    ++h->table.entries;
    return true;
  }
  // The older entry's bucket, or the empty one its key's walk ends at.
  uint64_t* bucket = findBucket(h, hash, [older](const HashEntry* x) { return x == older; });
  if (*bucket != 0) h->table.retired.push_back(older);
  *bucket = bucketWord(e, hash);
  ++h->table.entries;
  return true;
}

bool vh_path_flush(AggregationPathState* h);

// Folds one record into the entry of its key in the grouping set (level); false when memory
// is spent.
bool foldTagged(AggregationPathState* h, unsigned char* r, int32_t level) {
  const uint64_t hash = taggedHashOf(h, r, level);
  HashEntry* found =
      entryOf(*findBucket(h, hash, [&](HashEntry* e) { return sameTagged(h, e, r, level); }));
  int32_t refused = 0;
  const Folded folded = foldIntoFound(h, found, r, hash, &refused);
  if (folded == Folded::kYes) return true;
  if (folded == Folded::kNo && insert(h, r, hash, refused, found, level)) return true;
  // An emptied table takes the record as a new entry (its group's fold goes on at the merge).
  return vh_path_flush(h) && insert(h, r, hash, refused, nullptr, level);
}

// Expands a record across the hierarchies of its dimensions and folds every expansion into the
// grouping sets it counts for: a set that keeps a hierarchy dimension takes every element of
// the dimension, a set that drops it only the first (each record counted once). False when
// memory is spent.
bool foldExpanded(AggregationPathState* h, unsigned char* r) {
  const int32_t length = vh_stored_length(h->run, r);
  if (length < h->layout.keyEnd) {
    // Variable records only: fixed records are as long as the layout.
    int32_t shown = length;
    record_message_report(r, length, vhmsgctl_show_record(), 0, kMsgShortForHierarchy, 32, 1,
                          kInsertInteger, &shown, 4);
    return true;
  }
  HierarchyProcessing* processing = h->hierarchy;
  takeForms(h, r, length);
  // Values kept for parts collated by a caller's routine that fill the table's memory beside its
  // entries (values a few entries stand for: orphans, say) spill it before the record is
  // expanded.
  if (h->keptBytes > 0 && h->table.live + bucketBytes(h) + h->keptBytes > h->memory)
    vh_path_flush(h);
  for (int32_t p = 0; p < h->partCount; ++p) {
    const int32_t d = h->dimensionOfPart[static_cast<size_t>(p)];
    if (d < 0) continue;
    const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
    HierarchyValue& value = h->values[static_cast<size_t>(d)];
    value.bytes = r + part.offset;
    value.length = part.length;
    // Text running to the record's end: matched up to it (blank-padded, as its leaves are).
    if (part.toEnd != 0) value.length = std::max(0, length - part.offset);
    // Of UTF-16, UTF-32 or an EBCDIC code page: matched as the task's characters it spells.
    if (part.toEnd != 0 && part.converted != 0)
      value.bytes = localValue(h, p, r + part.offset, &value.length);
    if (part.delimited != 0) {
      const unsigned char* text = delimitedText(formIn(h, part, h->recordForms.data()), r,
                                                &value.length);
      const int32_t closing = slotOf(formIn(h, part, h->recordForms.data())).closing;
      if (closing >= 0) {
        // Matched as the text it stands for.
        std::vector<unsigned char>& to =
            (h->width > 1 ? h->undoubledWide : h->narrowed)[static_cast<size_t>(p)];
        if (static_cast<int32_t>(to.size()) < value.length)
          to.resize(static_cast<size_t>(value.length));
        value.length = undoubled(text, value.length, closingCharacter(h, closing), h->width,
                                 to.data());
        text = to.data();
      }
      if (part.routine != nullptr) {
        // Matched by the routine as the records hold it.
        value.bytes = text;
      } else if (part.form != nullptr) {
        // A number or date/time matches by its form; a text that is no value matches no leaf.
        const unsigned char* form = numberFormIn(h, part, h->recordForms.data());
        value.bytes = text;
        value.form = form + 1;
        value.formLength = part.form->formLength;
        h->present[static_cast<size_t>(d)] = form[0];
      } else if (h->width > 1) {
        value.bytes = narrowValue(h, p, text, &value.length);
      } else if (part.converted != 0) {
        value.bytes = localValue(h, p, text, &value.length);
      } else {
        value.bytes = text;
      }
    } else if (part.toEnd != 0 && part.form != nullptr) {
      // Collated text matches by its weights; a text that has none matches no leaf.
      const unsigned char* form = numberFormIn(h, part, h->recordForms.data());
      value.form = form + 1;
      value.formLength = part.form->formLength;
      h->present[static_cast<size_t>(d)] = form[0];
    } else if (part.form != nullptr) {
      // Bytes that are no value of the field match no leaf.
      const unsigned char* form = formIn(h, part, h->recordForms.data());
      value.form = form + 1;
      value.formLength = part.form->formLength;
      h->present[static_cast<size_t>(d)] = form[0];
    }
    // A null value is absent: it matches no leaf.
    if (part.nullIfEmpty != 0 || part.nullByte != 0) {
      h->present[static_cast<size_t>(d)] =
          nullValueIn(h, part, h->recordForms.data(), r, false) ? 0 : 1;
    }
  }
  vh_hierarchy_take_record(processing, h->values.data(), h->present.data());
  const int64_t span = vh_stored_span(h->run, r);
  if (static_cast<int64_t>(h->work.size()) < span) h->work.resize(static_cast<size_t>(span));
  unsigned char* expanded = h->work.data() + h->prefix;
  while (vh_hierarchy_next_record(processing) == 1) {
    std::memcpy(h->work.data(), r - h->prefix, static_cast<size_t>(span));
    if (!h->forms.empty())
      std::memcpy(h->forms.data(), h->recordForms.data(), h->forms.size());
    for (int32_t p = 0; p < h->partCount; ++p) {
      const int32_t d = h->dimensionOfPart[static_cast<size_t>(p)];
      h->numbers[static_cast<size_t>(p)] = d < 0 ? 0 : processing->levelNumbers[d];
      const KeyPartDescriptor& own = h->parts[static_cast<size_t>(p)];
      // A null value is written as a null is: blanks of its encoding, whichever blanks and tabs
      // it was read as (or whatever it held beside a 0 byte in front of it); a bit field's bits
      // as zeros.
      if (own.delimited == 0 && own.nullAt < 0 &&
          nullValueIn(h, own, h->recordForms.data(), r, false))
        writeNull(h, own, expanded);
      if (d < 0) continue;
      const HierarchyValue* value = vh_hierarchy_replacement(processing->dimensions[d]);
      if (value == nullptr) continue;
      const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
      if (part.toEnd != 0 && part.form != nullptr) {
        // Collated text running to the record's end: the element's own text stands for the
        // record's value (written as the dimension's label, the record rebuilt at its length),
        // compared by the element's weights.
        const LabelValue text = elementTextOf(
            h, part,
            DelimitedValue{static_cast<const unsigned char*>(value->bytes), 0, value->length});
        takeElementForm(h, part, text, value);
        continue;
      }
      if (part.delimited != 0 && part.form != nullptr) {
        // A number: the element's value written as the field's type stands for it (its text
        // without the blanks in front); collated text: the element's own text. Compared by
        // the element's form.
        LabelValue text{};
        if (part.form->kind == kHierarchyFormCollated) {
          text = elementTextOf(
              h, part,
              DelimitedValue{static_cast<const unsigned char*>(value->bytes), 0, value->length});
        } else {
          const unsigned char* image =
              vh_hierarchy_replacement_image(processing->dimensions[d]);
          if (image == nullptr) vhinterr("VHAGGHASH", 4);
          int32_t skipped = 0;
          const unsigned char blank = vh_hierarchy_image_blank(part.form);
          while (skipped < part.form->fieldLength && image[skipped] == blank) ++skipped;
          text = elementText(h,
                             DelimitedValue{image + skipped, 0, part.form->fieldLength - skipped});
        }
        takeElementForm(h, part, text, value);
        continue;
      }
      if (part.routine != nullptr) {
        // The element's text, written in the records' encoding with its tree, stands for the
        // record's value, hashed by the text kept for it.
        const auto* text = static_cast<const unsigned char*>(value->bytes);
        const DelimitedValue v{text, 0, value->length};
        std::memcpy(const_cast<unsigned char*>(formIn(h, part, h->forms.data())), &v, sizeof v);
        setKeptText(h, part, h->forms.data(), keptRoutineText(h, p, text, value->length));
        continue;
      }
      if (part.delimited != 0 || part.elementSlot != 0) {
        // The record keeps its own value; the element's text, in the records' characters as
        // its values are compared and hashed, stands for it (for text running to the record's
        // end, in the field's encoding, the record written rebuilt at the element's length).
        const LabelValue text = elementTextOf(
            h, part,
            DelimitedValue{static_cast<const unsigned char*>(value->bytes), 0, value->length});
        const DelimitedValue v{text.data, 0, text.length};
        std::memcpy(const_cast<unsigned char*>(formIn(h, part, h->forms.data())), &v, sizeof v);
        continue;
      }
      if (part.form != nullptr) {
        // The element's value as the field holds it (made with the tree; a bit field's bits
        // over its own, the others kept), and its form.
        const unsigned char* image = vh_hierarchy_replacement_image(processing->dimensions[d]);
        if (part.form->kind == kHierarchyFormBits) {
          vh_copy_bits(image, part.form->bitOffset + 1, part.form->bitCount,
                       expanded + part.offset, part.form->bitOffset + 1, part.form->bitCount);
        } else {
          std::memcpy(expanded + part.offset, image, static_cast<size_t>(part.length));
        }
        // The element's own form where it has one (made with the tree, as exact as the
        // value written).
        auto* at = const_cast<unsigned char*>(formIn(h, part, h->forms.data()));
        if (value->form != nullptr) {
          at[0] = 1;
          std::memcpy(at + 1, value->form, static_cast<size_t>(part.form->formLength));
        } else {
          at[0] = vh_hierarchy_field_form(part.form, expanded + part.offset, part.length, at + 1);
        }
        if (at[0] != 0) keptRoutineValue(h, p, at + 1);
        if (part.shared != 0)
          std::memcpy(expanded + part.offset, r + part.offset, static_cast<size_t>(part.length));
        continue;
      }
      // The element's value in the field's place, padded with blanks or cut to its length.
      if (part.copied != 0) {
        // Only the copy: the record's bytes are the summed field's, totalled as read.
        vh_copy_blank_padded(value->bytes, value->length,
                             const_cast<unsigned char*>(formIn(h, part, h->forms.data())),
                             part.length);
        continue;
      }
      vh_copy_blank_padded(value->bytes, value->length, expanded + part.offset, part.length);
    }
    for (int32_t level = 0; level < static_cast<int32_t>(h->levelParts.size()); ++level) {
      bool counts = true;
      for (int32_t p = h->levelParts[static_cast<size_t>(level)]; p < h->partCount && counts; ++p) {
        const int32_t d = h->dimensionOfPart[static_cast<size_t>(p)];
        if (d >= 0 && vh_hierarchy_at_first(processing->dimensions[d]) == 0) counts = false;
      }
      if (counts && !foldTagged(h, expanded, level)) return false;
    }
  }
  return true;
}

// The record the table compares for a stored record r (slot: one of the records folded
// together): r itself, or for a variable record that ends before a dimension a copy padded with
// the keys' pad byte up to the dimensions' end, which compares as the sort compares r (its length
// stays the record's); none when the table cannot take such a record (it leaves its path to a
// sort, which says what it does with the record).
unsigned char* vh_build_aggregation_record(AggregationPathState* h, unsigned char* r,
                                           int32_t slot) {
  if (h->run->variable == 0 || h->run->keyMinimum >= h->layout.keyEnd ||
      vh_stored_length(h->run, r) >= h->layout.keyEnd)
    return r;
  if (subSortOf(h)->allowed == 0) return nullptr;
  const int64_t span = vh_stored_span(h->run, r);
  std::vector<unsigned char>& copy = h->padded[static_cast<size_t>(slot)];
  copy.assign(static_cast<size_t>(std::max<int64_t>(span, h->prefix + h->layout.keyEnd)), h->pad);
  std::memcpy(copy.data(), r - h->prefix, static_cast<size_t>(span));
  return copy.data() + h->prefix;
}

// Folds one record into the entry its dimensions find in a compared table's index; false when
// memory is spent.
bool foldCompared(AggregationPathState* h, unsigned char* r) {
  const auto found = h->index->find(r);
  int32_t refused = 0;
  const Folded folded =
      foldIntoFound(h, found != h->index->end() ? found->second : nullptr, r, 0, &refused);
  if (folded == Folded::kYes) return true;
  return (folded == Folded::kNo && insert(h, r, 0, refused, nullptr)) ||
         (vh_path_flush(h) && insert(h, r, 0, refused, nullptr));
}

// The key word of a table of one part of at most 8 bytes (oneWord): the part's bytes, zeros
// after them, as keyWord gives them. Read as the word that ends with the part: a stored record
// has its 8-byte sequence number in front of its data, so the word never starts before it.
inline uint64_t oneKeyWord(const AggregationPathState* h, const unsigned char* data) {
  static_assert(kSequenceBytes >= 8);
  uint64_t w = 0;
  std::memcpy(&w, data + h->layout.keyEnd - 8, sizeof w);
  return w >> h->keyShift;
}
inline uint64_t oneWordHash(const AggregationPathState* h, uint64_t word) {
  return finishHash(mixWord(0xAAAAAAAAAAAAAAAAULL, word)) & h->hashMask;
}

// Adds the record's one total to the entry's binary total when the total is a whole number and
// the record's text blanks then digits: 1 added, 3 refused as the summary refuses a sum that
// does not fit its field (the entry unchanged), 0 when foldTotals must take the record. A whole
// total is never below 1 unless 0, whose text "0" the summary never cuts: no cut check here.
inline int addOneTotal(const AggregationPathState* h, HashEntry* e, const unsigned char* r) {
  int64_t value = 0;
  if (e->fractions[0] != 0 || !readBlankedDigits(h, r, &value)) {
    return 0;
  }
  // Both below 10^8: no overflow. The value is not negative, so a sum below 0 lies between the
  // total, which fits, and 0: only a sum of 10^length or more does not fit.
  int64_t* total = totalsOf(h, e);
  const int64_t sum = *total + value;
  if (sum >= h->totalAbove) return 3;
  *total = sum;
  e->totals = kTotalsHeld;
  return 1;
}

// Folds one record into the table (its key's hash and, for a table of one short part, its key
// word given); false when memory is spent.
template <bool kOneWord, bool kOneTotal>
bool foldOne(AggregationPathState* h, unsigned char* r, uint64_t hash, uint64_t word) {
  // The buckets may have doubled with the record before.
  HashEntry* found = entryOf(*findBucket(h, hash, [h, r, word](HashEntry* e) {
    if constexpr (kOneWord) {
      return oneKeyWord(h, recordOf(h, e)) == word;
    } else {
      return vh_aggregation_keys_equal(h, recordOf(h, e), r);
    }
  }));
  // A refused quick addition goes to the general one, which refuses it as well.
  if (kOneTotal && found != nullptr && found->totals != kTotalsInText &&
      addOneTotal(h, found, r) == 1) {
    return true;
  }
  int32_t refused = 0;
  const Folded folded = foldIntoFound(h, found, r, hash, &refused);
  if (folded == Folded::kYes) return true;
  return (folded == Folded::kNo && insert(h, r, hash, refused, found)) ||
         (vh_path_flush(h) && insert(h, r, hash, refused, nullptr));
}

// Folds a load's records into a table of plain dimensions. Each record's bucket, then its
// bucket's first entry, are fetched some records ahead of its fold, so that the fold finds them
// in the cache. A share of a split table folds only the records whose hash falls to it: they are
// picked out first (a share's records are never padded, see splitIntoShares).
template <bool kOneWord, bool kOneTotal>
void foldPlain(AggregationPathState* h, AggregationBatch* batch) {
  uint64_t hashes[kFetchedAhead];
  uint64_t words[kFetchedAhead];
  unsigned char* records[kFetchedAhead];
  unsigned char** from = batch->records;
  int32_t n = batch->recordCount;
  if (h->picking != 0) {
    if (h->selected.size() < static_cast<size_t>(n)) h->selected.resize(static_cast<size_t>(n));
    int32_t taken = 0;
    for (int32_t i = 0; i < n; ++i) {
      unsigned char* r = batch->records[i];
      const uint64_t hash = kOneWord ? oneWordHash(h, oneKeyWord(h, r))
                                     : vh_aggregation_key_hash(h, r);
      h->selected[static_cast<size_t>(taken)] = r;
      taken += shareOfHash(hash, h->shareCount) == h->share ? 1 : 0;
    }
    from = h->selected.data();
    n = taken;
  }
  auto hashAhead = [&](int32_t i) {
    const int32_t slot = i % kFetchedAhead;
    unsigned char* r = from[i];
    if (h->unpadded == 0) {
      r = vh_build_aggregation_record(h, r, slot);
      if (r == nullptr) return false;
    }
    records[slot] = r;
    if constexpr (kOneWord) {
      words[slot] = oneKeyWord(h, r);
      hashes[slot] = oneWordHash(h, words[slot]);
    } else {
      words[slot] = 0;
      hashes[slot] = vh_aggregation_key_hash(h, r);
    }
    __builtin_prefetch(&h->table.buckets[hashes[slot] & (h->table.buckets.size() - 1)]);
    return true;
  };
  for (int32_t i = 0; i < std::min(kBucketsAhead, n); ++i) {
    if (!hashAhead(i)) {
      h->overflowed = 1;
      return;
    }
  }
  const int64_t keyBytes = h->layout.header + h->prefix + h->layout.keyEnd;
  for (int32_t i = 0; i < n; ++i) {
    if (i + kBucketsAhead < n && !hashAhead(i + kBucketsAhead)) {
      h->overflowed = 1;
      return;
    }
    if (i + kEntriesAhead < n) {
      // The first entry of the walk whose tag is the key's, if the walk is short.
      const uint64_t hash = hashes[(i + kEntriesAhead) % kFetchedAhead];
      const uint64_t mask = h->table.buckets.size() - 1;
      const uint64_t tag = hash & kTagBits;
      uint64_t at = hash & mask;
      for (int32_t k = 0; k < kBucketsLooked; ++k, at = (at + 1) & mask) {
        const uint64_t word = h->table.buckets[at];
        if (word == 0) break;
        if ((word & kTagBits) != tag) continue;
        // The entry's header and its record's dimensions, which may reach into the next line.
        const auto* head = reinterpret_cast<const char*>(entryOf(word));
        __builtin_prefetch(head);
        __builtin_prefetch(head + keyBytes - 1);
        break;
      }
    }
    const int32_t slot = i % kFetchedAhead;
    if (!foldOne<kOneWord, kOneTotal>(h, records[slot], hashes[slot], words[slot])) {
      h->overflowed = 1;
      return;
    }
  }
}

// Folds a load's records into one table.
void vh_path_phase1_step(AggregationPathState* h, AggregationBatch* batch) {
  if (h->overflowed != 0) return;
  if (h->compared != 0) {
    for (int32_t i = 0; i < batch->recordCount; ++i) {
      unsigned char* r = vh_build_aggregation_record(h, batch->records[i], 0);
      if (r == nullptr || !foldCompared(h, r)) {
        h->overflowed = 1;
        return;
      }
    }
    return;
  }
  if (h->hierarchy != nullptr) {
    for (int32_t i = 0; i < batch->recordCount; ++i) {
      if (!foldExpanded(h, batch->records[i])) {
        h->overflowed = 1;
        return;
      }
    }
    return;
  }
  if (h->oneWord != 0) {
    if (h->totalAt >= 0) {
      foldPlain<true, true>(h, batch);
    } else {
      foldPlain<true, false>(h, batch);
    }
  } else if (h->totalAt >= 0) {
    foldPlain<false, true>(h, batch);
  } else {
    foldPlain<false, false>(h, batch);
  }
}

int64_t blockLength(const AggregationPathState* h, HashEntry* e);

// The hash a record's key took as it was folded (foldPlain).
uint64_t foldedHash(const AggregationPathState* h, const unsigned char* data) {
  return h->oneWord != 0 ? oneWordHash(h, oneKeyWord(h, data)) : vh_aggregation_key_hash(h, data);
}

// Moves an entry of the first table (its bucket word's tag kept, or retired) into the table of
// its share: a copy cut from the share's memory, which spills to make room where it must.
void moveEntry(AggregationPathState* to, const HashEntry* e, uint64_t hash, bool retired) {
  const int64_t length = blockLength(to, const_cast<HashEntry*>(e));
  unsigned char* at = take(to, length);
  if (at == nullptr && vh_path_flush(to)) at = take(to, length);
  if (at == nullptr) {
    to->overflowed = 1;
    return;
  }
  // A bucket word keeps 48 bits of the address.
  if ((reinterpret_cast<uintptr_t>(at) & kTagBits) != 0) vhinterr("VHAGGHASH", 2);
  std::memcpy(at, e, static_cast<size_t>(length));
  auto* moved = reinterpret_cast<HashEntry*>(at);
  ++to->table.entries;
  if (retired) {
    to->table.retired.push_back(moved);
    return;
  }
  const int64_t held = to->table.entries - static_cast<int64_t>(to->table.retired.size());
  const auto size = static_cast<int64_t>(to->table.buckets.size());
  if (4 * held > 3 * size && !growBuckets(to) && 32 * held > 31 * size) {
    to->overflowed = 1;
    return;
  }
  // The key has no entry in the share yet: its walk ends at an empty bucket.
  *findBucket(to, hash, [](const HashEntry*) { return false; }) = bucketWord(moved, hash);
}

// Hands the other shares of a split table the groups of the first table whose hash falls to
// them, and has every share pick its own records from the next load on. Runs in the first
// table's step, while the other shares' steps of the load leave their tables alone.
void splitTable(AggregationPathState* h) {
  // Whether the entry stays in the first table; one of another share moves there.
  auto stays = [h](const HashEntry* e, bool retired) {
    const uint64_t hash = foldedHash(h, recordOf(h, e));
    const int32_t share = shareOfHash(hash, h->shareCount);
    if (share == 0) return true;
    moveEntry(h->shares[static_cast<size_t>(share - 1)], e, hash, retired);
    return false;
  };
  std::vector<uint64_t> kept;
  kept.reserve(h->table.buckets.size() / 2);
  for (size_t i = 0; i < h->table.buckets.size(); ++i) {
    if (i + kListedAhead < h->table.buckets.size() && h->table.buckets[i + kListedAhead] != 0)
      __builtin_prefetch(recordOf(h, entryOf(h->table.buckets[i + kListedAhead])));
    const uint64_t word = h->table.buckets[i];
    if (word != 0 && stays(entryOf(word), false)) kept.push_back(word);
  }
  std::vector<HashEntry*> retired;
  for (HashEntry* e : h->table.retired) {
    if (stays(e, true)) retired.push_back(e);
  }
  // The kept words go back to the buckets as growBuckets places them.
  h->table.buckets.clear();
  const uint64_t mask = h->table.buckets.size() - 1;
  for (const uint64_t word : kept) {
    uint64_t i = entryOf(word)->hash & mask;
    while (h->table.buckets[i] != 0) i = (i + 1) & mask;
    h->table.buckets[i] = word;
  }
  h->table.entries = static_cast<int64_t>(kept.size() + retired.size());
  h->table.retired = std::move(retired);
  h->splitFrom.store(h->loadsSeen, std::memory_order_release);
}

// Folds a load's records into the table and its companions.
void foldLoad(AggregationObject* object, AggregationBatch* batch, RecordInstance*,
              ValueEvaluationState*) {
  AggregationPathState* h = reinterpret_cast<AggregationPathState::Object*>(object)->hash;
  AggregationPathState* share = shareOfPart(h, batch->part);
  if (h->shareCount > 1) {
    // Every share's step of a load sees the same splitFrom: it changes only in the first
    // table's step, to a later load.
    share->picking = share->loadsSeen++ >= h->splitFrom.load(std::memory_order_acquire) ? 1 : 0;
    if (share->picking == 0 && share != h) return;
  }
  vh_path_phase1_step(share, batch);
  if (h->shareCount > 1 && h->picking == 0 && h->overflowed == 0 &&
      (h->table.entries >= kSplitEntries || 4 * h->table.used >= h->memory ||
       !h->subSort.runs.empty()))
    splitTable(h);
  for (AggregationPathState* other : h->companions) vh_path_phase1_step(other, batch);
}

std::vector<HashEntry*> vh_group_entries(const AggregationPathState* h);
std::vector<std::pair<uint64_t, HashEntry*>> keyedEntries(const AggregationPathState* h);

// Puts the entries of the part's table (its share of a split one) in key order once every load
// is folded, each share on a worker of its own; a table that spilled merges its runs instead.
void orderShare(AggregationObject* object, AggregationBatch* batch, RecordInstance*,
                ValueEvaluationState*) {
  AggregationPathState* h = reinterpret_cast<AggregationPathState::Object*>(object)->hash;
  AggregationPathState* share = shareOfPart(h, batch->part);
  if (share->overflowed != 0 || !h->subSort.runs.empty() || share->table.entries == 0) return;
  if (h->shareCount > 1) {
    share->keyed = keyedEntries(share);
  } else {
    share->ordered = vh_group_entries(share);
  }
}

void lastStep(AggregationObject*, AggregationBatch* batch, RecordInstance*, ValueEvaluationState*) {
  batch->recordCount = 0;
  batch->carryCount = 0;
}

const AggregationRoutines kRoutines{foldLoad, orderShare, lastStep};

// Workers share the one object: a share's table goes to one step at a time.
void* sameObject(void* object) { return object; }
const CloneOperations kOperations{sameObject, vh_ignore_argument};

// The message of a record its group's entry could not take, with the record, as the sort's
// fold gives it.
void reportRefused(const AggregationPathState* h, HashEntry* e) {
  const unsigned char* data = recordOf(h, e);
  int32_t length = vh_stored_length(h->run, data);
  if (e->refused == kMsgRecordTooShortForSum) {
    record_message_report(data, length, vhmsgctl_show_record(), 0, e->refused, 32, 1,
                          kInsertInteger, &length, 4);
  } else {
    record_message_report(data, length, vhmsgctl_show_record(), 0, e->refused, 32, 0);
  }
}

// Compares two entries by grouping set, then by the set's parts (level numbers before bytes).
int compareEntries(const AggregationPathState* h, HashEntry* a, HashEntry* b) {
  if (a->level != b->level) return a->level < b->level ? -1 : 1;
  const unsigned char* x = recordOf(h, a);
  const unsigned char* y = recordOf(h, b);
  if (h->compared != 0) return vh_compare_key_parts(x, y, h->keys, h->keys->keys->partCount);
  const int32_t parts =
      h->hierarchy != nullptr ? h->levelParts[static_cast<size_t>(a->level)] : h->partCount;
  for (int32_t p = 0; p < parts; ++p) {
    if (h->hierarchy != nullptr) {
      const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
      const int16_t m = markerOf(part, a);
      const int16_t n = markerOf(part, b);
      if (m != n) return m < n ? -1 : 1;
      if (m != 0) continue;
      const int c = comparePart(h, part, formsOf(h, a), x, formsOf(h, b), y);
      if (c != 0) return c;
      continue;
    }
    const auto o = static_cast<size_t>(h->parts[static_cast<size_t>(p)].offset);
    const auto n = static_cast<size_t>(h->parts[static_cast<size_t>(p)].length);
    const int c = std::memcmp(x + o, y + o, n);
    if (c != 0) return c;
  }
  return 0;
}

// The first eight bytes of the record's dimensions, one part after the other, as a number that
// orders as they do (0 bytes after the last part).
uint64_t leadingKeyBytes(const AggregationPathState* h, const unsigned char* data) {
  unsigned char bytes[8] = {};
  int32_t taken = 0;
  for (int32_t p = 0; p < h->partCount && taken < 8; ++p) {
    const int32_t n = std::min(h->parts[static_cast<size_t>(p)].length, 8 - taken);
    const unsigned char* at = data + h->parts[static_cast<size_t>(p)].offset;
    std::memcpy(bytes + taken, at, static_cast<size_t>(n));
    taken += n;
  }
  uint64_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return __builtin_bswap64(word);
}


// An entry with the first eight bytes of its dimensions (leadingKeyBytes).
using KeyedEntry = std::pair<uint64_t, HashEntry*>;

// Whether entry a comes before b in the path's key order: equal keys (a group whose fold was
// refused) in the order they were made in.
bool entryBefore(const AggregationPathState* h, HashEntry* a, HashEntry* b) {
  const int c = compareEntries(h, a, b);
  return c != 0 ? c < 0 : inputSequenceOf(h, a) < inputSequenceOf(h, b);
}

// The entries of a table of plain dimensions in the path's key order, each with its first eight
// key bytes: sorted by those, read once each, and compared whole only where they are equal.
std::vector<KeyedEntry> keyedEntries(const AggregationPathState* h) {
  auto before = [h](HashEntry* a, HashEntry* b) { return entryBefore(h, a, b); };
  std::vector<KeyedEntry> keyed;
  keyed.reserve(static_cast<size_t>(h->table.entries));
  const size_t buckets = h->table.buckets.size();
  for (size_t i = 0; i < buckets; ++i) {
    if (i + kListedAhead < buckets && h->table.buckets[i + kListedAhead] != 0) {
      const HashEntry* ahead = entryOf(h->table.buckets[i + kListedAhead]);
      __builtin_prefetch(recordOf(h, ahead));
      __builtin_prefetch(ahead);
    }
    if (h->table.buckets[i] == 0) continue;
    HashEntry* e = entryOf(h->table.buckets[i]);
    keyed.emplace_back(leadingKeyBytes(h, recordOf(h, e)), e);
  }
  for (HashEntry* e : h->table.retired) keyed.emplace_back(leadingKeyBytes(h, recordOf(h, e)), e);
  std::sort(keyed.begin(), keyed.end(), [&before](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : before(a.second, b.second);
  });
  return keyed;
}

// The table's entries in the path's key order; equal keys (a group whose fold was refused)
// keep the order they were made in.
std::vector<HashEntry*> vh_group_entries(const AggregationPathState* h) {
  auto before = [h](HashEntry* a, HashEntry* b) { return entryBefore(h, a, b); };
  std::vector<HashEntry*> entries;
  if (h->compared != 0 || h->hierarchy != nullptr) {
    entries.reserve(static_cast<size_t>(h->table.entries));
    if (h->compared != 0) {
      for (const auto& [record, e] : *h->index) entries.push_back(e);
    } else {
      for (const uint64_t word : h->table.buckets) {
        if (word != 0) entries.push_back(entryOf(word));
      }
    }
    entries.insert(entries.end(), h->table.retired.begin(), h->table.retired.end());
    std::sort(entries.begin(), entries.end(), before);
    return entries;
  }
  const std::vector<KeyedEntry> keyed = keyedEntries(h);
  entries.reserve(keyed.size());
  for (const auto& k : keyed) entries.push_back(k.second);
  return entries;
}

// Per record, the label values its entry gives the path's date/time and delimited dimensions:
// the value of the element above the leaves its level number names (a date/time dimension) or
// its slot holds (a delimited one), for a dimension its grouping set keeps (none for a leaf, an
// orphan, a dimension the set drops). None when the path has no such dimension.
const LabelValue* const* elementLabelsOf(AggregationPathState* h, HashEntry* const* entries,
                                         const int32_t* levels, int32_t count) {
  if (h->elementLabels.empty()) return nullptr;
  const auto slots = static_cast<size_t>(h->labelSlots);
  h->labelValues.assign(slots * static_cast<size_t>(count), LabelValue{nullptr, 0});
  h->labelRows.resize(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    LabelValue* row = h->labelValues.data() + slots * static_cast<size_t>(i);
    h->labelRows[static_cast<size_t>(i)] = row;
    const HashEntry* e = entries[i];
    for (const auto& label : h->elementLabels) {
      if (label.part >= h->levelParts[static_cast<size_t>(levels[i])]) continue;
      const KeyPartDescriptor& part = h->parts[static_cast<size_t>(label.part)];
      if (part.elementSlot != 0) {
        // Text running to the record's end: the element's text from its place to the end.
        const DelimitedValue v = slotOf(formIn(h, part, formsOf(h, e)));
        if (v.element != nullptr) row[label.slot] = LabelValue{v.element, v.length};
        continue;
      }
      const bool datetime = part.form != nullptr && part.form->kind == kHierarchyFormDatetime;
      if (part.delimited != 0) {
        // A null is written as an empty value, whichever blanks and tabs it was read as (a
        // date/time's too, which no element above the leaves stands for).
        const DelimitedValue v = slotOf(formIn(h, part, formsOf(h, e)));
        static const unsigned char kNoText = 0;
        if (v.element == nullptr && nullValueIn(h, part, formsOf(h, e), recordOf(h, e), false)) {
          row[label.slot] = LabelValue{&kNoText, 0};
          continue;
        }
        if (!datetime) {
          if (v.element != nullptr) row[label.slot] = LabelValue{v.element, v.length};
          continue;
        }
      }
      const int32_t d = h->dimensionOfPart[static_cast<size_t>(label.part)];
      if (d < 0) continue;
      const unsigned char* image =
          vh_hierarchy_datetime_image(h->hierarchy->dimensions[d], markerOf(part, e));
      if (image == nullptr) continue;
      if (part.delimited == 0) {
        row[label.slot] = LabelValue{image, part.length};
        continue;
      }
      // A delimited date/time: the element's text, without the blanks after it.
      int32_t length = part.form->fieldLength;
      const unsigned char blank = vh_hierarchy_image_blank(part.form);
      while (length > 0 && image[length - 1] == blank) --length;
      row[label.slot] = elementText(h, DelimitedValue{image, 0, length});
    }
  }
  return h->labelRows.data();
}

// Hands records of the table (or of the merge of its runs) to the level output, each the record
// its entry (of entries) gives out: with their averages' extensions when coarser levels fold
// them again, per grouping set when the path expands hierarchies, else as records of the finest
// level. Records rebuilt with their held values go back to the summary once handed on.
void vh_entry_output_record(AggregationPathState* h, HashEntry* const* entries,
                            KeyAddress* records, const int32_t* levels,
                            unsigned char* const* extensions, int32_t count) {
  if (count == 0) return;
  struct Written {
    SummaryControl* fold;
    ~Written() {
      if (fold != nullptr) vhsum_held_written(fold);
    }
  } written{h->layout.heldBound != 0 ? h->fold : nullptr};
  if (h->layout.extensionBound != 0 && h->hierarchy == nullptr && h->sink->foldsFinest != 0) {
    h->sink->carried(h->sink->owner, h->fileRun, records, extensions, h->layout.extensionBound,
                     count);
  } else if (h->hierarchy != nullptr) {
    h->sink->grouped(h->sink->owner, h->fileRun, records, levels, elementLabelsOf(h, entries,
                     levels, count), count);
  } else {
    h->sink->records(h->sink->owner, h->fileRun, records, count);
  }
}

// The record an entry gives out: its stored record with its totals written, or with its held
// values written (rebuilt where a field changed its width; none when too long, reported).
unsigned char* leavingRecord(AggregationPathState* h, HashEntry* e) {
  if (h->layout.heldBound == 0) {
    writeTotals(h, e);
    return recordOf(h, e);
  }
  h->fold->extensionBuffer = h->layout.extensionBound != 0 ? extensionOf(h, e) : nullptr;
  unsigned char* r = vhsum_write_held(h->fold, heldOf(h, e), recordOf(h, e), tailOf(h, e));
  h->fold->extensionBuffer = nullptr;
  return r;
}

// The bytes of an entry whole, its held values' tail among them, rounded up to 8 so that
// entries copied one after the other stay aligned.
int64_t blockLength(const AggregationPathState* h, HashEntry* e) {
  return bodyLength(h, e) + tailLength(h, e);
}

void writeSubSort(AggregationSubSort* s, const void* bytes, size_t length) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (length > 0) {
    const ssize_t n = ::pwrite(s->fd, at, length, s->size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      vhperr_raise(kMsgWorkFileAccess, 1024, 1, kInsertText, s->name.data(),
                   static_cast<int32_t>(s->name.size()));
    at += n;
    length -= static_cast<size_t>(n);
    s->size += n;
  }
}

// Releases the table's entries to the sub-sort as one run in key order (each entry whole: its
// header, level numbers, extension and stored record, behind its length) and empties the
// table; false when the path has no sub-sort or the table holds nothing. The sub-sort starts
// at the first release. The shares of a split table write their runs one at a time.
bool vh_path_flush(AggregationPathState* h) {
  AggregationSubSort* s = subSortOf(h);
  if (s->allowed == 0 || h->table.entries == 0) return false;
  const std::vector<HashEntry*> entries = vh_group_entries(h);
  std::unique_lock<std::mutex> lock;
  if (h->shareCount > 1)
    lock = std::unique_lock<std::mutex>((h->first != nullptr ? h->first : h)->spillLock);
  if (s->fd < 0) vh_subsort_start(s);
  const int64_t first = s->size;
  s->buffer.clear();
  for (HashEntry* e : entries) {
    writeTotals(h, e);
    const int64_t length = blockLength(h, e);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&length);
    s->buffer.insert(s->buffer.end(), bytes, bytes + sizeof length);
    const auto* block = reinterpret_cast<const unsigned char*>(e);
    s->buffer.insert(s->buffer.end(), block, block + length);
    if (s->buffer.size() >= (size_t{1} << 20)) {
      writeSubSort(s, s->buffer.data(), s->buffer.size());
      s->buffer.clear();
    }
  }
  writeSubSort(s, s->buffer.data(), s->buffer.size());
  s->buffer.clear();
  s->runs.emplace_back(first, s->size);
  h->table.buckets.clear();
  h->table.retired.clear();
  // The values kept for parts collated by a caller's routine start again from those of the
  // record being folded, which it goes on with (first the expansion it is folded as).
  h->keptBytes = 0;
  for (int32_t p = 0; p < static_cast<int32_t>(h->routineValues.size()); ++p) {
    if (h->routineValues[static_cast<size_t>(p)] == nullptr) continue;
    h->routineValues[static_cast<size_t>(p)]->clear();
    const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
    for (std::vector<unsigned char>* forms : {&h->forms, &h->recordForms}) {
      auto* at = const_cast<unsigned char*>(formIn(h, part, forms->data()));
      if (at[0] != 0) keptRoutineValue(h, p, at + 1, false);
    }
  }
  // So do the values kept for parts the run compares by a routine: the one the record being
  // folded took is kept again.
  for (int32_t p = 0; p < static_cast<int32_t>(h->keyedValues.size()); ++p) {
    if (h->keyedValues[static_cast<size_t>(p)] == nullptr) continue;
    h->keyedValues[static_cast<size_t>(p)]->clear();
    const std::string& pinned = h->keyedPinned[static_cast<size_t>(p)];
    if (pinned.empty()) continue;
    h->keyedValues[static_cast<size_t>(p)]->emplace(pinned);
    h->keptBytes += kKeptValueBytes + static_cast<int64_t>(pinned.size());
  }
  // The texts kept for delimited parts so survive the spill: the entries of the record being
  // folded hashed before it, and the rest of its expansion, find them as they were.
  for (int32_t p = 0; p < static_cast<int32_t>(h->routineTexts.size()); ++p) {
    if (h->routineTexts[static_cast<size_t>(p)] == nullptr) continue;
    const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
    std::vector<unsigned char>* areas[] = {&h->forms, &h->recordForms};
    std::string texts[2];
    for (int i = 0; i < 2; ++i) {
      const std::string* kept = keptTextIn(h, part, areas[i]->data());
      if (kept != nullptr) texts[i] = *kept;
    }
    h->routineTexts[static_cast<size_t>(p)]->clear();
    for (int i = 0; i < 2; ++i) {
      if (keptTextIn(h, part, areas[i]->data()) == nullptr) continue;
      setKeptText(h, part, areas[i]->data(),
                  keptRoutineText(h, p, reinterpret_cast<const unsigned char*>(texts[i].data()),
                                  static_cast<int32_t>(texts[i].size())));
    }
  }
  if (h->compared != 0) {
    h->index->clear();
    h->indexMemory->release();
  }
  h->table.entries = 0;
  h->table.cursor = nullptr;
  h->table.chunkEnd = nullptr;
  h->table.nextChunk = 0;
  h->table.live = 0;
  return true;
}

// One run of the work file read through a window of its own.
struct RunReader {
  const std::string* name;
  int fd;
  int64_t position;               // of the next entry
  int64_t end;
  std::vector<unsigned char> window;
  int64_t windowStart = 0;
  int64_t windowLength = 0;
  HashEntry* current = nullptr;   // in the window, none once the run is read

  const unsigned char* bytesAt(int64_t at, int64_t length) {
    if (at < windowStart || at + length > windowStart + windowLength) {
      const int64_t want = std::max<int64_t>(length, int64_t{256} << 10);
      if (static_cast<int64_t>(window.size()) < want) window.resize(static_cast<size_t>(want));
      const int64_t room = std::min<int64_t>(want, end - at);
      int64_t got = 0;
      while (got < room) {
        const ssize_t n = ::pread(fd, window.data() + got, static_cast<size_t>(room - got), at + got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
          vhperr_raise(kMsgWorkFileAccess, 1024, 1, kInsertText, name->data(),
                       static_cast<int32_t>(name->size()));
        got += n;
      }
      windowStart = at;
      windowLength = got;
    }
    return window.data() + (at - windowStart);
  }

  void advance() {
    if (position >= end) {
      current = nullptr;
      return;
    }
    int64_t length = 0;
    std::memcpy(&length, bytesAt(position, sizeof length), sizeof length);
    // The window holds the length and the entry together, 8-byte aligned.
    const unsigned char* at = bytesAt(position, static_cast<int64_t>(sizeof length) + length);
    current = reinterpret_cast<HashEntry*>(const_cast<unsigned char*>(at + sizeof length));
    position += static_cast<int64_t>(sizeof length) + length;
  }
};

// The bytes of the records merged from the sub-sort's runs that wait for the level output at
// once, and the most records the path hands the level output at a time.
constexpr int64_t kBatchBytes = int64_t{4} << 20;
constexpr int32_t kMostRecordsPerBatch = 4096;

// Records merged from the runs waiting for the level output, copied whole (the readers'
// windows move on).
struct MergedBatch {
  std::vector<unsigned char> arena;
  std::vector<int64_t> starts;
  std::vector<HashEntry*> entries;
  std::vector<KeyAddress> records;
  std::vector<int32_t> levels;
  std::vector<unsigned char*> extensions;
};

void flushMerged(AggregationPathState* h, MergedBatch* b) {
  b->entries.clear();
  b->records.clear();
  b->levels.clear();
  b->extensions.clear();
  for (int64_t start : b->starts) {
    auto* e = reinterpret_cast<HashEntry*>(b->arena.data() + start);
    if (e->refused != 0) reportRefused(h, e);
    unsigned char* r = leavingRecord(h, e);
    if (r == nullptr) continue;
    b->entries.push_back(e);
    b->records.push_back(r);
    b->levels.push_back(e->level);
    b->extensions.push_back(extensionOf(h, e));
  }
  vh_entry_output_record(h, b->entries.data(), b->records.data(), b->levels.data(),
                         b->extensions.data(), static_cast<int32_t>(b->records.size()));
  b->arena.clear();
  b->starts.clear();
}

void addMerged(AggregationPathState* h, MergedBatch* b, HashEntry* e) {
  const int64_t length = blockLength(h, e);
  if (!b->starts.empty() &&
      (static_cast<int64_t>(b->arena.size()) + length > static_cast<int64_t>(b->arena.capacity()) ||
       static_cast<int32_t>(b->starts.size()) >= vh_path_records_per_batch(h)))
    flushMerged(h, b);
  const auto start = static_cast<int64_t>(b->arena.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(e);
  b->arena.insert(b->arena.end(), bytes, bytes + length);
  b->starts.push_back(start);
}

// Merges the runs in key order into the level output: entries of one key are folded together
// (each with its averages' counts and sums); a record its group could not take (942, 435)
// starts a group of its own, which the later entries of its key fold into, as the table's
// newest entry of a key takes its later records. Of entries of equal keys the one of the earliest run is taken first (the
// runs are in spill order, so in input order): a group's first and last values stay those of
// its first and last records.
void mergeRuns(AggregationPathState* h) {
  std::vector<RunReader> readers;
  readers.reserve(h->subSort.runs.size());
  for (const auto& [first, end] : h->subSort.runs) {
    readers.push_back(RunReader{&h->subSort.name, h->subSort.fd, first, end, {}});
    readers.back().advance();
  }
  MergedBatch batch;
  batch.arena.reserve(static_cast<size_t>(kBatchBytes));
  std::vector<unsigned char> open;  // the open group: a copy of its entry
  auto openEntry = [&open]() { return reinterpret_cast<HashEntry*>(open.data()); };
  auto takeOpen = [&](HashEntry* e) {
    const int64_t length = blockLength(h, e);
    open.resize(static_cast<size_t>(length) + 8);
    std::memcpy(open.data(), e, static_cast<size_t>(length));
  };
  for (;;) {
    RunReader* next = nullptr;
    // Strictly less: a later run's entry of the same key waits for the earlier one.
    for (RunReader& r : readers) {
      if (r.current != nullptr && (next == nullptr || compareEntries(h, r.current, next->current) < 0))
        next = &r;
    }
    if (next == nullptr) break;
    HashEntry* e = next->current;
    const bool same = !open.empty() && compareEntries(h, openEntry(), e) == 0;
    if (same && e->refused != 0) {
      // A group its run started again (its first record refused by the group before it): the
      // open group ends there and this one takes the later entries, as the table's newest entry
      // of a key takes the later records.
      addMerged(h, &batch, openEntry());
      takeOpen(e);
    } else if (same && h->layout.heldBound != 0) {
      int folded = 0;
      for (;;) {
        int32_t needed = 0;
        folded = vhsum_fold_held_values(h->fold, heldOf(h, openEntry()), recordOf(h, openEntry()),
                                        tailOf(h, openEntry()), heldOf(h, e), tailOf(h, e),
                                        &needed);
        if (folded != kVhsumHeldTailShort) break;
        // The open group's tail made longer, as a table's entry's is.
        const int64_t length = std::max<int64_t>(needed, 2 * tailLength(h, openEntry()));
        open.resize(static_cast<size_t>(bodyLength(h, openEntry()) + length) + 8);
        vhsum_set_held_tail_length(heldOf(h, openEntry()), static_cast<int32_t>(length));
      }
      if (folded != 1) {
        addMerged(h, &batch, openEntry());
        takeOpen(e);
        openEntry()->refused = folded == 3 ? kMsgSummaryOverflow : kMsgRecordTooShortForSum;
      }
    } else if (same) {
      h->fold->extensionIn = h->layout.extensionBound != 0 ? extensionOf(h, openEntry()) : nullptr;
      h->fold->extensionInLength = h->layout.extensionBound;
      h->fold->extensionRecordIn = h->layout.extensionBound != 0 ? extensionOf(h, e) : nullptr;
      h->fold->extensionRecordInLength = h->layout.extensionBound;
      h->fold->extensionBuffer =
          h->layout.extensionBound != 0 ? extensionOf(h, openEntry()) : nullptr;
      const int folded = vhsum_fold_record(h->fold, recordOf(h, openEntry()), recordOf(h, e));
      h->fold->extensionIn = nullptr;
      h->fold->extensionRecordIn = nullptr;
      h->fold->extensionBuffer = nullptr;
      if (folded != 1) {
        addMerged(h, &batch, openEntry());
        takeOpen(e);
        openEntry()->refused = folded == 3 ? kMsgSummaryOverflow : kMsgRecordTooShortForSum;
      }
    } else {
      if (!open.empty()) addMerged(h, &batch, openEntry());
      takeOpen(e);
    }
    next->advance();
  }
  if (!open.empty()) addMerged(h, &batch, openEntry());
  flushMerged(h, &batch);
}

// The entries of the table in the path's key order, as a step put them in order as phase 1
// ended (orderShare) or now; none left behind.
std::vector<HashEntry*> takeOrdered(AggregationPathState* h) {
  if (h->ordered.empty() && h->table.entries > 0) return vh_group_entries(h);
  return std::exchange(h->ordered, {});
}

// The entries of a table split into shares in the path's key order: each share's in order,
// merged by their first eight key bytes, compared whole where those are equal (a key lies in
// one share, so entries of different shares never compare equal).
std::vector<HashEntry*> mergedShares(AggregationPathState* h) {
  struct Head {
    size_t at;
    std::vector<KeyedEntry> entries;
  };
  std::vector<Head> heads;
  size_t total = 0;
  for (int32_t i = 0; i < h->shareCount; ++i) {
    AggregationPathState* share = i == 0 ? h : h->shares[static_cast<size_t>(i - 1)];
    Head head{0, share->keyed.empty() && share->table.entries > 0
                     ? keyedEntries(share)
                     : std::exchange(share->keyed, {})};
    if (head.entries.empty()) continue;
    total += head.entries.size();
    heads.push_back(std::move(head));
  }
  std::vector<HashEntry*> merged;
  merged.reserve(total);
  while (!heads.empty()) {
    size_t least = 0;
    for (size_t i = 1; i < heads.size(); ++i) {
      const KeyedEntry& a = heads[i].entries[heads[i].at];
      const KeyedEntry& b = heads[least].entries[heads[least].at];
      if (a.first < b.first || (a.first == b.first && compareEntries(h, a.second, b.second) < 0))
        least = i;
    }
    Head& next = heads[least];
    merged.push_back(next.entries[next.at].second);
    if (++next.at == next.entries.size())
      heads.erase(heads.begin() + static_cast<ptrdiff_t>(least));
  }
  return merged;
}

// The entries in the path's key order go to the level output (on the control's thread); a
// table that spilled adds its entries as the last run and the runs are merged (with the
// entries of every share of a split table, whose runs went to the same sub-sort).
void vh_path_end_of_phase1(AggregationPathState* h) {
  if (vh_agghash_overflowed(h) != 0) return;
  if (!h->subSort.runs.empty()) {
    vh_path_flush(h);
    for (AggregationPathState* other : h->shares) vh_path_flush(other);
    mergeRuns(h);
    return;
  }
  if (vh_agghash_groups(h) == 0) return;
  const std::vector<HashEntry*> entries = h->shareCount > 1 ? mergedShares(h) : takeOrdered(h);
  // In batches, each written while its entries are still in the cache.
  const auto kBlock = static_cast<size_t>(vh_path_records_per_batch(h));
  std::vector<HashEntry*> leaving;
  std::vector<KeyAddress> records;
  std::vector<int32_t> levels;
  std::vector<unsigned char*> extensions;
  leaving.reserve(std::min(entries.size(), kBlock));
  records.reserve(std::min(entries.size(), kBlock));
  levels.reserve(std::min(entries.size(), kBlock));
  extensions.reserve(std::min(entries.size(), kBlock));
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i + kListedAhead < entries.size()) {
      __builtin_prefetch(entries[i + kListedAhead]);
      __builtin_prefetch(recordOf(h, entries[i + kListedAhead]));
    }
    HashEntry* e = entries[i];
    if (e->refused != 0) reportRefused(h, e);
    if (unsigned char* r = leavingRecord(h, e)) {
      leaving.push_back(e);
      records.push_back(r);
      levels.push_back(e->level);
      extensions.push_back(extensionOf(h, e));
    }
    if (records.size() == kBlock || i + 1 == entries.size()) {
      vh_entry_output_record(h, leaving.data(), records.data(), levels.data(), extensions.data(),
                             static_cast<int32_t>(records.size()));
      leaving.clear();
      records.clear();
      levels.clear();
      extensions.clear();
    }
  }
}

// The table's entries, then each companion's, which ends its level output at once (the run
// ends the table's own). A table split into shares delivers once, for the first of its parts'
// slots to come back: every share was put in order before any came back.
void deliver(void* owner, AggregationSlot*) {
  auto* h = static_cast<AggregationPathState*>(owner);
  if (h->delivered != 0) return;
  h->delivered = 1;
  if (vh_agghash_overflowed(h) != 0) return;
  vh_path_end_of_phase1(h);
  for (AggregationPathState* other : h->companions) {
    vh_path_end_of_phase1(other);
    other->sink->end(other->sink->owner, other->fileRun);
  }
}

// The delimiters a table's delimited parts are found by: the inputs' one-byte delimiters, shared
// by every source.
// A converter pair for each encoding of the parts' own (parts converted into and out of it).
void prepareOwnTexts(AggregationPathState* h) {
  h->ownTextOf.assign(h->parts.size(), -1);
  for (size_t p = 0; p < h->parts.size(); ++p) {
    const KeyPartDescriptor& part = h->parts[p];
    if (part.converted == 0) continue;
    auto same = std::find_if(h->ownTexts.begin(), h->ownTexts.end(),
                             [&part](const std::unique_ptr<AggregationPathState::OwnText>& t) {
                               return t->encoding == part.textEncoding;
                             });
    if (same == h->ownTexts.end()) {
      h->ownTexts.push_back(std::make_unique<AggregationPathState::OwnText>());
      AggregationPathState::OwnText& own = *h->ownTexts.back();
      own.encoding = part.textEncoding;
      const auto encoding = static_cast<EncodingEnum>(part.textEncoding);
      own.converters.toLocal = unicode_converter_new();
      own.converters.toLocal->setUpByEncodings(encoding, 0, kEncodingLocal, 0, kLongestText,
                                               false, 0, false);
      own.converters.fromLocal = unicode_converter_new();
      own.converters.fromLocal->setUpByEncodings(kEncodingLocal, 0, encoding, 0, kLongestText,
                                                 false, 0, false);
      same = h->ownTexts.end() - 1;
    }
    h->ownTextOf[p] = static_cast<int32_t>(same - h->ownTexts.begin());
  }
  if (!h->ownTexts.empty()) h->localText.resize(h->parts.size());
}

void prepareDelimited(AggregationPathState* h) {
  const DelimitedScanInfo* scan = vh_input_delimited_info(0);
  // A task with delimited fields gives every input a descriptor as the record processing is set
  // up (vhdlmini; an input of another kind stops there): the first input always has one.
  if (scan == nullptr || scan->scanner == nullptr) vhinterr("VHAGGHASH", 8);
  h->scan = scan;
  h->enclosed = scan->scanner->enclosedScanner() != nullptr;
  // The number of each record's source, in its key area. Every record of an aggregation pass
  // carries it when the sources' headers place a field apart or their delimiters differ: the
  // record processing marks such sources (sourcesDelimitedApart), its targets then test the
  // source (vhrpini_targets_test_source), and the pass's run, always one of files into files,
  // plans the key area with the number (vh_plan_key_area answers a plan whenever asked for it).
  const KeyAreaPlan* area = h->run != nullptr ? h->run->keyArea : nullptr;
  const bool sourceNumbered = area != nullptr && area->sourceNumbered != 0;
  if (sourceNumbered) h->sourceAt = area->numberOffset + kKeyAreaSourceWithin;
  if (!sourceNumbered &&
      std::any_of(h->parts.begin(), h->parts.end(),
                  [](const KeyPartDescriptor& p) { return !p.sourceWords.empty(); }))
    vhinterr("VHAGGHASH", 9);
  const RecordProcessingControl* control = vhrpini_get_control();
  if (control != nullptr && control->sourcesDelimitedApart != 0) {
    // Each record's parts are found by its own source's delimiters (a source without delimiters
    // of its own is read with the first's), by the number its key area carries.
    if (!sourceNumbered) vhinterr("VHAGGHASH", 10);
    for (int32_t n = 0; n < control->inputCount; ++n) {
      const DelimitedScanInfo* own = vh_input_delimited_info(n);
      const DelimitedScanInfo* read = own != nullptr && own->scanner != nullptr ? own : scan;
      // The sources of a task share one encoding: sources of different encodings are refused as
      // the task is read (messages 2546 and 2713).
      if ((read->width > 1 ? read->width : 1) != (scan->width > 1 ? scan->width : 1) ||
          (scan->width > 1 && read->encoding != scan->encoding))
        vhinterr("VHAGGHASH", 11);
      h->sourceScans.push_back(read);
      h->sourceEncloses.push_back(read->scanner->enclosedScanner() != nullptr ? 1 : 0);
    }
  }
  h->narrowed.resize(h->parts.size());
  h->undoubledWide.resize(h->parts.size());
  if (scan->width > 1) {
    // Records of two or four bytes a character hold their delimited texts in their own encoding:
    // the delimiters are found as its characters, so the text between them is of it too, and a
    // field naming another encoding is read, matched and written as the records' (its keys
    // compare its bytes as they stand, and its labels are written in the records' encoding).
    for (KeyPartDescriptor& part : h->parts) {
      if (part.delimited == 0) continue;
      part.ownEncoding = 0;
      part.converted = 0;
      part.unitWidth = 1;
    }
  }
  prepareOwnTexts(h);
  if (scan->width <= 1) return;
  // Offsets inside the fields count characters.
  const int32_t w = scan->width;
  h->width = w;
  std::memcpy(h->blank, scan->blank, sizeof h->blank);
  for (KeyPartDescriptor& part : h->parts) {
    if (part.delimited == 0) continue;
    vh_widen_delimited_position(part.words, w);
    for (size_t at = 0; at + 6 <= part.sourceWords.size(); at += 6)
      vh_widen_delimited_position(part.sourceWords.data() + at, w);
  }
  // The closing characters of the enclosing pairs, of each source's delimiters in turn.
  const auto takePairs = [h, w](const DelimitedScanInfo* from) {
    h->sourcePairs.push_back(static_cast<int32_t>(h->closings.size()) / w);
    for (int32_t k = 0; k < from->pairCount; ++k) {
      const uint8_t* closing = from->pairs + (2 * k + 1) * w;
      h->closings.insert(h->closings.end(), closing, closing + w);
    }
  };
  if (h->sourceScans.empty()) {
    takePairs(scan);
    h->sourcePairs.clear();
  } else {
    for (const DelimitedScanInfo* each : h->sourceScans) takePairs(each);
  }
  const auto encoding = static_cast<EncodingEnum>(scan->encoding);
  h->converters.toLocal = unicode_converter_new();
  h->converters.toLocal->setUpByEncodings(encoding, 0, kEncodingLocal, 0, kLongestText, false,
                                          0, false);
  h->converters.fromLocal = unicode_converter_new();
  h->converters.fromLocal->setUpByEncodings(kEncodingLocal, 0, encoding, 0, kLongestText,
                                            false, 0, false);
}

// Prepares a table for the run: the fold, with the run's summary geometry, and the buckets.
void prepare(AggregationPathState* h, SortFileRun* fileRun, SortRunState* run,
             SummaryControl* own) {
  h->run = run;
  h->fileRun = fileRun;
  h->prefix = vh_record_prefix(run);
  h->pad = run->context != nullptr && run->context->keys != nullptr ? run->context->keys->padByte
                                                                    : ' ';
  for (int32_t p = 0; p < h->partCount; ++p) {
    KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
    if (part.derived == 0) continue;
    // A derived value's copy in the run's key area: the serial phase 1 computes it as it stores
    // each record (the parallel control leaves runs of computed key values to it).
    part.keyOrder = vh_aggregation_copied_key(run->context, h->task->keys,
                                              vh_aggregation_key_field(h->path, p),
                                              own->dataOffset, &part.keyOffset, &part.keyLength,
                                              &part.keySection);
    // The run's keys are the path's dimensions, each a part of its own or joined with its
    // neighbours as copies or bytes where they lie: a value the task derives is copied into the
    // key area, kept in the variable section (as it stands, as weights, filled with the pad
    // byte or its weights) or located where the record holds it, and text running to the
    // record's end is compared where it lies or as a copy; vh_aggregation_copied_key reads each.
    // Only a join side's keys hand a value to a caller's routine filled to a partner's length or
    // weigh it filled so: no aggregate task comes here.
    if (part.keyOrder == nullptr) vhinterr("VHAGGHASH", 15);
    if (part.keySection == 3 &&
        part.keyOrder->keys->parts[0].routine == &vh_compare_caller_sequence) {
      // A caller's routine over text to the record's end, which it reads without the values'
      // lengths: handed each value (the record's, or the one kept for it) filled with the
      // text's blank to the longest record's length, so that it never reads past a value. The
      // part is the table's own copy of the run's.
      KeyPart& own = part.keyOrder->keys->parts[0];
      auto* padding = static_cast<CallerPadding*>(vhgtmef(sizeof(CallerPadding)));
      *padding = CallerPadding{reinterpret_cast<int (*)(const void*, const void*)>(own.parameter),
                               0, part.unitBlank[0], 0, {}};
      if (part.unitWidth > 1) {
        padding->width = part.unitWidth;
        std::memcpy(padding->character, part.unitBlank, sizeof padding->character);
      }
      constexpr int32_t kLongestRecordText = 65535;
      const int32_t longest = vh_hierarchy_longest_record();
      const int32_t width = std::max(part.unitWidth, 1);
      padding->length = ((longest > 0 ? longest : kLongestRecordText) + width - 1) / width * width;
      own.routine = &vh_compare_caller_sequence_padded;
      own.parameter = padding;
    }
    if (part.keySection == 3) {
      // Hashed by the value kept for it that the run's routine calls equal to its own.
      h->keyedValues.resize(h->parts.size());
      h->keyedPinned.resize(h->parts.size());
      // A located value behind first weights compares by its located routine where the
      // weights are equal, which orders values as the weights do.
      const KeyPart& run = part.keyOrder->keys->parts[0];
      const auto* prefixed = run.routine == &vh_compare_prefixed_values
                                 ? static_cast<const KeyAreaPrefixed*>(run.parameter)
                                 : nullptr;
      const AggregationPathState::KeyRoutineOrder order =
          prefixed != nullptr
              ? AggregationPathState::KeyRoutineOrder{prefixed->located, prefixed->locator}
              : AggregationPathState::KeyRoutineOrder{run.routine, run.parameter};
      h->keyedValues[static_cast<size_t>(p)] =
          std::make_unique<std::set<std::string, AggregationPathState::KeyRoutineOrder>>(order);
    }
  }
  h->fold = vhsmini(h->task, own->maximumSummaryLength, 0);
  if (h->fold == nullptr) vhinterr("VHAGGHASH", 1);
  h->fold->maximumSummaryLength = own->maximumSummaryLength;
  vhsum_set_geometry(h->fold, own->variable, own->fixedLength, own->dataOffset);
  h->fold->keyMinimum = own->keyMinimum;
  // A path whose coarser levels choose first and last values by input sequence: each entry's
  // values carry their records' sequences up with them, as averages their counts and sums.
  if (h->hierarchy == nullptr && h->sink->foldsFinest != 0 &&
      vh_level_output_has_ordered(h->task) != 0) {
    vhsum_carry_counters(h->fold, vh_aggregation_sequence_offset(run->context));
  }
  if (h->fold->hasAverage != 0 || h->fold->countersCarried != 0) {
    h->layout.extensionAt = h->layout.header;
    h->layout.extensionBound = vhavgext_length(h->fold);
    h->layout.header += (h->layout.extensionBound + 7) & ~7;
  }
  if (h->fold->someFieldNotAtFixedPosition != 0) {
    // A fold that widens a field would move what lies behind it, dimensions among it: each
    // entry keeps its record as read and its group's values beside it, written into the record
    // (rebuilt with the run's front and key area) as it leaves.
    vhsum_set_key_area(h->fold, own->keyArea, h->prefix - (run->variable != 0 ? 2 : 0));
    vhsum_set_key_section(h->fold, run->keyVariableWithin, run->keyVariableLongest);
    h->layout.heldAt = h->layout.header;
    h->layout.heldBound = vhsum_held_length(h->fold);
    h->layout.header += h->layout.heldBound;
  }
  // Binary totals in the plain table (the entries' level numbers and index need none).
  const int32_t totals = vhsum_binary_total_count(h->fold);
  if (h->compared == 0 && h->hierarchy == nullptr && h->layout.extensionBound == 0 &&
      h->layout.heldBound == 0 && totals > 0 && totals <= kHeldFractions) {
    h->totalCount = totals;
    h->layout.totalsAt = h->layout.header;
    h->layout.header += 8 * totals;
  }
  h->oneWord = h->partCount == 1 && h->parts[0].length <= 8 ? 1 : 0;
  if (h->oneWord != 0) h->keyShift = 8 * (8 - h->parts[0].length);
  h->unpadded = run->variable == 0 || run->keyMinimum >= h->layout.keyEnd ? 1 : 0;
  // One total of at most 8 bytes that every (fixed) record holds.
  h->totalAt = -1;
  const SummaryField* total = h->fold->fields;
  if (h->totalCount == 1 && h->fold->variable == 0 && total->length >= 1 &&
      total->length <= 8 && total->position + total->length <= h->fold->fixedLength) {
    h->totalAt = h->fold->dataOffset + total->position;
    h->totalLength = total->length;
    h->totalAbove = kVhsumPowersOfTen[total->length];
    h->totalFront = total->length == 8 ? 0 : (uint64_t{1} << (8 * (8 - total->length))) - 1;
  }
  h->table.buckets.assign(static_cast<size_t>(kFirstBuckets));
  if (std::any_of(h->parts.begin(), h->parts.end(),
                  [](const KeyPartDescriptor& p) { return p.delimited != 0; })) {
    prepareDelimited(h);
  } else if (std::any_of(h->parts.begin(), h->parts.end(),
                         [](const KeyPartDescriptor& p) { return p.converted != 0; })) {
    // Text running to the record's end in an encoding of its own.
    prepareOwnTexts(h);
  }
  // Tests make keys collide: TLV_TEST_AGGREGATION_HASH is a mask of the hash bits kept (0: every
  // key walks from the one bucket and bears the one tag).
  h->hashMask = ~uint64_t{0};
  if (const char* mask = std::getenv("TLV_TEST_AGGREGATION_HASH"); mask != nullptr && *mask != 0)
    h->hashMask = std::strtoull(mask, nullptr, 0);
  if (h->compared != 0) {
    h->keys = vh_aggregation_level_keys(run->context, h->path, own->dataOffset, h->partCount,
                                        h->task->keys);
    h->indexMemory = std::make_unique<std::pmr::monotonic_buffer_resource>();
    h->index = std::make_unique<std::pmr::map<unsigned char*, HashEntry*, AggregationIndexOrder>>(
        AggregationIndexOrder{h}, h->indexMemory.get());
  }
}

// Splits a table of plain dimensions, fed by the parallel control, into one share per CPU
// worker (at most kMostShares, each with at least kSmallestShare bytes): the table keeps the
// first share, each other share is a table set up as it was and prepared for the run, and the
// memory is parted between them. A table of paths fed together, of records that may be padded
// (the fold keeps padded copies only of the records it fetches ahead, not of a share's picked
// records) or of no dimensions stays whole.
void splitIntoShares(AggregationPathState* h, SortFileRun* fileRun, SortRunState* run,
                     SummaryControl* own) {
  if (!h->shares.empty() || h->hierarchy != nullptr || h->compared != 0 ||
      !h->companions.empty() || h->partCount == 0 || h->unpadded == 0)
    return;
  const int64_t count = std::min<int64_t>(
      {vhppctl_cpu_workers(), kMostShares, h->memory / kSmallestShare});
  if (count < 2) return;
  h->memory /= count;
  h->shareCount = static_cast<int32_t>(count);
  h->splitFrom.store(INT64_MAX);
  for (int32_t i = 1; i < h->shareCount; ++i) {
    AggregationPathState* share =
        vh_path_setup(h->task, h->path, h->memory, h->sink, nullptr, nullptr, 0);
    if (share == nullptr) vhinterr("VHAGGHASH", 14);
    h->shares.push_back(share);
    share->first = h;
    share->share = i;
    share->shareCount = h->shareCount;
    prepare(share, fileRun, run, own);
  }
}

// 1 when the serial phase 1 may feed the table: it cuts the run's inputs, records carry no
// computed key values and the summary has fields (what the parallel control asks as well).
// With computed, values computed into the key area are taken too: the serial phase 1 computes
// them as it stores each record, and a table only it can serve compares them as the run does
// (paths folded from one read) or finds its parts in the records themselves (a path expanding
// hierarchies, whose run's keys convert a delimited text of UTF-16 or UTF-32 in records of one
// byte a character for each record: the parallel control leaves such runs to the serial one),
// but for a value the task derives, which it reads from the record's key area as well.
int serialFeedsTable(const SortRunState* run, bool computed = false) {
  if (vh_phase1_files_readable(run) == 0) return 0;
  if (run->modes != nullptr && run->modes->summaryWithoutFields != 0) return 0;
  // A path a sort can stand in for leaves key values kept behind the records to the sort; a
  // table's entries keep them behind their records (vh_stored_span) where only it serves.
  if (!computed && run->keyArea != nullptr && run->keyArea->variableCount > 0) return 0;
  return computed || run->keyArea == nullptr || run->keyArea->computedCount == 0 ? 1 : 0;
}

// 1 when the serial phase 1 feeds the table of a path that a sort could stand in for: with
// VARNHOLT_ULTRA=0 such a path stays a sort, the engine's road without the parallel control.
int serialFeedsSortablePath(const SortRunState* run) {
  int32_t ultra = 1;
  if (vhgetenv_int("VARNHOLT_ULTRA", &ultra) == 0) ultra = 1;
  return ultra != 0 ? serialFeedsTable(run) : 0;
}

// Folds a load of the serial phase 1 into the table and its companions, as foldLoad does one
// of the parallel control.
void foldSerialLoad(void* owner, unsigned char** records, int32_t count) {
  auto* h = static_cast<AggregationPathState*>(owner);
  AggregationBatch batch{h->objectParts.data(), nullptr, records, count, 0, nullptr, nullptr};
  foldLoad(&h->object.object, &batch, nullptr, nullptr);
}

// The part of a delimited field of a path expanding hierarchies: found by the words labels find
// it by.
KeyPartDescriptor delimitedPart(const PositionPart& at) {
  const auto& d = at.delimited;
  KeyPartDescriptor part{0, 0, -1};
  part.delimited = 1;
  const int32_t words[6] = {d.startField - 1,          std::max(d.startOffset - 1, 0),
                            d.startNoBlank == 1 ? 1 : 0, d.endField - 1,
                            d.endOffset - 1,           d.endNoBlank == 1 ? 1 : 0};
  std::memcpy(part.words, words, sizeof words);
  return part;
}

// The blank of UTF-16 or UTF-32 of a given byte order (its width in bytes); width 1 for any
// other encoding.
struct UnicodeBlank {
  int32_t width;
  uint8_t bytes[4];
};
UnicodeBlank unicodeBlankOf(int32_t encoding) {
  switch (encoding) {
    case kEncodingUtf16BE:
      return {2, {0, ' '}};
    case kEncodingUtf16LE:
      return {2, {' ', 0}};
    case kEncodingUtf32BE:
      return {4, {0, 0, 0, ' '}};
    case kEncodingUtf32LE:
      return {4, {' ', 0, 0, 0}};
    default:
      return {1, {' '}};
  }
}

// 1 when two delimited fields share their format: the same settings, or character fields whose
// encoding descriptors (each header field has one of its own) say the same.
template <typename Delimited>
bool sameFormat(const Delimited& a, const Delimited& b) {
  if (a.formatSettings == b.formatSettings) return true;
  return a.dataType == 0 && a.formatSettings != nullptr && b.formatSettings != nullptr &&
         std::memcmp(a.formatSettings, b.formatSettings, sizeof(FieldEncodingDescriptor)) == 0;
}

// The words of a header field in each source's records, by the same-named field of that
// source's header (a source whose header lacks the name marked: its records hold the field
// empty). The fields of every header are made alike (character data of one field each, in the
// source's encoding, which all sources share; XML sources are alone in an aggregate task), so a
// field of another type, encoding or span there is an internal error.
void placeBySource(const TaskDefinition* task, const FieldDefinition* field,
                   KeyPartDescriptor* part) {
  const int32_t count = vhsourcefields_source_count(task);
  const auto& own = field->layout.positionPart->delimited;
  const bool oneField = own.endField <= 0 || own.endField == own.startField;
  part->sourceWords.assign(static_cast<size_t>(6 * std::max(count, 1)), 0);
  part->sourceLacks.assign(static_cast<size_t>(std::max(count, 1)), 0);
  for (int32_t n = 0; n < count; ++n) {
    int32_t missing = 0;
    const FieldDefinition* placed =
        vhsourcefields_field_of_source(task, const_cast<FieldDefinition*>(field), n, &missing);
    if (placed == nullptr) {
      part->sourceLacks[static_cast<size_t>(n)] = 1;
      continue;
    }
    const PositionPart* at = placed->layout.positionPart;
    const bool alike =
        at != nullptr && at->subKind == kDelimitedHashPart &&
        at->delimited.dataType == own.dataType && at->delimited.encoding == own.encoding &&
        at->delimited.collatingSequence == own.collatingSequence &&
        sameFormat(at->delimited, own) &&
        (at->delimited.endField <= 0 || at->delimited.endField == at->delimited.startField) ==
            oneField &&
        placed->layout.nullIndication == field->layout.nullIndication;
    if (!alike) vhinterr("VHAGGHASH", 12);
    const KeyPartDescriptor placedPart = delimitedPart(*at);
    std::memcpy(part->sourceWords.data() + static_cast<ptrdiff_t>(n) * 6, placedPart.words,
                sizeof placedPart.words);
  }
}

// How a field's null shows: 0 never, kNullIfEmptyField when its value is empty (blanks and tabs),
// kNullBytePrefixField by a 0 byte in front of it. A field nullable by the task's setting is null
// when empty where the task's /NULLIF classes take its type, and never null otherwise.
int32_t nullKindOf(const TaskDefinition* task, const FieldDefinition* f) {
  const PositionPart* at = f->layout.positionPart;
  switch (f->layout.nullIndication) {
    case kNullIfEmptyField:
    case kNullBytePrefixField:
      return f->layout.nullIndication;
    case kTaskSettingField: {
      const int32_t type =
          at == nullptr || at->subKind == kBitPart ? kBitType
          : at->subKind == kPositionalPart         ? at->positional.dataType
                                                   : at->delimited.dataType;
      return type_class_matches(type, task->nullIfEmpty & 15) ? kNullIfEmptyField : 0;
    }
    default:
      return 0;
  }
}

// The blank and tab a text null when empty is tested by (its encoding's, the records' where it
// names none), and a null at a fixed place written with: one-byte ASCII blanks unless set. With
// written, a number or date/time written as text is tested by its encoding's blank and tab too
// (a delimited one: the records' characters).
void setNullBlanks(const TaskDefinition* task, const PositionPart& at, KeyPartDescriptor* part,
                   bool written = false) {
  const bool placed = at.subKind == kPositionalPart;
  const int32_t dataType = placed ? at.positional.dataType : at.delimited.dataType;
  const int32_t own = placed ? at.positional.encoding : at.delimited.encoding;
  if (dataType != kCharacterType &&
      !(written && nullindication_type_has_text_values(dataType) != 0))
    return;
  const int32_t encoding =
      vh_holds_records_encoding(task, own)
          ? vh_records_text_encoding(task)
          : vh_field_text_encoding_settled(
                task, own, placed ? at.positional.formatSettings : at.delimited.formatSettings);
  if (isEbcdicCodePage(encoding)) {
    part->nullBlank[0] = 0x40;
    part->nullTab[0] = 0x05;
    return;
  }
  const UnicodeBlank unicode = unicodeBlankOf(encoding);
  if (unicode.width <= 1) return;
  part->nullWidth = unicode.width;
  std::memcpy(part->nullBlank, unicode.bytes, sizeof part->nullBlank);
  for (int32_t i = 0; i < unicode.width; ++i)
    part->nullTab[i] = unicode.bytes[i] == ' ' ? '\t' : unicode.bytes[i];
}

// How a delimited field of a path expanding hierarchies may be null where the table takes
// it: 0 never (not nullable, or nullable by the task's setting that its /NULLIF classes do not
// take), kNullIfEmptyField when empty (NULLIFEMPTY, or by the task's setting its classes take);
// -1 otherwise.
int32_t delimitedNullOf(const TaskDefinition* task, const FieldDefinition* f) {
  const int32_t kind = nullKindOf(task, f);
  return kind == 0 || kind == kNullIfEmptyField ? kind : -1;
}

// Makes a delimited part of such a kind (delimitedNullOf) null when empty where it is.
void setDelimitedNull(const TaskDefinition* task, const PositionPart& at, int32_t kind,
                      KeyPartDescriptor* part) {
  if (kind != kNullIfEmptyField) return;
  part->nullIfEmpty = 1;
  setNullBlanks(task, at, part, true);
}

// Makes a hierarchy dimension running to the record's end null when empty: blanks and tabs of
// its encoding, or nothing, a null written as blanks of its length.
void setToEndNull(const TaskDefinition* task, const PositionPart& at, KeyPartDescriptor* part) {
  part->nullIfEmpty = 1;
  setNullBlanks(task, at, part);
}

}  // namespace

AggregationPathState* vh_path_setup(TaskDefinition* task, const AggregationPath* path,
                                    int64_t memory, const SortLevelSink* sink,
                                    HierarchyProcessing* hierarchy,
                                    const int32_t* dimensionOfPart, int compare) {
  const int32_t parts = std::popcount(path->entries[0].mask);
  std::vector<KeyPartDescriptor> descriptors;
  int32_t compared = 0;
  for (int32_t i = 0; i < parts; ++i) {
    const FieldDefinition* f = vh_aggregation_key_field(path, i);
    const PositionPart* at = f != nullptr && f->kind == 2 ? f->layout.positionPart : nullptr;
    const int32_t bitNull =
        hierarchy != nullptr && at != nullptr && at->subKind == kBitPart ? nullKindOf(task, f) : -1;
    if (bitNull == 0 || (bitNull == kNullBytePrefixField && at->bit.bytePosition >= 2)) {
      // A bit field of a path expanding hierarchies: compared by its bits (its form), an
      // element's bits written over the field's; one null by the byte in front of it before
      // every value.
      const int32_t d = dimensionOfPart[i];
      KeyPartDescriptor part{at->bit.bytePosition - 1, 0, -1};
      part.nullByte = bitNull == kNullBytePrefixField ? 1 : 0;
      part.form = d >= 0 ? hierarchy->dimensions[d]->operations
                         : vh_hierarchy_node_operations(f, kTypeClassBit);
      if (part.form == nullptr) return nullptr;
      part.length = part.form->fieldLength;
      descriptors.push_back(part);
      continue;
    }
    if (compare != 0 && hierarchy == nullptr && at != nullptr && at->subKind == kBitPart &&
        at->bit.bytePosition >= 1 && at->bit.bitLocation >= 1 && at->bit.bitCount >= 1 &&
        f->layout.nullIndication <= 1) {
      // A bit field of a path folded from one read: compared as the run compares it, over the
      // bytes its bits touch.
      const int32_t bytes = (at->bit.bitLocation - 1 + at->bit.bitCount + 7) / 8;
      descriptors.push_back(KeyPartDescriptor{at->bit.bytePosition - 1, bytes, -1});
      compared = 1;
      continue;
    }
    // A delimited field of a path expanding hierarchies that is null when empty (0 never; -1
    // another null, or none such field).
    const int32_t delimitedKind =
        hierarchy != nullptr && at != nullptr && at->subKind == kDelimitedHashPart
            ? delimitedNullOf(task, f)
            : -1;
    const HierarchyNodeOperations* routine = nullptr;
    if (delimitedKind >= 0) {
      // Delimited text collated by a caller's routine: a hierarchy dimension's own operations
      // (its trees' elements written as its records hold text), or of a dimension without
      // hierarchies beside one.
      routine = dimensionOfPart[i] >= 0 ? hierarchy->dimensions[dimensionOfPart[i]]->operations
                                        : vh_hierarchy_delimited_routine_operations(
                                              f, nullptr, vh_hierarchy_longest_record());
      if (routine != nullptr && routine->padding == nullptr) routine = nullptr;
    }
    if (routine != nullptr) {
      // Found as delimited text is, and compared by the routine where it lies, as the records
      // hold it.
      KeyPartDescriptor part = delimitedPart(*at);
      part.routine = routine;
      setDelimitedNull(task, *at, delimitedKind, &part);
      descriptors.push_back(part);
      continue;
    }
    // Delimited text null when empty in a path expanding hierarchies, as a hierarchy dimension
    // or beside one: by NULLIFEMPTY, or by the task's setting as its /NULLIF classes take text,
    // its blanks and tabs those of its encoding (a beside one's null goes out as an empty value
    // through its label slot). One nullable by the task's setting that the classes do not take
    // is never null.
    const bool delimitedNull =
        delimitedKind == kNullIfEmptyField && at->delimited.dataType == kCharacterType;
    if (hierarchy != nullptr && at != nullptr && at->subKind == kDelimitedHashPart &&
        (delimitedKind == 0 || delimitedNull) && vh_hierarchy_plain_delimited_text(f) != 0) {
      // Delimited text compared by its bytes in a path expanding hierarchies (no collating
      // sequence, one in byte order, or a locale without collating rules): found in each
      // record once (the words labels find it by), its place kept in the entry's form area.
      KeyPartDescriptor part = delimitedPart(*at);
      // Text naming no encoding of its own in records of EBCDIC files is of their code page;
      // UTF-16 or UTF-32 naming no byte order is of the one the run's keys read it in.
      const int32_t encoding = vh_field_text_encoding_settled(task, at->delimited.encoding,
                                                              at->delimited.formatSettings);
      const UnicodeBlank unicode = unicodeBlankOf(encoding);
      part.converted = encoding == kEncodingUtf8 || isEbcdicCodePage(encoding) || unicode.width > 1
                           ? 1
                           : 0;
      part.textEncoding = encoding;
      if (unicode.width > 1) {
        part.unitWidth = unicode.width;
        std::memcpy(part.unitBlank, unicode.bytes, sizeof part.unitBlank);
      }
      part.ownEncoding = at->delimited.encoding != kEncodingDefaultAscii ? 1 : 0;
      part.nullIfEmpty = delimitedNull ? 1 : 0;
      if (delimitedNull) setNullBlanks(task, *at, &part);
      descriptors.push_back(part);
      continue;
    }
    const HierarchyNodeOperations* collated =
        hierarchy != nullptr && dimensionOfPart[i] >= 0
            ? hierarchy->dimensions[dimensionOfPart[i]]->operations
            : nullptr;
    if (at != nullptr && at->subKind == kDelimitedHashPart && delimitedKind >= 0 &&
        collated != nullptr && collated->kind == kHierarchyFormCollated) {
      // Delimited text collated by a sequence or the locale in a path expanding its
      // hierarchies: found as delimited text is, and compared by its weights over the longest
      // element's length (a longer text, no value, by its bytes after every value).
      KeyPartDescriptor part = delimitedPart(*at);
      part.form = collated;
      part.ownEncoding = at->delimited.encoding != kEncodingDefaultAscii ? 1 : 0;
      // Text of the records' EBCDIC code page: its elements above the leaves are written in it.
      const int32_t encoding = vh_field_text_encoding(task, at->delimited.encoding);
      if (isEbcdicCodePage(encoding)) {
        part.converted = 1;
        part.textEncoding = encoding;
      }
      setDelimitedNull(task, *at, delimitedKind, &part);
      descriptors.push_back(part);
      continue;
    }
    if (hierarchy != nullptr && dimensionOfPart[i] < 0 && at != nullptr &&
        at->subKind == kDelimitedHashPart && delimitedKind >= 0 &&
        vhdtclas(at->delimited.dataType) == kTypeClassCharacter) {
      // Delimited text collated by a sequence or the locale as a dimension without hierarchies
      // in a path expanding another's: found as delimited text is, and compared by the weights
      // of the whole text as the run's sort compares it.
      KeyPartDescriptor part = delimitedPart(*at);
      part.form = vh_hierarchy_whole_text_operations(f);
      if (part.form == nullptr) return nullptr;
      part.ownEncoding = at->delimited.encoding != kEncodingDefaultAscii ? 1 : 0;
      setDelimitedNull(task, *at, delimitedKind, &part);
      descriptors.push_back(part);
      continue;
    }
    const int32_t delimitedClass =
        at != nullptr && at->subKind == kDelimitedHashPart ? vhdtclas(at->delimited.dataType) : -1;
    if (delimitedKind >= 0 &&
        (delimitedClass == kTypeClassNumeric || delimitedClass == kTypeClassDatetime)) {
      // A delimited number or date/time in a path expanding hierarchies: found as delimited
      // text is, and compared by the form of its text, as its hierarchy matches it; one null
      // when empty by the blanks and tabs of the records' characters.
      KeyPartDescriptor part = delimitedPart(*at);
      const int32_t dimension = dimensionOfPart[i];
      part.form = dimension >= 0 ? hierarchy->dimensions[dimension]->operations
                                 : vh_hierarchy_node_operations(f, delimitedClass);
      if (part.form == nullptr) return nullptr;
      setDelimitedNull(task, *at, delimitedKind, &part);
      descriptors.push_back(part);
      continue;
    }
    if (compare != 0 && hierarchy == nullptr && at != nullptr &&
        at->subKind == kDelimitedHashPart && f->layout.nullIndication <= 1) {
      // A delimited field of a path folded from one read: compared as the run compares it (the
      // run finds it in each record), no bytes of its own at a fixed place.
      descriptors.push_back(KeyPartDescriptor{0, 0, -1});
      compared = 1;
      continue;
    }
    if (compare != 0 && hierarchy == nullptr && at != nullptr && at->subKind == kPositionalPart &&
        at->positional.startPosition >= 1 && at->positional.dataType != kBitType &&
        (at->positional.length <= 0 || f->layout.nullIndication > 1)) {
      // A field running to the record's end, or one that may be null, of a path folded from one
      // read: compared as the run compares it (its part finds the value's end, or its null
      // state, in each record), no bytes of a fixed length of its own.
      descriptors.push_back(KeyPartDescriptor{0, 0, -1});
      compared = 1;
      continue;
    }
    if (compare != 0 && hierarchy == nullptr && f != nullptr &&
        (at == nullptr || (at->subKind != kPositionalPart && f->layout.nullIndication > 1))) {
      // A value the task derives (computed into each stored record's key area as the serial
      // phase 1 stores it), or a bit or delimited field that may be null, of a path folded from
      // one read: compared as the run compares it, no bytes of its own in the record.
      descriptors.push_back(KeyPartDescriptor{0, 0, -1});
      compared = 1;
      continue;
    }
    if (hierarchy != nullptr && dimensionOfPart[i] < 0 && f != nullptr && f->kind == 3) {
      // A value the task derives beside a hierarchy dimension: read from the stored record's key
      // area (its place there is known once the run is).
      KeyPartDescriptor part{0, 0, -1};
      part.derived = 1;
      descriptors.push_back(part);
      continue;
    }
    // A field at a fixed place that may be null, in a path expanding hierarchies: compared by
    // its null state, then by its bytes or form. Null when empty: text (by its bytes or collated)
    // of any encoding, its blanks and tabs its encoding's, or a number or date/time written as
    // text; null by the byte in front of it: a field of any type. A field nullable by the task's
    // setting that the task's /NULLIF classes do not take is never null. One whose bytes a
    // summed field shares keeps its null state as read.
    const int32_t fixedNull =
        hierarchy != nullptr && at != nullptr && at->subKind == kPositionalPart &&
                f->layout.nullIndication > 1
            ? nullKindOf(task, f)
            : -1;
    const bool nullIfEmpty =
        fixedNull == kNullIfEmptyField &&
        nullindication_type_has_text_values(at->positional.dataType) != 0;
    const bool nullByte = fixedNull == kNullBytePrefixField && at->positional.startPosition >= 2;
    // The encoding text running to the record's end is held in: the records' own (UTF-16 or
    // UTF-32 of a byte order, an EBCDIC code page) for text naming none, else its own (UTF-16
    // or UTF-32 naming no byte order in the one its keys read it in). Text naming ASCII or the
    // locale's characters is of the task's characters, as such text at a fixed place is.
    const int32_t heldToEnd =
        at == nullptr || at->subKind != kPositionalPart ? kEncodingDefaultAscii
        : vh_holds_records_encoding(task, at->positional.encoding)
            ? vh_records_text_encoding(task)
            : vh_field_text_encoding_settled(task, at->positional.encoding,
                                             at->positional.formatSettings);
    const int32_t toEndEncoding = heldToEnd == kEncodingAscii || heldToEnd == kEncodingLocal
                                      ? kEncodingDefaultAscii
                                      : heldToEnd;
    const UnicodeBlank toEndUnicode = unicodeBlankOf(toEndEncoding);
    // As the hierarchy dimension such a text may be null by the byte in front of it or when
    // empty (blanks and tabs of its encoding, or nothing; a null matches no leaf), or be
    // nullable by the task's setting that the task's /NULLIF classes do not take (never null).
    const int32_t toEndNull =
        hierarchy != nullptr && dimensionOfPart[i] >= 0 && f != nullptr &&
                f->layout.nullIndication > 1
            ? nullKindOf(task, f)
            : -1;
    const bool toEndNullByte = toEndNull == kNullBytePrefixField && at != nullptr &&
                               at->subKind == kPositionalPart &&
                               at->positional.startPosition >= 2;
    const bool toEndNullIfEmpty = toEndNull == kNullIfEmptyField;
    const bool toEndText = hierarchy != nullptr && at != nullptr &&
                           at->subKind == kPositionalPart && at->positional.length <= 0 &&
                           at->positional.startPosition >= 1 &&
                           (f->layout.nullIndication <= 1 || toEndNull == 0 || toEndNullByte ||
                            toEndNullIfEmpty) &&
                           at->positional.dataType == kCharacterType &&
                           vh_field_shares_summed_bytes(task, f) == 0;
    if (toEndText &&
        (at->positional.collatingSequence == nullptr ||
         (dimensionOfPart[i] >= 0 &&
          (toEndUnicode.width > 1 || isEbcdicCodePage(toEndEncoding)))) &&
        vh_hierarchy_plain_text(f, 1) != 0 &&
        (toEndEncoding == kEncodingDefaultAscii || toEndEncoding == kEncodingUtf8 ||
         toEndUnicode.width > 1 || isEbcdicCodePage(toEndEncoding))) {
      // Text at a fixed place running to the record's end, a hierarchy dimension or beside
      // one: the record keeps it as read (a hierarchy dimension's element stands for it in its
      // slot). Text of UTF-8, UTF-16, UTF-32 or an EBCDIC code page is padded with its
      // encoding's blank, matched as the task's characters and its elements written in its
      // encoding (UTF-8 compares by its bytes, which are its characters' order).
      KeyPartDescriptor part{at->positional.startPosition - 1, 0, -1};
      part.toEnd = 1;
      part.elementSlot = dimensionOfPart[i] >= 0 ? 1 : 0;
      part.nullByte = toEndNullByte ? 1 : 0;
      if (toEndNullIfEmpty) setToEndNull(task, *at, &part);
      if (toEndEncoding != kEncodingDefaultAscii) {
        part.converted = 1;
        part.textEncoding = toEndEncoding;
        part.unitWidth = toEndUnicode.width;
        std::memcpy(part.unitBlank, toEndUnicode.bytes, sizeof part.unitBlank);
        if (isEbcdicCodePage(toEndEncoding)) part.unitBlank[0] = kEbcdicBlank;
      }
      descriptors.push_back(part);
      continue;
    }
    const HierarchyNodeOperations* toEndCollated =
        !toEndText ? nullptr
        : dimensionOfPart[i] >= 0 ? hierarchy->dimensions[dimensionOfPart[i]]->operations
                                  : vh_hierarchy_whole_text_operations(f);
    if (toEndCollated != nullptr && toEndCollated->kind == kHierarchyFormCollated &&
        (toEndCollated->whole != 0) == (dimensionOfPart[i] < 0)) {
      // Text of the task's characters running to the record's end collated by a sequence or the
      // locale: as a hierarchy dimension weighed over its hierarchies' longest element (a
      // longer text, no value, by its bytes after every value), beside one by the weights of
      // the whole text, as delimited text so collated is; the record keeps it as read, its
      // place (or the element standing for it) in its slot.
      KeyPartDescriptor part{at->positional.startPosition - 1, 0, -1};
      part.toEnd = 1;
      part.elementSlot = dimensionOfPart[i] >= 0 ? 1 : 0;
      part.nullByte = toEndNullByte ? 1 : 0;
      if (toEndNullIfEmpty) setToEndNull(task, *at, &part);
      part.form = toEndCollated;
      if (dimensionOfPart[i] >= 0 && toEndEncoding != kEncodingDefaultAscii &&
          toEndEncoding != kEncodingUtf8) {
        // The records' UTF-16 or UTF-32 (weighed as the task's characters it spells) or EBCDIC
        // code page (weighed as its bytes stand): its elements written in that encoding.
        part.converted = 1;
        part.textEncoding = toEndEncoding;
        part.unitWidth = toEndUnicode.width;
        std::memcpy(part.unitBlank, toEndUnicode.bytes, sizeof part.unitBlank);
        if (isEbcdicCodePage(toEndEncoding)) part.unitBlank[0] = kEbcdicBlank;
      }
      descriptors.push_back(part);
      continue;
    }
    if (toEndText && dimensionOfPart[i] >= 0 && toEndCollated != nullptr &&
        toEndCollated->kind == kHierarchyFormRoutine && toEndCollated->padding != nullptr) {
      // Text running to the record's end collated by a caller's routine as the hierarchy
      // dimension: compared by the routine as the records hold it, filled to the longest
      // record, and hashed by the text kept for it, as delimited text so collated is; the
      // record keeps it as read, the element standing for it (written in the records'
      // encoding with its tree) in its slot.
      KeyPartDescriptor part{at->positional.startPosition - 1, 0, -1};
      part.toEnd = 1;
      part.elementSlot = 1;
      part.nullByte = toEndNullByte ? 1 : 0;
      if (toEndNullIfEmpty) setToEndNull(task, *at, &part);
      part.routine = toEndCollated;
      descriptors.push_back(part);
      continue;
    }
    // Text running to the record's end beside a hierarchy dimension that may be null (by the
    // byte in front of it), or whose bytes a summed field shares: compared by the run's keys,
    // its null state first, or by the copy of the value read that the run keeps for it.
    const bool toEndCompared = hierarchy != nullptr && dimensionOfPart[i] < 0 && at != nullptr &&
                               at->subKind == kPositionalPart && at->positional.length <= 0 &&
                               at->positional.startPosition >= 1 &&
                               (f->layout.nullIndication > 1 ||
                                vh_field_shares_summed_bytes(task, f) != 0) &&
                               at->positional.dataType == kCharacterType;
    if ((toEndText || toEndCompared) && dimensionOfPart[i] < 0) {
      // Text running to the record's end beside a hierarchy dimension that only the run's keys
      // compare (collated in records of UTF-16, UTF-32 or an EBCDIC code page, by bytes or by
      // the locale's routine; one that may be null or shares a summed field's bytes):
      // the expansion leaves its bytes where they are, so it is compared as the run compares
      // it, by the part of the run's keys for it, as a value the task derives is. A caller's
      // routine is handed its values filled with the blank of its encoding (unitBlank).
      KeyPartDescriptor part{0, 0, -1};
      part.derived = 1;
      if (toEndUnicode.width > 1) {
        part.unitWidth = toEndUnicode.width;
        std::memcpy(part.unitBlank, toEndUnicode.bytes, sizeof part.unitBlank);
      } else if (isEbcdicCodePage(toEndEncoding)) {
        part.unitBlank[0] = kEbcdicBlank;
      }
      descriptors.push_back(part);
      continue;
    }
    if (at == nullptr || at->subKind != kPositionalPart || at->positional.length <= 0 ||
        at->positional.startPosition < 1 ||
        (f->layout.nullIndication > 1 && !nullIfEmpty && !nullByte && fixedNull != 0) ||
        at->positional.dataType == kBitType) {
      return nullptr;
    }
    KeyPartDescriptor part{at->positional.startPosition - 1, at->positional.length, -1};
    part.nullIfEmpty = nullIfEmpty ? 1 : 0;
    part.nullByte = nullByte ? 1 : 0;
    if (nullIfEmpty || nullByte) setNullBlanks(task, *at, &part);
    const int32_t valueClass = vhdtclas(at->positional.dataType);
    if (hierarchy != nullptr &&
        (valueClass == kTypeClassNumeric || valueClass == kTypeClassDatetime)) {
      // A number or date/time of a path expanding hierarchies: compared by its form, as its
      // hierarchy matches it (a hierarchy dimension's own operations, which its tree's
      // elements were made with).
      const int32_t d = dimensionOfPart[i];
      part.form = d >= 0 ? hierarchy->dimensions[d]->operations
                         : vh_hierarchy_node_operations(f, valueClass);
      if (part.form == nullptr) return nullptr;
    } else if (hierarchy != nullptr && valueClass == kTypeClassCharacter) {
      // Text of a path expanding hierarchies: by its bytes, or when collated by a sequence by
      // its weights, as its hierarchy matches it.
      if (vh_hierarchy_plain_text(f) == 0) {
        const int32_t d = dimensionOfPart[i];
        part.form = d >= 0 ? hierarchy->dimensions[d]->operations
                           : vh_hierarchy_node_operations(f, valueClass);
        if (part.form == nullptr) return nullptr;
      }
    } else if (at->positional.dataType != kCharacterType ||
               at->positional.collatingSequence != nullptr) {
      // Compared as the run compares it, where the table may not leave its path to a sort.
      if (compare == 0 || hierarchy != nullptr) return nullptr;
      compared = 1;
    }
    if (part.form == nullptr && vh_field_shares_summed_bytes(task, f) != 0) {
      // A dimension whose bytes a summed field shares, compared where it lies: a fold writes the
      // total over them in the entry's record, which would then no longer compare equal to the
      // records of its group. A path a sort can stand in for is sorted, comparing the copy its
      // key area keeps of the value read; a path folded from one read compares that copy as the
      // run does (each entry's record keeps its key area).
      if (compare == 0 && hierarchy == nullptr) return nullptr;
      if (hierarchy == nullptr) {
        descriptors.push_back(KeyPartDescriptor{0, 0, -1});
        compared = 1;
        continue;
      }
      // A path expanding hierarchies compares the copy its entries keep of the bytes read.
      part.copied = 1;
    } else if (hierarchy != nullptr && vh_field_shares_summed_bytes(task, f) != 0) {
      part.shared = 1;
    }
    // Its place in the form area is set with the others'.
    if ((nullIfEmpty || nullByte) && vh_field_shares_summed_bytes(task, f) != 0) part.nullAt = 0;
    descriptors.push_back(part);
  }
  // A header field the sources' headers place apart is found in each record where its own
  // source's header places it.
  if (hierarchy != nullptr && vhsourcefields_placed_apart(task) != 0) {
    for (int32_t i = 0; i < parts; ++i) {
      KeyPartDescriptor& part = descriptors[static_cast<size_t>(i)];
      const FieldDefinition* f = vh_aggregation_key_field(path, i);
      if (part.delimited == 0 || f == nullptr || vhsourcefields_source_of(f) < 0) continue;
      placeBySource(task, f, &part);
    }
  }
  auto* h = new AggregationPathState{};
  h->subSort.fd = -1;
  h->compared = compared;
  h->task = task;
  h->path = path;
  h->sink = sink;
  h->memory = memory;
  h->partCount = parts;
  h->parts = std::move(descriptors);
  for (int32_t p = 0; p < parts && hierarchy != nullptr; ++p) {
    const HierarchyNodeOperations* routine = h->parts[static_cast<size_t>(p)].routine;
    if (routine == nullptr) continue;
    h->routineTexts.resize(static_cast<size_t>(parts));
    h->routineTexts[static_cast<size_t>(p)] =
        std::make_unique<std::set<std::string, AggregationPathState::PaddedOrder>>(
            AggregationPathState::PaddedOrder{routine});
  }
  for (int32_t p = 0; p < parts && hierarchy != nullptr; ++p) {
    const HierarchyNodeOperations* form = h->parts[static_cast<size_t>(p)].form;
    if (form == nullptr || form->callerRoutine == nullptr) continue;
    h->routineValues.resize(static_cast<size_t>(parts));
    h->routineValues[static_cast<size_t>(p)] =
        std::make_unique<std::set<std::string, AggregationPathState::RoutineOrder>>(
            AggregationPathState::RoutineOrder{form->callerRoutine});
  }
  // A text running to the record's end is never beyond it: a record that ends where the text
  // begins, or before, holds it empty.
  for (const KeyPartDescriptor& part : h->parts) {
    if (part.toEnd == 0) h->layout.keyEnd = std::max(h->layout.keyEnd, part.offset + part.length);
  }
  h->layout.header = static_cast<int32_t>(kEntryHeader);
  if (hierarchy != nullptr) {
    h->hierarchy = hierarchy;
    h->layout.hierarchyArea = h->layout.header;
    h->layout.hierarchyLength = 2 * parts;
    h->layout.header += (h->layout.hierarchyLength + 7) & ~7;
    h->dimensionOfPart.assign(dimensionOfPart, dimensionOfPart + parts);
    for (int32_t p = 0; p < parts; ++p) {
      if (dimensionOfPart[p] >= 0) h->parts[static_cast<size_t>(p)].markerOffset =
          h->layout.hierarchyArea + 2 * p;
    }
    for (int32_t i = 0; i < path->entryCount; ++i) {
      h->levelParts.push_back(std::popcount(path->entries[i].mask));
    }
    // The parts' forms follow the level numbers.
    h->layout.formArea = h->layout.header;
    for (KeyPartDescriptor& part : h->parts) {
      if (part.delimited != 0) {
        part.formAt = h->layout.formArea + h->layout.formLength;
        h->layout.formLength += static_cast<int32_t>(sizeof(DelimitedValue));
        if (part.form != nullptr) h->layout.formLength += 1 + part.form->formLength;
        if (part.routine != nullptr)
          h->layout.formLength += static_cast<int32_t>(sizeof(const std::string*));
        continue;
      }
      if (part.copied != 0) {
        part.formAt = h->layout.formArea + h->layout.formLength;
        h->layout.formLength += part.length;
        continue;
      }
      if (part.elementSlot != 0 || (part.toEnd != 0 && part.form != nullptr)) {
        // Collated text running to the record's end keeps its form behind its slot, text
        // collated by a caller's routine the address of the text kept for it.
        part.formAt = h->layout.formArea + h->layout.formLength;
        h->layout.formLength += static_cast<int32_t>(sizeof(DelimitedValue));
        if (part.form != nullptr) h->layout.formLength += 1 + part.form->formLength;
        if (part.routine != nullptr)
          h->layout.formLength += static_cast<int32_t>(sizeof(const std::string*));
        continue;
      }
      if (part.form == nullptr) continue;
      part.formAt = h->layout.formArea + h->layout.formLength;
      h->layout.formLength += 1 + part.form->formLength;
    }
    for (KeyPartDescriptor& part : h->parts) {
      if (part.nullAt < 0) continue;
      part.nullAt = h->layout.formArea + h->layout.formLength;
      h->layout.formLength += 1;
    }
    h->layout.header += (h->layout.formLength + 7) & ~7;
    h->forms.assign(static_cast<size_t>(h->layout.formLength), 0);
    h->recordForms.assign(static_cast<size_t>(h->layout.formLength), 0);
    h->numbers.assign(static_cast<size_t>(parts), 0);
    h->values.assign(static_cast<size_t>(hierarchy->count), HierarchyValue{});
    h->present.assign(static_cast<size_t>(hierarchy->count), 1);
    for (int32_t p = 0; p < parts; ++p) {
      const int32_t slot = vh_hierarchy_label_index(vh_aggregation_key_dimension(path, p),
                                                    path->group->dimensions);
      // A delimited part null when empty beside a hierarchy dimension: its null goes out as
      // an empty value through its slot.
      const KeyPartDescriptor& part = h->parts[static_cast<size_t>(p)];
      if (slot < 0 ||
          (dimensionOfPart[p] < 0 && (part.delimited == 0 || part.nullIfEmpty == 0)))
        continue;
      h->elementLabels.push_back(AggregationPathState::ElementLabel{p, slot});
      h->labelSlots = std::max(h->labelSlots, slot + 1);
    }
  }
  return h;
}

int vh_agghash_run(AggregationPathState* h, SortFileRun* fileRun, SortRunState* run) {
  SummaryControl* own = vhsum_current_control();
  // The values of fields without a fixed place are held beside the entries of a table only it
  // can serve; a path a sort can stand in for leaves them to the sort.
  const bool onlyTable = h->hierarchy != nullptr || !h->companions.empty();
  const bool served = own != nullptr && own->dataOffset == 0 &&
                      (own->someFieldNotAtFixedPosition == 0 || onlyTable) &&
                      run->tag == nullptr;
  if (served) vhppctl_init();
  // The parallel phase-1 control feeds the table when it would read the run (on any number of
  // processors: it runs its steps on this thread without a worker); otherwise the serial phase
  // 1 feeds it, load by load: a run without workers, a small input, memory too small to cut
  // the parallel loads. A path that a sort can stand in for is sorted where the serial road
  // leaves it to the sort (serialFeedsSortablePath); one that only the table serves (it expands
  // hierarchies or feeds the tables of other paths from one read) is fed whenever phase 1 cuts
  // its inputs. A path without dimensions is fed on either road as well; where neither can
  // feed its table, the run folds its one group in input order.
  // Such a table always has a road: an aggregate task summarises fields (2281 refuses one that
  // does not), its records carry no key area in front of their data in the summary's geometry,
  // a tag sort never summarises, the pass reads files through their record procedures, and the
  // only values computed into the key area are dimensions the task derives, which only the
  // tables of paths folded from one read or expanding hierarchies take (the latter reading
  // their copies in the stored records' key areas), and delimited texts of UTF-16 or UTF-32 in
  // records of one byte a character, which the run's keys convert (a path expanding hierarchies
  // finds them in the records itself): the parallel control leaves such runs to the serial
  // phase 1, which computes them as it stores each record.
  bool parallel = true;
  if (h->hierarchy != nullptr || !h->companions.empty()) {
    if (served) parallel = vh_parallel_phase1_possible(run) != 0;
    if (!served || (!parallel && serialFeedsTable(run, true) == 0))
      vhinterr("VHAGGHASH", 13);
  } else if (h->partCount == 0) {
    if (!served) return 0;
    parallel = vh_parallel_phase1_possible(run) != 0;
    if (!parallel && serialFeedsTable(run) == 0) return 0;
  } else if (!served) {
    return 0;
  } else if (vh_parallel_phase1_feeds_table(run) == 0) {
    if (serialFeedsSortablePath(run) == 0) return 0;
    parallel = false;
  }
  prepare(h, fileRun, run, own);
  for (AggregationPathState* other : h->companions) prepare(other, fileRun, run, own);
  if (parallel) splitIntoShares(h, fileRun, run, own);
  h->delivered = 0;
  h->objectParts.assign(static_cast<size_t>(h->shareCount),
                        AggregationPart{0, h->path->entryCount, h->memory});
  h->object.object =
      AggregationObject{&kOperations, h->shareCount, h->objectParts.data(), &kRoutines};
  h->object.hash = h;
  if (parallel) {
    vh_parallel_records_to_outputs(run, &h->object.object,
                                   AggregationHooks{nullptr, nullptr, deliver, h});
  } else {
    vh_phase1_files_folded(run, Phase1LoadFold{foldSerialLoad, h});
    deliver(h, nullptr);
  }
  vh_workers_end();
  return vh_agghash_overflowed(h) != 0 ? 2 : 1;
}

void vh_agghash_add_companion(AggregationPathState* hash, AggregationPathState* other) {
  hash->companions.push_back(other);
}

int vh_agghash_overflowed(const AggregationPathState* hash) {
  if (hash == nullptr) return 0;
  if (hash->overflowed != 0) return 1;
  for (const AggregationPathState* other : hash->companions) {
    if (other->overflowed != 0) return 1;
  }
  for (const AggregationPathState* other : hash->shares) {
    if (other->overflowed != 0) return 1;
  }
  return 0;
}

int64_t vh_agghash_groups(const AggregationPathState* hash) {
  if (hash == nullptr) return 0;
  int64_t groups = hash->table.entries;
  for (const AggregationPathState* other : hash->shares) groups += other->table.entries;
  return groups;
}

void vh_agghash_allow_spill(AggregationPathState* hash) {
  if (hash != nullptr) vh_subsort_setup(&hash->subSort, hash->task);
}

int64_t vh_agghash_spilled_bytes(const AggregationPathState* hash) {
  return hash != nullptr ? hash->subSort.size : 0;
}

void vh_path_teardown(AggregationPathState* hash) {
  if (hash == nullptr) return;
  int64_t workspace = 0;
  vh_subsort_end(&hash->subSort, &workspace);
  for (AggregationPathState* other : hash->shares) vh_path_teardown(other);
  delete hash;
}

int32_t vh_path_records_per_batch(const AggregationPathState* hash) {
  if (hash == nullptr || hash->run == nullptr) vhinterr("VHAGGHASH", 3);
  // Entries of the longest record: a batch merged from the sub-sort holds whole entries.
  const int64_t longest =
      hash->layout.header + hash->prefix +
      std::max<int64_t>(hash->run->recordLength, hash->layout.keyEnd);
  return static_cast<int32_t>(std::clamp<int64_t>(kBatchBytes / std::max<int64_t>(longest, 1),
                                                  1, kMostRecordsPerBatch));
}

void vh_subsort_setup(AggregationSubSort* subSort, const TaskDefinition* task) {
  subSort->allowed = 1;
  subSort->directories = task->workspaceDirectories;
}

void vh_subsort_start(AggregationSubSort* subSort) {
  // An unnamed work file in the task's first work-space directory (TMPDIR or /tmp without one).
  std::string directory;
  const WorkspaceDirectory* w = subSort->directories;
  if (w != nullptr && w->pathLength > 0) {
    directory.assign(w->path, static_cast<size_t>(w->pathLength));
  } else if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
    directory = tmp;
  } else {
    directory = "/tmp";
  }
  if (directory.back() != '/') directory += '/';
  std::string name = directory + "tlvaggXXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0)
    vhperr_raise(kMsgWorkFileNotMade, 1024, 1, kInsertText, directory.data(),
                 static_cast<int32_t>(directory.size()));
  ::unlink(name.c_str());
  subSort->name = name;
  subSort->fd = fd;
}

void vh_subsort_end(AggregationSubSort* subSort, int64_t* workspaceOut) {
  *workspaceOut = subSort->size;
  if (subSort->fd >= 0) ::close(subSort->fd);
  subSort->fd = -1;
  subSort->runs.clear();
}

void vh_hash_table_sizing(int64_t bytes, int64_t* entryBytes, int64_t* bucketCount) {
  const auto share = static_cast<int64_t>(static_cast<double>(bytes) * 0.04);
  *bucketCount = static_cast<int64_t>(vh_next_odd_prime(static_cast<double>(share / 8)));
  *entryBytes = bytes - 8 * *bucketCount;
}

double vh_next_odd_prime(double x) {
  auto k = static_cast<int64_t>(x);
  if (k <= 1) return 1;  // (x below 1 starts at 1 too)
  if (k % 2 == 0) ++k;
  for (;; k += 2) {
    const auto last = static_cast<int64_t>(std::sqrt(static_cast<double>(k))) + 1;
    bool prime = true;
    for (int64_t d = 3; d <= last && prime; d += 2) prime = k % d != 0 || d == k;
    if (prime) return static_cast<double>(k);
  }
}
