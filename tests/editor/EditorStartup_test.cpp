// Creating the main window: the command line, the skeleton of a fresh start, the catalog list
// and what the window shows of its file and machine.
#include "editor/PluginMemo.h"
#include "editor/PluginTemplates.h"
#include "tests/editor/support/EditorTestWindow.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

using namespace editor_testing;

namespace {

// Blanks the values of the "ID=" and "LastModified=" lines, so the rest of the buffer can be
// compared with the expected skeleton exactly; both values are checked on their own by the regular
// expressions further down.
QStringList SkeletonWithoutVaryingLines(QStringList lines) {
    // Line 6 holds a fresh GUID and line 35 today's date.
    for (QString& line : lines) {
        if (line.startsWith("ID="))
            line = "ID=";
        if (line.startsWith("LastModified="))
            line = "LastModified=";
    }
    return lines;
}

// The skeleton the editor is expected to show, built from PluginSkeletonLines with two empty
// arguments and converted line by line to QString.
QStringList ExpectedSkeleton() {
    QStringList lines;
    for (const std::string& line : PluginSkeletonLines("", ""))
        lines.append(QString::fromStdString(line));
    return lines;
}

TEST(EditorStartup, WithoutArgumentsShowsOneEmptyLineThenTheSkeleton) {
    EditorTestMachine box;
    DialogScript script;
    auto window = box.openWindow(script);

    const QStringList lines = window->BufferLines();
    // 36 is the single leading empty line plus the skeleton, which therefore has 35 lines, as the
    // comparison of lines.mid(1) shows.
    ASSERT_EQ(lines.size(), 36);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(SkeletonWithoutVaryingLines(lines.mid(1)), ExpectedSkeleton());
    // A GUID in braces: eight, four, four, four and twelve upper-case hex digits.
    EXPECT_TRUE(QRegularExpression("^ID=\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$")
                    .match(lines[6])
                    .hasMatch())
        << lines[6].toStdString();
    EXPECT_TRUE(
        QRegularExpression("^LastModified=\\d\\d\\.\\d\\d\\.\\d{4}$").match(lines[35]).hasMatch())
        << lines[35].toStdString();
    // mid(13) skips the 13 characters of "LastModified=". The regex alone would also accept
    // "99.99.9999", so parsing with "dd.MM.yyyy" checks that the value is a real date.
    EXPECT_TRUE(QDate::fromString(lines[35].mid(13), "dd.MM.yyyy").isValid());
    EXPECT_TRUE(window->CurrentFileName().isEmpty());
    // "[*]" is Qt's placeholder for the modified marker; Qt hides it while isWindowModified() is
    // false.
    EXPECT_EQ(window->windowTitle(), "Unbenannt[*] — Tralvine Plug-In Editor");
    EXPECT_TRUE(script.errors.isEmpty());

    // A second start has a different GUID.
    auto second = box.openWindow(script);
    // Both windows come from the same machine and script, so only the newly generated ID can
    // differ.
    EXPECT_NE(second->BufferLines()[6], lines[6]);
}

TEST(EditorStartup, LoadsANamedKatalogFileButNotATextFile) {
    EditorTestMachine box;
    DialogScript script;
    const QByteArray content = "[1]\r\nName=Katalog\r\n";
    // Both files hold the same bytes; only the extension decides what happens at start.
    const QString kat = box.writeHostFile("plugins.KAT", content);
    const QString txt = box.writeHostFile("plugins.txt", content);

    auto loaded = box.openWindow(script, {kat});
    // The trailing CRLF of the file shows up as a final empty line.
    EXPECT_EQ(loaded->BufferLines(), QStringList({"[1]", "Name=Katalog", ""}));
    EXPECT_EQ(loaded->CurrentFileName(), kat);
    // The upper-case ".KAT" extension is still accepted.
    EXPECT_EQ(loaded->windowTitle(), "plugins.KAT[*] — Tralvine Plug-In Editor");

    auto skeleton = box.openWindow(script, {txt});
    // The ".txt" argument is ignored, and the window starts with the skeleton and no file name.
    EXPECT_EQ(skeleton->BufferLines().size(), 36);
    EXPECT_TRUE(skeleton->CurrentFileName().isEmpty());

    EXPECT_TRUE(script.errors.isEmpty());
}

TEST(EditorStartup, RegisteringWithoutElevationShowsTheErrorAndLeavesOutTheSkeleton) {
    EditorTestMachine box; // not elevated
    DialogScript script;
    // "/R" asks for the file association to be registered at start. On a machine that is not
    // elevated this fails with code 5, the same text that FileAssociation_test expects from
    // EFileAssociationError.
    auto window = box.openWindow(script, {"/R"});

    ASSERT_EQ(script.errors.size(), 1);
    EXPECT_TRUE(script.errors[0].startsWith("Error creating file association:\r\n5 - "))
        << script.errors[0].toStdString();
    // After the failed registration, the buffer holds only the initial empty line; the skeleton is
    // not added.
    EXPECT_EQ(window->BufferLines(), QStringList({""}));
}

TEST(EditorStartup, ParentsListShowsTheCatalogMapInItsSortedOrder) {
    EditorTestMachine box;
    DialogScript script;
    auto window = box.openWindow(script);

    QStringList parents;
    for (int i = 0; i < window->cbDefinedParents->count(); ++i)
        parents.append(window->cbDefinedParents->itemText(i));
    // The combo box shows the keys in upper case and in sorted order.
    EXPECT_EQ(parents,
              QStringList({"ANTIVIRUS", "ANWENDUNGEN", "BILDER/FOTOS", "CD/DVD", "FILESHARING",
                           "GOOGLE CHROME", "IMPORT", "INTERNET", "KOMPRESSION", "OFFICE",
                           "PHONE HOME", "PRO SCRIPTE", "RECYCLER", "SICHERUNG", "SYSTEM", "TOOLS",
                           "TWEAK", "UNTERHALTUNG", "WIEDERHERSTELLEN"}));
    EXPECT_EQ(window->IDMap().Values("ANWENDUNGEN"), "100000");
    // The mixed-case "Pro Scripte" still finds the entry listed as "PRO SCRIPTE".
    EXPECT_EQ(window->IDMap().Values("Pro Scripte"), "90000");
    // Nothing is preselected, so the placeholder text is shown instead of an item.
    EXPECT_EQ(window->cbDefinedParents->currentIndex(), -1);
    EXPECT_EQ(window->cbDefinedParents->placeholderText(), "vordefinierte Parents");
    EXPECT_EQ(window->cbDefinedPathes->placeholderText(), "Pfadvariablen");
    EXPECT_GT(window->cbDefinedPathes->findText("%APPDATA%"), -1);
}

TEST(EditorStartup, ShowsTheMachineInUseAndOpensHelpContext1234) {
    platform::MachineOptions elevated;
    elevated.elevated = true;
    // One elevated and one ordinary machine, so the label text can be checked for both states.
    EditorTestMachine adminBox(elevated);
    EditorTestMachine userBox;
    DialogScript script;

    auto admin = adminBox.openWindow(script);
    auto user = userBox.openWindow(script);
    EXPECT_TRUE(admin->lblMachine->text().endsWith(", erhöht"))
        << admin->lblMachine->text().toStdString();
    EXPECT_TRUE(user->lblMachine->text().endsWith(", nicht erhöht"));
    // The label also carries the machine's version, which starts with "10.0." here.
    EXPECT_TRUE(user->lblMachine->text().contains("10.0."))
        << user->lblMachine->text().toStdString();

    // The help button's context id reaches the script instead of a real help viewer.
    QTest::mouseClick(user->SpeedButton2, Qt::LeftButton);
    EXPECT_EQ(script.helpContexts, QList<int>({1234}));
}

} // namespace
