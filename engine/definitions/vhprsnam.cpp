// The parse of a field name given as a text; see vhprsnam.h.
#include "engine/definitions/vhprsnam.h"

#include "engine/api/vhmem.h"
#include "engine/api/vhperr.h"
#include "engine/language/QualifiedNamePart.h"
#include "engine/language/vhkw.h"
#include "engine/language/vhparse.h"
#include "engine/language/vhread.h"
#include "engine/language/vhscan.h"

namespace {

// The text of the token at its location, when it lies on one line.
QualifiedNamePart* partOfToken(const ParserValue& value, const TokenLocation& location) {
  auto* part = static_cast<QualifiedNamePart*>(vhgtmps(sizeof(QualifiedNamePart)));
  *part = QualifiedNamePart{0, nullptr, 0, nullptr};
  // A word token gets its text from vhtokid and its length from first.integer. Other tokens are
  // cut out of the source line.
  if (value.kind == kValueWord) {
    part->text = vhtokid(&value, &location);
    part->length = value.first.integer;
  } else if (location.startLine != nullptr && location.startLine == location.endLine &&
             location.endColumn >= location.startColumn) {
    // Columns count from 1 and the end column is inclusive: a token in columns 3 to 5 starts at
    // text + 2 and has length 3.
    part->text = location.startLine->text + location.startColumn - 1;
    part->length = location.endColumn - location.startColumn + 1;
  }
  // A non-word token that spans lines, or has no line, leaves here with null text and length 0.
  return part;
}

}  // namespace

int vh_parse_name_text(const char* text, int32_t length, QualifiedNamePart** result) {
  *result = nullptr;
  TaskTextReader reader{};
  vhread_add_command_text(&reader, nullptr, text, length);
  vhscan_init();
  ParserValue value{};
  TokenLocation location{};
  const int token = vhscan_next_token(&reader, nullptr, &value, &location);
  QualifiedNamePart* name = nullptr;
  bool qualified = false;
  if (token != kTokenEnd) {
    // The scanner delivers a name as a ready list of parts; a second part in the list makes it
    // qualified.
    if (value.kind == kValueNone && value.first.pointer != nullptr) {
      name = static_cast<QualifiedNamePart*>(value.first.pointer);
      qualified = name->next != nullptr;
    } else if (value.kind != kValueCharacter) {
      name = partOfToken(value, location);
    }
  }
  // The second token is read just to learn whether something follows, and is skipped when the
  // first was already the end.
  ParserValue after{};
  TokenLocation afterAt{};
  const bool more = token != kTokenEnd &&
                    vhscan_next_token(&reader, nullptr, &after, &afterAt) != kTokenEnd;
  vhread_free_lines(&reader);
  if (more || qualified) {
    vhperr(kMsgNotAValidName, 32, nullptr, 1, kInsertText, text, length);
    return 0;
  }
  *result = name;
  // An empty text or a single character also returns 1 with a null *result, so callers must test
  // the pointer too.
  return 1;
}
