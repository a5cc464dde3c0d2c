// "Plug-In ausführen": the run file, the log lines of a run, the lines for plug-ins that cannot
// run, simulation against a real run, and the block against a second run inside the first.
#include "editor/PluginMemo.h"
#include "engine/UMagicCleaner.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

// Each test starts from a window whose log was cleared, so compared logs begin without the empty
// line a fresh log carries (see the first test).
class EditorRun : public ::testing::Test {
protected:
    void SetUp() override {
        window = box.openWindow(script);
        window->btnClearLogClick();
    }

    // The run happens inside the click: the tests read the log as soon as it returns.
    void run(const QStringList& buffer) {
        window->mmoSignatur->SetLines(buffer);
        QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    }

    // A file on the machine's C: drive.
    QString makeMachineFile(const std::string& windowsPath) {
        // Writes four bytes at the host path the machine maps the Windows path to, and returns
        // that host path; the QFile closes when it goes out of scope, so the file is on disk
        // before the caller checks.
        const QString host = box.hostPathOf(windowsPath);
        QFile file(host);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("data");
        return host;
    }

    EditorTestMachine box;
    DialogScript script;
    std::unique_ptr<TfmPluginEditor> window;
};

// Uses a window of its own, since the fixture's window has already been cleared.
TEST_F(EditorRun, LogStartsWithAnEmptyLineUntilCleared) {
    DialogScript fresh;
    auto another = box.openWindow(fresh);
    another->AddToLog("eins");
    EXPECT_EQ(LogLines(*another), QStringList({"", "eins"}));
    QTest::mouseClick(another->btnClearLog, Qt::LeftButton);
    another->AddToLog("zwei");
    EXPECT_EQ(LogLines(*another), QStringList({"zwei"}));
}

// The whole log of the simulated Probe run, line for line; any extra, missing or reordered report
// fails the simulation test.
const QStringList ProbeRunLog = {
    "START",
    "ParseActionItem: START",
    "ParseActionItem: Probe",
    "Indicator: START",
    "Prüfe Voraussetzungen",
    "Voraussetzungen erfüllt",
    "Indicator: Ende",
    "ProbeVoraussetzung erfüllt",
    "Untersuchung Aktionselement: Geschütztes Element",
    "Untersuchung Aktionselement: file|delete|C:\\Users\\Public\\probe.tmp|-",
    "AkTION: Start",
    "Aktion Datei: Start",
    "FileAction: Actiontype Delete recognized",
    "Lösche C:\\Users\\Public\\probe.tmp",
    "FileAction: END",
    "Aktion: ENDE",
    "Untersuchung Aktionselement: 0 Fehler sind aufgetreten",
    "Untersuchung Aktionselement: : ENDE",
    "ENDE",
};

TEST_F(EditorRun, SimulatedRunLogsEveryReportBetweenStartAndEnde) {
    const QString target = makeMachineFile("C:\\Users\\Public\\probe.tmp");
    // The trailing spaces after "[1]" test trimming: the run file and the buffer's own first line
    // both end up as "[1]".
    run({"[1]  ", "Name=Probe", "Action1=file|delete|C:\\Users\\Public\\probe.tmp|-"});

    EXPECT_EQ(LogLines(*window), ProbeRunLog);
    // The check box starts on simulation, so the file survives the run.
    EXPECT_TRUE(QFile::exists(target));
    // The run file is the trimmed buffer in the machine's temporary folder.
    EXPECT_EQ(ReadBytes(box.hostPathOf("C:\\Users\\User\\AppData\\Local\\Temp\\act.ini")),
              QByteArray("[1]\r\nName=Probe\r\nAction1=file|delete|C:\\Users\\Public\\probe.tmp|-"
                         "\r\n"));
    EXPECT_EQ(window->BufferLines().first(), "[1]");
    EXPECT_TRUE(window->SpeedButton1->isEnabled());
    EXPECT_EQ(window->SpeedButton1->text(), "Plug-In ausführen");
    EXPECT_TRUE(script.errors.isEmpty());
}

TEST_F(EditorRun, TheCheckBoxDecidesBetweenSimulationAndARealRun) {
    const QString target = makeMachineFile("C:\\Users\\Public\\probe.tmp");
    const QStringList plugin = {"[1]", "Name=Probe",
                                "Action1=file|delete|C:\\Users\\Public\\probe.tmp|-"};

    // The first run keeps the box as the window opened it, so it simulates and the file stays; the
    // second run, with the box cleared, deletes the file.
    run(plugin);
    EXPECT_TRUE(QFile::exists(target));
    window->cbSimulieren->setChecked(false);
    run(plugin);
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(LogLines(*window).contains("FileAction: Filedeletion successful"))
        << LogLines(*window).join("\n").toStdString();
}

TEST_F(EditorRun, OnlyThePluginInSectionOneRuns) {
    // Section [2] comes first in the buffer, yet it is ignored.
    run({"[2]", "Name=Zwei", "[1]", "Name=Eins"});
    const QStringList log = LogLines(*window);
    EXPECT_TRUE(log.contains("ParseActionItem: Eins"));
    EXPECT_FALSE(log.contains("ParseActionItem: Zwei"));
}

TEST_F(EditorRun, PluginsThatCannotRunGiveTheirLineOrNone) {
    // Without a section [1] nothing runs, and a cleared log still reads as one empty line.
    run({"[2]", "Name=Kein Abschnitt eins", "Action1=file|delete|C:\\x|-"});
    EXPECT_EQ(LogLines(*window), QStringList({""})); // nothing logged at all

    // A folder prompt the user cancels leaves the plug-in's variable unresolved.
    run({"[1]", "Name=Frage", "Var1=ASKPATH|Ordner wählen|C:\\", "Action1=file|delete|%1%|-"});
    EXPECT_EQ(LogLines(*window),
              QStringList({"Plugin: Variablen nicht aufgelöst! Fehler in PlugIn "}));
}

TEST_F(EditorRun, FolderPromptAnswersWithTheMachinesWindowsPath) {
    makeMachineFile("C:\\Users\\Public\\probe.tmp");
    // The folder prompt is answered with a host path; the window hands the engine the Windows path
    // the machine maps it to, as the logged "Lösche C:\..." line shows.
    script.folder = box.hostPathOf("C:\\Users\\Public");
    run({"[1]", "Name=Frage", "Var1=ASKPATH|Ordner wählen|C:\\",
         "Action1=file|delete|%1%\\probe.tmp|-"});
    EXPECT_TRUE(LogLines(*window).contains("Lösche C:\\Users\\Public\\probe.tmp"))
        << LogLines(*window).join("\n").toStdString();

    window->btnClearLogClick();
    // A host folder outside every machine drive has no Windows path, so the variable stays
    // unresolved and exactly one error dialog is shown.
    script.folder = box.hostPath(""); // the test's folder lies outside the machine's drives
    run({"[1]", "Name=Frage", "Var1=ASKPATH|Ordner wählen|C:\\", "Action1=file|delete|%1%|-"});
    EXPECT_EQ(LogLines(*window),
              QStringList({"Plugin: Variablen nicht aufgelöst! Fehler in PlugIn "}));
    EXPECT_EQ(script.errors.size(), 1);
}

// A preview's engine works on a copy of the machine: the window still answers its prompts and
// shows its failures red, and the machine keeps its file.
TEST_F(EditorRun, PreviewAsksThroughTheWindowAndShowsItsErrorsRed) {
    const QString target = makeMachineFile("C:\\Users\\Public\\probe.tmp");
    script.folder = box.hostPathOf("C:\\Users\\Public");
    window->acVorschau->setChecked(true);
    run({"[1]", "Name=Frage", "Var1=ASKPATH|Ordner wählen|C:\\",
         "Action1=file|delete|%1%\\probe.tmp|-", "Action2=wait"});

    // The copy reports a successful deletion while the machine's file stays.
    const QStringList log = LogLines(*window);
    EXPECT_TRUE(log.contains("FileAction: Filedeletion successful"))
        << log.join("\n").toStdString();
    EXPECT_TRUE(QFile::exists(target));
    QStringList red;
    // A block counts as red when its first fragment's foreground is (255, 96, 96). The error line
    // comes from Action2=wait given no parameters, and "ENDE" must stay out of the red lines.
    for (QTextBlock block = window->mmoLog->document()->begin(); block.isValid();
         block = block.next())
        if (block.begin().fragment().charFormat().foreground().color() == QColor(255, 96, 96))
            red << block.text();
    EXPECT_TRUE(red.contains("WaitAction: error not enough params"))
        << red.join("\n").toStdString();
    EXPECT_FALSE(red.contains("ENDE"));
}

TEST_F(EditorRun, IndicatorLineIsTheActionNameDirectlyFollowedByTheVerdict) {
    // The indicator path does not exist, so the verdict is "NICHT erfüllt", joined to the plug-in
    // name with no space between.
    run({"[1]", "Name=Probe", "Indicator1=C:\\does\\not\\exist"});
    EXPECT_TRUE(LogLines(*window).contains("ProbeVoraussetzung NICHT erfüllt"));
    EXPECT_FALSE(LogLines(*window).contains("ProbeVoraussetzung erfüllt"));
}

TEST_F(EditorRun, ASecondRunCannotStartWhileOneIsGoingOn) {
    int runs = 0;
    bool enabledDuringRun = true;
    QString captionDuringRun;
    // The hook stays set on the window, so the click after the run also goes through it and counts
    // as the second run.
    window->EngineSetUpForTests = [&](TMagicCleaner& runEngine) {
        runEngine.SetActionExecutor(atWait,
                                    [&](TMagicCleaner& engine, const std::string&, TStringList&) {
                                        ++runs;
                                        enabledDuringRun = window->SpeedButton1->isEnabled();
                                        captionDuringRun = window->SpeedButton1->text();
                                        // What a user could do while a wait keeps the event loop
                                        // running.
                                        QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
                                        // The handler is called directly as well, so the block
                                        // must hold in the handler itself, not only through a
                                        // disabled button ignoring clicks.
                                        window->SpeedButton1Click();
                                        engine.DoLog("gewartet");
                                        return true;
                                    });
    };

    run({"[1]", "Name=Warten", "Action1=wait|1"});

    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_EQ(captionDuringRun, "Plug-In läuft...");
    // One START shows no nested run began; one "gewartet" shows the executor was entered only
    // once.
    EXPECT_EQ(LogLines(*window).count("START"), 1);
    EXPECT_EQ(LogLines(*window).count("gewartet"), 1);
    EXPECT_TRUE(window->SpeedButton1->isEnabled());

    // Once the run is over the button runs again.
    QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
    EXPECT_EQ(runs, 2);
}

TEST_F(EditorRun, SpecialFunctionsAnswerInTheLog) {
    window->cbSimulieren->setChecked(true);
    // SAGE_11 is a defined special function and SAGE_99 is not; the undefined one logs an error
    // line and the run still reaches ENDE.
    run({"[1]", "Name=Bilder", "Action1=intern|SAGE_11", "Action2=intern|SAGE_99"});
    const QStringList log = LogLines(*window);
    const qsizetype prepared = log.indexOf("Spezialfunktion Miniaturbilder - Bereite vor ...");
    ASSERT_GE(prepared, 0);
    // The line right after the preparation line must be its finish line, marked as a simulation.
    EXPECT_EQ(log.value(prepared + 1), "Miniaturbilder Bereinigung (Simulation) beendet ...");
    EXPECT_TRUE(log.contains("Fehler: Spezialfunktion nicht definiert ..."));
    EXPECT_EQ(log.last(), "ENDE");
}

// Closing the window while a wait of the run lets window events through: the window asks; "Ja"
// cancels the run before its next action and closes the window once the run has returned,
// "Nein" lets the run go on with the window open.
TEST_F(EditorRun, ClosingDuringARunAsksAndMayCancelIt) {
    // Both answers run in one test; reassigning window destroys the previous window.
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Ja" : "Nein");
        window = box.openWindow(script);
        window->show();
        // A real run, so the file survives only if the delete action is cancelled.
        window->cbSimulieren->setChecked(false);
        // The hook captures the fixture's window member by reference, so it closes the window of
        // the current pass.
        window->EngineSetUpForTests = [&](TMagicCleaner& engine) {
            engine.SetActionExecutor(atWait, [&](TMagicCleaner&, const std::string&, TStringList&) {
                window->close();
                return true;
            });
        };
        const QString target = makeMachineFile("C:\\Users\\Public\\probe.tmp");
        script.questions.clear();
        // The first answer goes to the "still running" question; Discard answers the
        // unsaved-buffer question, which comes only when the window closes.
        script.answers = {cancel ? QMessageBox::Yes : QMessageBox::No, QMessageBox::Discard};

        run({"[1]", "Name=Warten", "Action1=wait|1",
             "Action2=file|delete|C:\\Users\\Public\\probe.tmp|-"});

        ASSERT_GE(script.questions.size(), 1);
        EXPECT_TRUE(script.questions[0].startsWith("Ein Plug-In läuft noch."));
        // With "Ja" the delete action after the wait never runs and the file stays; with "Nein"
        // the run goes on and deletes it.
        EXPECT_EQ(QFile::exists(target), cancel);
        const QStringList log = LogLines(*window);
        EXPECT_EQ(log.contains("Abbruch durch Nutzer"), cancel) << log.join("\n").toStdString();
        EXPECT_EQ(window->isVisible(), !cancel);
        // The unsaved buffer is asked about only when the window really closes.
        EXPECT_EQ(script.questions.size(), cancel ? 2 : 1);
    }
}

} // namespace
