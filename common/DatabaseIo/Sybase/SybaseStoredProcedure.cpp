// Existence and parameters of a Sybase stored procedure.
#include "common/DatabaseIo/Sybase/SybaseStoredProcedure.h"

#include <cstring>

#include "common/DatabaseIo/SqlStatement.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseConnection.h"
#include "common/DatabaseIo/Sybase/SybaseDatabaseDriver.h"
#include "common/DatabaseIo/Sybase/SybaseDiagnostics.h"
#include "common/DatabaseIo/Sybase/SybaseIOSqlStatement.h"
#include "common/Generic/Utilities/InternalError.h"
#include "common/MessageFormatting/StatusMessage.h"

namespace {
// Finds a stored procedure in the server's catalogue and turns its parameter rows into client data
// formats that a writer can bind. The constructor splits the name without asking the server.
// describeParameters then runs the existence query and, after a hit, the parameter query, whose
// rows readParameters appends to parameters_. Both queries have an ASE and an IQ form chosen by
// the server kind, and readParameters depends on the column order of the form it is given. Until
// describeParameters has run the description is empty, so the accessors that take an index have
// nothing to return.
const char kSybaseStoredProcedureSource[] =
    "HalvornEngine/implementation/DatabaseIo/Sybase/SybaseStoredProcedure";
constexpr int kMsgProcedureNotFound = 2667;
std::string lit(const std::string& text) { return SybaseDatabaseConnection::literal(text); }
}  // namespace

SybaseStoredProcedure::SybaseStoredProcedure(const std::string& procedureText,
                                             SybaseIOSqlStatement* statement,
                                             SybaseDatabaseConnection* connection)
    : text_(procedureText), statement_(statement), connection_(connection) {
  // Both splits cut at the last dot: "db.dbo.P" gives the name P and the qualifier "db.dbo", which
  // then gives database db and owner dbo. For "dbo.P" the qualifier has no dot, so it is the owner
  // and the database stays empty.
  std::string qualifier;
  SqlStatement::splitQualifiedName(procedureText, qualifier, name_);
  if (qualifier.find('.') != std::string::npos) {
    SqlStatement::splitQualifiedName(qualifier, database_, owner_);
  } else {
    owner_ = qualifier;
  }
}

std::string SybaseStoredProcedure::prefix() const {
  // The two dots leave out the owner of the catalogue table: database db yields "db..sysobjects",
  // while without a database the bare table name is looked up in the current one.
  return database_.empty() ? std::string() : database_ + "..";
}

std::string SybaseStoredProcedure::existenceQuery() const {
  const std::string p = prefix();
  const bool withOwner = !owner_.empty();
  // ASE resolves the whole given text through object_id, qualifiers included; the join with
  // sysusers is added only when an owner was given.
  if (connection_->getServerKind() == SybaseDatabaseConnection::kAse) {
    return "select 1 from " + p + "sysobjects objs" +
           (withOwner ? ", " + p + "sysusers users" : std::string()) +
           " where objs.type = 'P' and objs.id = object_id('" + lit(text_) + "')" +
           (withOwner ? " and objs.uid = users.uid and users.name = '" + lit(owner_) + "'"
                      : std::string());
  }
  // The IQ form compares the name part alone with proc_name, so the owner has to be matched
  // separately through the creator's user id.
  return "select 1 from " + p + "sysprocedure procs" +
         (withOwner ? ", " + p + "sysuserperms users" : std::string()) +
         " where procs.proc_name = '" + lit(name_) + "'" +
         (withOwner ? " and procs.creator = users.user_id and users.user_name = '" + lit(owner_) +
                          "'"
                    : std::string());
}

std::string SybaseStoredProcedure::parameterQuery() const {
  const std::string p = prefix();
  if (connection_->getServerKind() == SybaseDatabaseConnection::kAse) {
    // readParameters binds these columns by position: the name first, then seven integers that
    // land in numbers[0] to numbers[6]. A change of the order here must be made there too.
    return "select col.name, col.type, col.usertype, col.length, col.prec, col.scale, "
           "col.status, col.status2 from " +
           p + "syscolumns col, " + p +
           "sysobjects obj                                 where obj.id=col.id and "
           "obj.id=object_id('" +
           lit(text_) + "')";
  }
  // Here four integers follow the name, and parm_mode_in is the sixth column, which readParameters
  // binds as a single character.
  return "select parm.parm_name, dom.domain_id, parm.user_type, parm.width, parm.scale, "
         "parm.parm_mode_in from " +
         p + "sysprocparm parm, " + p + "sysprocedure obj, " + p +
         "sysdomain dom                                 where obj.proc_id=parm.proc_id and "
         "obj.proc_name = '" +
         lit(name_) + "' and parm.domain_id = dom.domain_id";
}

void SybaseStoredProcedure::describeParameters(MessageWriterInterface&) {
  bool found = false;
  try {
    std::vector<std::string> rows;
    connection_->queryTextColumn(existenceQuery(), rows, true);
    found = !rows.empty();
  } catch (const AbstractExceptionWithStatus&) {
    // A catalogue query that fails counts as "not found", so the caller gets 2667 and not the
    // client's own error.
    found = false;
  }
  if (!found) {
    const std::string database = database_.empty() ? connection_->getDatabaseName() : database_;
    throw ExceptionWithStatus(StatusMessage(kMsgProcedureNotFound, name_, database, 2));
  }
  // The rows are appended to parameters_, which is not cleared first, so a second call on the same
  // object would list the parameters twice.
  readParameters(parameterQuery(), connection_->getServerKind() == SybaseDatabaseConnection::kAse);
}

void SybaseStoredProcedure::readParameters(const std::string& query, bool ase) {
  SybaseServiceWrapper& w = *connection_->getServiceWrapper();
  SybaseDiagnostics diagnostics(connection_->getConnectionHandle(),
                                connection_->getContext()->getContextHandle(), &w);
  connection_->runQuery(query, [&](void* command) {
    char name[257] = {0};
    int32_t nameLength = 0;
    int32_t numbers[7] = {0};
    char mode[2] = {0};
    SybaseDataFormat text;
    std::memset(&text, 0, sizeof text);
    text.dataType = 0;
    // ASE names arrive null-terminated and are measured with strlen; IQ names are measured by the
    // returned nameLength. The buffer has one byte more than the 256 bound, which leaves room for
    // the terminator.
    text.format = ase ? sybase::kNullTerminated : 0;
    text.maximumLength = 256;
    text.count = 1;
    diagnostics.checkReturnCode(w.bind(command, 1, &text, name, &nameLength, nullptr));
    const int32_t integers = ase ? 7 : 4;
    for (int32_t i = 0; i < integers; ++i) {
      SybaseDataFormat integer;
      std::memset(&integer, 0, sizeof integer);
      integer.dataType = 8;
      integer.maximumLength = 4;
      integer.count = 1;
      // Column 1 is the name, so integer i sits in column i + 2: columns 2 to 8 on ASE, and 2 to 5
      // on IQ, where column 6 is left for the mode.
      diagnostics.checkReturnCode(w.bind(command, i + 2, &integer, &numbers[i], nullptr, nullptr));
    }
    if (!ase) {
      SybaseDataFormat one;
      std::memset(&one, 0, sizeof one);
      one.dataType = 0;
      one.maximumLength = 1;
      one.count = 1;
      diagnostics.checkReturnCode(w.bind(command, 6, &one, mode, nullptr, nullptr));
    }
    int32_t rows = 0;
    int32_t fetched = 0;
    while ((fetched = w.fetch(command, sybase::kUnused, sybase::kUnused, sybase::kUnused,
                              &rows)) == sybase::kSucceed) {
      Parameter parameter;
      std::memset(&parameter.format, 0, sizeof parameter.format);
      name[256] = '\0';
      // A name longer than the description's field is cut to it.
      size_t length = ase ? std::strlen(name)
                          : static_cast<size_t>(nameLength < 0 ? 0 : nameLength);
      if (length > static_cast<size_t>(sybase::kMaxName)) length = sybase::kMaxName;
      std::memcpy(parameter.format.name, name, length);
      parameter.format.nameLength = static_cast<int32_t>(length);
      if (ase) {
        parameter.format.dataType = numbers[0];
        parameter.format.userType = numbers[1];
        parameter.format.maximumLength = numbers[2];
        parameter.format.precision = numbers[3];
        parameter.format.scale = numbers[4];
        parameter.format.status = numbers[5];
        parameter.input = numbers[6] == 1;
      } else {
        // IQ's domain ids are mapped to client type codes, and its one width column supplies both
        // the maximum length and the precision.
        parameter.format.dataType = SybaseIOSqlStatement::mapIqDomain(numbers[0]);
        parameter.format.userType = numbers[1];
        parameter.format.maximumLength = numbers[2];
        parameter.format.precision = numbers[2];
        parameter.format.scale = numbers[3];
        parameter.input = mode[0] == 'Y';
      }
      parameters_.push_back(parameter);
      std::memset(name, 0, sizeof name);
    }
    // The loop stops at any code other than success, so the last code is checked here to tell the
    // end of the rows from a failed fetch.
    diagnostics.checkReturnCode(fetched);
  });
}

void SybaseStoredProcedure::getParameterFormats(std::vector<Parameter>& parameters) const {
  parameters.insert(parameters.end(), parameters_.begin(), parameters_.end());
}
