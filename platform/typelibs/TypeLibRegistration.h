#pragma once
// RegisterTypeLib and UnRegisterTypeLib over a machine's registry, with the rights of the
// registry's token (without elevation HKEY_CLASSES_ROOT cannot be written). A registration is
//
//   HKCR\TypeLib\{GUID}\<major>.<minor>          (default) = the doc string, else the name
//       <lcid>\<win16|win32|mac|win64>           (default) = the type library's full path
//       FLAGS                                    (default) = the library flags, decimal
//       HELPDIR                                  (default) = the help folder
//
// with the version and locale in lower-case hexadecimal, as Windows writes them. Each call is
// one registry transaction: a failure leaves the registry as it was.
#include "platform/registry/Registry.h"
#include "platform/typelibs/MsftTypeLib.h"

#include <cstdint>
#include <string_view>

namespace platform {

// S_OK, or TYPE_E_REGISTRYACCESS when the keys cannot be written. An empty helpDir gives a new
// registration the type library's own folder and leaves an existing one's help folder alone.
int32_t RegisterTypeLib(Registry& registry, const TypeLibAttributes& library,
                        std::string_view fullPath, std::string_view helpDir);

// Removes the registration of one locale and system kind; the version key goes when no other
// locale is left in it, the GUID's key when no version is left. TYPE_E_REGISTRYACCESS when that
// registration does not exist or cannot be removed.
int32_t UnRegisterTypeLib(Registry& registry, const Guid& libraryId, uint16_t majorVersion,
                          uint16_t minorVersion, uint32_t lcid, SysKind sysKind);

} // namespace platform
