// The current window message's facts, from the system.
#include <windows.h>

#include <cstdint>

bool tsMessageInSendMessage() { return InSendMessage() != 0; }
std::uint32_t tsMessageTime() { return static_cast<std::uint32_t>(GetMessageTime()); }
