// The buffer's highlighting, completion list and token hints on the real window.
#include "editor/LiveLint.h"
#include "editor/MemoAssist.h"
#include "editor/PluginLexer.h"
#include "editor/PluginMemo.h"
#include "engine/UMagicCleaner.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QSizeGrip>
#include <QTest>
#include <QToolTip>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

// The members are destroyed in reverse order of declaration, so the window goes before the script
// and the machine it was opened with.
class EditorAidsTest : public ::testing::Test {
protected:
    void SetUp() override { window = box.openWindow(script); }

    // The style of the first character of `needle`'s `occurrence`-th appearance (0-based),
    // after the whole buffer is styled.
    int StyleOf(const QString& needle, int occurrence = 0) {
        TPluginMemo& memo = *window->mmoSignatur;
        // Styling the whole range, 0 to -1, gives styles to text that has never been shown.
        memo.SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
        // Scintilla positions are byte offsets into the UTF-8 text, so the search runs on bytes
        // and not on QString indices.
        const QByteArray text = memo.text().toUtf8();
        qsizetype at = -1;
        // Each pass searches from one byte past the previous hit, starting at 0. For occurrence 1
        // the loop stops at the second hit.
        for (int i = 0; i <= occurrence; ++i)
            at = text.indexOf(needle.toUtf8(), at + 1);
        // A needle that is not found fails the test and names itself.
        EXPECT_GE(at, 0) << needle.toStdString();
        return static_cast<int>(
            memo.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(at)));
    }

    QStringList CompletionFor(const QString& token) {
        QStringList list;
        // The handler fills the list it is given rather than returning one.
        window->mmoSignaturGetAutoCompletionList(token, list);
        return list;
    }

    EditorTestMachine box;
    DialogScript script;
    std::unique_ptr<TfmPluginEditor> window;
};

TEST_F(EditorAidsTest, SampleBufferGetsTheStylesOfItsParts) {
    // Each line tries one rule: a comment after leading blanks, a keyword in upper case, "%"
    // variables, ";" between masks, a block comment over two lines, and a number value.
    window->mmoSignatur->SetLines({"[1]", "Name=Test", "  ;Kommentar mit file",
                                   "Action1=FILE|delete|%TEMP%\\*.tmp;*.log|++", "<!-- Block",
                                   "noch Kommentar --> reg", "Parent=10000"});
    struct Case {
        const char* needle;
        int occurrence;
        int style;
    } cases[] = {
        {"[", 0, TPluginLexer::SymbolDelimiter},
        {"1", 0, TPluginLexer::Number},
        {"Name", 0, TPluginLexer::Keyword},
        {"=", 0, TPluginLexer::SpecialSymbol},
        {";Kommentar", 0, TPluginLexer::Comment},
        {"file", 0, TPluginLexer::Comment}, // inside the comment line
        {"Action1", 0, TPluginLexer::Keyword},
        {"FILE", 0, TPluginLexer::Keyword}, // any case
        {"|", 0, TPluginLexer::SpecialSymbol},
        {"%", 0, TPluginLexer::SymbolDelimiter},
        {"TEMP", 0, TPluginLexer::Keyword},
        // A ";" inside a line separates masks; what follows is not a comment.
        {";*.log", 0, TPluginLexer::SymbolDelimiter},
        {"log", 0, TPluginLexer::Default},
        {"<!--", 0, TPluginLexer::Comment},
        {"noch", 0, TPluginLexer::Comment},
        {"-->", 0, TPluginLexer::Comment},
        {"reg", 0, TPluginLexer::Keyword},
        {"10000", 0, TPluginLexer::Number},
        {"Test", 0, TPluginLexer::Default},
    };
    // The streamed needle names the case that fails.
    for (const Case& c : cases)
        EXPECT_EQ(StyleOf(c.needle, c.occurrence), c.style) << c.needle;

    // Closing the block comment above changes the lines below it.
    window->mmoSignatur->setText(QStringLiteral("<!-- -->\nreg\n"));
    EXPECT_EQ(StyleOf("reg"), TPluginLexer::Keyword);
    window->mmoSignatur->setText(QStringLiteral("<!-- \nreg\n"));
    EXPECT_EQ(StyleOf("reg"), TPluginLexer::Comment);
}

TEST_F(EditorAidsTest, StylesHaveTheirLookOnWhite) {
    TPluginMemo& memo = *window->mmoSignatur;
    auto fore = [&](int style) {
        // The colour comes back packed as BGR: red in the low byte, blue in the third. A value of
        // 0xA00000 gives QColor(0, 0, 160), the keyword colour.
        const long bgr =
            memo.SendScintilla(QsciScintilla::SCI_STYLEGETFORE, static_cast<unsigned long>(style));
        return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
    };
    auto italic = [&](int style) {
        return memo.SendScintilla(QsciScintilla::SCI_STYLEGETITALIC,
                                  static_cast<unsigned long>(style)) != 0;
    };
    // Qt's font weight is passed to the editor negated; either way above normal is bold.
    auto bold = [&](int style) {
        // The abs() makes the check hold whether the weight comes back negated or not; 600 is the
        // first weight counted as bold.
        return std::abs(memo.SendScintilla(QsciScintilla::SCI_STYLEGETWEIGHT,
                                           static_cast<unsigned long>(style))) >= 600;
    };
    struct Case {
        int style;
        QColor color;
        bool bold;
        bool italic;
    } cases[] = {
        {TPluginLexer::Keyword, QColor(0, 0, 160), true, false},
        {TPluginLexer::Comment, QColor(112, 112, 112), false, true},
        {TPluginLexer::Number, QColor(0, 0, 128), true, false},
        {TPluginLexer::SpecialSymbol, QColor(215, 0, 0), true, false},
        {TPluginLexer::SymbolDelimiter, QColor(0, 128, 128), false, false},
        {TPluginLexer::Default, QColor(0, 0, 0), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fore(c.style), c.color) << c.style;
        EXPECT_EQ(bold(c.style), c.bold) << c.style;
        EXPECT_EQ(italic(c.style), c.italic) << c.style;
        // 0xFFFFFF is white in either byte order, so every style draws on white.
        EXPECT_EQ(memo.SendScintilla(QsciScintilla::SCI_STYLEGETBACK,
                                     static_cast<unsigned long>(c.style)),
                  0xffffff)
            << c.style;
    }
    // Matching text: white bold on (a dark) red.
    EXPECT_EQ(fore(QsciScintilla::STYLE_BRACELIGHT), QColor(Qt::white));
    EXPECT_TRUE(bold(QsciScintilla::STYLE_BRACELIGHT));
    // 0x0000D7 as BGR is red 215, the same red as the special symbols.
    EXPECT_EQ(memo.SendScintilla(QsciScintilla::SCI_STYLEGETBACK,
                                 static_cast<unsigned long>(QsciScintilla::STYLE_BRACELIGHT)),
              0x0000d7);
}

TEST_F(EditorAidsTest, KeywordListHasTheStoredOrder) {
    const QStringList& keywords = PluginKeywords();
    // The list is in plain string order, so "action10" to "action19" come before "action2". That
    // puts action1 at 0, action10–action19 at 1 to 10, action2 at 11, action24 at 16, action9 at
    // 23 and "activate" at 24.
    ASSERT_EQ(keywords.size(), 151);
    EXPECT_EQ(keywords.mid(0, 4), QStringList({"action1", "action10", "action11", "action12"}));
    EXPECT_EQ(keywords.indexOf("action2"), 11);
    EXPECT_EQ(keywords.indexOf("action24"), 16);
    EXPECT_EQ(keywords.indexOf("action9"), 23);
    EXPECT_EQ(keywords.indexOf("activate"), 24);
    EXPECT_LT(keywords.indexOf("intern_6"), keywords.indexOf("kill"));
    EXPECT_EQ(keywords.last(), "winmail");
}

TEST_F(EditorAidsTest, CompletionOffersKeywordsThenPathVariables) {
    // Built in the same string order as the keyword list: 25 entries from "action1" to "activate".
    QStringList expected{"action1"};
    for (int n = 10; n <= 19; ++n)
        expected << QStringLiteral("action%1").arg(n);
    expected << "action2";
    for (int n = 20; n <= 24; ++n)
        expected << QStringLiteral("action%1").arg(n);
    for (int n = 3; n <= 9; ++n)
        expected << QStringLiteral("action%1").arg(n);
    expected << "activate";
    EXPECT_EQ(CompletionFor("ac"), expected);
    // Keyword matching ignores case but returns the stored lower-case words.
    EXPECT_EQ(CompletionFor("AC"), expected);

    // The variables come from the cbDefinedPathes combo box, are matched without regard to case
    // and keep their upper-case spelling.
    const QStringList variables = CompletionFor("%a");
    EXPECT_TRUE(variables.contains("%APPDATA%"));
    for (const QString& item : variables)
        EXPECT_TRUE(item.startsWith("%A")) << item.toStdString();
    int listed = 0;
    for (int i = 0; i < window->cbDefinedPathes->count(); ++i)
        listed += window->cbDefinedPathes->itemText(i).startsWith("%A", Qt::CaseInsensitive);
    // No variable is left out or listed twice: the count equals the number of combo items with the
    // prefix.
    EXPECT_EQ(variables.size(), listed);

    // An empty token matches everything: the 151 keywords first, then every combo item in combo
    // order, so index 151 is the first item.
    const QStringList all = CompletionFor("");
    ASSERT_EQ(all.size(), 151 + window->cbDefinedPathes->count());
    EXPECT_EQ(all.first(), "action1");
    EXPECT_EQ(all[151], window->cbDefinedPathes->itemText(0));
}

TEST_F(EditorAidsTest, StartCharactersOpenTheListAndAChoiceReplacesTheToken) {
    window->mmoSignatur->SetLines({""});
    // The window has to be shown and active for the key clicks to reach the editor.
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->mmoSignatur->setFocus();

    // Plain typing leaves the list closed, so Return ends the line.
    QTest::keyClicks(window->mmoSignatur, "Action1");
    // SCI_AUTOCACTIVE is nonzero while the completion list is open.
    EXPECT_EQ(window->mmoSignatur->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE), 0);
    window->mmoSignatur->setText("");
    // A start character opens it; typing on narrows it; after a move in the list Return takes
    // the entry chosen.
    QTest::keyClicks(window->mmoSignatur, "x=(");
    ASSERT_NE(window->mmoSignatur->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE), 0);
    QTest::keyClicks(window->mmoSignatur, "ac");
    ASSERT_NE(window->mmoSignatur->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE), 0);
    // Down moves the selection from "action1" to "action10"; Return puts that entry in place of
    // the typed "ac".
    QTest::keyClick(window->mmoSignatur, Qt::Key_Down);
    QTest::keyClick(window->mmoSignatur, Qt::Key_Return);
    EXPECT_EQ(window->BufferLines(), QStringList({"x=(action10"}));

    // Ctrl+Space asks for the token before the caret: "%AP" -> the variables.
    QTest::keyClicks(window->mmoSignatur, "|%AP");
    // The list that "|" may have opened is cancelled, so what follows is opened by Ctrl+Space
    // alone.
    window->mmoSignatur->SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
    QTest::keyClick(window->mmoSignatur, Qt::Key_Space, Qt::ControlModifier);
    ASSERT_NE(window->mmoSignatur->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE), 0);
    // Return takes the first match for "%AP" and replaces the token with it.
    QTest::keyClick(window->mmoSignatur, Qt::Key_Return);
    EXPECT_EQ(window->BufferLines(), QStringList({"x=(action10|%APPDATA%"}));

    // The list is in Tahoma 8 pt and keeps the size the user gives it with its grip.
    QTest::keyClicks(window->mmoSignatur, "(");
    // Typing "(" opens the list again, now as a widget that can be checked.
    QListWidget* list = window->MemoAssist()->CompletionListWidget();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->font().family(), "Tahoma");
    EXPECT_EQ(list->font().pointSize(), 8);
    auto* grip = list->findChild<QSizeGrip*>();
    ASSERT_NE(grip, nullptr);
    // Grows the list by 40 by 60 pixels, as a drag on the grip would.
    const QSize chosen = list->size() + QSize(40, 60);
    list->resize(chosen);
    // After the resize the grip still sits at the list's bottom-right corner.
    EXPECT_EQ(grip->geometry().bottomRight(), list->rect().bottomRight());
    // Releasing the grip ends the resize; the size at that moment is the one kept.
    QTest::mouseRelease(grip, Qt::LeftButton);
    QTest::keyClick(window->mmoSignatur, Qt::Key_Escape);
    // Escape closes the list and destroys its widget.
    EXPECT_EQ(window->MemoAssist()->CompletionListWidget(), nullptr);
    QTest::keyClicks(window->mmoSignatur, ".");
    list = window->MemoAssist()->CompletionListWidget();
    ASSERT_NE(list, nullptr);
    // A list opened later by "." comes up at the size chosen above, not at its default size.
    EXPECT_EQ(list->size(), chosen);
}

// A list that opened by itself after "." never takes Return: a file name typed out stays as
// typed and the line ends, whether the extension begins a keyword, equals one or matches none.
TEST_F(EditorAidsTest, TypedTextStaysAsTypedWhenReturnEndsTheLine) {
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->mmoSignatur->setFocus();
    // The extensions begin a keyword ("sys", "reg"), equal one, or match none ("bq").
    for (const QString name : {"foo.sys", "setup.ini", "backup.reg", "run.com", "x.temp", "a.bq"}) {
        SCOPED_TRACE(name.toStdString());
        window->mmoSignatur->setText("");
        const QString line = "Protect1=file|%SYSTEM%\\drivers\\" + name;
        QTest::keyClicks(window->mmoSignatur, line);
        // Return has to end the line and not take an entry from the list "." opened.
        QTest::keyClick(window->mmoSignatur, Qt::Key_Return);
        QTest::keyClicks(window->mmoSignatur, "Author=Ich");
        EXPECT_EQ(window->BufferLines(), QStringList({line, "Author=Ich"}));
    }
    // Tab after ".s" goes into the text as well.
    window->mmoSignatur->setText("");
    // After ".s" the list is open, as the next assertion checks.
    QTest::keyClicks(window->mmoSignatur, "a.s");
    ASSERT_NE(window->mmoSignatur->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE), 0);
    // Tab goes into the text as a tab, and the list does not accept an entry.
    QTest::keyClick(window->mmoSignatur, Qt::Key_Tab);
    EXPECT_EQ(window->mmoSignatur->text().left(4), "a.s\t");
}

TEST_F(EditorAidsTest, HintsShowPathVariableValues) {
    const QString appData =
        QString::fromStdString(window->MagicCleaner().ResolveGlobalVar("%APPDATA%"));
    ASSERT_FALSE(appData.isEmpty());
    // The value has to differ from "(((888", the hint given for an unknown variable, or the cases
    // below could not tell the two apart.
    ASSERT_NE(appData, "(((888");
    struct Case {
        QString token;
        QString hint; // empty: the preset stays
    } cases[] = {
        {"%appdata%", appData},
        {"%APPDATA%\\Firma\\*.log", appData + "\\Firma\\*.log"},
        {"%GIBTESNICHT%", "(((888"},
        {"Action1", ""},
    };
    for (const Case& c : cases) {
        QString hint;
        bool show = true;
        // Each call starts with an empty hint and show set to true. A token that is not a
        // variable, such as "Action1", leaves both as preset.
        window->mmoSignaturHintForToken(0, 0, c.token, hint, show);
        EXPECT_EQ(hint, c.hint) << c.token.toStdString();
        EXPECT_TRUE(show);
    }

    // The mouse resting on a token shows its hint as a tooltip, with the checker's messages
    // for that place under it.
    window->mmoSignatur->SetLines(
        {"[1]", "Name=Test", "Action1=file|delete|%APPDATA%\\Firma\\|++"}); // no file name
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // A synchronous check, so the findings exist before the dwell event.
    window->LiveLint->LintNow();
    const int position = static_cast<int>(window->mmoSignatur->text().indexOf("Firma"));
    const QString lint = window->LiveLint->MessagesAt(position);
    ASSERT_FALSE(lint.isEmpty());
    // The dwell is started by emitting the signal, so no real mouse rest is needed.
    emit window->mmoSignatur->SCN_DWELLSTART(position, 10, 10);
    QCoreApplication::processEvents();
    // The tooltip shows the resolved hint, then a line break, then the checker's messages for that
    // position.
    EXPECT_EQ(QToolTip::text(), appData + "\\Firma\\\n" + lint);
    emit window->mmoSignatur->SCN_DWELLEND(position, 10, 10);
    // Position 0 is the "[" of "[1]", which has neither a hint nor a finding, so the result is
    // empty.
    EXPECT_EQ(window->MemoAssist()->ShowHint(0, 10, 10), QString()); // "[1]": no hint
}

} // namespace
