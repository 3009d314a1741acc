// Command-path routines; see vhcmd.h.
#include "engine/api/vhcmd.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/api/vhclargi.h"
#include "engine/api/vhsmallutil.h"
#include "engine/language/vhkw.h"

namespace {
// Command-path decisions rest on what vhclargi stored at start-up: the banner test reads its
// arguments and the completion record depends on its client-server flag, so vhclargi has to run
// first.
constexpr int kKeywordNoProductId = 321;  // "/NOPRODUCTID"
}  // namespace

int vhcmd_show_product_id() {
  int count = 0;
  char** vector = nullptr;
  vhclargi_arguments(&count, &vector);
  // After a client-server match the vector has moved up by one, so vector[1] is the argument that
  // followed /CLIENT_SERVER.
  if (count < 2 || vector == nullptr || vector[1] == nullptr) return 1;
  std::string word(vector[1]);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return vhkw_lookup(static_cast<int>(word.size()), word.data()) == kKeywordNoProductId ? 0 : 1;
}

int vhcmd_status_code(int status) {
  if (status == 0 || status == 1) return 1;
  if (status == 100) return 2;
  if (status == 111) return 3;
  return 6;
}

void vhcmd_status_record(int status) {
  // Called without arguments, this skips the comparison and just reads the flag.
  if (vhclargi_client_server() == 0) return;
  int32_t record[2] = {vhcmd_status_code(status), 0};
  std::fflush(stderr);  // the record follows every message line already written
  vh_write_whole(STDERR_FILENO, record, sizeof record);
}
