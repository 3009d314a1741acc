// XML sources and their extraction layouts; see vhXmlInput.h.
#include "engine/files/vhXmlInput.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <memory>

#include "common/FieldHandling/RecordDescriptorImp.h"
#include "common/FieldHandling/SetOfValuesRecordDescriptor.h"
#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/NotBuilt.h"
#include "common/ValueHandling/ValueArchitecture.h"
#include "common/ValueHandling/ValueFormat.h"
#include "common/XML/ExtractRecordBuffer.h"
#include "common/XML/XMLDocumentField.h"
#include "common/XML/XmlSourceRecordDescriptor.h"
#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vhsrcset.h"
#include "engine/conversions/ValueFormatTranslatorOfVarnholt.h"
#include "engine/conversions/vhdts.h"
#include "engine/definitions/AggregationDefinitions.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/vhckref.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/files/VarnholtCompressedObjectIO.h"
#include "engine/files/VarnholtRemoteFile.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/files/vhCompressedFileHelper.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/TableValueField.h"
#include "engine/language/vhsymb.h"
#include "engine/language/vhsymref.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/ObjectCollector.h"
#include "common/XML/XMLDocument.h"
#include "common/XML/XMLDocumentLayout.h"
#include "engine/api/TExceptionReporter.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/execution/RunContext.h"
#include "engine/execution/TLVExecutionEnvironment.h"
#include "engine/execution/XMLExecutionEnvironmentImp.h"
#include "engine/files/vhXmlReconcileLayout.h"
#include "engine/language/vhinfopt.h"
#include "engine/records/vhinf.h"

XmlExtractElement* vhxmlinput_new_element(const char* name, int32_t length,
                                          const TextPosition& location) {
  auto* element = static_cast<XmlExtractElement*>(vhgtmps(sizeof(XmlExtractElement)));
  if (length > 0) {
    auto* copy = static_cast<char*>(vhgtmps(length));
    std::memcpy(copy, name, static_cast<size_t>(length));
    element->name = CountedText{length, copy};
  }
  element->nameLocation = location;
  element->dataType = 2;
  return element;
}

namespace {

constexpr int kMsgXmlOpen = 12;                // EOPEN
constexpr int kMsgReadFailed = 81;          // unable to read from file
constexpr int kMsgLayoutNotFound = 2327;    // XMLNOLAY
constexpr int kMsgLayoutTwice = 2560;       // XMLMLLAY
constexpr int kMsgExtractUsed = 2339;       // XML2USE
constexpr int kMsgExtractTwice = 2340;      // XML2DEC
constexpr int kMsgDtdWildcard = 2955;       // WCDTDV
constexpr int kMsgEncodingDiffers = 2973;   // WCENDIFF
constexpr int kMsgSourceEncodingsDiffer = 2546;  // CESD

constexpr int32_t kFieldSymbol = 0;
constexpr int32_t kNotNullable = 0;
constexpr int32_t kNullBytePrefix = 8;  // NULLBYTEPREFIX: an indicator byte before the value
constexpr int32_t kStatusFailed = 0;
constexpr int32_t kBitPart = 0;        // a field's part of bit type
constexpr int32_t kSortTask = 1;
constexpr int32_t kMergeTask = 2;
constexpr int32_t kCopyTask = 3;
static_assert(kTableTextWidth == XmlSourceRecordDescriptor::kTextWidth, "table texts' width");
constexpr int32_t kJoinTask = 4;
constexpr int32_t kCharacterData = 0;  // the engine's character data type

// The bytes of a document: during the set-up from a stream, during the run from the source's
// file (plain or decompressed). The first block read in the set-up also goes to the
// document's encoding detection. The reader asks for 4 KiB at a time; the run's plain file is
// read a block of kFileBlock at a time and handed out from it, as a system call costs about
// what the reader spends on 4 KiB of text.
struct RawSource {
  static constexpr size_t kFileBlock = 256 * 1024;
  std::FILE* file = nullptr;                      // the set-up's stream
  int descriptor = -1;                            // the run's file
  std::unique_ptr<char[]> block;                  // the run's file block, made at its first read
  size_t blockAt = 0;                             // bytes of block handed out
  size_t blockEnd = 0;                            // bytes of block read
  InputByteStreamInterface* decompressor = nullptr;  // the run's decompressing reader, if any
  VarnholtObjectIO* remote = nullptr;             // the file on a server, if the source is one
  XMLDocument* document = nullptr;
  bool first = true;
  std::atomic<bool> failed{false};  // set on the reading thread of a reader reading ahead
  static int read(void* context, char* buffer, int length) {
    auto* source = static_cast<RawSource*>(context);
    int n = 0;
    if (source->decompressor != nullptr) {
      vhcompressed_read(source->decompressor, buffer, length, &n);
    } else if (source->remote != nullptr) {
      if (source->remote->read(buffer, length, &n) == 0) {
        source->failed = true;
        return -1;
      }
    } else if (source->file != nullptr) {
      n = static_cast<int>(std::fread(buffer, 1, static_cast<size_t>(length), source->file));
      if (std::ferror(source->file) != 0) return -1;
    } else if (source->descriptor >= 0) {
      n = source->readFileBlock(buffer, length);
      if (n < 0) return -1;
    }
    if (source->first) {
      source->first = false;
      source->document->detectEncoding(buffer, n);
    }
    return n;
  }
  // Forgets the block and what is left of it: the file is opened again, another one is, or it
  // is closed (the files of a wildcard are read one at a time, so only the open one has a
  // block).
  void dropFileBlock() {
    block.reset();
    blockAt = blockEnd = 0;
  }

 private:
  // Up to length bytes of the run's file through the block; -1 after a failed read.
  int readFileBlock(char* buffer, int length) {
    if (blockAt == blockEnd) {
      if (block == nullptr) block.reset(new char[kFileBlock]);
      ssize_t got = 0;
      do {
        got = ::read(descriptor, block.get(), kFileBlock);
      } while (got < 0 && errno == EINTR);
      if (got < 0) {
        failed = true;
        return -1;
      }
      blockAt = 0;
      blockEnd = static_cast<size_t>(got);
    }
    const size_t n = std::min(blockEnd - blockAt, static_cast<size_t>(length > 0 ? length : 0));
    std::memcpy(buffer, block.get() + blockAt, n);
    blockAt += n;
    return static_cast<int>(n);
  }
};

// A file on its server opened for reading; null when it could not be, the reason (2054 with
// the server's text) pending when asked for.
VarnholtObjectIO* openRemote(void* connection, const std::string& name, bool reason = true) {
  VarnholtRemoteFile* remote =
      VarnholtRemoteFile::create(static_cast<ServerConnectionReference*>(connection), name, 0);
  if (remote->openInput() != 0) return remote;
  if (reason) {
    MessageRecord* record = remote->reportError();
    vhmsg_push_pending(&record);
  }
  return nullptr;
}

// What an XML source keeps from its set-up to its run (the invocation's permanent area).
struct XmlSourceState {
  XMLDocument* document;                   // the invocation's object collector owns it
  XMLDocumentLayout* layout;               // likewise; a follower's is the first file's
  SetOfValuesRecordDescriptor* descriptor; // likewise; shared by the files of a pattern
  XmlRecordForm form;                      // the task's choice, the same for every source
  int32_t recordLength;                    // the longest record
  int32_t minimumLength;                   // the shortest (the longest's when fixed)
  int32_t compression;                     // 0 none, 1 gzip, 2 bzip2
  std::string* name;                       // the object collector owns it
  RawSource* raw;                          // the object collector owns it
  bool onServer;                           // the file is read through its server connection
  void* connection;                        // the task's server-connection reference, if so
  XmlExtractElement* tree;                 // the reconciled extract tree, until records are made
  const XmlSourceState* model;             // a later file's: the first file's of its pattern
};

// What the set-up keeps of the first file of a wildcard pattern for the later ones.
struct FirstFile {
  InputEntry* entry = nullptr;
  std::string name;
  std::string layoutName;
  int32_t metadataKind = 0;
  int32_t encoding = kEncodingDefaultAscii;
  std::string declaredEncoding;
  bool failed = true;
};

std::string nameOf(const FileSourcePart* file) {
  return file->name != nullptr && file->nameLength > 0
             ? std::string(file->name, static_cast<size_t>(file->nameLength))
             : std::string();
}

std::string textOf(const CountedText& text) {
  return text.length > 0 ? std::string(text.data, static_cast<size_t>(text.length))
                         : std::string();
}

void issue(int number, const std::string& first) {
  vhperr(number, 32, nullptr, 1, kInsertText, first.data(), static_cast<int>(first.size()));
}

void issue(int number, const std::string& first, const std::string& second) {
  vhperr(number, 32, nullptr, 2, kInsertText, first.data(), static_cast<int>(first.size()),
         kInsertText, second.data(), static_cast<int>(second.size()));
}

XMLExecutionEnvironment* xmlEnvironment() {
  TLVExecutionEnvironment* run = runcontext_get_execution_environment();
  return run != nullptr ? run->getXMLExecutionEnvironment() : nullptr;
}

// The layout of the given name among the document's, the others deleted; 2327 when none has it.
XMLDocumentLayout* chooseLayout(std::vector<XMLDocumentLayout*>& layouts,
                                const std::string& wanted, const std::string& document) {
  XMLDocumentLayout* chosen = nullptr;
  for (XMLDocumentLayout*& layout : layouts) {
    if (chosen == nullptr && (wanted.empty() || layout->getName() == wanted)) {
      chosen = layout;
    } else {
      delete layout;
    }
    layout = nullptr;
  }
  if (chosen == nullptr && !layouts.empty() && !wanted.empty()) {
    issue(kMsgLayoutNotFound, wanted, document);
  }
  return chosen;
}

// The task's extract specification of the name, marked used: 2340 when it is defined twice,
// 2339 when another source used it. *exists tells whether the task defines the name at all.
XmlExtractSpec* chooseExtractSpec(TaskDefinition* task, const std::string& name, bool* exists) {
  *exists = false;
  XmlExtractSpec* chosen = nullptr;
  bool refused = false;
  for (auto* spec = static_cast<XmlExtractSpec*>(task->xmlExtractions); spec != nullptr;
       spec = spec->next) {
    if (textOf(spec->name) != name) continue;
    *exists = true;
    if (chosen != nullptr) {
      issue(kMsgExtractTwice, name);
      chosen = nullptr;
      refused = true;
    } else if (refused) {
      continue;
    } else if (spec->used != 0) {
      issue(kMsgExtractUsed, name);
      refused = true;
    } else {
      chosen = spec;
    }
  }
  if (chosen != nullptr) chosen->used = 1;
  return chosen;
}

// The source's data encoding settled from the document's: a byte-order encoding becomes the
// detected one, "UTF-16" takes the document's byte order, none takes the document's encoding.
void settleEncoding(FileSourcePart* file, XMLDocument* document) {
  const int32_t detected = document->getDetectedEncodingId();
  if (detected == kEncodingUtf16BE || detected == kEncodingUtf16LE) {
    file->detectedEncoding = detected;
  }
  if (file->encoding == kEncodingUtf16) {
    file->encoding = detected == kEncodingUtf16LE || detected == kEncodingUtf32LE
                         ? kEncodingUtf16LE
                         : kEncodingUtf16BE;
  } else if (file->encoding == kEncodingDefaultAscii) {
    file->encoding = detected;
  }
}

// The names the task gives the layout's fields: an element's alias, else its name.
void collectNames(XmlExtractElement* first, std::map<const void*, std::string>* names) {
  XmlExtractElement* element = first;
  while (element != nullptr) {
    if (element->layoutField != nullptr) {
      (*names)[element->layoutField] =
          textOf(element->alias.length > 0 ? element->alias : element->name);
    }
    collectNames(element->children, names);
    element = element->sibling;
    if (element == first) break;
  }
}

// A NUL-terminated copy in the invocation's permanent area, in upper case when asked.
char* permanentCopy(const std::string& text, bool upper) {
  auto* copy = static_cast<char*>(vhgtmef(static_cast<int64_t>(text.size()) + 1));
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    copy[i] = upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  }
  copy[text.size()] = '\0';
  return copy;
}

// A layout field of the task for a value at its place in the record (1-based), entered by
// name under the source's layout name.
void defineTaskField(TaskDefinition* task, const std::string& name, const ValueFormat& format,
                     int32_t position, bool nullable) {
  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  const int valueType = getValueType(format);
  if (valueType == kValueTypeBit) {
    part->subKind = kBitPart;
    part->bit.bytePosition = position;
    part->bit.bitLocation = 1;
    part->bit.bitCount = 1;
  } else if (valueType == kValueTypeRaw) {
    // Bytes without an encoding: a character field of the place's length.
    part->positional.dataType = kCharacterData;
    part->positional.length = static_cast<int32_t>(format.getByteLength());
    part->positional.startPosition = position;
  } else {
    ValueFormatTranslatorOfVarnholt translator;
    format.designateInto(translator);
    if (translator.getDataType() == 12) reportInternalError("vhXmlInput", 420);
    part->positional.dataType = translator.getDataType();
    part->positional.length = translator.getFixedLength();
    part->positional.startPosition = position;
    // Numbers are written in ASCII whatever the document's encoding: the field says so, so that
    // keys read its digits and targets convert it as ASCII, not in the source's encoding.
    if (valueType != kValueTypeCharacter) part->positional.encoding = kEncodingAscii;
    // A text field says the document's encoding when it is not the task's own, so that a
    // target converts the text rather than taking its bytes for the task's encoding.
    if (const FieldEncodingDescriptor* charset = translator.getDescriptor()) {
      void* copy = vhgtmef(sizeof *charset);
      std::memcpy(copy, charset, sizeof *charset);
      part->positional.formatSettings = copy;
    }
  }
  FieldDefinition* field = vh_add_layout_field(&task->layoutFields, &task->layoutFieldsTail, part);
  field->name.data = permanentCopy(name, true);
  field->name.length = static_cast<int64_t>(name.size());
  field->layout.nullIndication = nullable ? kNullBytePrefix : kNotNullable;
  int32_t level = 2;
  vhsymb_define(static_cast<int32_t>(name.size()), permanentCopy(name, false), field,
                kFieldSymbol, &level);
  part->level = level;
}

// The engine's variable records begin after their length word: a value at offset n of a
// record of the varying form is at byte n - 1 of the engine's record (1-based).
constexpr int32_t kLengthWord = 2;
constexpr uint32_t kLongestVariableRecord = 32767;

// Whether a task field may name a value of the offset table: a text in an encoding of one-byte
// blanks or in UTF-16, nillable or not (a nil text is null to keys and conditions through its
// indicator byte and is written as the blanks its place holds in the fixed form; a UTF-16 text
// is read in its encoding, filled with the blanks of its byte order, and a key on it is collated
// over its copy in the key area as the fixed form's key is where the record holds it); a binary
// value, read as the fixed form holds it (its bytes, then zero bytes). A task naming a UTF-32
// text of the table keeps the fixed form.
bool namedThroughTable(const XmlSourceRecordDescriptor::Place& place, int32_t encoding) {
  const bool wide = encoding == kEncodingUtf32 || encoding == kEncodingUtf32LE ||
                    encoding == kEncodingUtf32BE;
  const int type = getValueType(*place.format);
  return place.offset < 0 &&
         (type == kValueTypeRaw || (!wide && type == kValueTypeCharacter));
}

// Whether a summary can fold the value where a varying record holds it: a value at a fixed
// place, or a text a field names through the table (in a document of one-byte blanks or in
// UTF-16, nillable or not: the summary compares it filled with the blanks of its encoding, takes
// a nil one as null by its indicator byte, writes it back at its own width and sets the table
// again).
bool foldedInPlace(const XmlSourceRecordDescriptor::Place& place, int32_t encoding) {
  if (place.offset >= 0) return true;
  return namedThroughTable(place, encoding) && getValueType(*place.format) == kValueTypeCharacter;
}

// A layout field of the task for a text or binary value of the offset table
// (engine/fields/TableValueField.h): a character field in the document's encoding (a binary
// value's in none, as at its fixed place) that starts the record and has no length, read through
// its table entry as the fixed form holds it (256 bytes filled with blanks or zero bytes).
void defineTableField(TaskDefinition* task, const std::string& name,
                      const XmlSourceRecordDescriptor& records,
                      const XmlSourceRecordDescriptor::Place& place) {
  ValueDescriptor* value = records.newTableValue(place);
  runcontext_get_first_object_collector()->add(value);
  PositionPart* part = nullptr;
  vh_new_positional_position(&part);
  ValueFormatTranslatorOfVarnholt translator;
  if (getValueType(*place.format) != kValueTypeRaw) place.format->designateInto(translator);
  part->positional.dataType =
      getValueType(*place.format) == kValueTypeRaw ? kCharacterData : translator.getDataType();
  part->positional.startPosition = 1;
  if (const FieldEncodingDescriptor* charset = translator.getDescriptor()) {
    void* copy = vhgtmef(sizeof *charset);
    std::memcpy(copy, charset, sizeof *charset);
    part->positional.formatSettings = copy;
  }
  // The indicator's offset in the record as the engine holds it, without its length word.
  tablevaluefield_set(part, value,
                      place.indicatorOffset >= 0 ? place.indicatorOffset - kLengthWord : -1);
  FieldDefinition* field = vh_add_layout_field(&task->layoutFields, &task->layoutFieldsTail, part);
  field->name.data = permanentCopy(name, true);
  field->name.length = static_cast<int64_t>(name.size());
  field->layout.nullIndication = kNotNullable;
  int32_t level = 2;
  vhsymb_define(static_cast<int32_t>(name.size()), permanentCopy(name, false), field,
                kFieldSymbol, &level);
  part->level = level;
}

// The source's records: fixed, of the descriptor's length, or variable between its shortest
// and longest (the engine counts a variable record's bytes after its length word).
void useRecords(InputEntry* entry, const XmlSourceState* state) {
  const bool fixed = state->form == XmlRecordForm::kFixed;
  vhdts_set_format(entry, fixed ? kFormatFixed : kFormatVariable);
  entry->maxRecordLength = state->recordLength - (fixed ? 0 : kLengthWord);
  entry->minRecordLength = state->minimumLength - (fixed ? 0 : kLengthWord);
}

// The records of one source set up (the first file of a pattern or a single file) laid out in a
// form, with the names the task gives its values.
struct SourceRecords {
  InputEntry* entry;
  XmlSourceState* state;
  std::unique_ptr<XmlSourceRecordDescriptor> records;
  std::vector<std::string> names;  // per place: the element's name or /XMLEXTRACT alias
  int32_t encoding;

  void make(XmlRecordForm form) {
    auto* layout = dynamic_cast<XMLDocumentLayoutImp*>(state->layout);
    if (layout == nullptr) reportInternalError("vhXmlInput", 500);
    records.reset(new XmlSourceRecordDescriptor(layout, encoding, form));
    std::map<const void*, std::string> given;
    collectNames(state->tree, &given);
    names.clear();
    for (const XmlSourceRecordDescriptor::Place& place : records->places()) {
      auto named = given.find(static_cast<XMLDocumentField*>(place.field));
      names.push_back(named != given.end() ? named->second : place.field->getName());
    }
  }
};

std::string upperCase(std::string name) {
  for (char& c : name) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  return name;
}

// Whether two sources' records hold the same names at the same places alike, so that one set
// of task fields reads both.
bool placedAlike(const SourceRecords& a, const SourceRecords& b) {
  const auto& p = a.records->places();
  const auto& q = b.records->places();
  if (p.size() != q.size() || a.encoding != b.encoding) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    if (upperCase(a.names[i]) != upperCase(b.names[i]) ||
        p[i].indicatorOffset != q[i].indicatorOffset || p[i].offset != q[i].offset ||
        p[i].tableEntry != q[i].tableEntry || p[i].nextTableEntry != q[i].nextTableEntry ||
        getValueType(*p[i].format) != getValueType(*q[i].format) ||
        p[i].format->getByteLength() != q[i].format->getByteLength() ||
        p[i].format->isFixedLength() != q[i].format->isFixedLength())
      return false;
  }
  return true;
}

// Whether the varying form serves the task over the sources' records laid out in it: each
// source's records have an offset table and fit the engine's 16-bit length word, and every
// field the task reads is a value that a field can read in every source that has it (a value
// at a fixed place or a text named through the table, namedThroughTable).
bool varyingServes(TaskDefinition* task, const std::vector<SourceRecords>& sources) {
  std::vector<std::string> layouts;
  std::map<std::string, bool> readable;
  std::map<std::string, bool> placed;  // folded in place in every XML source that holds it
  std::map<std::string, bool> fixedPlaces;  // at a fixed place in every XML source that holds it
  for (const SourceRecords& source : sources) {
    bool table = false;
    const auto& places = source.records->places();
    for (size_t i = 0; i < places.size(); ++i) {
      if (places[i].offset < 0) table = true;
      const bool fixed = places[i].offset >= 0;
      const bool named = fixed || namedThroughTable(places[i], source.encoding);
      auto found = readable.emplace(upperCase(source.names[i]), named);
      if (!found.second) found.first->second = found.first->second && named;
      const bool folded = foldedInPlace(places[i], source.encoding);
      auto at = placed.emplace(upperCase(source.names[i]), folded);
      if (!at.second) at.first->second = at.first->second && folded;
      auto place = fixedPlaces.emplace(upperCase(source.names[i]), fixed);
      if (!place.second) place.first->second = place.first->second && fixed;
    }
    // The engine reads a variable record's length word as a signed 16-bit number.
    if (!table || source.records->maximumLength() > kLongestVariableRecord + kLengthWord)
      return false;
    layouts.push_back(source.state->layout->getName());
  }
  // The names of the layouts the sources' headers define, which keys, conditions and reformats
  // read in their own sources' records, unless an XML source holds the name where a field
  // cannot read it.
  for (const FieldDefinition* f = task->layoutFields; f != nullptr;
       f = f->layout.nextLayoutField) {
    if (vhsourcefields_header_built(f) == 0 || f->layout.positionPart == nullptr) continue;
    const std::string name(f->name.data, static_cast<size_t>(f->name.length));
    if (f->layout.positionPart->level == 1) {
      layouts.push_back(name);
    } else {
      readable.emplace(upperCase(name), true);
      placed.emplace(upperCase(name), true);
      fixedPlaces[upperCase(name)] = false;
    }
  }
  std::vector<std::string> names;
  for (const auto& name : readable) {
    if (name.second) names.push_back(name.first);
  }
  // Sources whose layouts place names apart (or beside a header's fields): a summary folds a
  // name where each record's own source places it only at a fixed place, never through the
  // offset table.
  const bool join = task->taskType == kJoinTask || task->joinSpec != nullptr;
  bool apart = !join && vhsourcefields_header_bound(task) != 0;
  for (const SourceRecords& source : sources) apart = apart || !placedAlike(sources[0], source);
  std::vector<std::string> summarised;
  for (const auto& name : apart ? fixedPlaces : placed) {
    if (name.second) summarised.push_back(name.first);
  }
  std::vector<std::string> fixed;
  for (const auto& name : fixedPlaces) {
    if (name.second) fixed.push_back(name.first);
  }
  return vhxmlsource_names_fixed_places(task, layouts, names, &summarised, &fixed);
}

// The task's fields for one source's values under its layout's name, named by their elements or
// /XMLEXTRACT aliases; bound to the source when the task's sources place their names apart
// (engine/fields/SourceFields.h). In the varying form a value of the offset table gets a field
// only when it is a text named through the table.
void defineFields(TaskDefinition* task, const SourceRecords& source, bool bound) {
  const std::string layoutName = source.state->layout->getName();
  int32_t level = 1;
  vhsymb_define(static_cast<int32_t>(layoutName.size()), permanentCopy(layoutName, false),
                nullptr, kFieldSymbol, &level);
  const bool varying = source.state->form == XmlRecordForm::kVarying;
  const auto& places = source.records->places();
  for (size_t i = 0; i < places.size(); ++i) {
    const XmlSourceRecordDescriptor::Place& place = places[i];
    FieldDefinition* before = task->layoutFieldsTail;
    if (place.offset < 0) {
      if (!varying) reportInternalError("vhXmlInput", 510);
      if (!namedThroughTable(place, source.encoding)) continue;
      defineTableField(task, source.names[i], *source.records, place);
    } else {
      const int32_t position = varying ? place.offset + 1 - kLengthWord : place.offset + 1;
      defineTaskField(task, source.names[i], *place.format, position,
                      place.indicatorOffset >= 0);
    }
    if (task->layoutFieldsTail == before) continue;
    if (bound) {
      vhsourcefields_bind_xml(task->layoutFieldsTail, source.entry->number);
    } else {
      vhsourcefields_mark_xml(task->layoutFieldsTail);
    }
  }
}

// The records of the task's XML sources (see XmlSourceRecordDescriptor.h), one form for all of
// them. Fixed, every value has a place of its own, so that the task's fields, keys and conditions
// find it where the record holds it; a longer value is cut at a character boundary and the
// record reported (2833). The varying form, when the task's uses allow it, is kept only when
// varyingServes says so. Sources whose records hold the same names at the same places share
// one set of task fields (the first source's); otherwise each source defines its own, bound to
// it, and a field is read in each record as the record's own source places the name.
void makeRecordDescriptors(TaskDefinition* task, std::vector<SourceRecords>& sources,
                           XmlRecordForm form) {
  if (sources.empty()) return;
  for (SourceRecords& source : sources) source.make(form);
  // A source whose header names its fields places them apart from any XML source's (a join
  // reads its sides' fields by side).
  const bool join = task->taskType == kJoinTask || task->joinSpec != nullptr;
  const bool headerBound = vhsourcefields_header_bound(task) != 0;
  const bool headers = !join && headerBound;
  bool alike = !headers;
  for (const SourceRecords& source : sources) alike = alike && placedAlike(sources[0], source);
  // Records of varying length that must carry their sources' numbers to the targets take the
  // sort's, the merge's and the copy's roads only.
  const bool numbered = task->taskType == kSortTask || task->taskType == kMergeTask ||
                        task->taskType == kCopyTask;
  if (form == XmlRecordForm::kVarying && ((!alike && !numbered) ||
       (task->joinSideTask == 0 && !varyingServes(task, sources)))) {
    form = XmlRecordForm::kFixed;
    for (SourceRecords& source : sources) source.make(form);
    alike = !headers;
    for (const SourceRecords& source : sources) alike = alike && placedAlike(sources[0], source);
  }
  // A join reads its sides' fields by side: its sources' fields are not bound to them, unless
  // another source's header names fields too. Then a name both define is read in each source's
  // records as that source places it, and every XML source has fields of its own, bound to it
  // (records placed alike keep their common form). The run of a join's side reads the join's
  // fields (its keys are the join's): defining them again would link fields of the side's own
  // memory into the join's list, which its end frees while the join and the other side still
  // walk the list.
  const bool besideHeaders = join && headerBound;
  const bool bound = (!alike && !join) || besideHeaders;
  const bool own = !alike || besideHeaders;
  const bool define = task->joinSideTask == 0;
  for (SourceRecords& source : sources) {
    XmlSourceState* state = source.state;
    state->form = form;
    if (define && (&source == &sources[0] || own)) defineFields(task, source, bound);
    SetOfValuesRecordDescriptor* descriptor = source.records->takeDescriptor();
    runcontext_get_first_object_collector()->add(descriptor);
    state->descriptor = descriptor;
    state->recordLength = static_cast<int32_t>(source.records->maximumLength());
    state->minimumLength = static_cast<int32_t>(source.records->minimumLength());
    state->tree = nullptr;
    useRecords(source.entry, state);
  }
}

// Sets up one source; false when it reported an error or could not be read. The document is
// closed at the end: the run reopens it.
bool setUpSource(TaskDefinition* task, InputEntry* entry, FirstFile* first, XmlRecordForm form) {
  FileSourcePart* file = vhinf_get_file(entry);
  auto* xml = static_cast<XmlSourceRecord*>(file->xmlSource);
  const bool onServer = file->serverConnection != nullptr;
  const std::string name = nameOf(file);
  const bool follower = entry->expandedFromWildcard != 0 && entry->expansionGroup != entry &&
                        first->entry != nullptr;
  std::FILE* stream = nullptr;
  VarnholtObjectIO* remote = nullptr;
  if (onServer) {
    remote = openRemote(file->serverConnection, name);
    if (remote == nullptr) {
      vhperr_report_pending();
      return false;
    }
  } else {
    stream = std::fopen(name.c_str(), "rb");
    if (stream == nullptr) {
      vhperr(kMsgXmlOpen, 1024, nullptr, 1, kInsertText, name.data(),
             static_cast<int>(name.size()));
      return false;
    }
  }
  ObjectCollector* collector = runcontext_get_first_object_collector();
  auto* state = static_cast<XmlSourceState*>(vhgtmps(sizeof(XmlSourceState)));
  *state = XmlSourceState{};
  state->form = form;
  state->name = new std::string(name);
  collector->add(state->name);
  state->raw = new RawSource();
  collector->add(state->raw);
  auto* document = new XMLDocumentImp(xmlEnvironment());
  collector->add(document);
  state->document = document;
  state->raw->document = document;
  state->raw->file = stream;
  state->raw->remote = remote;
  state->onServer = onServer;
  state->connection = file->serverConnection;
  if (vhcompressedfilehelper_is_compressed(file->compression)) {
    // The set-up reads the document through its decompressor too.
    state->compression = vhcompressedfilehelper_resolve_source(
        file, static_cast<FileDefinition*>(file->engineFile));
  }
  struct Closer {
    XmlSourceState* state;
    ~Closer() {
      // The decompressor reads the file: it goes first.
      if (state->raw->decompressor != nullptr) {
        runcontext_get_first_object_collector()->destroy(state->raw->decompressor);
        state->raw->decompressor = nullptr;
      }
      if (state->raw->file != nullptr) std::fclose(state->raw->file);
      state->raw->file = nullptr;
      // The collector deletes the server's file object.
      if (state->raw->remote != nullptr) state->raw->remote->close();
      state->raw->remote = nullptr;
    }
  } closer{state};
  if (state->compression != 0) {
    state->raw->decompressor =
        onServer ? vhcompressed_input_over_object(state->compression, remote, name.c_str())
                 : vhcompressed_input_over_descriptor(state->compression, fileno(stream),
                                                      name.c_str());
    runcontext_get_first_object_collector()->add(state->raw->decompressor);
  }
  TValidationExceptionReporter reporter;
  if (!document->openForReading(&RawSource::read, state->raw, name, &reporter, true)) {
    return false;
  }

  std::string wanted = xml->layoutNameLength > 0
                           ? std::string(xml->layoutName, static_cast<size_t>(xml->layoutNameLength))
                           : std::string();
  if (follower) {
    if (first->failed) return false;
    wanted = first->layoutName;
  }
  // A named layout comes from the document when it refers to its own metadata (from the
  // task's external metadata first when the source asks so), else from the external metadata.
  XMLDocumentLayout* layout = nullptr;
  bool fromMetadata = false;
  if (!wanted.empty() && (xml->external != 0 || !document->hasExternalMetadata())) {
    layout = vhxmlinput_find_metadata_layout(wanted, task);
    fromMetadata = layout != nullptr;
    if (layout == nullptr && xml->external == 0) {
      issue(kMsgLayoutNotFound, wanted, name);
      return false;
    }
  }
  if (layout == nullptr) {
    std::vector<XMLDocumentLayout*> layouts = document->getLayouts(&reporter);
    layout = chooseLayout(layouts, wanted, name);
    if (layout == nullptr) return false;
    collector->add(layout);
  }
  settleEncoding(file, document);
  int32_t encoding = file->encoding;
  if (!document->reconcileEncoding(&encoding, &reporter)) reportInternalError("vhXmlInput", 300);

  // A DTD does not tell the files of a pattern apart: each one is refused, the first one after
  // its set-up.
  const bool several = entry->expandedFromWildcard != 0 && entry->singleFile == 0;
  const bool dtdOverPattern = several && !fromMetadata && layout->getMetadataKind() == 1;
  if (dtdOverPattern) issue(kMsgDtdWildcard, name);
  if (follower) {
    if (dtdOverPattern) return false;
    const bool differ = file->encoding != first->encoding ||
                        (file->encoding == kEncodingLocal &&
                         document->getDeclaredEncoding() != first->declaredEncoding);
    if (differ) {
      issue(kMsgEncodingDiffers, name, first->name);
      return false;
    }
    // The files of a pattern are read with the first one's layout and records (taken once the
    // first one's records are made).
    const auto* model = static_cast<const XmlSourceState*>(vhinf_get_file(first->entry)->xmlState);
    if (model == nullptr) return false;
    state->layout = model->layout;
    state->model = model;
    document->closeReader();
    file->xmlState = state;
    return true;
  }
  const std::string layoutName = layout->getName();
  bool exists = false;
  XmlExtractSpec* spec = chooseExtractSpec(task, layoutName, &exists);
  if (spec == nullptr && exists) return false;
  xml->layout = layout;
  TValidationExceptionReporter reconcileReporter;
  const XmlReconciliation reconciled =
      vhxmlreconcile_layout(layout, spec != nullptr ? spec->elements : nullptr, &reconcileReporter);
  if (reconciled.errors) return false;
  // The selection reaches the layout's element tree; a selection that cannot be extracted is
  // refused with its reason.
  if (!layout->validate(&reconcileReporter)) return false;
  state->layout = layout;
  state->tree = reconciled.tree;
  document->closeReader();
  file->xmlState = state;
  first->entry = entry;
  first->name = name;
  first->layoutName = layoutName;
  first->metadataKind = layout->getMetadataKind();
  first->encoding = file->encoding;
  first->declaredEncoding = document->getDeclaredEncoding();
  first->failed = false;
  return !dtdOverPattern;
}

// The run's reading of an XML source: the document, reopened over the source's file, extracts
// its records straight into the engine's read buffers.
class XmlSourceObjectIO : public VarnholtObjectIO {
 public:
  explicit XmlSourceObjectIO(XmlSourceState* state) : state_(state) {}
  XmlSourceObjectIO(const XmlSourceObjectIO&) = delete;
  XmlSourceObjectIO& operator=(const XmlSourceObjectIO&) = delete;
  // A run that ended before the close leaves the file to be closed here.
  ~XmlSourceObjectIO() override {
    if (descriptor_ >= 0) ::close(descriptor_);
  }

  void setupFileBlock(FileDefinition*) override {}
  MessageRecord* reportError() override { return nullptr; }
  int openInput() override {
    const std::string& name = *state_->name;
    RawSource* raw = state_->raw;
    raw->first = false;
    raw->failed = false;
    if (state_->onServer) {
      raw->remote = openRemote(state_->connection, name);
      if (raw->remote == nullptr) vhperr_raise_pending();
      if (state_->compression != 0) {
        raw->decompressor =
            vhcompressed_input_over_object(state_->compression, raw->remote, name.c_str());
        runcontext_get_object_collector()->add(raw->decompressor);
      }
      state_->document->setReadAhead(false);
      state_->document->prepareExtraction(state_->descriptor, state_->layout, true);
      return 1;
    }
    descriptor_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    raw->descriptor = descriptor_;
    raw->dropFileBlock();
    if (descriptor_ < 0) {
      int error = errno;
      vhperr_raise(kMsgXmlOpen, 1024, 2, kInsertText, name.data(), static_cast<int>(name.size()),
                   kInsertSystemError, &error, 4);
    }
    if (state_->compression != 0) {
      raw->decompressor =
          vhcompressed_input_over_descriptor(state_->compression, raw->descriptor, name.c_str());
      runcontext_get_object_collector()->add(raw->decompressor);
    }
    // A plain file is parsed on a thread of its own ahead of the extraction: its reads are
    // system reads into the source's block, which raise nothing. A decompressor (and a server's
    // file, above) is read on the run's thread, where its failures can be raised.
    state_->document->setReadAhead(raw->decompressor == nullptr);
    state_->document->prepareExtraction(state_->descriptor, state_->layout, true);
    return 1;
  }
  int isReady() override { return 1; }
  int read(void* destination, int wanted, int* received) override {
    ExtractOutputBuffer out{static_cast<unsigned char*>(destination),
                            static_cast<uint64_t>(wanted > 0 ? wanted : 0), 0};
    TRuntimeExceptionReporter reporter;
    const int produced = state_->document->extractRecord(&out, &reporter);
    *received = produced;
    if (state_->raw->failed) {
      const std::string& name = *state_->name;
      vhperr_raise(kMsgReadFailed, 1024, 1, kInsertText, name.data(),
                   static_cast<int>(name.size()));
    }
    return produced > 0 ? 1 : 4;
  }
  int openOutput() override { return kStatusFailed; }
  int outputMode() override { return 2; }
  int write(const void*, int, int*) override { return kStatusFailed; }
  int writeRecordSet(VarnholtRecordSet*) override { return kStatusFailed; }
  int close() override {
    state_->document->closeReader();
    closeFile();
    return 1;
  }

 private:
  void closeFile() {
    RawSource* raw = state_->raw;
    if (raw->decompressor != nullptr) {
      runcontext_get_object_collector()->destroy(raw->decompressor);
      raw->decompressor = nullptr;
    }
    if (raw->remote != nullptr) raw->remote->close();
    raw->remote = nullptr;
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = -1;
    raw->descriptor = -1;
    raw->dropFileBlock();
  }

  XmlSourceState* state_;  // the invocation's
  int descriptor_ = -1;    // the file while the source is open
};

}  // namespace

bool vhxmlinput_is_xml_file(InputEntry* entry) {
  const FileSourcePart* file = vhinf_get_file(entry);
  return file != nullptr && file->xmlSource != nullptr;
}

namespace {

std::string encodingName(int32_t id) {
  const char* name = CharacterEncodingHelper::getEncodingName(static_cast<EncodingEnum>(id));
  return name != nullptr ? name : "";
}

// 2546 for each pair of documents the task reads whose encodings are not compatible (the later
// files of a pattern are checked against their first one as they are set up).
void checkXmlEncodings(TaskDefinition* task) {
  for (InputEntry* a = task->inputList.head; a != nullptr; a = a->next) {
    const FileSourcePart* fa = vhxmlinput_is_xml_file(a) ? vhinf_get_file(a) : nullptr;
    if (fa != nullptr && fa->xmlState != nullptr) {
      for (InputEntry* b = a->next; b != nullptr; b = b->next) {
        const FileSourcePart* fb = vhxmlinput_is_xml_file(b) ? vhinf_get_file(b) : nullptr;
        if (fb != nullptr && fb->xmlState != nullptr &&
            vhfileencodingspec_are_compatible(fa->encoding, fb->encoding) == 0) {
          const std::string ea = encodingName(fa->encoding);
          const std::string eb = encodingName(fb->encoding);
          const std::string na = nameOf(fa);
          const std::string nb = nameOf(fb);
          vhperr(kMsgSourceEncodingsDiffer, 32, nullptr, 4, kInsertText, ea.data(),
                 static_cast<int>(ea.size()), kInsertText, na.data(), static_cast<int>(na.size()),
                 kInsertText, eb.data(), static_cast<int>(eb.size()), kInsertText, nb.data(),
                 static_cast<int>(nb.size()));
        }
        if (b == task->inputList.tail) break;
      }
    }
    if (a == task->inputList.tail) break;
  }
}

}  // namespace

void vhxmlinput_setup_sources(TaskDefinition* task) {
  FirstFile first;
  // Each source's document, layout and extract tree; then the records of every source in one
  // form, chosen by what the task does with them (makeRecordDescriptors); the later files of a
  // pattern take their first file's.
  // The runs of a join's sides hand the join their records whole in the form the join chose.
  const uint32_t uses = vhxmlsource_uses(task);
  const bool varying = task->joinSideTask != 0 ? task->joinXmlVarying != 0
                                               : vhxmlsource_reads_varying(uses);
  const XmlRecordForm form = varying ? XmlRecordForm::kVarying : XmlRecordForm::kFixed;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    if (vhxmlinput_is_xml_file(entry)) {
      if (entry->expandedFromWildcard == 0 || entry->expansionGroup == entry) first = FirstFile{};
      setUpSource(task, entry, &first, form);
    }
    if (entry == task->inputList.tail) break;
  }
  // The task's records hold one encoding: documents whose encodings differ (UTF-16 of the two
  // byte orders their marks give, UTF-8 beside UTF-16) are refused as file sources of differing
  // encodings are, before a record is read in the wrong one. So are a join's: its sides read
  // one set of fields, of the first document's encoding, whose texts the other side's records
  // do not hold (its keys paired nothing, its texts went out unconverted, a missing side's were
  // filled with the other encoding's blanks). The runs of its sides check their own again.
  if ((uses & kXmlUseJoin) == 0 || task->joinSideTask == 0) checkXmlEncodings(task);
  std::vector<SourceRecords> sources;
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    FileSourcePart* file = vhxmlinput_is_xml_file(entry) ? vhinf_get_file(entry) : nullptr;
    auto* state = file != nullptr ? static_cast<XmlSourceState*>(file->xmlState) : nullptr;
    if (state != nullptr && state->model == nullptr) {
      sources.push_back(SourceRecords{entry, state, nullptr, {}, file->encoding});
    }
    if (entry == task->inputList.tail) break;
  }
  makeRecordDescriptors(task, sources, form);
  if (task->joinSideTask == 0) {
    task->joinXmlVarying = (uses & kXmlUseJoin) != 0 && !sources.empty() &&
                           sources[0].state->form == XmlRecordForm::kVarying;
  }
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    FileSourcePart* file = vhxmlinput_is_xml_file(entry) ? vhinf_get_file(entry) : nullptr;
    auto* state = file != nullptr ? static_cast<XmlSourceState*>(file->xmlState) : nullptr;
    if (state != nullptr && state->model != nullptr) {
      state->descriptor = state->model->descriptor;
      state->form = state->model->form;
      state->recordLength = state->model->recordLength;
      state->minimumLength = state->model->minimumLength;
      useRecords(entry, state);
    }
    if (entry == task->inputList.tail) break;
  }
}

VarnholtObjectIO* vhxmlinput_source_io(InputEntry* entry) {
  FileSourcePart* file = vhinf_get_file(entry);
  if (file == nullptr || file->xmlSource == nullptr) return nullptr;
  auto* state = static_cast<XmlSourceState*>(file->xmlState);
  if (state == nullptr) reportInternalError("vhXmlInput", 700);
  auto* io = new XmlSourceObjectIO(state);
  runcontext_get_object_collector()->add(io);
  return io;
}

bool vhxmlinput_read_external_metadata(TaskDefinition* task, const char* name, int32_t length,
                                       void* server) {
  std::vector<XMLDocumentLayout*> layouts;
  if (!vhxmlinput_read_metadata_layouts(name, length, server, &layouts)) return false;
  vhxmlinput_add_metadata_layouts(task, layouts);
  return true;
}

bool vhxmlinput_read_metadata_layouts(const char* name, int32_t length, void* server,
                                      std::vector<XMLDocumentLayout*>* layouts) {
  const std::string path(name, static_cast<size_t>(length > 0 ? length : 0));
  std::FILE* stream = nullptr;
  VarnholtObjectIO* remote = nullptr;
  if (server != nullptr) {
    remote = openRemote(server, path, false);
    if (remote == nullptr) return false;
  } else {
    stream = std::fopen(path.c_str(), "rb");
    if (stream == nullptr) return false;
  }
  // The layouts may refer to what the document read: it lives as long as they do.
  auto* document = new XMLDocumentImp(xmlEnvironment());
  runcontext_get_first_object_collector()->add(document);
  RawSource raw;
  raw.file = stream;
  raw.remote = remote;
  raw.document = document;
  TValidationExceptionReporter reporter;
  std::vector<XMLDocumentLayout*> read;
  if (document->openForReading(&RawSource::read, &raw, path, &reporter, false)) {
    read = document->getLayouts(&reporter);
  }
  if (stream != nullptr) std::fclose(stream);
  if (remote != nullptr) remote->close();  // the collector deletes it
  for (XMLDocumentLayout* layout : read) {
    runcontext_get_first_object_collector()->add(layout);
    layouts->push_back(layout);
  }
  return true;
}

void vhxmlinput_add_metadata_layouts(TaskDefinition* task,
                                     const std::vector<XMLDocumentLayout*>& layouts) {
  if (layouts.empty()) return;
  auto* list = static_cast<std::vector<XMLDocumentLayout*>*>(task->xmlMetadataLayouts);
  if (list == nullptr) {
    list = new std::vector<XMLDocumentLayout*>();
    runcontext_get_first_object_collector()->add(list);
    task->xmlMetadataLayouts = list;
  }
  list->insert(list->end(), layouts.begin(), layouts.end());
}

namespace {
// The external metadata layout of the name: none when no layout has it or (with 2560) when
// several have.
const XMLDocumentLayout* metadataLayoutNamed(const std::string& name, TaskDefinition* task) {
  const auto* list = static_cast<const std::vector<XMLDocumentLayout*>*>(task->xmlMetadataLayouts);
  if (list == nullptr) return nullptr;
  const XMLDocumentLayout* found = nullptr;
  bool twice = false;
  for (const XMLDocumentLayout* layout : *list) {
    if (layout->getName() != name) continue;
    if (found != nullptr) {
      issue(kMsgLayoutTwice, name);
      twice = true;
    }
    found = layout;
  }
  return twice ? nullptr : found;
}

XMLDocumentLayout* cloneOf(const XMLDocumentLayout* layout) {
  auto* clone = dynamic_cast<XMLDocumentLayout*>(layout->clone());
  if (clone == nullptr) reportInternalError("vhXmlInput", 800);
  clone->setExecutionEnvironment(xmlEnvironment());
  return clone;
}
}  // namespace

XMLDocumentLayout* vhxmlinput_find_metadata_layout(const std::string& name, TaskDefinition* task) {
  const XMLDocumentLayout* found = metadataLayoutNamed(name, task);
  if (found == nullptr) return nullptr;
  XMLDocumentLayout* clone = cloneOf(found);
  runcontext_get_first_object_collector()->add(clone);
  return clone;
}

XMLDocumentLayout* vhxmlinput_task_layout(const std::string& name, TaskDefinition* task) {
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    const FileSourcePart* file = vhxmlinput_is_xml_file(entry) ? vhinf_get_file(entry) : nullptr;
    const auto* state = file != nullptr ? static_cast<const XmlSourceState*>(file->xmlState)
                                        : nullptr;
    if (state != nullptr && state->layout != nullptr && state->layout->getName() == name) {
      return cloneOf(state->layout);
    }
    if (entry == task->inputList.tail) break;
  }
  const XMLDocumentLayout* found = metadataLayoutNamed(name, task);
  return found != nullptr ? cloneOf(found) : nullptr;
}

// The uses a task makes of its XML sources' records.
namespace {

constexpr int32_t kUsesSortTask = 1;
constexpr int32_t kUsesMergeTask = 2;
constexpr int32_t kUsesJoinTask = 4;
constexpr int32_t kUsesAggregateTask = 5;
constexpr int32_t kUsesCallerFetches = 1;
constexpr int32_t kUsesSummarise = 1;

// What one target does with the records.
uint32_t xmlTargetUses(const OutputEntry* target) {
  uint32_t uses = target->selections != nullptr ? uint32_t{kXmlUseConditions} : 0u;
  if (target->reformat != nullptr) return uses | kXmlUseReformat;
  for (const SelectionItem* item = target->selections; item != nullptr;
       item = item->nextSelection) {
    if (item->reformatItems != nullptr) return uses | kXmlUseReformat;
  }
  if (target->targetKind == kUsesCallerFetches) return uses | kXmlUseWholeToCaller;
  const TargetSpecification* spec = target->targetSpecification;
  if (spec != nullptr && spec->recordFormat == kFormatVariable) {
    return uses | kXmlUseWholeIntoVariable;
  }
  // Fixed and stream targets, delimited or not, and those that take the sources' format.
  return uses | kXmlUseWholeIntoText;
}

}  // namespace

uint32_t vhxmlsource_uses(TaskDefinition* task) {
  uint32_t uses = 0;
  for (OutputEntry* target = task->outputList.head; target != nullptr; target = target->next) {
    uses |= xmlTargetUses(target);
    if (target == task->outputList.tail) break;
  }
  for (InputEntry* entry = task->inputList.head; entry != nullptr; entry = entry->next) {
    // A source whose header names its fields is read by those names, each record by its own
    // source's (engine/fields/SourceFields.h), as the XML sources' records are.
    const FileSourcePart* file = vhinf_get_file(entry);
    if (!vhxmlinput_is_xml_file(entry) && (file == nullptr || file->headerLayout.length <= 0)) {
      uses |= kXmlUseOtherSources;
    }
    if (entry == task->inputList.tail) break;
  }
  const int32_t type = task->taskType;
  if (type == kUsesSortTask || type == kUsesMergeTask || task->keys != nullptr) {
    uses |= kXmlUseOrder;
  }
  if (type == kUsesJoinTask || task->joinSpec != nullptr) uses |= kXmlUseJoin;
  if (task->taskSelections != nullptr || task->namedConditions != nullptr) {
    uses |= kXmlUseConditions;
  }
  if (task->reformat != nullptr) uses |= kXmlUseInputReformat;
  if (task->valueFields != nullptr) uses |= kXmlUseDerivedFields;
  if (type == kUsesAggregateTask || task->summarizedFields != nullptr ||
      task->summaryOption == kUsesSummarise || task->aggregates != nullptr) {
    uses |= kXmlUseSummaries;
  }
  return uses;
}

bool vhxmlsource_reads_varying(uint32_t uses) {
  // Records an input reformat reshaped hold every value at its fixed place: whole, they are
  // written as the fixed form's are.
  const uint32_t whole =
      (uses & kXmlUseInputReformat) != 0
          ? uint32_t{kXmlUseWholeIntoText | kXmlUseWholeIntoVariable | kXmlUseWholeToCaller}
          : 0u;
  return uses != 0 && (uses & ~(kXmlVaryingUses | whole)) == 0;
}

// Which fields a task reads, for the choice of the varying form.
namespace {

constexpr int32_t kByName = 2;           // a key or value node names its field
constexpr int32_t kValueField = 0;       // ValueSpec kinds: a field, a constant, arithmetic
constexpr int32_t kValueConstant = 1;
constexpr int32_t kValueArithmetic = 2;
constexpr int32_t kValueChoice = 3;
constexpr int32_t kGroupOmit = 2;        // a target's group that omits what it matches

bool sameNameIgnoringCase(const char* text, int64_t length, const std::string& name) {
  if (text == nullptr || length != static_cast<int64_t>(name.size())) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    char d = name[i];
    if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 32);
    if (c != d) return false;
  }
  return true;
}

// The names a task may read and the layout that may qualify them.
struct FixedNames {
  const std::vector<std::string>& layouts;
  const std::vector<std::string>& names;

  // A name of the list, alone or after a layout's name; no subscripts.
  bool accepts(const NameReference* reference) const {
    if (reference == nullptr || reference->text == nullptr) return false;
    const NameReference* qualifier = reference->next;
    if (qualifier != nullptr) {
      if (qualifier->next != nullptr) return false;
      bool layout = false;
      for (const std::string& name : layouts) {
        layout = layout || sameNameIgnoringCase(qualifier->text, qualifier->length, name);
      }
      if (!layout) return false;
    }
    for (const std::string& name : names) {
      if (sameNameIgnoringCase(reference->text, reference->length, name)) return true;
    }
    return false;
  }

  // A field named from the list, a constant, or arithmetic over them.
  bool value(const ValueSpec* spec) const {
    if (spec == nullptr) return false;
    switch (spec->valueKind) {
      case kValueField: {
        const auto* node = static_cast<const ValueNode*>(spec->node);
        return node != nullptr && node->referenceKind == kByName &&
               accepts(static_cast<const NameReference*>(node->target));
      }
      case kValueConstant:
        return true;
      case kValueArithmetic: {
        const auto* node = static_cast<const ArithmeticNode*>(spec->node);
        return node != nullptr && value(node->left) &&
               (node->nodeArity != 0 || value(node->right));
      }
      case kValueChoice: {
        // The choosing condition is a named condition, each of which is checked on its own.
        const auto* choice = static_cast<const ConditionalValue*>(spec->node);
        return choice != nullptr && value(choice->whenTrue) && value(choice->whenFalse);
      }
      default:
        return false;
    }
  }

  // A condition over such values; a reference to a named condition is checked with it.
  bool condition(const ConditionNode* node) const {
    if (node == nullptr) return false;
    switch (node->nodeKind) {
      case kConditionValue:
        return value(static_cast<const ValueSpec*>(node->left));
      case kConditionComparison:
        return value(static_cast<const ValueSpec*>(node->left)) && value(node->rightValue);
      case kConditionAnd:
      case kConditionOr:
        return condition(static_cast<const ConditionNode*>(node->left)) &&
               condition(static_cast<const ConditionNode*>(node->right));
      case kConditionNamed:
        return true;
      default:
        return false;
    }
  }

  // An input reformat's list: every item names such a value.
  bool kept(const LayoutItem* item) const {
    if (item == nullptr) return false;
    for (; item != nullptr; item = item->next) {
      if (item->itemValue == nullptr || item->itemValue->valueKind != kValueField ||
          !value(item->itemValue))
        return false;
    }
    return true;
  }

  // A dimension set's dimensions and labelled fields, each named from the list as the task
  // wrote it (not yet resolved).
  bool dimensions(const DimensionSet* set) const {
    for (const AggregationGroup* group = set->groups; group != nullptr;
         group = group->nextGroup) {
      for (const AggregationDimension* d = group->dimensions; d != nullptr;
           d = d->nextDimension) {
        if (d->fieldCheckState != 0 ||
            !accepts(static_cast<const NameReference*>(d->fieldReference)))
          return false;
      }
    }
    for (const LabelItem* item = set->labelItems; item != nullptr; item = item->nextLabelItem) {
      if (item->state != 0 || !accepts(static_cast<const NameReference*>(item->field)))
        return false;
    }
    return true;
  }

  bool keys(const KeyDefinition* key) const {
    for (; key != nullptr; key = key->next) {
      if (key->fieldReferenceKind != kByName ||
          !accepts(static_cast<const NameReference*>(key->field)))
        return false;
    }
    return true;
  }

  // A target's reformat that lists its items, each such a value.
  bool items(const void* reformat, int32_t count) const {
    if (count <= 0) return false;
    for (const auto* item = static_cast<const LayoutItem*>(reformat); item != nullptr;
         item = item->next) {
      if (!value(item->itemValue)) return false;
    }
    return true;
  }

  // A target of a format of its own whose every record is laid out by such a list: its own,
  // or that of the group that takes the record (a group without one takes the target's; an
  // OMIT at the end is followed by a group that takes the rest). With reshaped (an input
  // reformat of such values) a record may be written whole: it holds them at their places.
  // The calling program fetches a target's records as they are written: such a target is one
  // of a format of its own here.
  bool target(const OutputEntry* target, bool reshaped) const {
    const TargetSpecification* spec = target->targetSpecification;
    const bool fetched = target->targetKind == kUsesCallerFetches;
    if ((!fetched && (spec == nullptr || spec->recordFormat == kFormatNotGiven ||
                      target->targetKind != 2)) ||
        target->reportDefinition != nullptr)
      return false;
    const bool listed = target->reformat != nullptr || target->reformatItemCount > 0;
    if (listed && !items(target->reformat, target->reformatItemCount)) return false;
    const bool own = listed || reshaped;
    for (const SelectionItem* item = target->selections; item != nullptr;
         item = item->nextSelection) {
      if (item->reformatItemCount > 0 || item->reformatItems != nullptr) {
        if (!items(item->reformatItems, item->reformatItemCount)) return false;
      } else if (!own) {
        return false;
      }
      if (item->nextSelection == nullptr && item->action == kGroupOmit && !own) return false;
    }
    return own || target->selections != nullptr;
  }
};

}  // namespace

bool vhxmlsource_names_fixed_places(TaskDefinition* task, const std::string& layoutName,
                                    const std::vector<std::string>& names) {
  return vhxmlsource_names_fixed_places(task, std::vector<std::string>{layoutName}, names);
}

bool vhxmlsource_names_fixed_places(TaskDefinition* task, const std::vector<std::string>& layouts,
                                    const std::vector<std::string>& names,
                                    const std::vector<std::string>* summarised,
                                    const std::vector<std::string>* fixedPlaces) {
  std::vector<std::string> readable = names;
  const FixedNames fixed{layouts, readable};
  // Fields a source's header defines are read by name, not by the XML records' bytes.
  for (const FieldDefinition* f = task->layoutFields; f != nullptr;
       f = f->layout.nextLayoutField) {
    if (vhsourcefields_header_built(f) == 0) return false;
  }
  // A derived field computed from such values alone (one defined before it among them) reads
  // the records as they do; its name is read as they are.
  for (const FieldDefinition* d = task->valueFields; d != nullptr;
       d = d->value.nextValueField) {
    if (d->kind != 3 || d->name.data == nullptr || !fixed.value(d->value.value)) return false;
    readable.emplace_back(d->name.data, static_cast<size_t>(d->name.length));
  }
  // An input reformat keeps such values by name, each at the place the fixed form gives it.
  if (task->reformat != nullptr && !fixed.kept(static_cast<const LayoutItem*>(task->reformat)))
    return false;
  const bool ordered = task->taskType == kUsesSortTask || task->taskType == kUsesMergeTask;
  // A join's sides compare their keys, and choose their records by their own selections, by
  // name.
  for (const JoinSide* side = task->joinSides; side != nullptr; side = side->next) {
    for (const JoinField* f = side->firstJoinField; f != nullptr; f = f->next) {
      if (f->referenceKind != kByName ||
          !fixed.accepts(static_cast<const NameReference*>(f->field)))
        return false;
      if (f == side->lastJoinField) break;
    }
    for (const OutputSelection* group = side->selections; group != nullptr;
         group = group->next) {
      if (group->keys != nullptr || group->reformat != nullptr) return false;
    }
    if (side == task->joinSidesTail) break;
  }
  if ((ordered && task->keys == nullptr) || !fixed.keys(task->keys)) return false;
  // A summary folds each value where the record holds it: only the values summarised lists. An
  // aggregation reads its dimensions, and its hash table the values it folds, at their places:
  // only values at fixed places (fixedPlaces); no aggregate of the task's own.
  const bool aggregation = task->taskType == kUsesAggregateTask || task->dimensionSets != nullptr;
  if (task->aggregates != nullptr) return false;
  if (aggregation) {
    if (fixedPlaces == nullptr) return false;
    const FixedNames placed{layouts, *fixedPlaces};
    for (const DimensionSet* set = task->dimensionSets; set != nullptr;
         set = set->nextDimensionSet) {
      if (!placed.dimensions(set)) return false;
    }
  }
  if (task->summarizedFields != nullptr) {
    const std::vector<std::string>* foldable = aggregation ? fixedPlaces : summarised;
    if (foldable == nullptr) return false;
    const FixedNames folded{layouts, *foldable};
    for (const auto* entry = static_cast<const SummaryFieldEntry*>(task->summarizedFields);
         entry != nullptr; entry = entry->next) {
      if (entry->referenceKind != kByName ||
          !folded.accepts(static_cast<const NameReference*>(entry->field)))
        return false;
    }
  }
  for (const OutputSelection* group = task->taskSelections; group != nullptr;
       group = group->next) {
    if (group->keys != nullptr || group->reformat != nullptr) return false;
  }
  for (const NamedCondition* named = task->namedConditions; named != nullptr;
       named = named->next) {
    if (!fixed.condition(named->condition)) return false;
  }
  bool anyTarget = false;
  for (OutputEntry* target = task->outputList.head; target != nullptr; target = target->next) {
    if (!fixed.target(target, task->reformat != nullptr)) return false;
    anyTarget = true;
    if (target == task->outputList.tail) break;
  }
  return anyTarget;
}
