/*
 * Main window of the plug-in editor: construction, start-up, the command line, window placement
 * and title, the machine description, and a few button handlers. The delegating constructor
 * supplies the standard dialogs. The full constructor builds the controls, creates the window's
 * engine for the machine and then runs FormCreate. FormCreate fills the lists, sets up the memo
 * and live check, and then takes a file from the command line or falls back to the template. Modal
 * questions and help go only through FDialogs, so any empty entry there silences that output.
 */
#include "editor/UDeEncryptSignatur.h"

#include "editor/ApplicationTitle.h"
#include "editor/FileAssociation.h"
#include "editor/PluginMemo.h"
#include "editor/PluginTemplates.h"
#include "editor/ProgramIcon.h"
#include "editor/SearchDialogs.h"
#include "engine/UMagicCleaner.h"
#include "platform/machine/Machine.h"
#include "system/QZBaseUtils.h"
#include "testbench/EngineSetup.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <exception>
#include <string>
#include <vector>

namespace {

// Stands in the title for the file name while the file label is empty.
const QString UntitledName = QStringLiteral("Unbenannt");

} // namespace

TfmPluginEditor::TfmPluginEditor(platform::Machine& machine, const QStringList& arguments,
                                 QWidget* parent)
    : TfmPluginEditor(machine, arguments, TEditorDialogs::standard(), parent) {}

TfmPluginEditor::TfmPluginEditor(platform::Machine& machine, const QStringList& arguments,
                                 TEditorDialogs dialogs, QWidget* parent)
    : QWidget(parent), FMachine(machine), FDialogs(std::move(dialogs)) {
    // Comes first because FormCreate and UpdateWindowTitle read controls such as edtPluginName and
    // mmoSignatur.
    BuildControls();
    // The window's engine gives the editing aids and the live check the machine's variables;
    // each test run makes an engine of its own.
    FMagicCleaner = std::make_unique<TMagicCleaner>(FMachine);
    ApplyEditorEngineDefaults(*FMagicCleaner);
    FormCreate(arguments);
}

TfmPluginEditor::~TfmPluginEditor() = default;

void TfmPluginEditor::FormCreate(const QStringList& arguments) {
    InitCatalogMap(FIDMap);
    // The trailing "/" lets file names be appended directly to the program folder.
    FApplicationPath = QCoreApplication::applicationDirPath().toStdString() + "/";
    setWindowIcon(ProgramIcon(QString::fromStdString(FApplicationPath)));
    InitEditorLists();
    ConfigureMemo();
    BuildLiveLint();
    try {
        // When no plug-in file was loaded, the buffer gets the template skeleton instead: no
        // arguments, "r" or "u", a missing path, a folder or a file of another extension.
        if (!HandleCommandLine(arguments))
            btnTemplateClick();
    } catch (const std::exception& error) {
        // The window still opens; the skeleton is left out, as after any failed start step.
        ShowError(QString::fromStdString(error.what()));
    }
    // The start content is no edit: undo cannot take it away, closing does not ask about it.
    MarkBufferUnchanged();
    UpdateWindowTitle();
}

bool TfmPluginEditor::HandleCommandLine(const QStringList& arguments) {
    if (arguments.isEmpty())
        return false;
    std::vector<std::string> registered;
    for (const QString& argument : arguments)
        registered.push_back(argument.toStdString());
    SetCommandLineArguments(registered);
    // The switches are tested before any file and load nothing, so after registering or
    // unregistering the window opens with the template.
    if (HasCommandLineSwitch("r", true)) {
        RegisterFileAssociation(FMachine);
        return false;
    }
    if (HasCommandLineSwitch("u", true)) {
        UnregisterFileAssociation(FMachine);
        return false;
    }
    // Only the first argument is taken as a file; later ones are ignored. A missing file is
    // reported, while a folder or a non-plug-in file is passed over silently.
    const QString& first = arguments.first();
    if (!QFileInfo::exists(first)) {
        ShowError(QStringLiteral("Die Datei „%1“ gibt es nicht.").arg(first));
        return false;
    }
    if (!QFileInfo(first).isFile() || !IsPluginFile(first))
        return false;
    LoadPluginFile(first);
    return true;
}

void TfmPluginEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centres on the available screen area only on the first show and only for a top-level window.
    // The memo gets the focus on every show.
    if (!FShownOnce && !parentWidget()) {
        FShownOnce = true;
        if (const QScreen* screen = this->screen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    mmoSignatur->setFocus();
}

void TfmPluginEditor::ShowFileName(const QString& path) {
    edtPluginName->setText(path);
    edtPluginName->setToolTip(path);
    UpdateWindowTitle();
}

QString TfmPluginEditor::CurrentFileName() const {
    return edtPluginName->text();
}

void TfmPluginEditor::UpdateWindowTitle() {
    // "[*]" shows as "*" while the buffer is modified (setWindowModified).
    const QString file = edtPluginName->text();
    // A buffer loaded from "/data/a.sig" gives ProgramWindowTitle("a.sig[*]"), and one with no
    // file gives ProgramWindowTitle("Unbenannt[*]").
    setWindowTitle(ProgramWindowTitle((file.isEmpty() ? UntitledName : QFileInfo(file).fileName()) +
                                      QStringLiteral("[*]")));
}

QString TfmPluginEditor::MachineDescription() const {
    const platform::VersionRecord version = FMachine.versionRecord();
    // The product name is taken as UTF-8 bytes with its explicit size, so it does not depend on a
    // terminating zero.
    const QString product =
        QString::fromUtf8(FMachine.versionProfile().productName.data(),
                          static_cast<qsizetype>(FMachine.versionProfile().productName.size()));
    const QString rights =
        FMachine.token().elevated ? QStringLiteral("erhöht") : QStringLiteral("nicht erhöht");
    // Gives the product, then major.minor.build, then whether the machine's token is elevated.
    return QStringLiteral("%1 %2.%3.%4, %5")
        .arg(product)
        .arg(version.major)
        .arg(version.minor)
        .arg(version.buildNumber())
        .arg(rights);
}

void TfmPluginEditor::ShowError(const QString& text) {
    // With no error dialog bound, the message is dropped, and start-up goes on without it.
    if (FDialogs.error)
        FDialogs.error(this, text);
}

void TfmPluginEditor::Button5Click() {
    Find->Open();
}

void TfmPluginEditor::btnReplaceClick() {
    FindReplace->Open();
}

void TfmPluginEditor::SpeedButton2Click() {
    // Help opens only when a help dialog is bound.
    if (FDialogs.showHelp)
        FDialogs.showHelp(this, 1234);
}
