#pragma once
// The binary "PackedCatalogItem" of one Winsock 2 catalog entry: the provider library's path
// as 8-bit characters padded to 260 bytes, followed by the provider's WSAPROTOCOL_INFOW.
#include "platform/machine/Guid.h"

#include <cstdint>
#include <string>

namespace platform {

struct WinsockProvider {
    std::string libraryPath;  // "%SystemRoot%\system32\mswsock.dll"
    std::string protocolName; // "MSAFD Tcpip [TCP/IP]"
    Guid providerId;
    uint32_t catalogEntryId = 0;
    uint32_t serviceFlags = 0;
    uint32_t providerFlags = 0;
    int32_t addressFamily = 2; // AF_INET
    int32_t socketType = 1;    // SOCK_STREAM
    int32_t protocol = 6;      // IPPROTO_TCP
    int32_t sockAddrSize = 16;
    uint32_t messageSize = 0;
};

inline constexpr std::size_t kPackedCatalogPathBytes = 260;
inline constexpr std::size_t kProtocolInfoBytes = 628;

std::string PackCatalogItem(const WinsockProvider& provider);

} // namespace platform
