#include "platform/machine/WinsockCatalogItem.h"

#include "common/Utf16.h"

namespace platform {

namespace {

void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A GUID in memory: the first three fields little-endian, the last eight bytes as written.
void PutGuid(std::string& out, const Guid& g) {
    const auto& b = g.bytes;
    for (int i : {3, 2, 1, 0, 5, 4, 7, 6})
        out += static_cast<char>(b[i]);
    for (int i = 8; i < 16; ++i)
        out += static_cast<char>(b[i]);
}

} // namespace

std::string PackCatalogItem(const WinsockProvider& p) {
    std::string out = p.libraryPath.substr(0, kPackedCatalogPathBytes - 1);
    out.resize(kPackedCatalogPathBytes, '\0');

    PutU32(out, p.serviceFlags); // dwServiceFlags1
    PutU32(out, 0);              // dwServiceFlags2..4
    PutU32(out, 0);
    PutU32(out, 0);
    PutU32(out, p.providerFlags);
    PutGuid(out, p.providerId);
    PutU32(out, p.catalogEntryId);
    PutU32(out, 1); // ProtocolChain.ChainLen: a base provider
    for (int i = 0; i < 7; ++i)
        PutU32(out, 0);
    PutU32(out, 2); // iVersion
    PutU32(out, static_cast<uint32_t>(p.addressFamily));
    PutU32(out, static_cast<uint32_t>(p.sockAddrSize)); // iMaxSockAddr
    PutU32(out, static_cast<uint32_t>(p.sockAddrSize)); // iMinSockAddr
    PutU32(out, static_cast<uint32_t>(p.socketType));
    PutU32(out, static_cast<uint32_t>(p.protocol));
    PutU32(out, p.socketType == 3 ? 255 : 0); // iProtocolMaxOffset: raw sockets take any
    PutU32(out, 0);                           // iNetworkByteOrder: BIGENDIAN
    PutU32(out, 0);                           // iSecurityScheme
    PutU32(out, p.messageSize);
    PutU32(out, 0); // dwProviderReserved

    std::string name = Utf8ToUtf16LeBytes(p.protocolName).substr(0, 2 * 255);
    name.resize(512, '\0'); // szProtocol[256]
    out += name;
    return out;
}

} // namespace platform
