#include "utils/NetworkCheck.h"

#include <windows.h>
#include <objbase.h>

#include <netlistmgr.h>

#include <memory>

#include "utils/Log.h"
#include "utils/NetworkVerdict.h"

namespace Utils {

namespace {

// Spelled out here rather than taken from uuid.lib, whose MinGW builds do not all carry
// the Network List Manager's identifiers.
constexpr GUID kNetworkListManagerClass = {
    0xDCB00C01, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};
constexpr GUID kNetworkListManagerInterface = {
    0xDCB00000, 0x570F, 0x4A9B, {0x8D, 0x69, 0x19, 0x9F, 0xDB, 0xA5, 0x72, 0x3B}};

struct ComReleaser {
    void operator()(IUnknown* object) const { object->Release(); }
};

}  // namespace

uint32_t CheckNetwork() {
    INetworkListManager* raw = nullptr;
    if (FAILED(::CoCreateInstance(kNetworkListManagerClass, nullptr, CLSCTX_SERVER,
                                  kNetworkListManagerInterface, reinterpret_cast<void**>(&raw))) ||
        !raw) {
        return PackNetworkResult(0, false, false);
    }
    uint32_t result = 0;
    {
        std::unique_ptr<INetworkListManager, ComReleaser> manager(raw);
        // A failed query leaves the flags at 0 and so reads as "not connected".
        NLM_CONNECTIVITY connectivity = NLM_CONNECTIVITY_DISCONNECTED;
        if (FAILED(manager->GetConnectivity(&connectivity)))
            connectivity = NLM_CONNECTIVITY_DISCONNECTED;
        const uint32_t flags = static_cast<uint32_t>(connectivity) & 0xFFFFu;
        VARIANT_BOOL internet = VARIANT_FALSE;
        if (flags == 0) {
            UTILS_LOG(L"GetConnectivity %d", static_cast<int>(flags));
        } else {
            // The property get_IsConnectedToInternet; MinGW's header names its slot without "get_".
            if (FAILED(manager->IsConnectedToInternet(&internet)))
                internet = VARIANT_FALSE;
            if (internet == VARIANT_FALSE)
                UTILS_LOG(L"get_IsConnectedToInternet:%d", static_cast<int>(internet));
        }
        result = PackNetworkResult(flags, true, internet != VARIANT_FALSE);
    }
    // The service may live in a DLL of ours to unload; the check is rare enough not to keep it.
    ::CoFreeUnusedLibraries();
    return result;
}

}  // namespace Utils
