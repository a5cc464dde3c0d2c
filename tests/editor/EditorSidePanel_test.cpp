// The side panel's aids on the real window: the two insertion lists, the action tree, the
// search for a matching path variable and the new GUID.
#include "editor/ActionKeyNumbering.h"
#include "editor/PluginMemo.h"
#include "engine/UMagicCleaner.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

class EditorSidePanelTest : public ::testing::Test {
protected:
    void SetUp() override { window = box.openWindow(script); }

    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so it is
    // emitted by hand as a user's pick would. The ASSERT ends only this helper, not the calling
    // test.
    void Choose(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }

    QStringList TopLevelCaptions() const {
        QStringList captions;
        for (int i = 0; i < window->tvSyntax->topLevelItemCount(); ++i)
            captions << window->tvSyntax->topLevelItem(i)->text(0);
        return captions;
    }

    static QStringList ChildCaptions(const QTreeWidgetItem* group) {
        QStringList captions;
        for (int i = 0; i < group->childCount(); ++i)
            captions << group->child(i)->text(0);
        return captions;
    }

    // The item is scrolled into view first so its rectangle lies on the viewport; a single click
    // selects it before the double-click, as a mouse would.
    void DoubleClick(QTreeWidgetItem* item) {
        window->tvSyntax->scrollToItem(item);
        const QRect rect = window->tvSyntax->visualItemRect(item);
        QTest::mouseClick(window->tvSyntax->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(window->tvSyntax->viewport(), Qt::LeftButton, {}, rect.center());
    }

    static QString Clipboard() { return QApplication::clipboard()->text(); }

    QString AppData() {
        // The Windows path the engine gives %APPDATA% on this machine.
        return QString::fromStdString(window->MagicCleaner().ResolveGlobalVar("%APPDATA%"));
    }

    EditorTestMachine box;
    DialogScript script;
    std::unique_ptr<TfmPluginEditor> window;
};

TEST_F(EditorSidePanelTest, ListsHoldVariableAndCatalogNames) {
    const TStringList& vars = window->MagicCleaner().GlobalVars();
    // The path list holds the names of the engine's global variables in their order, with none
    // chosen, so the placeholder shows.
    ASSERT_EQ(window->cbDefinedPathes->count(), vars.Count());
    for (int i = 0; i < vars.Count(); ++i)
        EXPECT_EQ(window->cbDefinedPathes->itemText(i), QString::fromStdString(vars.Names(i)));
    EXPECT_EQ(window->cbDefinedPathes->placeholderText(), "Pfadvariablen");
    EXPECT_EQ(window->cbDefinedPathes->currentIndex(), -1);

    // The parent list holds the names of IDMap; only the first one is compared by text.
    const TStringList& catalogs = window->IDMap();
    ASSERT_GT(catalogs.Count(), 0);
    ASSERT_EQ(window->cbDefinedParents->count(), catalogs.Count());
    EXPECT_EQ(window->cbDefinedParents->itemText(0), QString::fromStdString(catalogs.Names(0)));
    EXPECT_EQ(window->cbDefinedParents->placeholderText(), "vordefinierte Parents");
}

TEST_F(EditorSidePanelTest, ChosenItemsGoThroughTheClipboardIntoTheBuffer) {
    window->mmoSignatur->setText("Action1=file|delete|XX\\*.tmp|++");
    window->mmoSignatur->setSelection(0, 20, 0, 22); // "XX"
    QApplication::clipboard()->setText("vorher");

    // Choosing an item replaces the selection through the clipboard, so the clipboard's earlier
    // text is gone afterwards.
    Choose(window->cbDefinedPathes, "%APPDATA%");
    EXPECT_EQ(Clipboard(), "%APPDATA%");
    EXPECT_EQ(window->BufferLines(), QStringList({"Action1=file|delete|%APPDATA%\\*.tmp|++"}));

    const QString name = window->cbDefinedParents->itemText(0);
    // The parent list inserts the number IDMap gives the name, not the name itself.
    const QString number = QString::fromStdString(window->IDMap().Values(name.toStdString()));
    ASSERT_FALSE(number.isEmpty());
    window->mmoSignatur->setText("Parent=");
    window->mmoSignatur->setCursorPosition(0, 7);
    Choose(window->cbDefinedParents, name);
    EXPECT_EQ(Clipboard(), number);
    EXPECT_EQ(window->BufferLines(), QStringList({"Parent=" + number}));
}

TEST_F(EditorSidePanelTest, TreeShowsGroupsInReverseFileOrderAndInsertsOnDoubleClick) {
    // There are two groups, A then B. Group A holds "Erster" twice, the later one with another
    // value, and B's entry holds ";;".
    const QString file =
        box.writeHostFile("syntax.txt", "[A]\r\n"
                                        "Erster=file|delete|%TEMP%\\*.tmp|++;Löscht alles\r\n"
                                        "Ohne Erklärung=path|createpath|%TEMP%\\Neu\r\n"
                                        "Erster=wird nicht gezeigt\r\n"
                                        "[B]\r\n"
                                        "Zweiter=reg|delkey|HKCU|Software\\Firma;; Erklärung\r\n");
    window->LoadSyntaxTree(file);
    // Groups appear in reverse file order, B above A.
    ASSERT_EQ(TopLevelCaptions(), QStringList({"B", "A"}));
    QTreeWidgetItem* groupA = window->tvSyntax->topLevelItem(1);
    EXPECT_EQ(ChildCaptions(groupA), QStringList({"Erster", "Ohne Erklärung", "Erster"}));
    window->tvSyntax->expandAll();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    window->mmoSignatur->setText("[1]\n");
    window->mmoSignatur->setCursorPosition(1, 0);
    // The entry goes in at the cursor line below "[1]": its text up to the first ";" on one line,
    // the rest on the next line.
    DoubleClick(groupA->child(0));
    EXPECT_EQ(window->BufferLines(),
              QStringList({"[1]", "file|delete|%TEMP%\\*.tmp|++", ";Löscht alles"}));

    // No ";": the text, then an empty line. A repeated key shows its first value.
    window->mmoSignatur->setText("");
    DoubleClick(groupA->child(1));
    EXPECT_EQ(window->BufferLines(), QStringList({"path|createpath|%TEMP%\\Neu", ""}));
    window->mmoSignatur->setText("");
    DoubleClick(groupA->child(2));
    EXPECT_EQ(window->BufferLines(),
              QStringList({"file|delete|%TEMP%\\*.tmp|++", ";Löscht alles"}));

    // The hint starts at the first ";", the rest belongs to it.
    window->mmoSignatur->setText("");
    DoubleClick(window->tvSyntax->topLevelItem(0)->child(0));
    EXPECT_EQ(window->BufferLines(),
              QStringList({"reg|delkey|HKCU|Software\\Firma", ";; Erklärung"}));

    // A group only opens or closes.
    window->mmoSignatur->setText("x");
    // expandAll opened the group, so the double-click closes it.
    DoubleClick(groupA);
    EXPECT_EQ(window->BufferLines(), QStringList({"x"}));
    EXPECT_FALSE(groupA->isExpanded());

    // A missing syntax file leaves the tree empty and drops what was loaded before.
    window->LoadSyntaxTree(box.hostPath("fehlt.txt"));
    EXPECT_EQ(window->tvSyntax->topLevelItemCount(), 0);
}

// An entry that begins with a numbered key goes in with the first number its section lacks.
TEST_F(EditorSidePanelTest, DoubleClickedKeysTakeTheFirstFreeNumberOfTheSection) {
    // The entry's value starts with "Action1="; the cursor's section already has Action1, so it
    // goes in as Action2.
    window->LoadSyntaxTree(box.writeHostFile(
        "syntax.txt", "[Dateien]\r\nLöschen=Action1=file|delete|%TEMP%\\*.tmp|-;Erklärung\r\n"));
    window->tvSyntax->expandAll();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->mmoSignatur->setText("[1]\nAction1=path|deletepath|x\n");
    window->mmoSignatur->setCursorPosition(2, 0);
    DoubleClick(window->tvSyntax->topLevelItem(0)->child(0));
    EXPECT_EQ(window->BufferLines(),
              QStringList({"[1]", "Action1=path|deletepath|x",
                           "Action2=file|delete|%TEMP%\\*.tmp|-", ";Erklärung"}));
}

TEST(ActionKeyNumbering, InsertedKeysTakeTheSectionsFirstFreeNumber) {
    const QStringList buffer = {"[1]",        "Name=x", "Action1=a", "action2=b", ";Action3=c",
                                "Protect1=p", "",       "[2]",       "Action1=z"};
    struct Case {
        QString line;
        int cursorLine;
        QString expected;
    } cases[] = {
        {"Action1=file|x", 1, "Action3=file|x"}, // any case counts, a comment does not
        {"Protect1=file|x", 6, "Protect2=file|x"},
        {"AntiAction1=reg|x", 2, "AntiAction1=reg|x"}, // its own family
        {"Action1=x", 8, "Action2=x"},                 // the section of the cursor only
        {"Action5=x", 0, "Action3=x"},
        {"file|delete|x", 2, "file|delete|x"},
    };
    // Worked through: in [1], Action1 and action2 are taken and ";Action3" is a comment, so the
    // result is Action3. Protect1 is taken, so Protect2. In [2], Action1 is taken, so Action2.
    // Action5 is renumbered to the first free number, 3, not kept. A line with no key stays as it
    // is.
    for (const Case& c : cases)
        EXPECT_EQ(WithFreeKeyNumber(c.line, buffer, c.cursorLine), c.expected)
            << c.line.toStdString() << " at " << c.cursorLine;
}

TEST_F(EditorSidePanelTest, BestMatchingPathPutsTheVariableFormOnTheClipboard) {
    window->mmoSignatur->setText("unverändert");
    const QString appData = AppData();
    ASSERT_TRUE(appData.startsWith("C:\\")) << appData.toStdString();
    // Any case; the longest matching folder wins, and of equal folders the first name
    // (%APPDATA% before %ROAMINGAPPDATA%).
    script.inputText = appData.toLower() + "\\Firma\\Einstellungen.ini";
    // The prompt is answered with the lower-cased AppData path plus a file; the result keeps the
    // tail as typed and puts the variable in place of the folder.
    QTest::mouseClick(window->btnFindBestMatchingPath, Qt::LeftButton);
    EXPECT_EQ(script.inputPrompts, QStringList({"Pfad auf diesem System?|Pfad|"}));
    EXPECT_EQ(Clipboard(), "%APPDATA%\\Firma\\Einstellungen.ini");
    EXPECT_EQ(script.informations,
              QStringList({"Es wurde ein passender vordefinierter Pfad gefunden. Der "
                           "entsprechend angepasste Pfad befindet sich in der Zwischenablage "
                           "und kann mittels Strg + V an die gewünschte Stelle eingefügt "
                           "werden."}));
    EXPECT_TRUE(script.warnings.isEmpty());

    QApplication::clipboard()->setText("vorher");
    // A drive with no matching variable gives a warning and leaves the clipboard as it was.
    script.inputText = "Q:\\Nirgends\\datei.txt";
    QTest::mouseClick(window->btnFindBestMatchingPath, Qt::LeftButton);
    EXPECT_EQ(script.warnings,
              QStringList({"Es wurde leider kein passender vordefinierter Pfad gefunden!"}));
    EXPECT_EQ(Clipboard(), "vorher");

    // With no input text the prompt counts as cancelled: a third prompt is recorded, but no
    // message follows, and the clipboard and buffer stay unchanged.
    script.inputText.reset(); // cancelled
    QTest::mouseClick(window->btnFindBestMatchingPath, Qt::LeftButton);
    EXPECT_EQ(script.inputPrompts.size(), 3);
    EXPECT_EQ(script.warnings.size(), 1);
    EXPECT_EQ(script.informations.size(), 1);
    EXPECT_EQ(Clipboard(), "vorher");
    EXPECT_EQ(window->BufferLines(), QStringList({"unverändert"}));
}

TEST_F(EditorSidePanelTest, NewGuidGoesToTheClipboard) {
    window->mmoSignatur->setText("x");
    QTest::mouseClick(window->btnGenerateGUID, Qt::LeftButton);
    const QString first = Clipboard();
    // Uppercase hex digits in groups of 8-4-4-4-12, inside braces.
    static const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    EXPECT_TRUE(guid.match(first).hasMatch()) << first.toStdString();
    QTest::mouseClick(window->btnGenerateGUID, Qt::LeftButton);
    // A second click gives a different GUID; neither click shows a message or touches the buffer.
    EXPECT_NE(Clipboard(), first);
    EXPECT_TRUE(script.informations.isEmpty());
    EXPECT_EQ(window->BufferLines(), QStringList({"x"}));
}

} // namespace
