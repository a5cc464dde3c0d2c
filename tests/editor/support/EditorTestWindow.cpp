/*
 * Builds what the editor window tests run in: one QApplication for the process, dialogs whose
 * callbacks answer from a DialogScript and record what the window showed, and a machine in a
 * temporary folder. The script is captured by reference, so it must outlive the dialogs and any
 * window built with them. An EditorTestMachine makes its machine the process's current one while
 * it exists and puts the one before back at its end, so test machines must end in the reverse
 * order of their start.
 */
#include "tests/editor/support/EditorTestWindow.h"

#include "platform/machine/CurrentMachineExchange.h"
#include "system/USystemLevel.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace editor_testing {

void EnsureApplication() {
    if (QApplication::instance() == nullptr) {
        // argc and argv are static because QApplication keeps references to them for as long as it
        // exists. The instance is never deleted and lasts until the program ends.
        static int argc = 1;
        static char name[] = "editor-window-test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

TEditorDialogs ScriptedDialogs(DialogScript& script) {
    TEditorDialogs dialogs;
    dialogs.chooseFileToOpen = [&script](QWidget*, const TFileDialogRequest&) {
        return script.openFile;
    };
    dialogs.chooseFileToSave = [&script](QWidget*, const TFileDialogRequest& request) {
        // Records the file name the save dialog was opened with before giving the scripted answer.
        script.lastSavePreset = request.initialFile;
        return script.saveFile;
    };
    dialogs.chooseFolder = [&script](QWidget*, const QString&, const QString&) {
        return script.folder;
    };
    dialogs.chooseFile = [](QWidget*, const QString&, const QString&) {
        return std::optional<QString>();
    };
    dialogs.inputText = [&script](QWidget*, const QString& title, const QString& prompt,
                                  const QString& text) {
        script.inputPrompts.append(title + QLatin1Char('|') + prompt + QLatin1Char('|') + text);
        return script.inputText;
    };
    dialogs.information = [&script](QWidget*, const QString& text) {
        script.informations.append(text);
    };
    dialogs.warning = [&script](QWidget*, const QString& text) { script.warnings.append(text); };
    dialogs.error = [&script](QWidget*, const QString& text) { script.errors.append(text); };
    dialogs.question = [&script](QWidget*, const QString& text) {
        script.questions.append(text);
        return script.answerYes;
    };
    dialogs.ask = [&script](QWidget*, const TQuestion& question) {
        script.questions.append(question.text);
        if (!script.answers.isEmpty())
            return script.answers.takeFirst();
        // With no scripted answer left, the question is closed: Cancel when that button is
        // offered, otherwise No.
        return question.buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                              : QMessageBox::No;
    };
    dialogs.chooseListEntry = [&script](QWidget*, const QString&, const QStringList& entries) {
        script.listEntries = entries;
        // indexOf gives -1 when no entry is scripted or the text is not listed, and the choice is
        // then cancelled. For example, listEntry "b" among {"a","b"} returns 1.
        const qsizetype at = script.listEntry ? entries.indexOf(*script.listEntry) : -1;
        return at < 0 ? std::nullopt : std::optional<int>(static_cast<int>(at));
    };
    dialogs.showHelp = [&script](QWidget*, int context) { script.helpContexts.append(context); };
    return dialogs;
}

EditorTestMachine::EditorTestMachine(const platform::MachineOptions& options) {
    EnsureApplication();
    EXPECT_TRUE(dir_.isValid());
    // The exchange installs the new machine and hands back the one that was current before, which
    // is kept to be restored at the end. machine_ is then read back as the current machine.
    previousCurrent_ = platform::ExchangeCurrentMachine(
        platform::Machine::open(dir_.filePath("machine").toStdString(), options));
    machine_ = platform::Machine::currentOrNull();
    InitSystemLevel(*machine_);
}

EditorTestMachine::~EditorTestMachine() {
    // Puts the previous machine back and receives the one that was current. That must be this
    // object's machine, and `own` destroys it at the end of this scope.
    const std::unique_ptr<platform::Machine> own =
        platform::ExchangeCurrentMachine(std::move(previousCurrent_));
    EXPECT_EQ(own.get(), machine_) << "test machines must end in the reverse order of their start";
}

QString EditorTestMachine::writeHostFile(const QString& name, const QByteArray& bytes) {
    QFile file(dir_.filePath(name));
    // Truncate, so writing the same name twice leaves only the new bytes.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return file.fileName();
}

QString EditorTestMachine::hostPathOf(const std::string& windowsPath) {
    const std::optional<std::string> host = machine_->hostPath(windowsPath);
    // A path the machine cannot map fails the test, but the caller still gets an empty string and
    // can go on.
    EXPECT_TRUE(host) << windowsPath;
    return host ? QString::fromStdString(*host) : QString();
}

std::unique_ptr<TfmPluginEditor> EditorTestMachine::openWindow(DialogScript& script,
                                                               const QStringList& arguments) {
    return std::make_unique<TfmPluginEditor>(*machine_, arguments, ScriptedDialogs(script));
}

QStringList LogLines(const TfmPluginEditor& window) {
    // Splits the log pane on '\n', so a trailing newline gives a last empty line.
    return window.mmoLog->toPlainText().split(QLatin1Char('\n'));
}

QByteArray ReadBytes(const QString& hostPath) {
    QFile file(hostPath);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace editor_testing
