// The platform's part of the porting set and the message variables.
#pragma once

#include <cstddef>

long al_last_system_error();
long al_last_socket_error();
