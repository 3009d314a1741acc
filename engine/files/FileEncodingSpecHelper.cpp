// File encodings and byte-order marks; see FileEncodingSpecHelper.h.
#include "engine/files/FileEncodingSpecHelper.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EbcdicAsciiConverter.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/CountedText.h"
#include "common/ValueHandling/FieldEncodingDescriptor.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/conversions/FieldEncodings.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/VHValueNodeHelper.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrcenc.h"
#include "engine/definitions/vhsrctyp.h"
#include "engine/fields/SourceFields.h"
#include "engine/files/vhInputFileSpecHelper.h"
#include "engine/fields/vhrecorddescriptorcreator.h"

namespace {

constexpr int kMsgSourceCannotHaveBom = 2620;  // IVSRCBOM
constexpr int kMsgNoBom = 2544;                // ENNOBOM
constexpr int kMsgAsciiOverUtf8 = 2532;        // ENASCMB
constexpr int kMsgLocalOverUtf8 = 2570;        // ENLOCU8
constexpr int kMsgIncompatible = 2533;         // ENCINC
constexpr int kMsgSourcesDiffer = 2546;        // ENINC
constexpr int kMsgUnspecifiedDiffers = 2713;   // ENINCUN
constexpr int kMsgSourceUndefined = 2718;      // TARENUND
constexpr int kMsgXmlNeedsEncoding = 2715;     // MENSXML
constexpr int kMsgNoBomForTarget = 2622;       // UNBOMSPC
constexpr int kMsgReformatRequired = 2545;     // IVRFTENC
constexpr int kMsgFileOverridesField = 2714;   // FEOFE

// These two values go into encodingGiven. Specified means the encoding was named for the file or
// taken from its byte-order mark; defaulted means vhfileencoding_resolve_input fell back to
// "ASCII". vhfileencodingspec_check_sources compares the states as well as the encodings.
constexpr int kStateSpecified = 1;
constexpr int kStateDefaulted = 2;
constexpr int kOrganisationIndexed = 2;

// The UTF-16LE mark is also the first half of the UTF-32LE mark, so a search through these tables
// has to try the four-byte marks first.
const unsigned char kBomUtf8[] = {0xEF, 0xBB, 0xBF};
const unsigned char kBomUtf16BE[] = {0xFE, 0xFF};
const unsigned char kBomUtf16LE[] = {0xFF, 0xFE};
const unsigned char kBomUtf32BE[] = {0x00, 0x00, 0xFE, 0xFF};
const unsigned char kBomUtf32LE[] = {0xFF, 0xFE, 0x00, 0x00};

// The range test relies on the enum keeping the Unicode ids together, from UTF-8 up to UTF-32LE.
bool isUnicode(int id) { return id >= kEncodingUtf8 && id <= kEncodingUtf32LE; }

// The family of an encoding for the compatibility relation.
int family(int id) {
  // Members of family 1 can be mixed freely. Ids that reach the final return get family 0 and are
  // compatible with nothing but themselves, which vhfileencodingspec_are_compatible tests before
  // it asks for the family.
  if (id == kEncodingUtf8 || id == kEncodingLocal || id == kEncodingAscii) return 1;
  if (id >= kEncodingUtf16 && id <= kEncodingUtf16LE) return 2;
  if (id >= kEncodingUtf32 && id <= kEncodingUtf32LE) return 3;
  return 0;
}

// Null for a source that is no file, so callers use the result as their filter while walking a
// chain. The part comes back writable although the entry is const: the resolving functions store
// the settled encoding through it.
FileSourcePart* fileSource(const InputEntry* entry) {
  if (entry == nullptr || entry->sourceKind != 2 || entry->sourcePart == nullptr) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  return spec->specKind == 1 ? static_cast<FileSourcePart*>(spec->specPart) : nullptr;
}

// The target's counterpart of fileSource: null unless the target has a specification of the file
// kind.
TargetFilePart* fileTarget(const OutputEntry* entry) {
  if (entry == nullptr || entry->targetSpecification == nullptr) return nullptr;
  const TargetSpecification* spec = entry->targetSpecification;
  return spec->specKind == 1 ? static_cast<TargetFilePart*>(spec->specPart) : nullptr;
}

// Yields an empty text for an id without a name, so that len and the message inserts get a usable
// pointer.
const char* nameOf(int id) {
  const char* name = CharacterEncodingHelper::getEncodingName(id);
  return name != nullptr ? name : "";
}

// The length goes beside each text insert as an int, the form in which the message calls here pass
// it.
int len(const char* text) { return static_cast<int>(std::strlen(text)); }

constexpr int kMsgLinkedNoBom = 2822;         // EMNBOM

// The printable name of a file source.
CountedText sourceName(const FileSourcePart* file) {
  // The text is not copied: it points at the name held by the source part and is valid as long as
  // that name is.
  return file->name != nullptr ? CountedText{file->nameLength, const_cast<char*>(file->name)}
                               : CountedText{0, const_cast<char*>("")};
}

// The iconv name of a non-EBCDIC encoding; an unsettled Unicode form is big-endian.
const char* iconvName(int id) {
  // EBCDIC ids must not get here, as they would fall into the default; vhfileencodingspec_convert
  // translates them by table first. The byte order is spelled out in the names because a plain
  // "UTF-16" lets iconv implementations add a mark of their own to the output.
  switch (id) {
    case kEncodingUtf8: return "UTF-8";
    case kEncodingUtf16: case kEncodingUtf16BE: return "UTF-16BE";
    case kEncodingUtf16LE: return "UTF-16LE";
    case kEncodingUtf32: case kEncodingUtf32BE: return "UTF-32BE";
    case kEncodingUtf32LE: return "UTF-32LE";
    case kEncodingLocal: return nl_langinfo(CODESET);
    default: return "ISO-8859-1";  // "ASCII": every byte one character
  }
}


// Converts through iconv into text; false when a byte sequence is invalid or unwritable.
bool iconvConvert(const unsigned char* bytes, int length, int from, int to, std::string& text) {
  // A pair of encodings that iconv does not know ends like an invalid text, with false.
  iconv_t converter = iconv_open(iconvName(to), iconvName(from));
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  // One input byte gives at most one character and a Unicode form needs at most four bytes for it,
  // hence the factor; the 8 leaves room for a closing sequence. Three bytes of "ASCII" going to
  // UTF-32BE get a buffer of 20 bytes and fill 12.
  text.assign(static_cast<size_t>(length) * 4 + 8, '\0');
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t inLeft = static_cast<size_t>(length);
  char* out = text.data();
  size_t outLeft = text.size();
  const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
  // The second call, without input, writes what a stateful character set needs to return to its
  // initial state. A sequence cut off at the end of the input already fails in the first call.
  const bool done = result != static_cast<size_t>(-1) &&
                    iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<size_t>(-1);
  iconv_close(converter);
  // iconv has counted outLeft down to the unused bytes, so the difference is what was written: 20
  // - 8 = 12 in the example above.
  text.resize(text.size() - outLeft);
  return done;
}

}  // namespace

// b holds the n bytes that could be read from the file's start; the callers ask for four, the
// length of the longest mark. kEncodingDefaultAscii as the result means that no mark was found.
int vhfileencodingspec_detect_bom(const unsigned char* b, int n) {
  // UTF-32LE has to be tried before UTF-16LE: FF FE 00 00 matches both, and the shorter test would
  // win if it came first. With FF FE 41 00 the four-byte tests fail and the last one gives
  // UTF-16LE.
  if (n == 4) {
    if (std::memcmp(b, kBomUtf32LE, 4) == 0) return kEncodingUtf32LE;
    if (std::memcmp(b, kBomUtf32BE, 4) == 0) return kEncodingUtf32BE;
    if (std::memcmp(b, kBomUtf8, 3) == 0) return kEncodingUtf8;
    if (std::memcmp(b, kBomUtf16BE, 2) == 0) return kEncodingUtf16BE;
    if (std::memcmp(b, kBomUtf16LE, 2) == 0) return kEncodingUtf16LE;
    return kEncodingDefaultAscii;
  }
  // Three bytes cannot be a whole number of UTF-16 units, so UTF-8 is the one mark looked for
  // here.
  if (n == 3) return std::memcmp(b, kBomUtf8, 3) == 0 ? kEncodingUtf8 : kEncodingDefaultAscii;
  // A file of two bytes can be a UTF-16 mark with no text behind it.
  if (n == 2) {
    if (std::memcmp(b, kBomUtf16BE, 2) == 0) return kEncodingUtf16BE;
    if (std::memcmp(b, kBomUtf16LE, 2) == 0) return kEncodingUtf16LE;
  }
  // Any other count, such as 0 for an empty file, holds no mark.
  return kEncodingDefaultAscii;
}

// The unsettled UTF-16 and UTF-32 have no mark of their own and give null, so the byte order must
// be settled before this is asked. The cases must stay in step with vhfileencodingspec_bom_length,
// whose result is used as the number of bytes to copy or compare from here.
const unsigned char* vhfileencodingspec_bom_bytes(int encoding) {
  switch (encoding) {
    case kEncodingUtf8: return kBomUtf8;
    case kEncodingUtf16LE: return kBomUtf16LE;
    case kEncodingUtf16BE: return kBomUtf16BE;
    case kEncodingUtf32LE: return kBomUtf32LE;
    case kEncodingUtf32BE: return kBomUtf32BE;
    default: return nullptr;
  }
}

// 0 stands for "no mark", also for the unsettled forms, and matches the null of
// vhfileencodingspec_bom_bytes.
int vhfileencodingspec_bom_length(int encoding) {
  switch (encoding) {
    case kEncodingUtf8: return 3;
    case kEncodingUtf16LE: case kEncodingUtf16BE: return 2;
    case kEncodingUtf32LE: case kEncodingUtf32BE: return 4;
    default: return 0;
  }
}

// Equality comes first because family 0 would otherwise make an encoding incompatible with itself.
// UTF-8 goes with "ASCII" (both family 1), UTF-16 with UTF-16LE, but UTF-16LE does not go with
// UTF-16BE, nor UTF-16 with UTF-32.
int vhfileencodingspec_are_compatible(int a, int b) {
  if (a == b) return 1;
  const int fa = family(a);
  if (fa == 0 || fa != family(b)) return 0;
  if (fa == 1) return 1;
  // Within a Unicode family only the unsettled form goes with both byte orders.
  return a == kEncodingUtf16 || b == kEncodingUtf16 || a == kEncodingUtf32 ||
                 b == kEncodingUtf32
             ? 1
             : 0;
}

// Gives an unsettled form the byte order of the other encoding if that is the little-endian one of
// the same width, else big-endian. UTF-16 beside UTF-16LE becomes UTF-16LE; beside UTF-32LE, UTF-8
// or itself it becomes UTF-16BE. Any other encoding comes back unchanged, so a second call does no
// harm.
int vhfileencodingspec_settle_byte_order(int encoding, int other) {
  if (encoding == kEncodingUtf16)
    return other == kEncodingUtf16LE ? kEncodingUtf16LE : kEncodingUtf16BE;
  if (encoding == kEncodingUtf32)
    return other == kEncodingUtf32LE ? kEncodingUtf32LE : kEncodingUtf32BE;
  return encoding;
}

// Settles the encoding of one plain file source from the encoding named for it and, when the
// byte-order-mark option is set, from the mark in the file. The result is left in encoding,
// encodingGiven and detectedEncoding, which the source check, the target's resolution and the
// skipping of the mark read later, so this must run before them.
void vhfileencoding_resolve_input(InputEntry* entry, int) {
  FileSourcePart* file = fileSource(entry);
  if (file == nullptr) return;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  const uint32_t format = spec->recordFormat;
  const char* name = file->name != nullptr ? file->name : "";
  const int nameLength = file->name != nullptr ? file->nameLength : 0;
  // A mark in front is refused for indexed files and for these record formats; of them, 9 and 11
  // begin their records with a length word, which leaves no place for a mark.
  if (file->byteOrderMark != 0 &&
      (file->organisation == kOrganisationIndexed || format == 8 || format == 9 ||
       format == 11 || format == 12 || format == 16)) {
    vhperr(kMsgSourceCannotHaveBom, 32, nullptr, 1, kInsertText, name, nameLength);
  }
  // With a severity above 2 on record, the encoding stays as it was given and the file is not
  // opened for a look.
  if (vhrc_severity() > 2) return;
  if (file->xmlSource != nullptr) return;  // XML sources settle their own
  int detected = kEncodingDefaultAscii;
  bool skipGiven = false;
  if (file->byteOrderMark != 0) {
    unsigned char bytes[4];
    // A pipe is not looked at: the record input opens sources by name and would not see the
    // bytes taken here again.
    detected = vhfileencodingspec_detect_bom(bytes, vhinputfilespec_peek(file, 0, bytes, 4));
    file->detectedEncoding = detected;
    // The option promises a mark, so its absence is reported. skipGiven then keeps the comparison
    // with the given encoding from running against a mark that does not exist.
    if (detected == kEncodingDefaultAscii) {
      vhperr(kMsgNoBom, 32, nullptr, 1, kInsertText, name, nameLength);
      skipGiven = true;
    }
  }
  const int given = file->encoding;
  if (!skipGiven) {
    // Without a named encoding the mark decides, and what it says counts as specified. If there is
    // no mark either, the encoding stays open until the fallback at the end.
    if (given == kEncodingDefaultAscii) {
      file->encoding = detected;
      if (detected != kEncodingDefaultAscii) file->encodingGiven = kStateSpecified;
    } else {
      if (detected != kEncodingDefaultAscii) {
        if (vhfileencodingspec_are_compatible(given, detected) != 0) {
          // UTF-8 is compatible with both, but the file says something more exact than the task,
          // so a message is given. The named encoding still stands, as settling the byte order
          // leaves it unchanged.
          if (detected == kEncodingUtf8 && (given == kEncodingAscii || given == kEncodingLocal)) {
            const char* d = nameOf(detected);
            vhperr(given == kEncodingAscii ? kMsgAsciiOverUtf8 : kMsgLocalOverUtf8, 2, nullptr, 2,
                   kInsertText, d, len(d), kInsertText, name, nameLength);
          }
        } else {
          const char* g = nameOf(given);
          const char* d = nameOf(detected);
          vhperr(kMsgIncompatible, 2, nullptr, 3, kInsertText, g, len(g), kInsertText, name,
                 nameLength, kInsertText, d, len(d));
        }
      }
      // The named encoding wins over the mark, even after the incompatibility message; the mark
      // contributes no more than the byte order. A given UTF-16 with the mark FF FE becomes
      // UTF-16LE, and with no mark looked for it becomes UTF-16BE.
      file->encoding = vhfileencodingspec_settle_byte_order(given, detected);
    }
  } else if (given != kEncodingDefaultAscii) {
    // The mark was asked for but missing, so an unsettled form becomes big-endian.
    file->encoding = vhfileencodingspec_settle_byte_order(given, kEncodingDefaultAscii);
  }
  if (given != kEncodingDefaultAscii) file->encodingGiven = kStateSpecified;
  // Reached when neither the task nor a mark names an encoding. The defaulted state lets later
  // checks tell this "ASCII" from one that was asked for.
  if (file->encoding == kEncodingDefaultAscii) {
    file->encoding = kEncodingAscii;
    file->encodingGiven = kStateDefaulted;
  }
}

// Compares each pair of plain file sources once, the earlier with the later, and reports each pair
// that differs; it does not stop at the first. XML sources and sources with no encoding yet are
// passed over. The encodings must have been resolved before.
void vhfileencodingspec_check_sources(TaskDefinition* task) {
  if (vhrc_severity() > 2) return;
  InputList* list = &task->inputList;
  for (InputEntry* a = list->head; a != nullptr; a = a->next) {
    const FileSourcePart* fa = fileSource(a);
    if (fa != nullptr && fa->xmlSource == nullptr && fa->encoding != kEncodingDefaultAscii) {
      for (InputEntry* b = a->next; b != nullptr; b = b->next) {
        // Two sources clash when their encodings are incompatible, and also when just one of them
        // was specified: a file named as "ASCII" beside one defaulted to "ASCII" is reported too.
        const FileSourcePart* fb = fileSource(b);
        if (fb != nullptr && fb->xmlSource == nullptr && fb->encoding != kEncodingDefaultAscii &&
            (vhfileencodingspec_are_compatible(fa->encoding, fb->encoding) == 0 ||
             fa->encodingGiven != fb->encodingGiven)) {
          const char* ea = nameOf(fa->encoding);
          const char* eb = nameOf(fb->encoding);
          if (fa->encodingGiven == kStateSpecified && fb->encodingGiven == kStateSpecified) {
            vhperr(kMsgSourcesDiffer, 32, nullptr, 4, kInsertText, ea, len(ea), kInsertText,
                   fa->name, fa->nameLength, kInsertText, eb, len(eb), kInsertText, fb->name,
                   fb->nameLength);
          } else {
            // Which of the two lacks a specified encoding depends on their order in the list,
            // while the message names the unspecified file first.
            const FileSourcePart* unspecified = fa->encodingGiven == kStateSpecified ? fb : fa;
            const FileSourcePart* specified = unspecified == fa ? fb : fa;
            const char* es = nameOf(specified->encoding);
            vhperr(kMsgUnspecifiedDiffers, 32, nullptr, 3, kInsertText, unspecified->name,
                   unspecified->nameLength, kInsertText, es, len(es), kInsertText,
                   specified->name, specified->nameLength);
          }
        }
        // The list ends at its tail, whatever the tail's next pointer holds; the test comes after
        // the work so that the tail itself is included.
        if (b == list->tail) break;
      }
    }
    if (a == list->tail) break;
  }
}

// Settles the target's encoding and its byte-order mark, then checks whether the sources can be
// written unchanged. It reads the encodings of the sources, so those must be resolved first.
void vhfileencoding_resolve_output(TaskDefinition* task, OutputEntry* entry) {
  TargetFilePart* target = fileTarget(entry);
  if (target == nullptr) return;
  int code = target->encoding;
  const bool xml = target->xmlFlag != 0;
  // Asking for the source's encoding counts as explicit here, which matters for the reformat check
  // at the end.
  const bool explicitEncoding = code != kEncodingDefaultAscii && code != kTargetEncodingDefault;
  // After an error nothing is derived any more, but the placeholder values are still replaced, so
  // that later code finds a real encoding in the target.
  if (vhrc_severity() > 2) {
    if (code == kEncodingDefaultAscii || code == kTargetEncodingFromSource ||
        code == kTargetEncodingDefault)
      target->encoding = kEncodingAscii;
    return;
  }
  const char* name = target->name != nullptr ? target->name : "";
  const int nameLength = target->name != nullptr ? target->nameLength : 0;
  // These four values leave something open that a source can answer: the byte order, or the
  // encoding as a whole.
  if (code == kEncodingUtf16 || code == kEncodingUtf32 || code == kEncodingDefaultAscii ||
      code == kTargetEncodingFromSource) {
    // s is taken from the first plain file and x from the first XML file. The walk ends once both
    // are found.
    int s = kEncodingDefaultAscii, x = kEncodingDefaultAscii;
    bool sSpecified = false, sFound = false, xFound = false;
    for (InputEntry* e = task->inputList.head; e != nullptr && !(sFound && xFound); e = e->next) {
      const FileSourcePart* f = fileSource(e);
      if (f != nullptr && f->xmlSource == nullptr && !sFound) {
        s = f->encoding;
        sSpecified = f->encodingGiven == kStateSpecified;
        sFound = true;
      } else if (f != nullptr && f->xmlSource != nullptr && !xFound) {
        x = f->encoding;
        xFound = true;
      }
      if (e == task->inputList.tail) break;
    }
    // An XML target follows the XML source and any other target the plain file. An encoding from
    // an XML source counts as specified.
    const int reference = xml ? x : s;
    const bool specified = xml ? true : sSpecified;
    // A UTF-16 target over a UTF-16LE source becomes UTF-16LE; over an "ASCII" source, or with no
    // source to ask, it becomes UTF-16BE.
    if (code == kEncodingUtf16 || code == kEncodingUtf32) {
      code = vhfileencodingspec_settle_byte_order(code, reference);
    } else {
      // Following the source was asked for by name, but the source's own encoding is just the
      // default, so there is nothing firm to follow.
      if (code == kTargetEncodingFromSource && reference != kEncodingDefaultAscii && !specified)
        vhperr(kMsgSourceUndefined, 32, nullptr, 0);
      // With no file source of the wanted sort the reference is still open, and "ASCII" takes its
      // place.
      code = reference == kEncodingDefaultAscii ? kEncodingAscii : reference;
    }
  } else if (code == kTargetEncodingDefault) {
    // "ASCII" is stored even though an XML target is told to name its encoding, so that no
    // placeholder is left behind.
    code = kEncodingAscii;
    if (xml) vhperr(kMsgXmlNeedsEncoding, 32, nullptr, 0);
  }
  target->encoding = code;
  // Cleared first, so that a length left from before cannot stay when no mark is written.
  target->bomLength = 0;
  if (xml) {
    target->byteOrderMark = 0;
  } else if (target->byteOrderMark != 0) {
    // Length and bytes are taken for the settled code, not for the value the target came with: a
    // target given as UTF-16 over a UTF-16LE source gets the two bytes FF FE.
    if (isUnicode(code)) {
      const int n = vhfileencodingspec_bom_length(code);
      std::memcpy(target->bomBytes, vhfileencodingspec_bom_bytes(code), static_cast<size_t>(n));
      target->bomLength = n;
    } else {
      const char* e = nameOf(code);
      vhperr(kMsgNoBomForTarget, 32, nullptr, 2, kInsertText, name, nameLength, kInsertText, e,
             len(e));
    }
  }
  // Without a reformat the records pass as they are: every source must be in the target's
  // encoding.
  if (entry->reformat == nullptr && entry->reformatItemCount == 0) {
    for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next) {
      const FileSourcePart* f = fileSource(e);
      const int types = vhgtityp(e);
      // A source that is no file counts as "ASCII" when its type has bit 8 set, and otherwise as
      // already matching the target.
      const int s = f != nullptr ? f->encoding : (types & 8) != 0 ? kEncodingAscii : code;
      if (s != code) {
        // A difference is tolerated in one case: the target fell to "ASCII" without being asked to
        // and the differing source is XML. A target that took UTF-8 from its first file fails on a
        // second file in "ASCII".
        const bool fails = explicitEncoding || code != kEncodingAscii ||
                           (f != nullptr && f->xmlSource == nullptr);
        if (fails) {
          // The answer is the same for the whole target, so it is reported once and the walk ends.
          vhperr(kMsgReformatRequired, 32, nullptr, 0);
          break;
        }
      }
      if (e == task->inputList.tail) break;
    }
  }
}

// Gives each plain file in a Unicode encoding a record descriptor if it has none. The severity is
// tested again after the source check, because descriptors are not built for sources that clash.
void vhfileencodingspec_complete_sources(TaskDefinition* task) {
  if (vhrc_severity() > 2) return;
  vhfileencodingspec_check_sources(task);
  if (vhrc_severity() > 2) return;
  // Counts every source from 0, also those that get no descriptor, so the number is the place in
  // the whole list. With an XML file first, a UTF-8 file behind it is position 1.
  int position = 0;
  for (InputEntry* e = task->inputList.head; e != nullptr; e = e->next, ++position) {
    const FileSourcePart* f = fileSource(e);
    // XML sources have the descriptor of their layout.
    if (f != nullptr && f->xmlSource == nullptr && isUnicode(f->encoding) &&
        e->databaseLayout == nullptr)
      e->databaseLayout = vhrecorddescriptorcreator_for_file(e, position, 0);
    if (e == task->inputList.tail) break;
  }
}

void vhfileencodingspec_get_chain_encoding(const InputEntry* first, const InputEntry* last,
                                           int* encoding, int* specified, CountedText* name) {
  *encoding = kEncodingAscii;
  *specified = 0;
  // Set before the walk, so the caller has an empty name when no source answers.
  if (name != nullptr) *name = CountedText{0, const_cast<char*>("")};
  // The first plain file or source of kind 1 decides for the whole run. XML sources are passed
  // over, and so the result stays "ASCII", unspecified, for a run of XML files alone.
  for (const InputEntry* e = first; e != nullptr; e = e->next) {
    const FileSourcePart* f = fileSource(e);
    if (f != nullptr && f->xmlSource == nullptr) {
      *encoding = f->encoding;
      *specified = f->encodingGiven == kStateSpecified ? 1 : 0;
      if (name != nullptr) *name = sourceName(f);
      break;
    }
    // A source of this kind carries its encoding in callerFormat; it counts as specified as soon
    // as that is not the default id.
    if (e->sourceKind == 1 && e->sourcePart != nullptr) {
      const auto* caller = static_cast<const CallerSourcePart*>(e->sourcePart);
      *encoding = caller->callerFormat;
      *specified = caller->callerFormat != kEncodingDefaultAscii ? 1 : 0;
      if (name != nullptr && e->sourceName.data != nullptr) *name = e->sourceName;
      break;
    }
    if (e == last) break;
  }
  // Callers get a usable encoding even from a source whose own was never settled.
  if (*encoding == kEncodingDefaultAscii) {
    *encoding = kEncodingAscii;
    *specified = 0;
  }
}

namespace {

// The byte-order mark a linked task's source starts with, looked for with messages below
// severity 32 suppressed; a stop is caught here unless it is message 20 or 77.
int detectQuietly(InputEntry* entry) {
  // Not tested for null: the entry must be a plain file source, as the caller has checked.
  FileSourcePart* file = fileSource(entry);
  // The earlier mode is put back once the guarded part is over, which includes the case where the
  // look at the file was stopped and the stop was caught.
  const int mode = vhperr_get_message_mode();
  vhperr_set_message_mode(2);
  int detected = kEncodingDefaultAscii;
  ErrorFrame frame{};
  // Declining passes the stop on to whoever guards further out; jumping ends the look at the file
  // here. With no message pending the stop is caught too.
  auto handler = [](ErrorFrame*, int*) -> int {
    const MessageRecord* first = vhmsg_first_pending();
    return first != nullptr && (first->number == 20 || first->number == 77) ? kFrameDecline
                                                                            : kFrameJump;
  };
  // After a caught stop the pending messages are thrown away and detected keeps its first value,
  // so a file that cannot be read looks like one without a mark.
  vherrframe_guard(
      frame, handler, nullptr,
      [&] {
        unsigned char bytes[4];
        // A pipe could not be read again by the task that reads the layouts' data.
        detected = vhfileencodingspec_detect_bom(bytes, vhinputfilespec_peek(file, 0, bytes, 4));
      },
      [&] { vhmsg_discard_pending(); });
  vhperr_set_message_mode(mode);
  // Kept in the source because vhfileencodingspec_source_bom_skip takes the number of bytes to
  // skip from it.
  file->detectedEncoding = detected;
  return detected;
}

}  // namespace

// Finds the encoding of a linked task's plain files before they are resolved in the usual way. If
// the task has no such file, the result is kEncodingDefaultAscii, unspecified, unlike
// vhfileencodingspec_get_chain_encoding, which then gives "ASCII".
void vhfileencodingspec_linked_task_encoding(TaskDefinition* task, int sourcesReadable,
                                             int* encoding, int* specified, CountedText* name) {
  int result = kEncodingDefaultAscii;
  int state = 0;
  int lastKnown = kEncodingDefaultAscii;
  int detected = kEncodingDefaultAscii;
  bool seen = false;
  bool neededDetection = false;
  bool settled = false;
  if (name != nullptr) *name = CountedText{0, const_cast<char*>("")};
  // The walk goes on until a source settles the question. State and name follow the source looked
  // at last, while lastKnown keeps the latest encoding that was named.
  for (InputEntry* e = task->inputList.head; e != nullptr && !settled; e = e->next) {
    FileSourcePart* f = fileSource(e);
    if (f != nullptr && f->xmlSource == nullptr) {
      seen = true;
      result = f->encoding;
      state = f->encodingGiven;
      if (name != nullptr) *name = sourceName(f);
      if (f->encoding != kEncodingDefaultAscii) lastKnown = f->encoding;
      // The file itself has to be looked at when it is to have a mark and the named encoding
      // leaves the byte order, or everything, open. A UTF-16LE source with the option set needs no
      // look.
      const bool needs = f->byteOrderMark != 0 &&
                         (f->encoding == kEncodingUtf16 || f->encoding == kEncodingUtf32 ||
                          f->encoding == kEncodingDefaultAscii);
      if (needs) {
        neededDetection = true;
        detected = detectQuietly(e);
        settled = detected != kEncodingDefaultAscii;
      } else {
        settled = true;
      }
    }
    if (e == task->inputList.tail) break;
  }
  if (seen) {
    // A mark that was found goes before the named encoding. UTF-16 with the mark FF FE gives
    // UTF-16LE; without a mark b is UTF-16 itself and is settled as UTF-16BE.
    const int b = detected == kEncodingDefaultAscii ? lastKnown : detected;
    result = vhfileencodingspec_settle_byte_order(b, lastKnown);
    if (neededDetection && detected == kEncodingDefaultAscii) {
      // The missing mark is an error when the sources are not readable. Otherwise a named encoding
      // stands, and UTF-8 is assumed when none was named.
      if (sourcesReadable == 0) {
        result = kEncodingAscii;
        state = 0;
        vhperr(kMsgLinkedNoBom, 32, nullptr, 0);
      } else if (result == kEncodingDefaultAscii) {
        result = kEncodingUtf8;
      }
    }
  }
  *encoding = result;
  *specified = state == kStateSpecified ? 1 : 0;
}

// Returns a new block from vhgtmef with the converted text and leaves the input bytes alone. A
// text that cannot be converted gives null and a count of -1, so callers must test for null before
// they use the block.
unsigned char* vhfileencodingspec_convert(const unsigned char* bytes, int length, int from, int to,
                                          int* converted) {
  // Values that merely stand for an encoding to be found later must be resolved before this call.
  // An unsettled UTF-16 or UTF-32 is accepted and treated as big-endian by iconvName.
  if (from == kEncodingDefaultAscii || to == kEncodingDefaultAscii ||
      to == kTargetEncodingFromSource || to == kTargetEncodingDefault || from < 0 ||
      from >= kEncodingCount || to < 0 || to >= kEncodingCount)
    reportInternalError(__FILE__, __LINE__);
  std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
  // Equal encodings give a plain copy, with no check that the bytes are valid in them.
  if (from != to) {
    // EBCDIC goes through "ASCII" by the code page's table.
    int source = from;
    // EBCDIC to UTF-16LE takes two steps: the table turns the bytes into "ASCII", then iconv
    // widens them. From one EBCDIC page to another both tables are used and iconv is left out, as
    // source and target are then equal.
    if (isEbcdicCodePage(source)) {
      const unsigned char* table = ebcdicAsciiTable(source, true);
      for (char& c : text) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
      source = kEncodingAscii;
    }
    const int target = isEbcdicCodePage(to) ? kEncodingAscii : to;
    if (source != target) {
      std::string out;
      // This also fails for a character that the single-byte set in the middle lacks, for instance
      // a UTF-8 text with the euro sign on its way to an EBCDIC page.
      if (!iconvConvert(reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()), source, target, out)) {
        *converted = -1;
        return nullptr;
      }
      text.swap(out);
    }
    if (isEbcdicCodePage(to)) {
      const unsigned char* table = ebcdicAsciiTable(to, false);
      for (char& c : text) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
    }
  }
  // The extra byte holds a closing zero that the count leaves out. In UTF-16 or UTF-32 the text
  // has zero bytes of its own, so its end must be taken from the count.
  auto* block = static_cast<unsigned char*>(vhgtmef(static_cast<int64_t>(text.size()) + 1));
  std::memcpy(block, text.data(), text.size());
  block[text.size()] = 0;
  *converted = static_cast<int>(text.size());
  return block;
}

namespace {

// One character of a pair in the encoding; a text that cannot be converted stays as given.
unsigned char* pairCharacter(const char* text, int length, int encoding, int32_t* converted) {
  // The text is read as "ASCII", one character for each byte, whatever the locale is.
  int n = 0;
  unsigned char* bytes = vhfileencodingspec_convert(reinterpret_cast<const unsigned char*>(text),
                                                    length, kEncodingAscii, encoding, &n);
  if (bytes == nullptr) {
    // The fallback keeps the given bytes, so the pair still exists and its length is that of the
    // original text.
    bytes = static_cast<unsigned char*>(vhgtmef(length + 1));
    std::memcpy(bytes, text, static_cast<size_t>(length));
    n = length;
  }
  *converted = n;
  return bytes;
}

}  // namespace

// Builds one of two forms. Form 0 is a pair of tables indexed by the opening byte, used when each
// opening and closing is one byte; form 1 is a list in the given order.
EncodedCharacterPairs* vhfileencodingspec_encode_character_pairs(const TextListNode* pairs,
                                                                 int encoding) {
  auto* result = static_cast<EncodedCharacterPairs*>(vhgtmef(sizeof(EncodedCharacterPairs)));
  // The tables must start at zero: present then says "no" for each byte that opens no pair, and
  // vhfileencodingspec_character_pairs_equal can compare them as whole blocks.
  std::memset(static_cast<void*>(result), 0, sizeof(EncodedCharacterPairs));
  result->width = CharacterEncodingHelper::getCodeUnitSize(encoding);
  // tail points at the link to fill next, first the list's head, so pairs are appended in order
  // without a special case for the first.
  EncodedCharacterPair** tail = &result->list;
  bool singleBytes = result->width == 1;
  for (const TextListNode* node = pairs; node != nullptr; node = node->next) {
    auto* pair = static_cast<EncodedCharacterPair*>(vhgtmef(sizeof(EncodedCharacterPair)));
    // A node without a second text encloses with the same character on both sides, such as a
    // quotation mark.
    const char* closing = node->secondText != nullptr ? node->secondText : node->text;
    const int closingLength =
        node->secondText != nullptr ? static_cast<int>(std::strlen(node->secondText)) : node->length;
    pair->opening = pairCharacter(node->text, node->length, encoding, &pair->openingLength);
    pair->closing = pairCharacter(closing, closingLength, encoding, &pair->closingLength);
    pair->next = nullptr;
    // One longer character moves all pairs to the list form. In UTF-8 the byte AB becomes C2 AB,
    // two bytes, so a pair with it cannot be looked up by a single byte.
    if (pair->openingLength != 1 || pair->closingLength != 1) singleBytes = false;
    *tail = pair;
    tail = &pair->next;
  }
  if (singleBytes) {
    result->form = 0;
    for (EncodedCharacterPair* pair = result->list; pair != nullptr; pair = pair->next) {
      // The bytes are unsigned, so they can serve as an index from 0 to 255. If two pairs share an
      // opening, the later one's closing stands.
      result->present[pair->opening[0]] = 1;
      result->closingOf[pair->opening[0]] = pair->closing[0];
    }
    // The tables now hold everything, so form 0 has no list. An empty set of pairs in a
    // single-byte encoding also ends here, with all of present at 0.
    result->list = nullptr;
  } else {
    result->form = 1;
  }
  return result;
}

int vhfileencodingspec_character_pairs_equal(const EncodedCharacterPairs* a,
                                             const EncodedCharacterPairs* b) {
  // Covers two null sets, which are equal; one null set against a real one is not.
  if (a == b) return 1;
  if (a == nullptr || b == nullptr || a->form != b->form || a->width != b->width) return 0;
  // The order in which the pairs were given has left no trace in the tables, so it does not matter
  // here.
  if (a->form == 0)
    return std::memcmp(a->present, b->present, sizeof a->present) == 0 &&
                   std::memcmp(a->closingOf, b->closingOf, sizeof a->closingOf) == 0
               ? 1
               : 0;
  // In the list form the order counts: the same pairs in another order are unequal.
  const EncodedCharacterPair* p = a->list;
  const EncodedCharacterPair* q = b->list;
  for (; p != nullptr && q != nullptr; p = p->next, q = q->next) {
    // The lengths are compared first, which keeps each memcmp within both texts.
    if (p->openingLength != q->openingLength || p->closingLength != q->closingLength ||
        std::memcmp(p->opening, q->opening, static_cast<size_t>(p->openingLength)) != 0 ||
        std::memcmp(p->closing, q->closing, static_cast<size_t>(p->closingLength)) != 0)
      return 0;
  }
  // Both lists must end together; otherwise one has pairs that the other lacks.
  return p == nullptr && q == nullptr ? 1 : 0;
}

void vhfileencodingspec_copy_bom(TargetFilePart* to, const TargetFilePart* from) {
  // The mark goes across as already worked out by vhfileencoding_resolve_output. The encoding and
  // the mark option of the receiving target stay as they are.
  std::memcpy(to->bomBytes, from->bomBytes, sizeof to->bomBytes);
  to->bomLength = from->bomLength;
}

void vhfileencodingspec_drop_utf8_bom(const unsigned char** text, int* length) {
  // The caller's pointer is moved past the mark and no bytes are shifted, so a block that is to be
  // released later must be remembered by its old start. A text of just the mark becomes empty.
  if (*length > 2 && std::memcmp(*text, kBomUtf8, 3) == 0) {
    *text += 3;
    *length -= 3;
  }
}

// The number of bytes to pass over at the start of the file before its first record, or 0.
int vhfileencodingspec_source_bom_skip(const InputEntry* entry) {
  FileSourcePart* file = fileSource(entry);
  if (file == nullptr) return 0;
  // With the option set the file was looked at earlier, so the answer comes from detectedEncoding
  // without another read; it is 0 when no mark was found then.
  if (file->byteOrderMark != 0) return vhfileencodingspec_bom_length(file->detectedEncoding);
  // A stream file that starts with the mark of its own encoding is read behind it: the mark
  // says how the lines are written and is no character of the first one. Other organisations
  // keep every byte, as their records are counted from the file's start. A source that names
  // no record format is read as lines.
  const uint32_t format = static_cast<const SourceSpecification*>(entry->sourcePart)->recordFormat;
  if (format != kFormatStream && format != kFormatStreamTerminated && format != kFormatNotGiven)
    return 0;
  if (file->xmlSource != nullptr) return 0;
  // Encodings without a mark, "ASCII" among them, end here before the file is touched.
  const int length = vhfileencodingspec_bom_length(file->encoding);
  if (length == 0) return 0;
  unsigned char bytes[4];
  // A pipe is not looked at, as for the byte-order-mark option: its bytes are read once.
  const int got = vhinputfilespec_peek(file, 0, bytes, length);
  // A file shorter than the mark fails on the count, and the bytes it did not fill are not
  // compared. A UTF-8 source starting with EF BB BF gives 3; the same source starting with FF FE
  // gives 0.
  return got == length &&
                 std::memcmp(bytes, vhfileencodingspec_bom_bytes(file->encoding),
                             static_cast<size_t>(length)) == 0
             ? length
             : 0;
}

// Wraps a field's value in a conversion from the file's encoding to the one used for processing.
// Null means that no conversion is needed or an encoding is unknown, and the caller goes on with
// the field it has; dataChanged tells the same as 0 or 1.
FieldDefinition* vhfileencodingspec_check_input_field(FieldDefinition* field,
                                                      int32_t attributeFlags,
                                                      int32_t fileEncoding,
                                                      int32_t processingEncoding,
                                                      int32_t* dataChanged) {
  *dataChanged = 0;
  if (field == nullptr || fileEncoding == kEncodingDefaultAscii ||
      processingEncoding == kEncodingDefaultAscii || fileEncoding == processingEncoding) {
    return nullptr;
  }
  FieldDefinition* converted = nullptr;
  vh_new_value_field(&converted);
  // The new field's value is built over that of the given field, which is itself left unchanged.
  converted->value.value = vh_make_encode_enclosed_value(
      vhgvnfld(field, nullptr), fileEncoding, fileEncoding, processingEncoding,
      processingEncoding, (attributeFlags & kInputFieldEnclosed) != 0 ? 1 : 0,
      (attributeFlags & kInputFieldPerElement) != 0 ? 1 : 0);
  *dataChanged = 1;
  return converted;
}

namespace {

constexpr int kPositionalPart = 1;
constexpr int kDelimitedPart = 2;
constexpr int kCharacterType = 0;

// The encoding id, descriptor and data type of a layout field's position part.
struct FieldEncodingPlace {
  // Both pointers lead into the field's own position part, so writing through them changes the
  // field. They let the callers treat positional and delimited fields alike.
  int32_t* encoding;
  void** descriptor;
  int32_t dataType;
};

FieldEncodingPlace encodingPlace(FieldDefinition* field) {
  PositionPart* part = field->layout.positionPart;
  if (part != nullptr && part->subKind == kPositionalPart)
    return {&part->positional.encoding, &part->positional.formatSettings,
            part->positional.dataType};
  if (part != nullptr && part->subKind == kDelimitedPart)
    return {&part->delimited.encoding, &part->delimited.formatSettings,
            part->delimited.dataType};
  // A field with neither sort of position part must not get here;
  // vhfileencodingspec_override_field_encoding tests for that before it asks for the place.
  vhinterr("FileEncodingSpecHelper", 1);
  return {};
}

}  // namespace

// Sets the encoding id and the descriptor built for it together, so that the two agree. The field
// must be of the character type; anything else is an internal error.
void vhfileencodingspec_apply_field_encoding(FieldDefinition* field, int32_t encoding) {
  FieldEncodingPlace place = encodingPlace(field);
  if (place.dataType != kCharacterType) vhinterr("FileEncodingSpecHelper", 2);
  // The present descriptor is handed over by address, and the pointer found there afterwards is
  // stored back in the field.
  auto* descriptor = static_cast<FieldEncodingDescriptor*>(*place.descriptor);
  makeCharEncodingDescriptor(static_cast<EncodingEnum>(encoding), &descriptor);
  *place.descriptor = descriptor;
  *place.encoding = encoding;
}

void vhfileencodingspec_override_field_encoding(FieldDefinition* field, TaskDefinition* task) {
  // The fields of an XML layout hold the document's values as its reader puts them (a text
  // says the document's encoding); the fields of the other sources beside it are read in their
  // files' encoding as in any task (a key over both keeps its encoding, vhkydsc).
  if (field == nullptr || field->kind != 2 || task == nullptr ||
      vhsourcefields_xml_built(field) != 0)
    return;
  // Tested here because encodingPlace treats a missing or other position part as an internal
  // error, while for this function it is an ordinary field to leave alone.
  const PositionPart* part = field->layout.positionPart;
  if (part == nullptr || (part->subKind != kPositionalPart && part->subKind != kDelimitedPart))
    return;
  FieldEncodingPlace place = encodingPlace(field);
  if (place.dataType != kCharacterType) return;
  int f = kEncodingDefaultAscii, specified = 0;
  CountedText source{0, nullptr};
  vhfileencodingspec_get_chain_encoding(task->inputList.head, task->inputList.tail, &f,
                                        &specified, &source);
  if (f == kEncodingDefaultAscii) return;
  // Settled against itself, an open UTF-16 or UTF-32 becomes big-endian, so the comparisons below
  // deal with a definite byte order.
  f = vhfileencodingspec_settle_byte_order(f, f);
  // g keeps what the field really says, since the cases below treat an unnamed encoding
  // differently from a named "ASCII"; named is used for comparing alone.
  const int g = *place.encoding;
  // A field that names no encoding is read in the default, "ASCII".
  const int named = g == kEncodingDefaultAscii ? kEncodingAscii : g;
  if (named == f) return;
  // Files whose encoding writes ASCII as it stands (UTF-8, the locale's) keep the bytes of a
  // field naming none or a compatible encoding: read as UTF-8 text, the task's constants beyond
  // ASCII (taken in the locale's characters) would no longer match them.
  if (!vh_encoding_is_foreign_text(f) && vhfileencodingspec_are_compatible(named, f) != 0) return;
  bool overridden = false, reported = false;
  // A field in UTF-16 over a file specified as UTF-16LE takes over the file's encoding silently,
  // as the two are compatible. Over a file specified as UTF-8 it is overridden too, but with a
  // message.
  if (g == kEncodingUtf16 || g == kEncodingUtf32) {
    if (specified != 0) {
      overridden = true;
      // When the file's encoding was not specified, the field keeps its own and its descriptor is
      // merely given a byte order, here big-endian unless f is the little-endian form of the same
      // width.
      reported = vhfileencodingspec_are_compatible(g, f) == 0;
    } else if (*place.descriptor != nullptr) {
      static_cast<FieldEncodingDescriptor*>(*place.descriptor)->characterByteOrder =
          CharacterEncodingHelper::isNativeByteOrder(
              static_cast<EncodingEnum>(vhfileencodingspec_settle_byte_order(g, f)));
    }
  } else if (g == kEncodingDefaultAscii) {
    // (Not where the task reads its records' text on its own roads: vh_records_text_encoding.)
    overridden = *place.descriptor == nullptr && vh_records_text_encoding(task) == f;
  } else if (specified != 0 && part->subKind == kDelimitedPart) {
    // The text between the records' delimiters is in the records' encoding. (A field at a fixed
    // place naming an encoding of its own may hold text of it amid the records' own: it keeps
    // it.)
    overridden = true;
    reported = f != g;
  }
  if (!overridden) return;
  vhfileencodingspec_apply_field_encoding(field, f);
  // Reported after the change, which is why the message takes the field's earlier encoding from g
  // and not from the field.
  if (reported) {
    const char* fileName = nameOf(f);
    const char* fieldEncoding = nameOf(g);
    vhperr(kMsgFileOverridesField, 2, nullptr, 4, kInsertText, fileName,
           len(fileName), kInsertText, source.data != nullptr ? source.data : "", source.length,
           kInsertText, fieldEncoding, len(fieldEncoding), kInsertText, field->name.data,
           field->name.length);
  }
}
