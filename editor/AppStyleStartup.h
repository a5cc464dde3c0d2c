#pragma once
// The look of the program at start: register the style files beside the program, read the
// style the host's settings ask for on the machine, and activate it; when that fails, activate
// "Windows10 Dark", with an error box if even that fails.
#include "editor/AppStyleRegistry.h"
#include "platform/machine/Machine.h"

#include <QString>

// The folder "Themes" beside the running program.
QString DefaultThemesFolder();

// Runs the steps in their order on the application object; answers the active style's name
// (empty when no style could be applied).
QString ApplyStartupStyle(AppStyleRegistry& styles, const QString& themesFolder,
                          platform::Machine& machine);
