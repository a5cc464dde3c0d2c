/*
 * Fills a TEditorDialogs with working members: thin lambdas over Qt's file, folder, input and
 * message dialogs, two question boxes and the help window. Each member that lets the user cancel
 * reports the cancel as std::nullopt, or as false in question, so callers test the result instead
 * of looking for an empty string. All message boxes built here carry ApplicationTitle as their
 * title. The question boxes set German button captions themselves rather than relying on Qt's
 * translations, and choose the default and escape buttons.
 */
#include "editor/EditorDialogs.h"

#include "editor/ApplicationTitle.h"
#include "editor/FilteredEntryDialog.h"
#include "editor/HelpWindow.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Shared body of chooseFileToOpen and chooseFileToSave. Opening accepts only an existing file,
// while saving accepts any name. The filter string is split on ";;", so OpenFilter becomes four
// entries in the filter list. When the user types a name without a suffix, the default suffix is
// appended. Returns the first selected file, or nullopt when the dialog is closed without
// accepting or returns no selection.
std::optional<QString> RunFileDialog(QWidget* parent, const TFileDialogRequest& request,
                                     QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filter.split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(request.defaultSuffix);
    // Callers that check for an existing file themselves (SaveBuffer does) pass confirmOverwrite =
    // false, so the user is not asked twice.
    if (!request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.initialFile.isEmpty())
        dialog.selectFile(request.initialFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

// Shows only the buttons in question.buttons. The return value is exec()'s result cast back to a
// StandardButton, so it names the button the user pressed.
QMessageBox::StandardButton AskQuestion(QWidget* parent, const TQuestion& question) {
    QMessageBox box(QMessageBox::Question, ApplicationTitle, question.text, question.buttons,
                    parent);
    // German captions for the standard buttons. The '&' marks the letter used as the keyboard
    // accelerator.
    const std::pair<QMessageBox::StandardButton, const char*> captions[] = {
        {QMessageBox::Save, "&Speichern"},   {QMessageBox::Discard, "&Verwerfen"},
        {QMessageBox::Cancel, "&Abbrechen"}, {QMessageBox::Yes, "&Ja"},
        {QMessageBox::No, "&Nein"},          {QMessageBox::Ok, "OK"},
    };
    for (const auto& [button, caption] : captions)
        if (QAbstractButton* shown = box.button(button))
            shown->setText(QString::fromUtf8(caption));
    // With NoButton, QMessageBox picks the default button itself.
    if (question.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(question.defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Qt's static folder and file getters return an empty string when the user cancels. This maps that
// empty string to nullopt.
std::optional<QString> NonEmpty(const QString& path) {
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace

TEditorDialogs TEditorDialogs::standard() {
    TEditorDialogs dialogs;
    dialogs.chooseFileToOpen = [](QWidget* parent, const TFileDialogRequest& request) {
        return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
    };
    dialogs.chooseFileToSave = [](QWidget* parent, const TFileDialogRequest& request) {
        return RunFileDialog(parent, request, QFileDialog::AcceptSave);
    };
    dialogs.chooseFolder = [](QWidget* parent, const QString& caption,
                              const QString& initialFolder) {
        return NonEmpty(QFileDialog::getExistingDirectory(parent, caption, initialFolder));
    };
    dialogs.chooseFile = [](QWidget* parent, const QString& title, const QString& initialFolder) {
        return NonEmpty(QFileDialog::getOpenFileName(parent, title, initialFolder));
    };
    dialogs.inputText = [](QWidget* parent, const QString& title, const QString& prompt,
                           const QString& text) -> std::optional<QString> {
        // The accepted flag tells a cancel apart from an accepted empty line. An empty answer the
        // user confirmed comes back as an empty string, not as nullopt.
        bool accepted = false;
        const QString answer =
            QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, text, &accepted);
        if (!accepted)
            return std::nullopt;
        return answer;
    };
    dialogs.information = [](QWidget* parent, const QString& text) {
        QMessageBox::information(parent, ApplicationTitle, text);
    };
    dialogs.warning = [](QWidget* parent, const QString& text) {
        QMessageBox::warning(parent, ApplicationTitle, text);
    };
    dialogs.error = [](QWidget* parent, const QString& text) {
        QMessageBox::critical(parent, ApplicationTitle, text);
    };
    dialogs.question = [](QWidget* parent, const QString& text) {
        // Uses a warning icon and no standard buttons, so the box shows only the two buttons added
        // below.
        QMessageBox box(QMessageBox::Warning, ApplicationTitle, text, QMessageBox::NoButton,
                        parent);
        QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&Nein"), QMessageBox::NoRole);
        // "Nein" is both the default and the escape button, so Enter, Esc and closing the box all
        // count as no.
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.exec();
        // Any way out of the box other than clicking "Ja" returns false.
        return box.clickedButton() == yes;
    };
    dialogs.ask = AskQuestion;
    dialogs.chooseListEntry = [](QWidget* parent, const QString& title,
                                 const QStringList& entries) {
        return ChooseFilteredEntry(parent, title, entries);
    };
    // The parent is ignored; the help page is chosen by the context number alone.
    dialogs.showHelp = [](QWidget*, int contextId) { ShowHelpContext(contextId); };
    return dialogs;
}
