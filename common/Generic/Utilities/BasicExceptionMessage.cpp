// Exception messages: the factory forms and the implementation. A message owns its arguments,
// its chained messages and its record information; it never owns the user data.
#include "common/Generic/Utilities/BasicExceptionMessage.h"

#include <stdexcept>
#include <utility>

#include "common/Generic/System/SystemObject.h"
#include "common/Generic/Utilities/BasicExceptionMessageImp.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/Generic/Utilities/RecordInformation.h"

namespace {
// Copies exactly length bytes, so the text needs no terminating NUL and embedded NULs are kept:
// "abcdef" with 3 gives "abc". A null text or a length of zero or less gives an empty string.
std::string counted(const char* text, int length) {
  if (text == nullptr || length <= 0) return std::string();
  return std::string(text, static_cast<size_t>(length));
}

// Each factory form that yields a message ends here; the caller owns the result until it hands it
// on, for example to addChainedMessage.
BasicExceptionMessage* make(int number, std::vector<std::string> arguments, int severity) {
  return new BasicExceptionMessageImp(number, std::move(arguments), severity);
}
}  // namespace

BasicExceptionMessageImp::BasicExceptionMessageImp(int number, std::vector<std::string> arguments,
                                                   int severity)
    : number_(number), arguments_(std::move(arguments)), severity_(severity) {}

// Chained messages delete their own chained messages in turn, so deleting the top one frees the
// whole tree. userData_ is left alone.
BasicExceptionMessageImp::~BasicExceptionMessageImp() {
  for (BasicExceptionMessage* m : chained_) delete m;
  delete recordInformation_;
}

// Makes an independent deep copy, except for the user data. The constructor carries over number,
// arguments and severity; the other fields are copied one by one, so a new field must be added
// here or clones will lose it.
Cloneable* BasicExceptionMessageImp::clone() const {
  auto* copy = new BasicExceptionMessageImp(number_, arguments_, severity_);
  copy->disposition_ = disposition_;
  // Text, code and their flags are copied directly, not through the setters: setSystemErrorCode
  // would mark an unset code as set and replace a text that was set separately.
  copy->systemErrorText_ = systemErrorText_;
  copy->hasSystemErrorText_ = hasSystemErrorText_;
  copy->systemErrorCode_ = systemErrorCode_;
  copy->hasSystemErrorCode_ = hasSystemErrorCode_;
  copy->userFlag_ = userFlag_;
  copy->userValue_ = userValue_;
  // The pointer alone is copied, so original and clone refer to the same user data.
  copy->userData_ = userData_;
  // Both destructors delete their record information, so the clone needs an object of its own.
  if (recordInformation_ != nullptr) copy->recordInformation_ = recordInformation_->clone();
  for (const BasicExceptionMessage* m : chained_) {
    // clone() is typed as returning Cloneable*, hence the cast back. Each call copies that
    // message's own chain too.
    copy->chained_.push_back(dynamic_cast<BasicExceptionMessage*>(m->clone()));
  }
  return copy;
}

std::string BasicExceptionMessageImp::getArgument(int index) const {
  // The negative test must come before the cast, which would turn -1 into a huge unsigned value.
  // With two arguments, 0 and 1 are valid and 2 throws.
  if (index < 0 || static_cast<size_t>(index) >= arguments_.size()) {
    throw std::out_of_range("vector");
  }
  return arguments_[static_cast<size_t>(index)];
}

// The returned message still belongs to this one: the caller must not delete it or use it after
// this one is gone.
ExceptionMessage* BasicExceptionMessageImp::getChainedMessage(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= chained_.size()) {
    throw std::out_of_range("vector");
  }
  return chained_[static_cast<size_t>(index)];
}

// text is overwritten even when none was set, and is then empty; the return value tells "never
// set" from "set to an empty text".
bool BasicExceptionMessageImp::getSystemErrorText(std::string& text) const {
  text = systemErrorText_;
  return hasSystemErrorText_;
}

// Gives 0 and false when no code was set, so a 0 in code means nothing without the return value.
bool BasicExceptionMessageImp::getSystemErrorCode(int& code) const {
  code = systemErrorCode_;
  return hasSystemErrorCode_;
}

// Index order is the order of adding. The destructor deletes each entry, so a message may be added
// once, to one parent only, and must not be deleted by the caller afterwards.
void BasicExceptionMessageImp::addChainedMessage(BasicExceptionMessage* message) {
  chained_.push_back(message);
}

void BasicExceptionMessageImp::setRecordInformation(RecordInformation* information) {
  // Without this test, passing the current pointer again would delete the object and then keep the
  // dangling pointer.
  if (information == recordInformation_) return;
  delete recordInformation_;
  // A null argument thus drops the old information and leaves hasRecordInformation() false.
  recordInformation_ = information;
}

void BasicExceptionMessageImp::setSystemErrorText(const std::string& text) {
  systemErrorText_ = text;
  hasSystemErrorText_ = true;
}

// Replaces a text set earlier. A maker that wants its own wording must set the code first and the
// text after it; the code then stays as it was.
void BasicExceptionMessageImp::setSystemErrorCode(int code) {
  systemErrorCode_ = code;
  hasSystemErrorCode_ = true;
  setSystemErrorText(SystemObject::getErrorText(code));
}

// The argument list is empty, so getArgumentCount() is 0 and getArgument(0) throws.
BasicExceptionMessage* BasicExceptionMessage::create(int number, int severity) {
  return make(number, {}, severity);
}

BasicExceptionMessage* BasicExceptionMessage::create(int number, const std::string& a1,
                                                     int severity) {
  return make(number, {a1}, severity);
}

// Inserts keep their order: a1 is argument 0 and a2 is argument 1.
BasicExceptionMessage* BasicExceptionMessage::create(int number, const std::string& a1,
                                                     const std::string& a2, int severity) {
  return make(number, {a1, a2}, severity);
}

BasicExceptionMessage* BasicExceptionMessage::create(int number, const std::string& a1,
                                                     const std::string& a2, const std::string& a3,
                                                     int severity) {
  return make(number, {a1, a2, a3}, severity);
}

BasicExceptionMessage* BasicExceptionMessage::create(int number, const std::string& a1,
                                                     const std::string& a2, const std::string& a3,
                                                     const std::string& a4, int severity) {
  return make(number, {a1, a2, a3, a4}, severity);
}

// An int after the first text selects this form: create(7, "abc", 2, 1) makes message 7 with the
// insert "ab" and severity 1.
BasicExceptionMessage* BasicExceptionMessage::create(int number, const char* t1, int l1,
                                                     int severity) {
  return make(number, {counted(t1, l1)}, severity);
}

BasicExceptionMessage* BasicExceptionMessage::create(int number, const char* t1, int l1,
                                                     const char* t2, int l2, int severity) {
  return make(number, {counted(t1, l1), counted(t2, l2)}, severity);
}

// Each text is cut by its own count. A null or empty one still takes its place as an empty insert,
// so t3 is argument 2 whatever t2 holds.
BasicExceptionMessage* BasicExceptionMessage::create(int number, const char* t1, int l1,
                                                     const char* t2, int l2, const char* t3,
                                                     int l3, int severity) {
  return make(number, {counted(t1, l1), counted(t2, l2), counted(t3, l3)}, severity);
}

// The catalogue's texts take at most four inserts (three in counted form): more is a broken caller.

BasicExceptionMessage* BasicExceptionMessage::create(int, const std::string&, const std::string&,
                                                     const std::string&, const std::string&,
                                                     const std::string&, int) {
  // There is no return statement, so this relies on reportInternalError not returning. The second
  // argument differs in each refused form, so a report tells which overload was called.
  reportInternalError(__FILE__, 140);
}

BasicExceptionMessage* BasicExceptionMessage::create(int, const std::string&, const std::string&,
                                                     const std::string&, const std::string&,
                                                     const std::string&, const std::string&, int) {
  reportInternalError(__FILE__, 162);
}

BasicExceptionMessage* BasicExceptionMessage::create(int, const std::string&, const std::string&,
                                                     const std::string&, const std::string&,
                                                     const std::string&, const std::string&,
                                                     const std::string&, int) {
  reportInternalError(__FILE__, 185);
}

BasicExceptionMessage* BasicExceptionMessage::create(int, const std::string&, const std::string&,
                                                     const std::string&, const std::string&,
                                                     const std::string&, const std::string&,
                                                     const std::string&, const std::string&, int) {
  reportInternalError(__FILE__, 209);
}

// Four inserts are refused in counted form, though the string form above accepts four.
BasicExceptionMessage* BasicExceptionMessage::create(int, const char*, int, const char*, int,
                                                     const char*, int, const char*, int, int) {
  reportInternalError(__FILE__, 306);
}

BasicExceptionMessage* BasicExceptionMessage::create(int, const char*, int, const char*, int,
                                                     const char*, int, const char*, int,
                                                     const char*, int, int) {
  reportInternalError(__FILE__, 333);
}

BasicExceptionMessage* BasicExceptionMessage::create(int, const char*, int, const char*, int,
                                                     const char*, int, const char*, int,
                                                     const char*, int, const char*, int, int) {
  reportInternalError(__FILE__, 362);
}

BasicExceptionMessage* BasicExceptionMessage::create(int, const char*, int, const char*, int,
                                                     const char*, int, const char*, int,
                                                     const char*, int, const char*, int,
                                                     const char*, int, int) {
  reportInternalError(__FILE__, 393);
}

BasicExceptionMessage* BasicExceptionMessage::create(int, const char*, int, const char*, int,
                                                     const char*, int, const char*, int,
                                                     const char*, int, const char*, int,
                                                     const char*, int, const char*, int, int) {
  reportInternalError(__FILE__, 425);
}
