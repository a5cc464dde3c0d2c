#pragma once
// The host's style setting: section "Settings", key "Style" of "QZTralvine8\Tralvine.ini" below
// the user's roaming application-data folder on the machine. The file belongs to the host; the
// editor only reads it.
#include "platform/machine/Machine.h"

#include <QString>
#include <string>

// The Windows path of the host's settings file on `machine`.
std::string HostSettingsPath(platform::Machine& machine);

// The style the host's settings ask for: the value as read (possibly empty), or "Windows10 Dark"
// when the file, the section or the key is missing or the file cannot be read.
QString ReadWantedStyleName(platform::Machine& machine);
