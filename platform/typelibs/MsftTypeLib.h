#pragma once
// The library-level facts of a type library in the "MSFT" file format (the format MIDL writes
// into .tlb files): what ITypeLib::GetLibAttr and GetDocumentation(-1) tell, which is what
// registering and unregistering a type library need. Type infos are not read.
//
// Layout, little-endian: a header of 21 32-bit fields (magic "MSFT", 0x00010002, the library
// GUID's offset in the GUID table, locale, a second locale, flags whose low four bits are the
// system kind and whose bit 0x100 adds one field after the header, the version with the major
// number in the low half, the library flags, the number of type infos, the doc string's offset,
// help-string context, help context, name-table count and size, the name's offset, the help
// file's offset, custom-data offset, two reserved fields, the dispatch position, the number of
// imports), the optional field, one offset per type info, then 15 segment descriptors of four
// fields (offset, length, two reserved). Segment 5 holds GUID entries (16 bytes of GUID in
// memory order, two 32-bit fields); segment 7 names (three 32-bit fields, the last with the
// length in its low byte, then the characters, padded to four bytes); segment 8 strings (a
// 16-bit length, then the characters). An offset of -1 means "none".
#include "platform/machine/Guid.h"
#include "platform/typelibs/TypeLibConstants.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Machine;

struct TypeLibAttributes {
    Guid guid;
    uint32_t lcid = 0;
    SysKind sysKind = SYS_WIN32;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    uint16_t libFlags = 0;
    std::string name;      // UTF-8
    std::string docString; // empty when the library has none
    std::string helpFile;  // as stored in the library; empty when it has none
};

// The facts of a type library in `bytes`; S_OK, or TYPE_E_CANTLOADLIBRARY for anything that is
// not a complete, consistent MSFT type library.
int32_t ReadMsftTypeLib(std::string_view bytes, TypeLibAttributes& attributes);

// LoadTypeLib with GetLibAttr and GetDocumentation(-1): the type library in a file of the
// machine. TYPE_E_CANTLOADLIBRARY also when the file cannot be read.
int32_t LoadTypeLib(Machine& machine, std::string_view windowsPath, TypeLibAttributes& attributes);

} // namespace platform
