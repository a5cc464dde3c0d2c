#include "platform/import/BlankHive.h"

#include "platform/import/ImportError.h"

#include <cstdint>
#include <fstream>
#include <vector>

namespace platform {
namespace {

constexpr uint32_t kBaseBlockSize = 4096;
constexpr uint32_t kBinSize = 4096;
constexpr uint32_t kBinHeaderSize = 0x20;
constexpr uint32_t kNoCell = 0xFFFFFFFF;

void Put16(std::string& b, size_t at, uint16_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void PutText(std::string& b, size_t at, const char* text) {
    for (size_t i = 0; text[i]; ++i)
        b[at + i] = text[i];
}

std::string Sid(uint8_t authority, std::vector<uint32_t> subAuthorities) {
    std::string sid(8 + 4 * subAuthorities.size(), '\0');
    sid[0] = 1; // revision
    sid[1] = char(subAuthorities.size());
    sid[7] = char(authority); // identifier authority, big-endian 48 bits
    for (size_t i = 0; i < subAuthorities.size(); ++i)
        Put32(sid, 8 + 4 * i, subAuthorities[i]);
    return sid;
}

// ACCESS_ALLOWED_ACE, inherited by subkeys (CONTAINER_INHERIT_ACE).
std::string AllowAce(uint32_t mask, const std::string& sid) {
    std::string ace(8, '\0');
    ace[0] = 0;    // ACCESS_ALLOWED_ACE_TYPE
    ace[1] = 0x02; // CONTAINER_INHERIT_ACE
    Put16(ace, 2, uint16_t(8 + sid.size()));
    Put32(ace, 4, mask);
    return ace + sid;
}

uint32_t Align8(uint32_t size) {
    return (size + 7) & ~7u;
}

} // namespace

// A self-relative SECURITY_DESCRIPTOR: owner Administrators, group SYSTEM, a DACL.
std::string NewHiveSecurityDescriptor() {
    const std::string system = Sid(5, {18});
    const std::string admins = Sid(5, {32, 544});
    const std::string users = Sid(5, {32, 545});
    constexpr uint32_t kKeyAllAccess = 0x000F003F;
    constexpr uint32_t kKeyRead = 0x00020019;
    const std::string aces = AllowAce(kKeyAllAccess, system) + AllowAce(kKeyAllAccess, admins) +
                             AllowAce(kKeyRead, users);
    std::string acl(8, '\0');
    acl[0] = 2; // ACL_REVISION
    Put16(acl, 2, uint16_t(8 + aces.size()));
    Put16(acl, 4, 3);
    acl += aces;

    std::string sd(20, '\0');
    sd[0] = 1;                 // revision
    Put16(sd, 2, 0x8004);      // SE_SELF_RELATIVE | SE_DACL_PRESENT
    const uint32_t owner = 20; // offsets from the descriptor's start
    const uint32_t group = owner + uint32_t(admins.size());
    const uint32_t dacl = group + uint32_t(system.size());
    Put32(sd, 4, owner);
    Put32(sd, 8, group);
    Put32(sd, 12, 0); // no SACL
    Put32(sd, 16, dacl);
    return sd + admins + system + acl;
}

std::string HiveBaseBlock(uint32_t rootCell, uint32_t binsSize) {
    std::string block(kBaseBlockSize, '\0');
    PutText(block, 0, "regf");
    Put32(block, 4, 1);  // primary sequence number
    Put32(block, 8, 1);  // secondary sequence number (equal: the hive is consistent)
    Put32(block, 20, 1); // major version
    Put32(block, 24, 5); // minor version
    Put32(block, 28, 0); // primary file
    Put32(block, 32, 1); // direct memory load
    Put32(block, 36, rootCell);
    Put32(block, 40, binsSize); // size of the hive bins data
    Put32(block, 44, 1);        // clustering factor
    uint32_t checksum = 0;
    for (size_t at = 0; at < 508; at += 4)
        checksum ^= uint32_t(uint8_t(block[at])) | uint32_t(uint8_t(block[at + 1])) << 8 |
                    uint32_t(uint8_t(block[at + 2])) << 16 | uint32_t(uint8_t(block[at + 3])) << 24;
    if (checksum == 0)
        checksum = 1; // 0 and all ones are reserved
    else if (checksum == 0xFFFFFFFF)
        checksum = 0xFFFFFFFE;
    Put32(block, 508, checksum);
    return block;
}

std::string BlankHiveBytes() {
    std::string file(kBaseBlockSize + kBinSize, '\0');

    // Cells, at offsets relative to the first hive bin.
    const uint32_t rootCell = kBinHeaderSize;
    const char* rootName = "ROOT";
    const uint32_t rootSize = Align8(4 + 0x4C + 4);
    const uint32_t securityCell = rootCell + rootSize;
    const std::string descriptor = NewHiveSecurityDescriptor();
    const uint32_t securitySize = Align8(4 + 0x14 + uint32_t(descriptor.size()));
    const uint32_t freeCell = securityCell + securitySize;

    file.replace(0, kBaseBlockSize, HiveBaseBlock(rootCell, kBinSize));

    // Hive bin header.
    const size_t bin = kBaseBlockSize;
    PutText(file, bin, "hbin");
    Put32(file, bin + 4, 0); // offset of this bin
    Put32(file, bin + 8, kBinSize);

    // Root key node: allocated cells carry a negative size.
    const size_t nk = bin + rootCell;
    Put32(file, nk, uint32_t(-int32_t(rootSize)));
    PutText(file, nk + 4, "nk");
    Put16(file, nk + 6, 0x002C);         // KEY_HIVE_ENTRY | KEY_NO_DELETE | KEY_COMP_NAME
    Put32(file, nk + 4 + 0x10, kNoCell); // parent
    Put32(file, nk + 4 + 0x1C, kNoCell); // subkeys list
    Put32(file, nk + 4 + 0x20, kNoCell); // volatile subkeys list
    Put32(file, nk + 4 + 0x28, kNoCell); // values list
    Put32(file, nk + 4 + 0x2C, securityCell);
    Put32(file, nk + 4 + 0x30, kNoCell); // class name
    Put16(file, nk + 4 + 0x48, 4);       // name length
    PutText(file, nk + 4 + 0x4C, rootName);

    // Security cell: a ring of one, used by the root key.
    const size_t sk = bin + securityCell;
    Put32(file, sk, uint32_t(-int32_t(securitySize)));
    PutText(file, sk + 4, "sk");
    Put32(file, sk + 4 + 0x04, securityCell); // previous
    Put32(file, sk + 4 + 0x08, securityCell); // next
    Put32(file, sk + 4 + 0x0C, 1);            // reference count
    Put32(file, sk + 4 + 0x10, uint32_t(descriptor.size()));
    file.replace(sk + 4 + 0x14, descriptor.size(), descriptor);

    // The rest of the bin is one free cell (positive size).
    Put32(file, bin + freeCell, kBinSize - freeCell);
    return file;
}

void WriteBlankHive(const std::filesystem::path& file) {
    const std::string bytes = BlankHiveBytes();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    if (!out)
        throw EImportError("cannot write " + file.string());
}

} // namespace platform
