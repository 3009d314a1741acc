// Connection factories; see RemoteConnectionFactories.h.
#include "common/RemoteFileAccess/RemoteConnectionFactories.h"

#include "common/RemoteFileAccess/FtpServerConnectionImp.h"
#include "common/RemoteFileAccess/SecureFtpServerConnectionImp.h"

// Hides the concrete connection classes, so callers need only the interface. All four texts are
// read, so the array must hold four. The Secure FTP constructor just stores its arguments, so an
// unusable host or method shows up in connect().
RemoteServerConnectionInterface* newFtpServerConnection(const std::string texts[4]) {
  return new FtpServerConnectionImp(texts[0], texts[1], texts[2], texts[3]);
}

RemoteServerConnectionInterface* newSecureFtpServerConnection(const std::string& host,
                                                              const std::string& user,
                                                              int method,
                                                              const std::string& secret) {
  return new SecureFtpServerConnectionImp(host, user, method, secret);
}
