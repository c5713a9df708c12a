#pragma once
// Asks the system's Network List Manager whether this computer can reach the internet,
// before a download is started that would otherwise fail slowly. Windows only.

#include <cstdint>

namespace Utils {

// The packed answer of NetworkVerdict.h. COM must be initialised on the calling thread.
// Blocks while the service answers; nothing is cached, every call asks again.
uint32_t CheckNetwork();

}  // namespace Utils
