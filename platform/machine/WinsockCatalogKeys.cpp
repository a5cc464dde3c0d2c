/*
 * Writes the registry values of a Winsock 2 protocol catalog for the machine. Providers picks
 * provider templates by the machine's shell version. WriteWinsockCatalog writes the catalog's
 * counts, then turns each template, in order, into a WinsockProvider and stores its packed item
 * under a numbered entry key.
 */
#include "platform/machine/RegistryContent.h"
#include "platform/machine/RegistryPaths.h"
#include "platform/machine/WinsockCatalogItem.h"

#include <cstdio>
#include <vector>

namespace platform {

namespace {

constexpr uint32_t kStreamFlags = 0x20066;   // guaranteed delivery and order, IFS handles...
constexpr uint32_t kDatagramFlags = 0x20609; // connectionless, broadcast, multipoint...
// Entry ids count up from here: with three providers they are 1001 to 1003, and
// Next_Catalog_Entry_ID becomes 1004.
constexpr uint32_t kFirstCatalogEntryId = 1001;

struct ProviderTemplate {
    const char* library;
    const char* name;
    const char* guid;
    int32_t family, type, protocol;
};

constexpr const char* kTcpipGuid = "{E70F1AA0-AB8B-11CF-8CA3-00805F48A192}";
constexpr const char* kTcpip6Guid = "{F9EAB0C0-26D4-11D0-BBBF-00AA006C34E4}";

// The three IPv4 providers are always listed; an NT shell at version 5.1 or later also gets the
// three IPv6 ones, so 5.0 yields three and 6.0 six. Whether the shell is NT also picks the
// library's folder.
std::vector<ProviderTemplate> Providers(const ShellVersion& v) {
    const char* mswsock =
        v.nt ? "%SystemRoot%\\system32\\mswsock.dll" : "%windir%\\system\\mswsock.dll";
    std::vector<ProviderTemplate> all = {
        {mswsock, "MSAFD Tcpip [TCP/IP]", kTcpipGuid, 2, 1, 6},
        {mswsock, "MSAFD Tcpip [UDP/IP]", kTcpipGuid, 2, 2, 17},
        {mswsock, "MSAFD Tcpip [RAW/IP]", kTcpipGuid, 2, 3, 0},
    };
    if (v.nt && (v.major > 5 || (v.major == 5 && v.minor >= 1))) {
        all.push_back({mswsock, "MSAFD Tcpip [TCP/IPv6]", kTcpip6Guid, 23, 1, 6});
        all.push_back({mswsock, "MSAFD Tcpip [UDP/IPv6]", kTcpip6Guid, 23, 2, 17});
        all.push_back({mswsock, "MSAFD Tcpip [RAW/IPv6]", kTcpip6Guid, 23, 3, 0});
    }
    return all;
}

// Zero-padded to twelve digits, so 1 gives "000000000001"; twelve digits and the terminator fit in
// the 16 bytes.
std::string EntryKeyName(uint32_t number) {
    char name[16];
    std::snprintf(name, sizeof name, "%012u", number);
    return name;
}

} // namespace

void WriteWinsockCatalog(RegistryWriter& w, const MachineFacts& facts) {
    const std::vector<ProviderTemplate> providers = Providers(facts.shell);
    const auto count = static_cast<uint32_t>(providers.size());

    RegKey parameters =
        w.key(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\WinSock2\\Parameters");
    w.sz(parameters, "Current_Protocol_Catalog", "Protocol_Catalog9");
    RegKey catalog = w.key(HKEY_LOCAL_MACHINE, regpath::kWinsockCatalog);
    w.dword(catalog, "Num_Catalog_Entries", count);
    w.dword(catalog, "Next_Catalog_Entry_ID", kFirstCatalogEntryId + count);
    w.dword(catalog, "Serial_Access_Num", count);

    for (uint32_t i = 0; i < count; ++i) {
        const ProviderTemplate& t = providers[i];
        WinsockProvider p;
        p.libraryPath = t.library;
        p.protocolName = t.name;
        p.providerId = *ParseGuid(t.guid);
        p.catalogEntryId = kFirstCatalogEntryId + i;
        p.addressFamily = t.family;
        p.socketType = t.type;
        p.protocol = t.protocol;
        // Family 23 entries get a sockAddrSize of 28, all others 16.
        p.sockAddrSize = t.family == 23 ? 28 : 16;
        const bool stream = t.type == 1;
        p.serviceFlags = stream ? kStreamFlags : kDatagramFlags;
        // Types 1 and 2 get provider flag 8 and type 3 gets none; the message size is 0 for
        // streams, 65467 for type 2 and 32768 otherwise.
        p.providerFlags = stream || t.type == 2 ? 8 : 0; // PFL_MATCHES_PROTOCOL_ZERO
        p.messageSize = stream ? 0 : (t.type == 2 ? 65467 : 32768);
        // Key names count from 1 while ids start at 1001: the first provider gets key 000000000001
        // and id 1001.
        RegKey entry = w.key(HKEY_LOCAL_MACHINE, std::string(regpath::kWinsockCatalogEntries) +
                                                     "\\" + EntryKeyName(i + 1));
        w.binary(entry, "PackedCatalogItem", PackCatalogItem(p));
    }
}

} // namespace platform
