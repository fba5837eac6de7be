/*
 * Finds service ports, trying a small override table before the services database, and sets the
 * reporter's program name once per flag.
 */
#include <cstdio>
#include <cstring>

#include "al_log.h"
#include "nw_sock.h"
#include "rlaunch_int.h"

namespace {

struct PortSeam {
  char service[16];
  int port;
};
PortSeam g_seams[4];

}  // namespace

void rlaunch_seam_set_port(const char* service, int port) {
  for (PortSeam& s : g_seams)
    if (std::strcmp(s.service, service) == 0 || s.service[0] == '\0') {
      // Port 0 also empties the name, which frees the slot for another service and sends lookups
      // back to the database.
      std::snprintf(s.service, sizeof s.service, "%s", port ? service : "");
      s.port = port;
      return;
    }
}

int rlaunch_service_port(const char* service, int fallback) {
  for (const PortSeam& s : g_seams)
    if (s.port && std::strcmp(s.service, service) == 0) return s.port;
  const servent* entry = sock_get_service(service);
  return entry ? sock_service_port(entry) : fallback;
}

void rlaunch_announce(bool* flag) {
  if (*flag) return;
  *flag = true;
  log_set_progname("rlaunch.dll", LOG_KW_LOG, 2, 1);
}
