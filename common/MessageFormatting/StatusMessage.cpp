// Status messages of the database side and the exceptions that carry them.
#include "common/MessageFormatting/StatusMessage.h"

#include <cstring>

#include "common/Generic/Utilities/RecordInformation.h"

StatusMessageSubject::StatusMessageSubject(const StatusMessageSubject& other)
    : subjectId_(other.subjectId_ != nullptr ? other.subjectId_->clone() : nullptr) {}

// Clones the new id before deleting the old one, so a clone that throws leaves this object with
// the id it had.
StatusMessageSubject& StatusMessageSubject::operator=(const StatusMessageSubject& other) {
  if (this != &other) {
    StatusMessageSubjectID* copy = other.subjectId_ != nullptr ? other.subjectId_->clone() : nullptr;
    delete subjectId_;
    subjectId_ = copy;
  }
  return *this;
}

StatusMessageSubject::~StatusMessageSubject() { delete subjectId_; }

// The clone comes first because id may be the very object held here, as in
// setSubjectId(*getSubjectId()). Deleting first would leave nothing to clone.
void StatusMessageSubject::setSubjectId(const StatusMessageSubjectID& id) {
  StatusMessageSubjectID* copy = id.clone();
  delete subjectId_;
  subjectId_ = copy;
}

void StatusMessageSubject::clearSubjectId() {
  delete subjectId_;
  subjectId_ = nullptr;
}

StatusMessage::StatusMessage(int messageId, int severity)
    : messageId_(messageId), severity_(severity) {}
StatusMessage::StatusMessage(int messageId, const std::string& a1, int severity)
    : messageId_(messageId), arguments_{a1}, severity_(severity) {}
StatusMessage::StatusMessage(int messageId, const std::string& a1, const std::string& a2,
                             int severity)
    : messageId_(messageId), arguments_{a1, a2}, severity_(severity) {}
StatusMessage::StatusMessage(int messageId, const std::string& a1, const std::string& a2,
                             const std::string& a3, int severity)
    : messageId_(messageId), arguments_{a1, a2, a3}, severity_(severity) {}
StatusMessage::StatusMessage(int messageId, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4, int severity)
    : messageId_(messageId), arguments_{a1, a2, a3, a4}, severity_(severity) {}
StatusMessage::StatusMessage(int messageId, const std::string& a1, const std::string& a2,
                             const std::string& a3, const std::string& a4,
                             const std::string& a5, int severity)
    : messageId_(messageId), arguments_{a1, a2, a3, a4, a5}, severity_(severity) {}

// The owned pointers start as null through their member initializers and the vector starts empty,
// which is the state copyFrom needs. The two zeros are overwritten at once.
StatusMessage::StatusMessage(const StatusMessage& other) : messageId_(0), severity_(0) {
  copyFrom(other);
}

// Builds a complete copy before giving up the present contents, so a failure while cloning leaves
// this message unchanged. The copy's attachments are then taken over rather than cloned a second
// time.
StatusMessage& StatusMessage::operator=(const StatusMessage& other) {
  if (this != &other) {
    StatusMessage copy(other);
    release();
    messageId_ = copy.messageId_;
    arguments_ = std::move(copy.arguments_);
    associated_ = std::move(copy.associated_);
    // From here on this message owns the attachments. The vector is emptied and the pointers taken
    // below are set to null, because the destructor of copy runs at the end of the block and would
    // otherwise delete objects that are now held here.
    copy.associated_.clear();
    subjectId_ = copy.subjectId_;
    copy.subjectId_ = nullptr;
    severity_ = copy.severity_;
    disposition_ = copy.disposition_;
    recordInformation_ = copy.recordInformation_;
    copy.recordInformation_ = nullptr;
    systemErrorText_ = copy.systemErrorText_;
    hasSystemErrorText_ = copy.hasSystemErrorText_;
    additionalText_ = copy.additionalText_;
    hasAdditionalText_ = copy.hasAdditionalText_;
  }
  return *this;
}

// Works only on a message that owns nothing: it appends to associated_ and overwrites the owned
// pointers without deleting what they held. The copy constructor is its only caller.
void StatusMessage::copyFrom(const StatusMessage& other) {
  messageId_ = other.messageId_;
  arguments_ = other.arguments_;
  severity_ = other.severity_;
  disposition_ = other.disposition_;
  systemErrorText_ = other.systemErrorText_;
  hasSystemErrorText_ = other.hasSystemErrorText_;
  additionalText_ = other.additionalText_;
  hasAdditionalText_ = other.hasAdditionalText_;
  for (const StatusMessage* message : other.associated_) {
    // clone() is declared to return Cloneable*, hence the cast. It runs the copy constructor again
    // for the associated message, so messages nested below it are copied to their full depth.
    associated_.push_back(static_cast<StatusMessage*>(message->clone()));
  }
  if (other.recordInformation_ != nullptr) recordInformation_ = other.recordInformation_->clone();
  if (other.subjectId_ != nullptr) subjectId_ = other.subjectId_->clone();
}

// Leaves the vector empty and both pointers null, not dangling, so assignment can refill the
// members afterwards and a second call does no harm. The texts, arguments and numbers are left as
// they are.
void StatusMessage::release() {
  clearAssociatedMessages();
  delete recordInformation_;
  recordInformation_ = nullptr;
  delete subjectId_;
  subjectId_ = nullptr;
}

StatusMessage::~StatusMessage() { release(); }

// The new object belongs to the caller.
Cloneable* StatusMessage::clone() const { return new StatusMessage(*this); }

// The message must not be null, since copyFrom calls clone() on each entry unchecked. It must not
// be added twice or deleted by the caller either, because clearAssociatedMessages deletes each
// entry.
void StatusMessage::addAssociatedMessage(StatusMessage* message) { associated_.push_back(message); }

void StatusMessage::clearAssociatedMessages() {
  for (StatusMessage* message : associated_) delete message;
  associated_.clear();
}

void StatusMessage::setRecordInformation(RecordInformation* information) {
  // Without this test, setting the object already held would delete it and then keep a dangling
  // pointer. Null is accepted and just drops the present information.
  if (information == recordInformation_) return;
  delete recordInformation_;
  recordInformation_ = information;
}

// A subject without an id removes the id set earlier, so the message never keeps the id of a
// previous subject.
void StatusMessage::setSubject(const StatusMessageSubject& subject) {
  if (subject.getSubjectId() != nullptr) {
    setSubjectId(*subject.getSubjectId());
  } else {
    clearSubjectId();
  }
}

void StatusMessage::setSubjectId(const StatusMessageSubjectID& id) {
  // Cloned before the delete, since id may refer to the id this message holds.
  StatusMessageSubjectID* copy = id.clone();
  delete subjectId_;
  subjectId_ = copy;
}

void StatusMessage::clearSubjectId() {
  delete subjectId_;
  subjectId_ = nullptr;
}

// The flag is kept apart from the text so that an empty text that was set can be told from no text
// at all.
void StatusMessage::setSystemErrorText(const std::string& text) {
  systemErrorText_ = text;
  hasSystemErrorText_ = true;
}

// Overwrites text even when the result is false; the caller's string is then empty, not unchanged.
bool StatusMessage::getSystemErrorText(std::string& text) const {
  text = systemErrorText_;
  return hasSystemErrorText_;
}

void StatusMessage::setAdditionalText(const std::string& text) {
  additionalText_ = text;
  hasAdditionalText_ = true;
}

bool StatusMessage::getAdditionalText(std::string& text) const {
  text = additionalText_;
  return hasAdditionalText_;
}

// Takes its own copy, so the exception stays valid after the message it was made from has gone out
// of scope during unwinding.
AbstractExceptionWithStatus::AbstractExceptionWithStatus(const StatusMessage& message)
    : message_(new StatusMessage(message)) {}

// Throwing or catching by value may copy the exception. Each copy needs a message of its own
// because each destructor deletes the one it holds.
AbstractExceptionWithStatus::AbstractExceptionWithStatus(const AbstractExceptionWithStatus& other)
    : message_(new StatusMessage(*other.message_)) {}

AbstractExceptionWithStatus::~AbstractExceptionWithStatus() { delete message_; }

namespace {
constexpr int kMsgAssert = 1326;  // ASSERT
}

// Null arguments become empty strings, since a std::string must not be built from a null pointer.
// The message arguments are, in order, condition, file name and location, with severity 2 (error).
void throwRuntimeExceptionWithStatus(const char* condition, const char* sourcePath,
                                     const char* location) {
  const char* name = sourcePath != nullptr ? sourcePath : "";
  // name moves behind each separator as it is met and so ends behind the last one: "lib:dir/a.cpp"
  // becomes "dir/a.cpp" and then "a.cpp". A path without separators is kept whole, and one that
  // ends in a separator gives an empty name.
  for (const char* at = name; *at != '\0'; ++at) {
    if (*at == ':' || *at == '/' || *at == '\\') name = at + 1;
  }
  throw RuntimeExceptionWithStatus(StatusMessage(kMsgAssert, condition != nullptr ? condition : "",
                                                 name, location != nullptr ? location : "", 2));
}

void throwRuntimeExceptionWithStatusAtLine(const char* condition, const char* sourcePath,
                                           int line) {
  // The temporary string lives until the end of this full expression. By the time the callee
  // throws, the message has copied the characters, so the exception doesn't refer to it.
  throwRuntimeExceptionWithStatus(condition, sourcePath, std::to_string(line).c_str());
}
