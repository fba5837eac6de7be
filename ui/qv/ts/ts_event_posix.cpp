// Without a window system no message is current: never sent, time 0.
#include <cstdint>

bool tsMessageInSendMessage() { return false; }
std::uint32_t tsMessageTime() { return 0; }
