#pragma once
// TfmPluginEditor: the program's only window. It holds the edit buffer of one plug-in file,
// loads and saves it, searches in it, and test-runs the plug-in of section "[1]" through the
// script engine (simulated or for real) on the machine it was given, with every report of the
// engine as one line of the log pane below the buffer.
//
// Controls keep their established names and are public, as on a designer form, so the program
// and its tests can reach them.
#include "common/StringList.h"
#include "editor/EditorDialogs.h"

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QKeySequence;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class TPluginMemo;
class TLiveLint;
class TProblemList;
class TMagicCleaner;
class TTestRun;
class QColor;
class TFindDialog;
class TFindReplaceDialog;
class TMemoAssist;
namespace platform {
class Machine;
}

class TfmPluginEditor : public QWidget {
    Q_OBJECT
public:
    // `arguments` is the command line without the program name: "/r", "-u" or a plug-in file.
    // `dialogs` answers every modal question of the window (defaults: Qt's dialogs).
    TfmPluginEditor(platform::Machine& machine, const QStringList& arguments,
                    QWidget* parent = nullptr);
    TfmPluginEditor(platform::Machine& machine, const QStringList& arguments,
                    TEditorDialogs dialogs, QWidget* parent = nullptr);
    ~TfmPluginEditor() override;

    // --- Operations of the window.
    // Appends one line to the log pane and shows it at once; an error line shows red.
    void AddToLog(const QString& text);
    void AddErrorToLog(const QString& text);
    // ".sig" or ".kat", any case.
    static bool IsPluginFile(const QString& path);
    // Loads a plug-in file (host path) into the buffer when IsPluginFile accepts it. Raises
    // EInOutError when it cannot be read, ENotATextFile when it holds no text.
    void LoadPluginFile(const QString& path);
    // The buffer differs from the file it was loaded from or saved to (or, without a file,
    // from the start content). The title shows it with "*".
    bool IsBufferModified() const;
    // Asks "Änderungen speichern?" when the buffer is modified; answers whether the buffer may
    // now be replaced (saved, discarded, or nothing to lose).
    bool ConfirmBufferMayBeReplaced();
    // A line of the status bar (loading, saving); it stays until the next one.
    void ShowStatus(const QString& text);
    // The buffer as lines, and the text of the file label.
    QStringList BufferLines() const;
    QString CurrentFileName() const;
    TMagicCleaner& MagicCleaner() { return *FMagicCleaner; }
    const TStringList& IDMap() const { return FIDMap; }
    bool RunInProgress() const { return FRunning; }
    // Called on each test run's engine after the run has set it up, so that tests can give
    // the run executors of their own. Empty in the program.
    std::function<void(TMagicCleaner&)> EngineSetUpForTests;

    // --- Handlers, each bound to its control or action.
    void Button2Click();             // "Laden"
    void btnSpeichernClick();        // "Speichern": to the current file once it has a name
    void btnSpeichernUnterClick();   // "Speichern unter..."
    void Button5Click();             // "Suchen"
    void btnReplaceClick();          // "Suchen/Ersetzen"
    void SpeedButton1Click();        // "Plug-In ausführen"
    void SpeedButton2Click();        // "Hilfe"
    void btnClearLogClick();         // "Logbuch zurücksetzen"
    void btnTemplateClick();         // "Plug-In-Vorlage erzeugen"
    void acMalwareTemplateExecute(); // Ctrl+M
    void FindNextMatch();            // F3: the next match of the last search
    void ImportWinapp2Entry();       // Ctrl+I: "Winapp2-Eintrag importieren..."
    // Dropped files: the memo's single file and the drop target's list (first one used).
    void mmoSignaturFileDrop(const QString& fileName);
    void JamDropFiles1Drop(const QStringList& files);
    // Whether a dragged file may be dropped on the memo.
    static bool mmoSignaturOleDropFile(const QString& fileName);

    // --- Editing aids (EditorAidCommands.cpp).
    // Keywords, then path-variable names, that begin with the token (ignoring case).
    void mmoSignaturGetAutoCompletionList(const QString& token, QStringList& list);
    // The hint for the token under the mouse: a path variable's value, or the token with the
    // first variable it holds replaced by its value; AHint stays as preset otherwise.
    void mmoSignaturHintForToken(int X, int Y, const QString& AValue, QString& AHint, bool& Show);
    void cbDefinedPathesSelect();        // path variable -> clipboard -> buffer
    void cbDefinedParentsSelect();       // catalog number -> clipboard -> buffer
    void tvSyntaxDblClick();             // action text and its explanation line -> buffer
    void btnFindBestMatchingPathClick(); // "Passenden Pfad finden..."
    void btnGenerateGUIDClick();         // "Neue GUID" -> clipboard
    void initautocomplete();
    // Fills the action tree from a syntax file (host path); a missing file leaves it empty.
    void LoadSyntaxTree(const QString& hostPath);
    TMemoAssist* MemoAssist() const { return FMemoAssist; }

    // --- Controls.
    QFrame* pnlStandard = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* btnSpeichern = nullptr;
    QPushButton* Button5 = nullptr;
    QPushButton* btnReplace = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QCheckBox* cbSimulieren = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    // The menu bar: the buttons' commands with their shortcuts, and the commands that have no
    // button ("Speichern unter...", the Winapp2 import, the exact preview).
    QMenuBar* mnuMain = nullptr;
    QAction* acSpeichernUnter = nullptr;
    QAction* acWinapp2Import = nullptr;
    QAction* acVorschau = nullptr; // exact preview: a real run on a throwaway copy (checkable)
    QFrame* Panel2 = nullptr;
    QFrame* Panel1 = nullptr;
    QSplitter* Splitter = nullptr;
    QFrame* Panel3 = nullptr;
    QFrame* CurvyPanel1 = nullptr;
    QPushButton* btnTemplate = nullptr;
    QPushButton* btnGenerateGUID = nullptr;
    QComboBox* cbDefinedPathes = nullptr;
    QComboBox* cbDefinedParents = nullptr;
    QPushButton* btnFindBestMatchingPath = nullptr;
    QTreeWidget* tvSyntax = nullptr;
    QPushButton* btnClearLog = nullptr;
    QSplitter* Splitter2 = nullptr;
    TPluginMemo* mmoSignatur = nullptr;
    QPlainTextEdit* mmoLog = nullptr;
    QFrame* pnlChanges = nullptr;         // "Änderungen", after a real run or a preview
    QPlainTextEdit* mmoChanges = nullptr; // what the run changed, grouped
    QLabel* lblRunTotals = nullptr;       // status line: files and bytes of the last run
    QLabel* lblStatus = nullptr;          // status line: what loading or saving did
    QLabel* edtPluginName = nullptr;
    QLabel* lblMachine = nullptr; // the machine in use, beside edtPluginName
    QAction* acMalwareTemplate = nullptr;
    QAction* Action1 = nullptr; // F1: does nothing
    TFindDialog* Find = nullptr;
    TFindReplaceDialog* FindReplace = nullptr;
    TProblemList* pnlProbleme = nullptr; // "Probleme": the linter's findings in the buffer
    TLiveLint* LiveLint = nullptr;       // checks the buffer while the author types

protected:
    void showEvent(QShowEvent* event) override;
    // Closing asks about unsaved changes first. During a run it asks whether to cancel the
    // run; the window then closes once the run has stopped.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate(const QStringList& arguments);
    // The menus "Datei", "Bearbeiten", "Plug-In" and "Hilfe" with the commands' shortcuts
    // (Ctrl+O, Ctrl+S, Ctrl+Shift+S, Ctrl+I, Ctrl+F, Ctrl+H, F3, Ctrl+M, F5), each also named
    // in its button's tooltip.
    void BuildMenuBar();
    QAction* AddCommand(QMenu* menu, const QString& name, const QString& caption,
                        const QKeySequence& keys, QPushButton* button,
                        void (TfmPluginEditor::*handler)());
    void UpdateLineNumberMargin();
    void BuildControls();
    void BuildTopBar(QWidget* bar);
    QWidget* BuildSidePanel();
    QWidget* BuildChangesPanel();
    void ConfigureMemo();
    void BuildLiveLint();
    // Before a run for real: true when plug-in "[1]" has no errors or the author goes ahead.
    bool ConfirmRealRun();
    void ConfigureLog();
    void AppendLogLine(const QString& text, const QColor& colour);
    // Runs the plug-in in the run file on the machine (or a preview copy of it), logs it, and
    // shows its totals and, for a run for real, its changes.
    void RunPlugin(const std::string& runFile);
    void ShowRunResults(const std::vector<std::string>& totals,
                        const std::vector<std::string>* changes);
    // Takes the last run's totals and changes away (another plug-in came into the buffer).
    void ClearRunResults();
    void InitEditorLists();
    void ConnectEditingAids();
    // Step 5 of the creation: the switches "r"/"u" or a plug-in file. Answers whether a file
    // was loaded; raises what registering or loading raises.
    bool HandleCommandLine(const QStringList& arguments);
    void ShowFileName(const QString& path);
    void UpdateWindowTitle();
    QString MachineDescription() const;
    // Writes the buffer (trailing blanks trimmed in the buffer too) to a host file.
    void SaveBufferTo(const QString& hostPath);
    // Saves to the current file, or to one the author chooses (always with `chooseName`);
    // asks before replacing another existing file and before characters outside the ANSI
    // code page turn into "?". Answers whether the buffer was saved.
    bool SaveBuffer(bool chooseName);
    bool ConfirmAnsiLoss();
    // Before the buffer goes over the file it was loaded from while that file still holds lines
    // the loading dropped (comments among them): answers whether the author goes ahead.
    bool ConfirmDroppedLinesLoss(const QString& target);
    // Replaces the buffer with a file's normalised text (raises as LoadPluginText).
    void LoadIntoBuffer(const QString& path);
    // The buffer as it is now is the saved state, with no undo history before it.
    void MarkBufferUnchanged();
    QMessageBox::StandardButton Ask(const QString& text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton);
    void SetRunBusy(bool busy);
    void ShowError(const QString& text);
    bool AskPath(const std::string& caption, const std::string& rootFolder, std::string& folder);
    bool AskFile(const std::string& title, const std::string& initialFolder, std::string& file);
    using TPathChooser = decltype(TEditorDialogs::chooseFolder);
    bool AskMachinePath(const TPathChooser& choose, const std::string& caption,
                        const std::string& startFolder, const QString& notOnMachine,
                        std::string& result);

    platform::Machine& FMachine;
    TEditorDialogs FDialogs;
    std::unique_ptr<TMagicCleaner> FMagicCleaner;
    TStringList FIDMap;
    std::string FApplicationPath;
    int32_t FCurrent = 0;
    TMemoAssist* FMemoAssist = nullptr;
    bool FRunning = false;
    // The author chose to close the window during a run: the engine stops before its next
    // action, and the window closes when the run has returned.
    bool FCancelRun = false;
    TTestRun* FActiveRun = nullptr; // the run going on, to cancel it
    bool FShownOnce = false;
    // The log still shows the empty line it starts with (a cleared log has none).
    bool FLogHasStartLine = true;
    bool FRunSeparatorPending = false; // the next log line is the first of a run
    // The file last loaded and how many of its lines the buffer lacks; zero once the buffer has
    // been written over it.
    QString FLoadedFile;
    int FLinesDroppedOnLoad = 0;
};
