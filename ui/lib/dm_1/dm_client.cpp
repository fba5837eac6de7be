// The client program's services as the display manager holds them.
#include "dm_client.h"

namespace {
DmClientServices g_services{};
bool g_in_request = false;
}  // namespace

const DmClientServices* DmSetClientServices(const DmClientServices* services) {
  g_services = services ? *services : DmClientServices{};
  DsSetErrorSink(g_services.error_sink);
  DsSetOutputSink(g_services.output_sink);
  return &g_services;
}

const DmClientServices* DmClientServicesInForce() { return &g_services; }

bool DmInRequest() { return g_in_request; }
void DmSetInRequest(bool on) { g_in_request = on; }
