// Command-line filter of the command program: keeps the arguments for the command-line task text
// and recognises client-server mode, in which a controlling process reads framed output and the
// completion record instead of a terminal. The flag never clears once set.
#include "engine/api/vhclargi.h"

#include <cstring>

#include "talvane/vhutil.h"

namespace {

int g_count = 0;
char** g_vector = nullptr;
int g_clientServer = 0;

constexpr char kClientServer[] = "/CLIENT_SERVER";

}  // namespace

int vhclargi_client_server(int count, char** vector) {
  if (count > 1 && vector != nullptr && vector[1] != nullptr &&
      std::strncmp(vector[1], kClientServer, sizeof kClientServer) == 0)
    g_clientServer = 1;
  return g_clientServer;
}

void vhclargi_arguments(int* count, char*** vector) {
  *count = g_count;
  *vector = g_vector;
}

int vhclargi(int argc, char** argv) {
  g_count = argc;
  g_vector = argv;
  if (vhclargi_client_server(argc, argv) != 0 && g_count > 0) {
    --g_count;
    ++g_vector;
  }
  return g_clientServer;
}
