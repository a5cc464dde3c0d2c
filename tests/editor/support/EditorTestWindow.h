#pragma once
// Helpers for tests that drive the real main window: the Qt application, a fresh machine in a
// temporary folder, dialogs answered by the test, and the log pane as lines.
#include "editor/EditorDialogs.h"
#include "editor/UDeEncryptSignatur.h"
#include "platform/machine/Machine.h"

#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace editor_testing {

// Creates the process's QApplication on first use (it lives as long as the test program).
void EnsureApplication();

// What the fake dialogs answer, and what the window showed through them.
struct DialogScript {
    std::optional<QString> openFile;
    std::optional<QString> saveFile;
    std::optional<QString> folder;
    QString lastSavePreset;           // the file name the save dialog was opened with
    std::optional<QString> inputText; // the input box's answer; nothing: cancelled
    QStringList inputPrompts;         // "title|prompt|preset" of every input box shown
    QStringList informations;
    QStringList warnings;
    QStringList errors;
    QList<int> helpContexts;
    bool answerYes = true; // the answer to every question
    QStringList questions; // the questions asked (of both kinds)
    // Answers to the window's questions with several buttons (ask), in order; with none left
    // such a question is closed (it answers Abbrechen, or Nein).
    QList<QMessageBox::StandardButton> answers;
    // The entry a list choice takes (by its text; nothing or a text not listed: cancelled), and
    // the entries the last list choice offered.
    std::optional<QString> listEntry;
    QStringList listEntries;
};

TEditorDialogs ScriptedDialogs(DialogScript& script);

// The machine is the process's current machine while it lasts, as the program's machine is (a
// run for real works on the current machine); the one before is current again at its end.
class EditorTestMachine {
public:
    explicit EditorTestMachine(const platform::MachineOptions& options = {});
    ~EditorTestMachine();

    platform::Machine& machine() { return *machine_; }
    // A host file of the test (outside the machine), created with these bytes.
    QString writeHostFile(const QString& name, const QByteArray& bytes);
    QString hostPath(const QString& name) const { return dir_.filePath(name); }
    // The host path of a Windows path on the machine.
    QString hostPathOf(const std::string& windowsPath);

    std::unique_ptr<TfmPluginEditor> openWindow(DialogScript& script,
                                                const QStringList& arguments = {});

private:
    QTemporaryDir dir_;
    platform::Machine* machine_ = nullptr;
    std::unique_ptr<platform::Machine> previousCurrent_;
};

QStringList LogLines(const TfmPluginEditor& window);
QByteArray ReadBytes(const QString& hostPath);

} // namespace editor_testing
