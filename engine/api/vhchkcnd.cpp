// Messages for failed file and byte I/O operations.
#include "engine/api/vhchkcnd.h"

#include <cstring>

#include "engine/api/VarnholtObjectIO.h"
#include "engine/api/vherrframe.h"
#include "engine/api/vhperr.h"
#include "engine/api/vhwarn.h"

void vhchkcnd(int32_t code, int32_t number, int32_t severity, VarnholtObjectIO* object,
              const char* name, int32_t nameLength, const char* extra, int32_t extraLength) {
  if (severity != 2 && severity != 1024) vhinterr("VHCHKCND", 1);
  // A remote object describes the failure itself. The object interface gives no separate
  // location of further details, so its report follows the message as a text insert.
  char buffer[1024];
  const char* report = nullptr;
  if (vhoio_is_remote(object, nullptr, nullptr, nullptr) != 0) {
    buffer[0] = '\0';
    report = object->describe(buffer, static_cast<int>(sizeof buffer));
    if (report != nullptr && report[0] == '\0') report = nullptr;
  }
  const int reportLength = report != nullptr ? static_cast<int>(std::strlen(report)) : 0;
  if (severity == 2) {
    if (code != 0) {
      vhperr_warn(number, 2, kInsertText, name, nameLength, kInsertSystemError, &code, 4);
    } else if (report == nullptr) {
      vhperr_warn(number, 1, kInsertText, name, nameLength);
    } else {
      vhperr_warn(number, 2, kInsertText, name, nameLength, kInsertLine, report, reportLength);
    }
    return;
  }
  if (code != 0) {
    vhperr_raise(number, 1024, 2, kInsertText, name, nameLength, kInsertSystemError, &code, 4);
  } else if (report == nullptr) {
    vhperr_raise(number, 1024, 1, kInsertText, name, nameLength);
  }
  vhperr_raise(number, 1024, 3, kInsertText, name, nameLength, kInsertText, extra, extraLength,
               kInsertLine, report, reportLength);
}
