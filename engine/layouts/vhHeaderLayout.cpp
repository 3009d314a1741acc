// Header layouts of delimited sources; see vhHeaderLayout.h.
#include "engine/layouts/vhHeaderLayout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/Generic/Utilities/Bzip2InputByteStream.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/GzipInputByteStream.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhsrcset.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/conversions/vhdfldpos.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/HeaderRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/execution/RunContext.h"
#include "engine/fields/CorvanelValueId.h"
#include "engine/fields/FieldInitialization.h"
#include "engine/fields/SourceFields.h"
#include "engine/fields/vhrecorddescriptorcreator.h"
#include "engine/files/FileEncodingSpecHelper.h"
#include "engine/files/VarnholtCompressedObjectIO.h"
#include "engine/files/vhCompressedFileHelper.h"
#include "engine/files/vhInputFileSpecHelper.h"
#include "engine/layouts/vhtasksvc.h"
#include "engine/records/vhinf.h"
#include "engine/records/vhstrterm.h"

namespace {

constexpr int kMsgLayoutsDiffer = 2416;       // HLTDIFFR
constexpr int kMsgHeaderEmpty = 2484;         // HLTEMPTY
constexpr int32_t kRecordLimit = 65535;       // a header record is at most this long
constexpr int32_t kHeaderBuilt = 1;           // layout.flags[0] of fields made from a header
constexpr int32_t kHeaderNoEncoding = 9;
constexpr int kDecompressedBlock = 64 * 1024;  // the decompressing reader's block of a head

const FileSourcePart* fileOf(const InputEntry* source) {
  if (source == nullptr || source->sourceKind != 2) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(source->sourcePart);
  if (spec == nullptr || spec->specKind != 1) return nullptr;
  return static_cast<const FileSourcePart*>(spec->specPart);
}


std::string trimBlanks(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

// The closing character of an opening one among the source's pairs, or -1.
int closingOf(const InputEntry* source, unsigned char opening) {
  for (const TextListNode* pair = source->enclosingCharacters; pair != nullptr;
       pair = pair->next) {
    if (pair->text == nullptr || pair->length != 1) continue;
    if (static_cast<unsigned char>(pair->text[0]) != opening) continue;
    return static_cast<unsigned char>(pair->secondText != nullptr ? pair->secondText[0]
                                                                  : pair->text[0]);
  }
  return -1;
}

// A text of the permanent area.
CountedText headerPermanentText(const std::string& text) {
  auto* bytes = static_cast<char*>(vhgtmps(static_cast<int64_t>(text.size()) + 1));
  std::memcpy(bytes, text.data(), text.size());
  return CountedText{static_cast<int32_t>(text.size()), bytes};
}

FieldDefinition* newDelimitedField(FieldDefinition** head, FieldDefinition** tail,
                                   const std::string& name, int32_t level, int32_t fieldCount,
                                   int32_t encoding) {
  PositionPart* part = nullptr;
  vh_new_delimited_position(&part);
  part->level = level;
  part->delimited.dataType = 0;
  part->delimited.fieldCount = fieldCount;
  if (encoding != kEncodingAscii && encoding != kHeaderNoEncoding) {
    part->delimited.encoding = encoding;
    auto* settings = static_cast<FieldEncodingDescriptor*>(part->delimited.formatSettings);
    unicode_make_char_charset(encoding, &settings);
    part->delimited.formatSettings = settings;
  }
  FieldDefinition* field = vh_add_layout_field(head, tail, part);
  field->name = headerPermanentText(name);
  field->layout.flags[0] = kHeaderBuilt;
  return field;
}


// The raw bytes at the start of a source file, looked at without consuming them: each read asks
// the look at the head for everything up to the bytes wanted, so that a pipe keeps every byte
// it gave for the source's reading.
class PeekedFileHead : public InputByteStreamInterface {
 public:
  explicit PeekedFileHead(FileSourcePart* file) : file_(file) {}
  bool getName(std::string& name) override {
    name.assign(file_->name, static_cast<size_t>(file_->nameLength));
    return true;
  }
  bool open() override { return true; }
  int getAlignment() override { return 1; }
  int getTransferUnit() override { return 1; }
  int read(void* buffer, int size, int& count) override {
    fill(position_ + size);
    const int64_t left = static_cast<int64_t>(bytes_.size()) - position_;
    count = static_cast<int>(left < size ? left : size);
    std::memcpy(buffer, bytes_.data() + position_, static_cast<size_t>(count));
    position_ += count;
    return ended_ && position_ == static_cast<int64_t>(bytes_.size()) ? kEnd : kMore;
  }
  bool close() override { return true; }
  BasicExceptionMessage* getErrorMessage() override { return nullptr; }

 private:
  // Looks again until wanted bytes are held or a look brings nothing new (the file's end).
  void fill(int64_t wanted) {
    while (!ended_ && static_cast<int64_t>(bytes_.size()) < wanted) {
      std::string more(static_cast<size_t>(wanted), '\0');
      const int64_t got = peekFileHead(file_, 1, more.data(), wanted);
      if (got <= static_cast<int64_t>(bytes_.size())) {
        ended_ = true;
        break;
      }
      more.resize(static_cast<size_t>(got));
      bytes_.swap(more);
    }
  }

  FileSourcePart* file_;
  std::string bytes_;       // the head as far as it was looked at
  int64_t position_ = 0;    // the next byte read hands out
  bool ended_ = false;      // the file holds no more than bytes_
};

// The first span bytes of the source's data (fewer when it is shorter) into *head; a compressed
// source's data are its uncompressed bytes. False when a COMPRESSED source holds no compressed
// data (1409, reported by the detection).
bool readHead(FileSourcePart* file, int64_t span, std::string* head) {
  if (file->compression >= 2) vhcompressedfilehelper_resolve_source(file, nullptr);
  const int32_t kind = file->compression == 5 ? 1 : file->compression == 4 ? 2 : 0;
  if (file->compression == 1) return false;
  head->assign(static_cast<size_t>(span), '\0');
  if (kind == 0) {
    // A pipe may deliver its head in pieces: the look is repeated until span bytes are held.
    PeekedFileHead raw(file);
    int got = 0;
    raw.read(head->data(), static_cast<int>(span), got);
    head->resize(static_cast<size_t>(got));
    return true;
  }
  GarbageCollectedMemoryAllocator* allocator = runcontext_get_page_aligned_allocator();
  if (allocator == nullptr) vhinterr("vhHeaderLayout", 120);
  auto* raw = new PeekedFileHead(file);
  std::unique_ptr<CompressedInputByteStream> stream;
  if (kind == 1) {
    stream.reset(new GzipInputByteStream(kDecompressedBlock, raw, allocator));
  } else {
    stream.reset(new Bzip2InputByteStream(kDecompressedBlock, raw, allocator));
  }
  stream->open();
  int64_t done = 0;
  while (done < span) {
    const int most = static_cast<int>(span - done < kDecompressedBlock ? span - done
                                                                        : kDecompressedBlock);
    int got = 0;
    const int status = vhcompressed_read(stream.get(), head->data() + done, most, &got);
    done += got;
    if (status != InputByteStreamInterface::kMore) break;
  }
  stream->close();
  head->resize(static_cast<size_t>(done));
  return true;
}

// An ASCII text in the encoding (as it is when the encoding is ASCII, or when it cannot be
// written in it).
std::string inEncoding(const std::string& text, int32_t encoding) {
  if (encoding == kEncodingAscii || encoding == kHeaderNoEncoding) return text;
  int converted = 0;
  const unsigned char* bytes = vhfileencodingspec_convert(
      reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()),
      kEncodingAscii, encoding, &converted);
  if (bytes == nullptr || converted <= 0) return text;
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(converted));
}

// The first place from at on where the characters stand at the start of a character of width
// bytes (characters counted from at), or npos.
size_t findCharacters(const std::string& head, const std::string& characters, size_t at,
                      size_t width) {
  for (size_t next = head.find(characters, at); next != std::string::npos;
       next = head.find(characters, next + 1)) {
    if ((next - at) % width == 0) return next;
  }
  return std::string::npos;
}

}  // namespace

bool hasHeaderLayout(const InputEntry* source) {
  const FileSourcePart* file = fileOf(source);
  return file != nullptr && file->headerLayout.length > 0 && file->headerLayout.data != nullptr;
}

int64_t peekFileHead(FileSourcePart* file, int stream, char* buffer, int64_t size) {
  if (file == nullptr || size <= 0) return 0;
  const int most = static_cast<int>(size < INT32_MAX ? size : INT32_MAX);
  return vhinputfilespec_peek(file, stream, reinterpret_cast<unsigned char*>(buffer), most);
}

bool readHeaderRecord(InputEntry* source, int32_t number, char* buffer, int32_t room,
                      int32_t* length) {
  *length = 0;
  // The look at the head makes the file's definition, which the source's reading then uses.
  auto* file = const_cast<FileSourcePart*>(fileOf(source));
  const auto* spec = static_cast<const SourceSpecification*>(source->sourcePart);
  if (file == nullptr || file->name == nullptr || file->nameLength <= 0 || number < 1) return false;
  // Records of other formats carry no names record; the source's completion says so (2366).
  const uint32_t format = spec->recordFormat;
  const bool fixed = format == kFormatFixed || format == kFormatMainframeFixed;
  if (!fixed && format != kFormatStream && format != kFormatStreamTerminated &&
      format != kFormatNotGiven) {
    return false;
  }
  if (fixed && source->maxRecordLength <= 0) return false;
  const ByteText* terminator = spec->recordTerminator;
  const std::string given = terminator != nullptr && terminator->length > 0
                                ? std::string(terminator->bytes,
                                              static_cast<size_t>(terminator->length))
                                : std::string("\n");
  // Records of other encodings end in the terminator's characters in that encoding, found only
  // at the start of a character: a UTF-16 line feed is two bytes, and a byte 0x0A may be half
  // of another character.
  const int32_t encoding = file->encoding;
  const size_t width = static_cast<size_t>(vh_encoding_width(encoding));
  const std::string ending = inEncoding(given, encoding);
  const std::string carriageReturn = inEncoding("\r", encoding);
  // The records before it and the record itself lie within this many bytes.
  const int64_t recordRoom = fixed ? source->maxRecordLength
                                   : kRecordLimit + static_cast<int64_t>(ending.size());
  const int64_t span = std::min<int64_t>(static_cast<int64_t>(number) * recordRoom, INT32_MAX);
  // A byte-order mark in front of the first record is no part of it.
  const int64_t mark = vhfileencodingspec_source_bom_skip(source);
  std::string head;
  if (!readHead(file, span + mark, &head)) return false;
  size_t at = std::min(head.size(), static_cast<size_t>(mark));
  size_t end = 0;
  if (fixed) {
    at += static_cast<size_t>(number - 1) * static_cast<size_t>(source->maxRecordLength);
    if (at >= head.size()) return false;
    end = std::min(head.size(), at + static_cast<size_t>(source->maxRecordLength));
  } else {
    for (int32_t n = 1; n < number; ++n) {
      const size_t next = findCharacters(head, ending, at, width);
      if (next == std::string::npos) return false;
      at = next + ending.size();
    }
    if (at >= head.size()) return false;
    end = findCharacters(head, ending, at, width);
    if (end == std::string::npos) end = head.size() - (head.size() - at) % width;
    // A line ended by a carriage return and a line feed read as lines ended by a line feed.
    if (given == "\n" && end >= at + carriageReturn.size() &&
        head.compare(end - carriageReturn.size(), carriageReturn.size(), carriageReturn) == 0) {
      end -= carriageReturn.size();
    }
  }
  const int64_t size = static_cast<int64_t>(end - at);
  if (size > room) return false;
  std::memcpy(buffer, head.data() + at, static_cast<size_t>(size));
  *length = static_cast<int32_t>(size);
  return true;
}

void splitHeaderRecord(const char* bytes, int32_t size, int32_t skip, const InputEntry* source,
                       std::vector<std::string>* names, const InputEntry* delimiters) {
  if (delimiters == nullptr) delimiters = source;
  // A record of two or four bytes a character, or in EBCDIC, is read in the locale's encoding,
  // where the separator, the enclosing characters and the blanks the task gives are the ASCII
  // bytes they are in the task text; in the record they are other bytes.
  const FileSourcePart* file = fileOf(source);
  const int32_t encoding = file != nullptr ? file->encoding : kHeaderNoEncoding;
  const bool whole = vh_encoding_width(encoding) > 1 || encoding >= kEncodingEbcdic;
  const char* record = bytes;
  int32_t length = size;
  if (size > 0 && whole) {
    int converted = 0;
    const unsigned char* text = vhfileencodingspec_convert(
        reinterpret_cast<const unsigned char*>(bytes), static_cast<int>(size), encoding,
        kEncodingLocal, &converted);
    if (text != nullptr) {
      record = reinterpret_cast<const char*>(text);
      length = converted;
    }
  }
  const SeparatorText* separatorText = delimiters->fieldSeparator;
  const std::string separator =
      separatorText != nullptr && separatorText->length > 0
          ? std::string(separatorText->bytes, static_cast<size_t>(separatorText->length))
          : std::string(",");
  std::vector<std::string> fields;
  int64_t at = 0;
  bool more = length > 0;
  while (more) {
    // Blanks before an opening character are not part of the field.
    int64_t start = at;
    while (start < length && (record[start] == ' ' || record[start] == '\t')) ++start;
    std::string field;
    int closing = start < length ? closingOf(delimiters, static_cast<unsigned char>(record[start]))
                                 : -1;
    int64_t p = at;
    if (closing >= 0) {
      p = start + 1;
      while (p < length) {
        if (static_cast<unsigned char>(record[p]) == closing) {
          if (p + 1 < length && static_cast<unsigned char>(record[p + 1]) == closing) {
            field += record[p];
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        field += record[p++];
      }
    }
    // The rest of the field up to the next separator.
    int64_t next = p;
    while (next < length &&
           (next + static_cast<int64_t>(separator.size()) > length ||
            std::memcmp(record + next, separator.data(), separator.size()) != 0)) {
      ++next;
    }
    if (closing < 0) field.assign(record + at, static_cast<size_t>(next - at));
    fields.push_back(field);
    at = next + static_cast<int64_t>(separator.size());
    // A separator that ends the record ends the last field; it opens no empty one.
    more = next < length && at < length;
  }
  for (size_t i = static_cast<size_t>(skip > 0 ? skip : 0); i < fields.size(); ++i) {
    std::string name = fields[i];
    if (!whole && !name.empty() && encoding != kHeaderNoEncoding &&
        encoding != kEncodingAscii && encoding != kEncodingLocal) {
      int converted = 0;
      unsigned char* text = vhfileencodingspec_convert(
          reinterpret_cast<const unsigned char*>(name.data()), static_cast<int>(name.size()),
          encoding, kEncodingLocal, &converted);
      if (text != nullptr) name.assign(reinterpret_cast<const char*>(text),
                                       static_cast<size_t>(converted));
    }
    names->push_back(trimBlanks(name));
  }
}

bool makeHeaderLayoutFields(const std::string& layoutName, const std::vector<std::string>& names,
                            FieldDefinition** chain, const InputEntry* source) {
  const FileSourcePart* file = fileOf(source);
  const int32_t encoding = file != nullptr ? file->encoding : kHeaderNoEncoding;
  FieldDefinition* head = nullptr;
  FieldDefinition* tail = nullptr;
  newDelimitedField(&head, &tail, layoutName, 1, static_cast<int32_t>(names.size()), encoding);
  *chain = head;
  if (names.empty()) {
    vhperr(kMsgHeaderEmpty, 32, nullptr, 1, kInsertText, layoutName.data(),
           static_cast<int>(layoutName.size()));
    return false;
  }
  for (const std::string& name : names) newDelimitedField(&head, &tail, name, 2, 1, encoding);
  vhdfldns(head, 1, 1);
  vh_link_layout_parents(head);
  return true;
}

int headerLayoutsDiffer(const FieldDefinition* existing, const FieldDefinition* chain) {
  if (existing == nullptr) vhinterr("vhHeaderLayout", 221);
  const int32_t count = chain->layout.positionPart->delimited.fieldCount;
  const FieldDefinition* a = existing->layout.nextLayoutField;
  const FieldDefinition* b = chain->layout.nextLayoutField;
  int32_t compared = 0;
  for (; compared < count && a != nullptr && a->layout.positionPart->level > 1 && b != nullptr;
       ++compared, a = a->layout.nextLayoutField, b = b->layout.nextLayoutField) {
    if (a->name.length != b->name.length ||
        std::memcmp(a->name.data, b->name.data, static_cast<size_t>(a->name.length)) != 0) {
      return 1;
    }
  }
  if (compared < count) return 1;
  // A further field of the existing layout makes it another.
  return a != nullptr && a->layout.positionPart->level > 1 ? 1 : 0;
}

bool findExistingHeaderLayout(TaskDefinition* task, FieldDefinition* chain, FieldDefinition** use,
                              const InputEntry*, bool* reuse) {
  *use = chain;
  *reuse = false;
  for (FieldDefinition* f = task->layoutFields; f != nullptr; f = f->layout.nextLayoutField) {
    if (f->layout.positionPart == nullptr || f->layout.positionPart->level != 1) continue;
    if (!vhinf_same_name(f->name.data, f->name.length, chain->name.data,
                              chain->name.length)) {
      continue;
    }
    if (f->layout.flags[0] != kHeaderBuilt) return true;
    if (headerLayoutsDiffer(f, chain) != 0) {
      vhperr(kMsgLayoutsDiffer, 32, nullptr, 1, kInsertText, chain->name.data,
             static_cast<int>(chain->name.length));
      return false;
    }
    *use = f;
    *reuse = true;
    return true;
  }
  return true;
}

bool registerHeaderLayout(TaskDefinition* task, FieldDefinition* chain, const InputEntry*) {
  FieldDefinition* last = chain;
  while (last->layout.nextLayoutField != nullptr) last = last->layout.nextLayoutField;
  if (task->layoutFieldsTail != nullptr) {
    task->layoutFieldsTail->layout.nextLayoutField = chain;
  } else {
    task->layoutFields = chain;
  }
  task->layoutFieldsTail = last;
  return true;
}

void setUpHeaderLayout(TaskDefinition* task, InputEntry* source, int32_t index) {
  if (!hasHeaderLayout(source)) return;
  auto* spec = static_cast<SourceSpecification*>(source->sourcePart);
  auto* file = static_cast<FileSourcePart*>(spec->specPart);
  if (file->headerLayoutUsed != 0) return;
  file->headerLayoutUsed = 1;
  const HeaderDefinition* header = vhheaderlayout_find(task, file->headerLayout);
  if (header == nullptr) return;  // the source's completion reports 2495
  // The header's records are not data.
  spec->skipRecords += header->headerRecordCount;
  const NamesRecordSpec* names = header->namesRecord;
  if (names == nullptr) return;
  std::string buffer(static_cast<size_t>(kRecordLimit), '\0');
  int32_t length = 0;
  if (!readHeaderRecord(source, names->namesRecordNumber, buffer.data(), kRecordLimit, &length))
    return;
  std::vector<std::string> fieldNames;
  // A source that declares no delimiters of its own beside a first that does is read with the
  // first's (vhdlmini), its header too.
  const InputEntry* first = task->inputList.head;
  const bool inherits = first != nullptr && first != source && source->separatorMode == 0 &&
                        source->enclosingCharacters == nullptr && first->separatorMode == 1;
  splitHeaderRecord(buffer.data(), length, names->skipFields, source, &fieldNames,
                    inherits ? first : source);
  const std::string layoutName(names->layoutName.data,
                               static_cast<size_t>(names->layoutName.length));
  FieldDefinition* chain = nullptr;
  if (!makeHeaderLayoutFields(layoutName, fieldNames, &chain, source)) return;
  FieldDefinition* use = nullptr;
  bool reuse = false;
  if (!findExistingHeaderLayout(task, chain, &use, source, &reuse)) return;
  if (!reuse && registerHeaderLayout(task, chain, source)) {
    bindHeaderLayoutValues(task, chain, source, index);
  }
}

void bindHeaderLayoutValues(TaskDefinition* task, FieldDefinition* chain, InputEntry* source,
                            int32_t index) {
  if (task->inputList.head == nullptr || task->inputList.head->next == nullptr) return;
  RecordDescriptor* descriptor = vhrecorddescriptorcreator_for_source(source, index, 0);
  const int32_t length = source->maxRecordLength > 0 ? source->maxRecordLength : kRecordLimit;
  for (FieldDefinition* f = chain; f != nullptr; f = f->layout.nextLayoutField) {
    if (f != chain && f->layout.positionPart->level <= 1) break;
    vhsourcefields_bind(f, index);
    if (f == chain) continue;  // the record entry places no value of its own
    const CorvanelValueId id(f, index);
    fieldinit_add_field(id, descriptor, f, 1, length);
  }
}
