// Checked calls of the Teradata wrapper's objects.
#include "common/DatabaseIo/Teradata/TeradataCLIEnvironmentWithExceptions.h"

#include <memory>

#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Wraps the calls on Teradata sessions, requests, loads and exports so that a serious status
// becomes an exception. Each wrapper first gets the object out of its holder through objectOf,
// makes the call, and passes a returned status through checkStatus, either directly or through
// check. New objects are put into holders by hold, and the caller receives the holder. Where a
// wrapper returns a status, it is null or one below or above the throwing severity, and the caller
// has to delete it.
const char kTeradataCLIEnvironmentWithExceptionsSource[] =
    "HalvornEngine/implementation/DatabaseIo/Teradata/TeradataCLIEnvironmentWithExceptions";

// A holder around a new object; the object goes when the holder cannot be had.
template <typename T>
TeradataHolder<T>* hold(T* object) {
  std::unique_ptr<TeradataHolder<T>> holder;
  try {
    holder.reset(new TeradataHolder<T>(object));
  } catch (...) {
    // This second holder lives on the stack, so it needs no allocation of its own, and its
    // destructor disposes of the object as the exception travels on.
    TeradataHolder<T> owner(object);
    throw;
  }
  return holder.release();
}

// Both the holder and the object inside it must be present. Each wrapper passes a different line,
// so the internal error tells which call was given an empty holder.
template <typename T>
T* objectOf(TeradataHolder<T>* holder, int line) {
  if (holder == nullptr || holder->get() == nullptr)
    reportInternalError(kTeradataCLIEnvironmentWithExceptionsSource, line);
  return holder->get();
}

// Checks a status the caller has no use for.
void check(StatusMessage* status) {
  // A severity 2 status has already left as an exception at this point; anything else, such as a
  // warning, is dropped, and deleting null does nothing.
  delete TeradataCLIEnvironmentWithExceptions::checkStatus(status);
}
}  // namespace

// Takes over the status when it throws and gives it back unchanged otherwise. Only severity 2
// throws: a null status and other severities go back to the caller.
StatusMessage* TeradataCLIEnvironmentWithExceptions::checkStatus(StatusMessage* status) {
  if (status == nullptr || status->getSeverity() != 2) return status;
  // The copy lets the heap status be deleted before the throw; after the throw nobody would hold
  // the pointer to free it.
  const StatusMessage copy(*status);
  delete status;
  throw ExceptionWithStatus(copy);
}

TeradataSessionHolder* TeradataCLIEnvironmentWithExceptions::createSession(
    TeradataEnvironmentHolder* environment) {
  // The environment is checked before anything is created, so a bad holder leaves no new session
  // behind.
  return hold(objectOf(environment, 48)->createSession());
}

void TeradataCLIEnvironmentWithExceptions::initializeSession(TeradataSessionHolder* session) {
  check(objectOf(session, 53)->initialize());
}

void TeradataCLIEnvironmentWithExceptions::logon(TeradataSessionHolder* session,
                                                 const std::string& database,
                                                 const std::string& user,
                                                 const std::string& password) {
  // A rejected logon shows up only as an exception, since there is no return value to test; a
  // status of lesser severity is discarded.
  check(objectOf(session, 60)->logon(database, user, password));
}

TeradataRequestHolder* TeradataCLIEnvironmentWithExceptions::createRequest(
    TeradataSessionHolder* session) {
  return hold(objectOf(session, 65)->createRequest());
}

TeradataLoadHolder* TeradataCLIEnvironmentWithExceptions::createFastLoad(
    TeradataSessionHolder* session) {
  return hold(objectOf(session, 70)->createFastLoad());
}

TeradataLoadHolder* TeradataCLIEnvironmentWithExceptions::createMultiLoad(
    TeradataSessionHolder* session) {
  return hold(objectOf(session, 75)->createMultiLoad());
}

TeradataLoadHolder* TeradataCLIEnvironmentWithExceptions::createTPump(
    TeradataSessionHolder* session) {
  return hold(objectOf(session, 80)->createTPump());
}

TeradataExportHolder* TeradataCLIEnvironmentWithExceptions::createExport(
    TeradataSessionHolder* session) {
  return hold(objectOf(session, 85)->createExport());
}

StatusMessage* TeradataCLIEnvironmentWithExceptions::executeQuery(TeradataSessionHolder* session,
                                                                  const std::string& text,
                                                                  std::vector<std::string>& rows,
                                                                  bool flag) {
  // The status is returned rather than dropped, so the caller can still see a warning about a
  // query that ran; the rows come back separately through the parameter.
  return checkStatus(objectOf(session, 92)->executeQuery(text, rows, flag));
}

int32_t TeradataCLIEnvironmentWithExceptions::getServerVersion(TeradataSessionHolder* session) {
  // Starting from 0 gives a defined result even if the call reports success without setting a
  // version.
  int32_t version = 0;
  check(objectOf(session, 97)->getServerVersion(version));
  return version;
}

std::string TeradataCLIEnvironmentWithExceptions::getIdentifierQuote(
    TeradataSessionHolder* session) {
  std::string quote;
  objectOf(session, 104)->getIdentifierQuote(quote);
  return quote;
}

void TeradataCLIEnvironmentWithExceptions::describe(
    TeradataRequestHolder* request, std::vector<TeradataColumnDescription>& columns) {
  check(objectOf(request, 111)->describe(columns));
}

void TeradataCLIEnvironmentWithExceptions::setSqlText(TeradataRequestHolder* request,
                                                      const std::string& text) {
  check(objectOf(request, 116)->setSqlText(text));
}

StatusMessage* TeradataCLIEnvironmentWithExceptions::execute(TeradataRequestHolder* request) {
  // Unlike setSqlText and describe, execution hands its non-throwing status to the caller, who
  // must delete it even when it is of no interest.
  return checkStatus(objectOf(request, 120)->execute());
}

void TeradataCLIEnvironmentWithExceptions::setExportSqlText(TeradataExportHolder* exporter,
                                                            const std::string& text) {
  check(objectOf(exporter, 125)->setSqlText(text));
}

StatusMessage* TeradataCLIEnvironmentWithExceptions::beginExportTable(
    TeradataExportHolder* exporter, const std::string& database, const std::string& table,
    bool qualified) {
  // The flag travels as a number, 1 for a qualified name and 0 otherwise.
  return checkStatus(objectOf(exporter, 132)->beginTable(database, table, qualified ? 1u : 0u));
}

StatusMessage* TeradataCLIEnvironmentWithExceptions::startExport(
    TeradataExportHolder* exporter, uint32_t encoding, std::vector<StatusMessage>& messages) {
  // Two channels report back: messages is handed to the call for its list, while the returned
  // status decides whether this throws.
  return checkStatus(objectOf(exporter, 137)->startLoad(encoding, messages));
}

StatusMessage* TeradataCLIEnvironmentWithExceptions::prepareExportSession(
    TeradataExportHolder* exporter) {
  return checkStatus(objectOf(exporter, 142)->prepareSession(true));
}

uint32_t TeradataCLIEnvironmentWithExceptions::fetchRows(TeradataExportHolder* exporter,
                                                         unsigned char* area, uint32_t size) {
  // The count starts at 0, so a fetch that sets nothing reads as no rows. The caller must supply
  // an area of at least size bytes, and a severity 2 status throws before any count is returned.
  uint32_t rows = 0;
  check(objectOf(exporter, 148)->fetchRows(area, size, rows));
  return rows;
}
