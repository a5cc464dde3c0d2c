#pragma once
// The parts of libntfs-3g the image import uses, included in one place: its headers are C and
// define min and max as macros, which would break the standard library's.
// The headers assume the system headers a configured build of the library includes first.
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <sys/stat.h>
#include <sys/types.h>

extern "C" {
#include <ntfs-3g/attrib.h>
#include <ntfs-3g/device.h>
#include <ntfs-3g/dir.h>
#include <ntfs-3g/inode.h>
#include <ntfs-3g/layout.h>
#include <ntfs-3g/logging.h>
#include <ntfs-3g/reparse.h>
#include <ntfs-3g/unistr.h>
#include <ntfs-3g/volume.h>
}

#undef min
#undef max
