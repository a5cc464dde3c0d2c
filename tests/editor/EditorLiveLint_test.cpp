// Live checking in the window: findings as margin markers, squiggles and entries of the
// "Probleme" list once typing pauses, their messages where the mouse rests, the jump from the
// list, and the question before a real run of a plug-in with errors.
#include "editor/LiveLint.h"
#include "editor/PluginMemo.h"
#include "editor/ProblemList.h"
#include "engine/UMagicCleaner.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace editor_testing;

namespace {

// Line 3: a key the engine never reads; line 4: an unknown root in the third field; plug-in
// [2] has an error of its own. Both plug-ins lack a name (a warning at their headers).
const QStringList Faulty = {
    "[1]",
    "Name=",
    "Acton1=file|delete|C:\\Users\\Public\\probe.tmp|-",
    "Action1=reg|delkey|HKCX|Software\\x",
    "[2]",
    "Name=",
    "Action1=reg|delkey|HKCX|y",
};

class EditorLiveLint : public ::testing::Test {
protected:
    void SetUp() override { window = box.openWindow(script); }

    TPluginMemo& memo() { return *window->mmoSignatur; }
    QListView& list() { return *window->pnlProbleme->List(); }
    int count() { return list().model()->rowCount(); }

    void showChecked(const QStringList& buffer) {
        memo().SetLines(buffer);
        window->LiveLint->LintNow();
    }
    long position(int line, int index) { return memo().positionFromLineIndex(line, index); }
    bool squiggled(int indicator, int line, int index) {
        return memo().SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator,
                                    position(line, index)) != 0;
    }
    bool marked(int line, int marker) { return (memo().markersAtLine(line) >> marker) & 1; }
    QStringList entries() {
        QStringList texts;
        for (int i = 0; i < count(); ++i)
            texts << list().model()->index(i, 0).data().toString();
        return texts;
    }
    // Answers whether the plug-in ran.
    bool run(const QStringList& buffer) {
        window->btnClearLogClick();
        memo().SetLines(buffer);
        QTest::mouseClick(window->SpeedButton1, Qt::LeftButton);
        return LogLines(*window).contains("START");
    }

    EditorTestMachine box;
    DialogScript script;
    std::unique_ptr<TfmPluginEditor> window;
};

TEST_F(EditorLiveLint, FindingsShowAsMarkersSquigglesAndListEntries) {
    showChecked(Faulty);

    EXPECT_EQ(window->pnlProbleme->Caption()->text(), "Probleme: 3 Fehler, 2 Warnungen");
    const QStringList shown = entries();
    ASSERT_EQ(shown.size(), 5);
    EXPECT_TRUE(shown[1].startsWith("Zeile 3, Spalte 1 [1] Acton1: Fehler: Schlüssel „Acton1“"))
        << shown[1].toStdString();
    EXPECT_TRUE(shown[2].startsWith("Zeile 4, Spalte 20 [1] Action1: Fehler: Unbekannter "
                                    "Registry-Stamm „HKCX“"))
        << shown[2].toStdString();

    // Margin: an error marker on the faulty lines, a warning marker on the header, none else.
    EXPECT_TRUE(marked(2, TLiveLint::MarkerError));
    EXPECT_TRUE(marked(3, TLiveLint::MarkerError));
    EXPECT_TRUE(marked(0, TLiveLint::MarkerWarning));
    EXPECT_FALSE(marked(0, TLiveLint::MarkerError));
    EXPECT_EQ(memo().markersAtLine(1), 0u);

    // The squiggle covers exactly the faulty field "HKCX" (columns 20 to 23).
    EXPECT_FALSE(squiggled(TLiveLint::IndicatorError, 3, 18));
    EXPECT_TRUE(squiggled(TLiveLint::IndicatorError, 3, 19));
    EXPECT_TRUE(squiggled(TLiveLint::IndicatorError, 3, 22));
    EXPECT_FALSE(squiggled(TLiveLint::IndicatorError, 3, 23));
    EXPECT_FALSE(squiggled(TLiveLint::IndicatorWarning, 3, 19));

    // Mended, the markers, squiggles and entries go.
    QStringList mended = Faulty;
    mended[2] = "Action2=file|delete|C:\\Users\\Public\\probe.tmp|-";
    mended[3] = "Action1=reg|delkey|HKCU|Software\\x";
    showChecked(mended);
    EXPECT_FALSE(marked(2, TLiveLint::MarkerError));
    EXPECT_FALSE(marked(3, TLiveLint::MarkerError));
    EXPECT_FALSE(squiggled(TLiveLint::IndicatorError, 3, 19));
    EXPECT_EQ(count(), 3);
}

TEST_F(EditorLiveLint, TheBufferIsCheckedOnceTypingPauses) {
    showChecked({"[1]", "Name=Probe", "ID={6F9619FF-8B86-D011-B42D-00C04FC964FF}", "UID="});
    ASSERT_EQ(count(), 0);
    EXPECT_EQ(window->pnlProbleme->Caption()->text(), "Probleme: keine");

    memo().setCursorPosition(3, 4);
    QTest::keyClick(&memo(), Qt::Key_Return);
    QTest::keyClicks(&memo(), "Acton1=x");
    // Not while the author is still typing ...
    EXPECT_EQ(count(), 0);
    // ... but after the pause.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return count() == 1; }, TLiveLint::DebounceMilliseconds * 10));
    EXPECT_TRUE(marked(4, TLiveLint::MarkerError));
}

TEST_F(EditorLiveLint, ChoosingAnEntryJumpsToItsPlace) {
    showChecked(Faulty);
    memo().setCursorPosition(0, 0);
    const QModelIndex hkcx = list().model()->index(2, 0);
    QTest::mouseClick(list().viewport(), Qt::LeftButton, {}, list().visualRect(hkcx).center());

    int line = -1;
    int index = -1;
    memo().getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
    EXPECT_EQ(index, 19);
}

TEST_F(EditorLiveLint, TheMouseRestingOnAFindingShowsItsMessage) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    showChecked(Faulty);

    emit memo().SCN_DWELLSTART(static_cast<int>(position(3, 20)), 200, 10);
    EXPECT_EQ(QToolTip::text(), "Fehler: Unbekannter Registry-Stamm „HKCX“; bekannt sind HKCU, "
                                "HKLM, HKCR, HKUS, HKCC und ihre langen Namen");
    emit memo().SCN_DWELLEND(static_cast<int>(position(3, 20)), 200, 10);

    // Over clean text nothing shows.
    emit memo().SCN_DWELLSTART(static_cast<int>(position(1, 2)), 200, 10);
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));

    // Over the margin: every message of that line.
    const int y = static_cast<int>(
        memo().SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, position(0, 0)));
    emit memo().SCN_DWELLSTART(-1, 2, y + 2);
    EXPECT_EQ(QToolTip::text(), "Warnung: Schlüssel „Name“ fehlt oder ist leer; das Plug-in heißt "
                                "dann „Unbenannt“");
}

TEST_F(EditorLiveLint, ARealRunOfAPluginWithErrorsAsksFirst) {
    window->cbSimulieren->setChecked(false);

    script.answerYes = false;
    EXPECT_FALSE(run(Faulty));
    ASSERT_EQ(script.questions.size(), 1);
    // The errors of plug-in [1] only: [2] does not run.
    EXPECT_TRUE(script.questions[0].startsWith(
        "Das Plug-In hat 2 Fehler (siehe „Probleme“), der erste in Zeile 3:\nSchlüssel „Acton1“"))
        << script.questions[0].toStdString();

    script.answerYes = true;
    QStringList runnable = Faulty;
    runnable[2] = "Action2=file|delete|C:\\Users\\Public\\probe.tmp|-";
    EXPECT_TRUE(run(runnable));
    EXPECT_EQ(script.questions.size(), 2);
    EXPECT_EQ(LogLines(*window).last(), "ENDE");
}

TEST_F(EditorLiveLint, NoQuestionWithoutErrorsOrWithoutARealRun) {
    // Warnings only (no ID), and an error in a plug-in that does not run.
    const QStringList warningsOnly = {"[1]", "Name=Probe",
                                      "Action1=file|delete|C:\\Users\\Public\\probe.tmp|-", "[2]",
                                      "Action1=reg|delkey|HKCX|y"};
    window->cbSimulieren->setChecked(false);
    EXPECT_TRUE(run(warningsOnly));
    EXPECT_TRUE(script.questions.isEmpty());

    // A simulation and a preview leave the machine as it is: they run unasked.
    window->cbSimulieren->setChecked(true);
    EXPECT_TRUE(run(Faulty));
    window->cbSimulieren->setChecked(false);
    window->acVorschau->setChecked(true);
    EXPECT_TRUE(run(Faulty));
    EXPECT_TRUE(script.questions.isEmpty());
}

// The check after a pause runs off the window's thread: the window goes on while it runs, and
// findings for a text that changed meanwhile are not shown; the buffer as it is then is checked
// again.
TEST_F(EditorLiveLint, ThePauseCheckRunsOffTheWindowsThreadAndShowsOnlyTheLatestText) {
    showChecked({"[1]", "Name=Probe", "ID={6F9619FF-8B86-D011-B42D-00C04FC964FF}", "UID="});
    ASSERT_EQ(count(), 0);

    std::mutex mutex;
    std::condition_variable released;
    bool go = false;
    std::vector<std::thread::id> threads;
    std::vector<std::string> texts;
    const TLiveLint::TBackgroundLint lint = window->LiveLint->BackgroundLint;
    window->LiveLint->BackgroundLint = [&, lint](std::string_view text, const TStringList& vars) {
        {
            std::unique_lock lock(mutex);
            threads.push_back(std::this_thread::get_id());
            texts.emplace_back(text);
            released.wait(lock, [&] { return go; });
        }
        return lint(text, vars);
    };
    QSignalSpy linted(window->LiveLint, &TLiveLint::Linted);

    memo().SetLines(Faulty);
    window->LiveLint->LintInBackground();
    ASSERT_TRUE(window->LiveLint->BackgroundLintRunning());
    // The window's thread is free meanwhile: the author types on.
    const QStringList typedOn = {"[1]", "Name=Probe", "ID={6F9619FF-8B86-D011-B42D-00C04FC964FF}",
                                 "UID=", "Acton1=x"};
    memo().SetLines(typedOn);
    EXPECT_EQ(count(), 0);
    {
        std::lock_guard lock(mutex);
        go = true;
    }
    released.notify_all();

    ASSERT_TRUE(QTest::qWaitFor([&] { return linted.count() > 0; }, 5000));
    EXPECT_EQ(linted.count(), 1); // the findings for Faulty never showed
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(QString::fromStdString(texts[0]), Faulty.join('\n'));
    EXPECT_EQ(QString::fromStdString(texts[1]), typedOn.join('\n'));
    for (const std::thread::id& thread : threads)
        EXPECT_NE(thread, std::this_thread::get_id());
    ASSERT_EQ(count(), 1);
    EXPECT_TRUE(entries()[0].startsWith("Zeile 5, Spalte 1 [1] Acton1: Fehler"))
        << entries()[0].toStdString();
    EXPECT_TRUE(marked(4, TLiveLint::MarkerError));
}

// Off the window's thread the machine is not touched; the variables resolved on it are checked
// on the window's thread, and the findings are those of a check on the window's thread.
TEST_F(EditorLiveLint, ThePauseCheckFindsWhatTheWindowsOwnCheckFinds) {
    window->LiveLint->LintNow();
    QSignalSpy linted(window->LiveLint, &TLiveLint::Linted);
    memo().SetLines({"[1]", "Name=Probe", "Var1=HKCU|Software\\Nirgends|Pfad",
                     "Action1=file|delete|%1%\\*.t|-", "Action2=file|delete|%WINMAIL%\\x|-",
                     "Acton3=x", "[2]", "Var1=%APPDATA%\\Foo"});
    window->LiveLint->LintInBackground();
    ASSERT_TRUE(QTest::qWaitFor([&] { return linted.count() > 0; }, 5000));
    const QStringList background = entries();
    EXPECT_FALSE(background.filter("wird auf dieser Maschine leer").isEmpty())
        << background.join('\n').toStdString();
    window->LiveLint->LintNow();
    EXPECT_EQ(background, entries());
}

} // namespace
