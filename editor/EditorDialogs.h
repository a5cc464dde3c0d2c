#pragma once
// The modal dialogs and boxes the main window opens, behind one replaceable set of functions:
// the window calls these instead of Qt's static dialogs, so a test can answer them without a
// user. Each member has a working default (TEditorDialogs::standard()).
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

struct TFileDialogRequest {
    QString title;
    QString filter;        // Qt filter: "Plugin (*.sig);;Katalog (*.kat);;..."
    QString defaultSuffix; // without the dot
    QString initialFile;   // preset file name or path; may be empty
    bool confirmOverwrite = true;
};

// A question answered with one of its standard buttons (their captions are German).
struct TQuestion {
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

struct TEditorDialogs {
    // A chosen file's host path, or nothing when the user cancelled.
    std::function<std::optional<QString>(QWidget* parent, const TFileDialogRequest& request)>
        chooseFileToOpen;
    std::function<std::optional<QString>(QWidget* parent, const TFileDialogRequest& request)>
        chooseFileToSave;
    // A folder (ASKPATH) and a file (ASKFile) for a plug-in variable; host paths.
    std::function<std::optional<QString>(QWidget* parent, const QString& caption,
                                         const QString& initialFolder)>
        chooseFolder;
    std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                         const QString& initialFolder)>
        chooseFile;
    // A line of text (an input box with a title, a prompt and a preset text), or nothing when
    // the user cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title,
                                         const QString& prompt, const QString& text)>
        inputText;
    std::function<void(QWidget* parent, const QString& text)> information;
    std::function<void(QWidget* parent, const QString& text)> warning;
    std::function<void(QWidget* parent, const QString& text)> error;
    // A question with the answers "Ja" and "Nein" ("Nein" preset); true for "Ja".
    std::function<bool(QWidget* parent, const QString& text)> question;
    // The button chosen; the escape button (Abbrechen, Nein) when the box is closed.
    std::function<QMessageBox::StandardButton(QWidget* parent, const TQuestion& question)> ask;
    // One entry of a list, chosen from the list filtered as the user types (the import of a
    // Winapp2.ini entry); its index, or nothing when the user cancelled.
    std::function<std::optional<int>(QWidget* parent, const QString& title,
                                     const QStringList& entries)>
        chooseListEntry;
    // Opens the help page of a context number.
    std::function<void(QWidget* parent, int contextId)> showHelp;

    // Qt's own dialogs and message boxes, and the program's help window.
    static TEditorDialogs standard();
};
