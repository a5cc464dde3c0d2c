// The entry of tralvine-plugin-editor: opens the machine the editor works on, gives the
// program its look and runs the main window until it is closed.
//
//   tralvine-plugin-editor [--machine DIR] [FILE | /r | /u]
#include "editor/AppStyleRegistry.h"
#include "editor/AppStyleStartup.h"
#include "editor/ApplicationTitle.h"
#include "editor/QtTranslations.h"
#include "editor/UDeEncryptSignatur.h"
#include "platform/machine/Machine.h"
#include "platform/machine/MessagePump.h"
#include "system/QZBaseUtils.h"
#include "system/USystemLevel.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Takes "--machine DIR" (or "--machine=DIR") out of the arguments; the last one given wins.
// False when "--machine" has no folder after it.
bool TakeMachineOption(QStringList& arguments, std::optional<std::string>& folder) {
    for (qsizetype i = 0; i < arguments.size();) {
        const QString& argument = arguments[i];
        if (argument == u"--machine") {
            if (i + 1 >= arguments.size())
                return false;
            folder = arguments[i + 1].toStdString();
            arguments.remove(i, 2);
        } else if (argument.startsWith(u"--machine=")) {
            folder = argument.mid(10).toStdString();
            arguments.remove(i);
        } else {
            ++i;
        }
    }
    return true;
}

int Fail(const QString& text) {
    std::fprintf(stderr, "tralvine-plugin-editor: %s\n", qPrintable(text));
    QMessageBox::critical(nullptr, ApplicationTitle, text);
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tralvine-plugin-editor"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tralvine-plugin-editor"));
    InstallGermanQtTranslations(application);

    QStringList arguments = QApplication::arguments().mid(1);
    std::optional<std::string> machineFolder;
    if (!TakeMachineOption(arguments, machineFolder)) {
        std::fputs("usage: tralvine-plugin-editor [--machine DIR] [FILE | /r | /u]\n", stderr);
        return 64;
    }

    try {
        platform::Machine::setCurrent(
            platform::Machine::open(platform::SelectMachineFolder(machineFolder)));
    } catch (const std::exception& error) {
        return Fail(QStringLiteral("Die Maschine kann nicht geöffnet werden: %1")
                        .arg(QString::fromStdString(error.what())));
    }
    platform::Machine& machine = platform::Machine::current();
    InitSystemLevel(machine);
    std::vector<std::string> switches;
    for (const QString& argument : arguments)
        switches.push_back(argument.toStdString());
    SetCommandLineArguments(std::move(switches));
    // Waits of the engine keep the window alive by running Qt's event processing.
    platform::setProcessMessagesHook([] { QCoreApplication::processEvents(); });

    AppStyleRegistry styles;
    ApplyStartupStyle(styles, DefaultThemesFolder(), machine);
    // Qt would add the display name to every window title after a dash of its own; the titles
    // carry the program's name themselves (ProgramWindowTitle), and message boxes the title.

    std::unique_ptr<TfmPluginEditor> window;
    try {
        window = std::make_unique<TfmPluginEditor>(machine, arguments);
    } catch (const std::exception& error) {
        return Fail(QString::fromStdString(error.what()));
    }
    window->show();
    const int result = QApplication::exec();
    window.reset();
    platform::setProcessMessagesHook({});
    return result;
}
