// More value, text and descriptor services; see vhvalsvc2.h.
#include "engine/conversions/vhvalsvc2.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/Generic/Utilities/CNumberText.h"
#include "engine/api/InvocationContext.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhinvoc.h"
#include "engine/api/vhlist.h"
#include "engine/api/vhmem.h"
#include "engine/definitions/FieldRecords.h"
#include "engine/definitions/RecLevelProcInfo.h"
#include "engine/definitions/vhdefalloc.h"
#include "engine/sort/vhdasrsa.h"
#include "engine/sort/vhinmsrt.h"

namespace {

// Turns numbers into constant operands, reads doubles from text, and copies, compares or releases
// small engine records. The three vhmodvnl functions rewrite a caller's operand in place: vhmodvnl
// picks the integer or double form, each builds a constant of the magnitude, and setSigned hangs
// it on the operand, under a negation if needed. Literal and file specifications get their own
// null-terminated text copies. The alternate-zoned settings and the default sort state live in the
// invocation's context, so those calls act on state shared across it.
constexpr int32_t kIntegerConstant = 3;
constexpr int32_t kBinaryConstant = 6;
constexpr int32_t kDoubleCode = 11;
constexpr int32_t kNegation = 5;

// The operand becomes the magnitude, or its negation.
void setSigned(ValueSpec* operand, ConditionOperand* magnitude, bool negative) {
  auto* constant = static_cast<ValueSpec*>(vhgtmps(sizeof(ValueSpec)));
  std::memset(constant, 0, sizeof *constant);
  constant->valueKind = 1;
  constant->node = magnitude;
  // Only the operand's kind and node are rewritten; its other fields, such as the flags, keep what
  // the caller had there.
  if (!negative) {
    operand->valueKind = 1;
    operand->node = magnitude;
    return;
  }
  auto* negation = static_cast<ArithmeticNode*>(vhgtmps(sizeof(ArithmeticNode)));
  std::memset(negation, 0, sizeof *negation);
  // For -5 the operand becomes an arithmetic node of arity 1 whose left side is the constant 5.
  negation->nodeArity = 1;
  negation->op = kNegation;
  negation->left = constant;
  operand->valueKind = 2;
  operand->node = negation;
}

char* copyText(const char* bytes, int32_t length) {
  // One byte more than the length is taken for the terminator, so a length of 0 gives an empty
  // string and the source is not read.
  auto* copy = static_cast<char*>(vhgtmps(length + 1));
  if (length > 0) std::memcpy(copy, bytes, static_cast<size_t>(length));
  copy[length] = '\0';
  return copy;
}

}  // namespace

double vh_text_to_double(const char* text, int32_t length, int32_t* error) {
  // The text is delimited by its length alone, while the conversion needs a terminating null,
  // hence the temporary copy.
  char* copy = static_cast<char*>(vhgtmef(length + 1));
  if (length > 0) std::memcpy(copy, text, static_cast<size_t>(length));
  copy[length] = '\0';
  // The C library sets errno on a range error but does not clear it on success, so an old ERANGE
  // would look like a failure.
  errno = 0;
  char* end = nullptr;
  const double value = c_locale_strtod(copy, &end);
  *error = (end != copy + length || errno == ERANGE || length <= 0) ? 1 : 0;
  // The copy can go only now, since the error test above compares end with an address inside it.
  // For "1.5x", end stops one short and the error is 1, though 1.5 is still returned.
  void* block = copy;
  vhfrmef(&block);
  return value;
}

void vhmodvnl_int(ValueSpec* operand, int32_t value) {
  // The magnitude of -2147483648 is no 32-bit integer constant: it is kept as a double.
  if (value == INT32_MIN) {
    vhmodvnl_double(operand, static_cast<double>(value));
    return;
  }
  ConditionOperand* constant = nullptr;
  vh_new_condition_operand(&constant);
  constant->constantKind = kIntegerConstant;
  constant->repeatCount = 1;
  // Widening before the negation keeps the arithmetic in 64 bits.
  const int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  constant->valueWords[0] = static_cast<uintptr_t>(magnitude);
  setSigned(operand, constant, value < 0);
}

void vhmodvnl_double(ValueSpec* operand, double value) {
  ConditionOperand* constant = nullptr;
  vh_new_condition_operand(&constant);
  constant->constantKind = kBinaryConstant;
  constant->repeatCount = 1;
  auto* bytes = static_cast<double*>(vhgtmps(sizeof(double)));
  *bytes = std::fabs(value);
  // A binary constant is described by three words: type code, byte length and the address of the
  // value, which therefore has to stay allocated as long as the operand.
  constant->valueWords[0] = static_cast<uintptr_t>(kDoubleCode);
  constant->valueWords[1] = sizeof(double);
  constant->valueWords[2] = reinterpret_cast<uintptr_t>(bytes);
  // Negative zero has its sign bit set but gets no negation, so it ends up as plain 0.
  setSigned(operand, constant, std::signbit(value) && value != 0.0);
}

void vhmodvnl(ValueSpec* operand, double value) {
  // The range test comes before the cast, which is undefined for values outside int32_t. The lower
  // bound is exclusive, so -2147483648 goes straight to the double form, as do 2.5 and a NaN,
  // which equals nothing.
  if (std::nearbyint(value) == value && value > -2147483648.0 && value <= 2147483647.0) {
    vhmodvnl_int(operand, static_cast<int32_t>(value));
  } else {
    vhmodvnl_double(operand, value);
  }
}

void* vh_get_alt_zoned_settings() { return vhctx()->altZonedSettings; }

void vh_set_alt_zoned_settings(void* settings) { vhctx()->altZonedSettings = settings; }

bool vh_alt_zoned_mode() { return vh_get_alt_zoned_settings() != nullptr; }

void vh_make_literal_spec(int32_t kind, int32_t length, const char* bytes, LiteralSpec* spec) {
  spec->kind = kind;
  // For another kind only the kind is stored; bytes and length keep their former contents.
  if (kind == 5) {
    spec->bytes = copyText(bytes, length);
    spec->length = length;
  }
}

void vh_make_newline_separator(LiteralSpec* spec) { vh_make_literal_spec(5, 1, "\n", spec); }

EngineList* vh_new_invocation_list() { return vhlist_new(); }

int vh_file_spec_equal(const FileSpec* a, const FileSpec* b) {
  const FileSpecName* x = a->name;
  const FileSpecName* y = b->name;
  if ((x == nullptr) != (y == nullptr)) return 0;
  if (x != nullptr &&
      (x->kind != y->kind || x->attribute != y->attribute || x->length != y->length ||
       std::memcmp(x->bytes, y->bytes, static_cast<size_t>(x->length)) != 0)) {
    return 0;
  }
  const FileSpecPair* p = a->pairs;
  const FileSpecPair* q = b->pairs;
  // The chains are compared in order, so the same pairs in another sequence count as different.
  for (; p != nullptr && q != nullptr; p = p->next, q = q->next) {
    if (p->length != q->length || p->attribute != q->attribute ||
        std::memcmp(p->first, q->first, static_cast<size_t>(p->length)) != 0 ||
        std::memcmp(p->second, q->second, static_cast<size_t>(p->length)) != 0) {
      return 0;
    }
  }
  // The loop stops at the end of the shorter chain; both must have ended for the specifications to
  // be equal.
  return p == nullptr && q == nullptr ? 1 : 0;
}

void vh_file_spec_copy(const FileSpec* from, FileSpec* to) {
  // The target is cleared before the source is read, so the two must not be the same object.
  to->name = nullptr;
  to->pairs = nullptr;
  if (from->name != nullptr) {
    auto* name = static_cast<FileSpecName*>(vhgtmps(sizeof(FileSpecName)));
    *name = *from->name;
    // The structure copy brought over the source's pointer; replacing it makes the name
    // independent of the source's storage.
    name->bytes = copyText(from->name->bytes, from->name->length);
    to->name = name;
  }
  FileSpecPair** tail = &to->pairs;
  for (const FileSpecPair* p = from->pairs; p != nullptr; p = p->next) {
    auto* pair = static_cast<FileSpecPair*>(vhgtmps(sizeof(FileSpecPair)));
    *pair = *p;
    pair->first = copyText(p->first, p->length);
    pair->second = copyText(p->second, p->length);
    pair->next = nullptr;
    *tail = pair;
    tail = &pair->next;
  }
}

int vhmorsl(const RecLevelProcInfo* procedure) {
  switch (procedure->code) {
    case kLevelInputFixed:
    case kLevelInputStream:
    case kLevelInputVariable:
      return 1;  // none of these formats carries a record-limit entry
    default:
      // No value is returned on this path: the function relies on vhinterr not coming back.
      vhinterr("VHMORSL", 1);
  }
}

void vhdellod(int32_t* openCounter, int32_t amount) {
  // The null test must come first, and the subtraction below relies on vhinterr not returning.
  if (openCounter == nullptr || *openCounter == 0) vhinterr("VHDELLOD", 1);
  *openCounter -= amount;
}

void vh_dsort_state_free(DistributionSortState** slot) {
  DistributionSortState** where = slot != nullptr ? slot : &vhinvocation_context()->dsortState;
  DistributionSortState* state = *where;
  // The slot is cleared at the end, so a second call for it stops here and frees nothing twice.
  if (state == nullptr) return;
  vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&state->buckets));
  vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&state->scratch));
  vh_dsort_allocators.freeLarge(reinterpret_cast<void**>(&state->links));
  state->capacity = 0;
  *where = nullptr;
}
