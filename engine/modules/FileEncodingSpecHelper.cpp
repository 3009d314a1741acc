// File encodings and byte-order marks; see FileEncodingSpecHelper.h.
#include "engine/modules/FileEncodingSpecHelper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "common/Generic/Utilities/CharacterEncodingHelper.h"
#include "common/Generic/Utilities/EncodingEnum.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhrc.h"
#include "engine/definitions/DefinitionRecords.h"
#include "engine/definitions/TaskDefinition.h"
#include "engine/definitions/vhsrctyp.h"

namespace {

// Settles source encodings first, then compares them in pairs, then derives each target's encoding
// from them. The steps share the encoding and encodingGiven fields of the file parts: resolving an
// input writes them, and the source check and the output step read them, so inputs must be
// resolved before either. Problems go out through vhperr, and once the severity is above 2 the
// later steps stop early or just fill in ASCII.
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

constexpr int kStateSpecified = 1;
constexpr int kStateDefaulted = 2;
constexpr int kOrganisationIndexed = 2;

const unsigned char kBomUtf8[] = {0xEF, 0xBB, 0xBF};
const unsigned char kBomUtf16BE[] = {0xFE, 0xFF};
const unsigned char kBomUtf16LE[] = {0xFF, 0xFE};
const unsigned char kBomUtf32BE[] = {0x00, 0x00, 0xFE, 0xFF};
const unsigned char kBomUtf32LE[] = {0xFF, 0xFE, 0x00, 0x00};

// Relies on the Unicode ids forming one unbroken range from kEncodingUtf8 to kEncodingUtf32LE.
bool isUnicode(int id) { return id >= kEncodingUtf8 && id <= kEncodingUtf32LE; }

// The family of an encoding for the compatibility relation.
int family(int id) {
  // UTF-8, local and ASCII form one family without byte order; 0 means no family, so such an id is
  // compatible with itself alone.
  if (id == kEncodingUtf8 || id == kEncodingLocal || id == kEncodingAscii) return 1;
  if (id >= kEncodingUtf16 && id <= kEncodingUtf16LE) return 2;
  if (id >= kEncodingUtf32 && id <= kEncodingUtf32LE) return 3;
  return 0;
}

// Null means that the entry is not a file source, and callers skip it. sourceKind and specKind are
// tested before the casts because they tell which structure the pointers lead to.
FileSourcePart* fileSource(const InputEntry* entry) {
  if (entry == nullptr || entry->sourceKind != 2 || entry->sourcePart == nullptr) return nullptr;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  return spec->specKind == 1 ? static_cast<FileSourcePart*>(spec->specPart) : nullptr;
}

FileTargetPart* fileTarget(const OutputEntry* entry) {
  if (entry == nullptr || entry->targetSpecification == nullptr) return nullptr;
  const TargetSpecification* spec = entry->targetSpecification;
  return spec->specKind == 1 ? static_cast<FileTargetPart*>(spec->specPart) : nullptr;
}

// An id without a name gives an empty text, so len() can measure the result without a null test.
const char* nameOf(int id) {
  const char* name = CharacterEncodingHelper::getEncodingName(id);
  return name != nullptr ? name : "";
}

int len(const char* text) { return static_cast<int>(std::strlen(text)); }

// Up to 4 bytes from the start of a regular file, not consumed; pipes and devices are not peeked.
int peek(const FileSourcePart* file, unsigned char* bytes) {
  if (file->name == nullptr || file->nameLength <= 0) return 0;
  // The name is counted, while stat and open need a terminated string.
  const std::string name(file->name, static_cast<size_t>(file->nameLength));
  // A named pipe is not opened here: the input's own open would wait for a second writer.
  struct stat info;
  if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
  // The path may lead to something else by the time it is opened. O_NONBLOCK keeps the open from
  // waiting on a pipe, and the fstat below repeats the regular-file test on what was really
  // opened.
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return 0;
  int n = 0;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
    // A short file gives fewer than 4 bytes; a failed read gives -1 and counts as 0, like an empty
    // file.
    const ssize_t got = pread(fd, bytes, 4, 0);
    n = got > 0 ? static_cast<int>(got) : 0;
  }
  close(fd);
  return n;
}

}  // namespace

int vhfileencodingspec_detect_bom(const unsigned char* b, int n) {
  if (n == 4) {
    // The UTF-32LE mark starts with the two bytes of the UTF-16LE mark, so it must be tested
    // first: FF FE 00 00 is UTF-32LE, while FF FE 41 00 falls through to UTF-16LE.
    if (std::memcmp(b, kBomUtf32LE, 4) == 0) return kEncodingUtf32LE;
    if (std::memcmp(b, kBomUtf32BE, 4) == 0) return kEncodingUtf32BE;
    if (std::memcmp(b, kBomUtf8, 3) == 0) return kEncodingUtf8;
    if (std::memcmp(b, kBomUtf16BE, 2) == 0) return kEncodingUtf16BE;
    if (std::memcmp(b, kBomUtf16LE, 2) == 0) return kEncodingUtf16LE;
    return kEncodingDefaultAscii;
  }
  if (n == 3) return std::memcmp(b, kBomUtf8, 3) == 0 ? kEncodingUtf8 : kEncodingDefaultAscii;
  if (n == 2) {
    if (std::memcmp(b, kBomUtf16BE, 2) == 0) return kEncodingUtf16BE;
    if (std::memcmp(b, kBomUtf16LE, 2) == 0) return kEncodingUtf16LE;
  }
  return kEncodingDefaultAscii;
}

// The bytes are static and not terminated, and the UTF-32 marks contain zero bytes, so the length
// must come from vhfileencodingspec_bom_length.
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

// Must cover the same ids as vhfileencodingspec_bom_bytes: a length above 0 for an id without
// bytes would make the copy in vhfileencoding_resolve_output read from null.
int vhfileencodingspec_bom_length(int encoding) {
  switch (encoding) {
    case kEncodingUtf8: return 3;
    case kEncodingUtf16LE: case kEncodingUtf16BE: return 2;
    case kEncodingUtf32LE: case kEncodingUtf32BE: return 4;
    default: return 0;
  }
}

// The relation is symmetric but not transitive: UTF-16 goes with both UTF-16LE and UTF-16BE, yet
// those two do not go with each other.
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

// UTF-16 against UTF-16LE gives UTF-16LE, but against UTF-8, or against no encoding at all, it
// gives UTF-16BE.
int vhfileencodingspec_settle_byte_order(int encoding, int other) {
  if (encoding == kEncodingUtf16)
    return other == kEncodingUtf16LE ? kEncodingUtf16LE : kEncodingUtf16BE;
  if (encoding == kEncodingUtf32)
    return other == kEncodingUtf32LE ? kEncodingUtf32LE : kEncodingUtf32BE;
  return encoding;
}

void vhfileencoding_resolve_input(InputEntry* entry, int) {
  FileSourcePart* file = fileSource(entry);
  if (file == nullptr) return;
  const auto* spec = static_cast<const SourceSpecification*>(entry->sourcePart);
  const uint32_t format = spec->recordFormat;
  const char* name = file->name != nullptr ? file->name : "";
  const int nameLength = file->name != nullptr ? file->nameLength : 0;
  if (file->byteOrderMark != 0 &&
      (file->organisation == kOrganisationIndexed || format == 8 || format == 9 ||
       format == 11 || format == 12 || format == 16)) {
    vhperr(kMsgSourceCannotHaveBom, 32, nullptr, 1, kInsertText, name, nameLength);
  }
  // The encoding may stay kEncodingDefaultAscii here; vhfileencodingspec_check_sources passes over
  // such sources.
  if (vhrc_severity() > 2) return;
  if (file->xmlSource != nullptr) return;  // XML sources settle their own
  int detected = kEncodingDefaultAscii;
  bool skipGiven = false;
  if (file->byteOrderMark != 0) {
    unsigned char bytes[4];
    // bytes is not initialised. When peek returns 0, as for a pipe, the detection reads none of it
    // and the source is reported as having no mark.
    detected = vhfileencodingspec_detect_bom(bytes, peek(file, bytes));
    file->detectedEncoding = detected;
    if (detected == kEncodingDefaultAscii) {
      vhperr(kMsgNoBom, 32, nullptr, 1, kInsertText, name, nameLength);
      skipGiven = true;
    }
  }
  const int given = file->encoding;
  if (!skipGiven) {
    // Without a given encoding the mark decides and counts as specified: EF BB BF gives UTF-8 with
    // kStateSpecified. With no mark either, the default stays until the end of the function.
    if (given == kEncodingDefaultAscii) {
      file->encoding = detected;
      if (detected != kEncodingDefaultAscii) file->encodingGiven = kStateSpecified;
    } else {
      if (detected != kEncodingDefaultAscii) {
        if (vhfileencodingspec_are_compatible(given, detected) != 0) {
          // The pair is compatible by family but not the same, so a message of severity 2 is
          // issued; the given encoding is still the one kept.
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
      // The given encoding wins even over an incompatible mark, which adds just the byte order:
      // UTF-16 with the mark FF FE becomes UTF-16LE.
      file->encoding = vhfileencodingspec_settle_byte_order(given, detected);
    }
  } else if (given != kEncodingDefaultAscii) {
    // Even after the missing-mark message the byte order is settled, so UTF-16 becomes UTF-16BE.
    file->encoding = vhfileencodingspec_settle_byte_order(given, kEncodingDefaultAscii);
  }
  if (given != kEncodingDefaultAscii) file->encodingGiven = kStateSpecified;
  // kStateDefaulted keeps this ASCII apart from a specified one, a difference the source check
  // reports.
  if (file->encoding == kEncodingDefaultAscii) {
    file->encoding = kEncodingAscii;
    file->encodingGiven = kStateDefaulted;
  }
}

void vhfileencodingspec_check_sources(TaskDefinition* task) {
  if (vhrc_severity() > 2) return;
  InputList* list = &task->inputList;
  for (InputEntry* a = list->head; a != nullptr; a = a->next) {
    const FileSourcePart* fa = fileSource(a);
    if (fa != nullptr && fa->xmlSource == nullptr && fa->encoding != kEncodingDefaultAscii) {
      // Starting after a visits each pair once. Comparing neighbours would not do, because
      // compatibility is not transitive.
      for (InputEntry* b = a->next; b != nullptr; b = b->next) {
        const FileSourcePart* fb = fileSource(b);
        // A differing state is enough for a conflict: a source defaulted to ASCII clashes with one
        // specified as ASCII.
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
            // One of the two is specified here: resolving gives kStateDefaulted only together with
            // ASCII, so two defaulted sources agree and never get this far.
            const FileSourcePart* unspecified = fa->encodingGiven == kStateSpecified ? fb : fa;
            const FileSourcePart* specified = unspecified == fa ? fb : fa;
            const char* es = nameOf(specified->encoding);
            vhperr(kMsgUnspecifiedDiffers, 32, nullptr, 3, kInsertText, unspecified->name,
                   unspecified->nameLength, kInsertText, es, len(es), kInsertText,
                   specified->name, specified->nameLength);
          }
        }
        if (b == list->tail) break;
      }
    }
    if (a == list->tail) break;
  }
}

void vhfileencoding_resolve_output(TaskDefinition* task, OutputEntry* entry) {
  FileTargetPart* target = fileTarget(entry);
  if (target == nullptr) return;
  int code = target->encoding;
  const bool xml = target->xmlFlag != 0;
  // Taken before code is replaced below. kTargetEncodingFromSource counts as explicit too.
  const bool explicitEncoding = code != kEncodingDefaultAscii && code != kTargetEncodingDefault;
  if (vhrc_severity() > 2) {
    // Replaces the placeholder codes even in a failed run, so that none of them stays in the
    // target as if it were an encoding id.
    if (code == kEncodingDefaultAscii || code == kTargetEncodingFromSource ||
        code == kTargetEncodingDefault)
      target->encoding = kEncodingAscii;
    return;
  }
  const char* name = target->name != nullptr ? target->name : "";
  const int nameLength = target->name != nullptr ? target->nameLength : 0;
  if (code == kEncodingUtf16 || code == kEncodingUtf32 || code == kEncodingDefaultAscii ||
      code == kTargetEncodingFromSource) {
    int s = kEncodingDefaultAscii, x = kEncodingDefaultAscii;
    bool sSpecified = false, sFound = false, xFound = false;
    // Finds the first non-XML file source (s) and the first XML one (x); the target then follows
    // the source of its own kind.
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
    const int reference = xml ? x : s;
    const bool specified = xml ? true : sSpecified;
    if (code == kEncodingUtf16 || code == kEncodingUtf32) {
      // A UTF-16 target becomes UTF-16LE if that source is UTF-16LE, and UTF-16BE if there is no
      // such source.
      code = vhfileencodingspec_settle_byte_order(code, reference);
    } else {
      // Taking over an encoding that was itself just defaulted is an error. With no source to
      // follow, the target becomes ASCII without a message.
      if (code == kTargetEncodingFromSource && reference != kEncodingDefaultAscii && !specified)
        vhperr(kMsgSourceUndefined, 32, nullptr, 0);
      code = reference == kEncodingDefaultAscii ? kEncodingAscii : reference;
    }
  } else if (code == kTargetEncodingDefault) {
    code = kEncodingAscii;
    if (xml) vhperr(kMsgXmlNeedsEncoding, 32, nullptr, 0);
  }
  target->encoding = code;
  target->bomLength = 0;
  if (xml) {
    // An XML target drops a requested mark without a message.
    target->byteOrderMark = 0;
  } else if (target->byteOrderMark != 0) {
    if (isUnicode(code)) {
      const int n = vhfileencodingspec_bom_length(code);
      // Needs the byte order settled above, since plain UTF-16 and UTF-32 have no mark bytes.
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
      // An input that is not a file counts as ASCII if bit 8 of its type is set; otherwise it
      // takes the target's code and so cannot differ.
      const int s = f != nullptr ? f->encoding : (types & 8) != 0 ? kEncodingAscii : code;
      if (s != code) {
        // Equality is required, not mere compatibility. A difference passes only for an XML source
        // when the target was left to default and came out as ASCII; a plain UTF-8 source with the
        // same target is reported.
        const bool fails = explicitEncoding || code != kEncodingAscii ||
                           (f != nullptr && f->xmlSource == nullptr);
        if (fails) {
          vhperr(kMsgReformatRequired, 32, nullptr, 0);
          // One message per target is enough, however many sources differ.
          break;
        }
      }
      if (e == task->inputList.tail) break;
    }
  }
}
