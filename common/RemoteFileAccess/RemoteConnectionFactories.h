// The two factories of server connections. Each returns a new, unconnected connection that the
// caller owns.
#pragma once

#include <string>

class RemoteServerConnectionInterface;

// texts: host ("host" or "host:port"), user, scrambled password, job card.
RemoteServerConnectionInterface* newFtpServerConnection(const std::string texts[4]);
// method 0 none, 1 password (secret scrambled), 2 key set (secret its name).
RemoteServerConnectionInterface* newSecureFtpServerConnection(const std::string& host,
                                                              const std::string& user,
                                                              int method,
                                                              const std::string& secret);
