#pragma once
// The style compiled into the program, "Windows10 Dark", in the ".vsf" text form (AppStyle.h).
// It is always available, with or without a "Themes" folder, and is the default and fallback.
#include <QByteArray>

QByteArray BuiltInStyleText();
