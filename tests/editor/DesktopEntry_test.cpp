// scripts/install-desktop-entry, run against a temporary XDG_DATA_HOME (never the real home).
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// TRALVINE_SOURCE_DIR is a string literal that is joined with the script's path at compile time.
const QString Script = QStringLiteral(TRALVINE_SOURCE_DIR "/scripts/install-desktop-entry");

// A file that cannot be read gives "<missing>", so a missing file never compares equal to an empty
// one.
QByteArray Read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class DesktopEntry : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home_.isValid()); }

    int run(const QString& arguments) {
        // HOME and XDG_DATA_HOME both point into the temporary folder, so the script writes only
        // below it; its output is thrown away. `arguments` is put in unquoted, so callers write it
        // in shell syntax. std::system returns the raw wait status, which the tests compare only
        // with 0.
        const QString command = QStringLiteral("HOME='%1' XDG_DATA_HOME='%1/share' '%2' %3 "
                                               ">/dev/null 2>&1")
                                    .arg(home_.path(), Script, arguments);
        return std::system(command.toLocal8Bit().constData());
    }
    QString file(const QString& relative) const { return home_.filePath("share/" + relative); }

    QTemporaryDir home_;
};

TEST_F(DesktopEntry, InstallsTwiceTheSameAndUninstallsEverything) {
    const QString desktop = file("applications/tralvine-plugin-editor.desktop");
    const QString mime = file("mime/packages/tralvine-plugin.xml");
    const QString icon = file("icons/hicolor/scalable/apps/tralvine-plugin-editor.svg");

    ASSERT_EQ(run("--program '/opt/Tralvine 100%/tralvine-plugin-editor'"), 0);
    const QByteArray entry = Read(desktop);
    // The path is quoted because of its blank, its "%" is doubled to "%%" as the Exec key needs,
    // and "%f" is added for the file to open.
    EXPECT_TRUE(entry.contains("\nExec=\"/opt/Tralvine 100%%/tralvine-plugin-editor\" %f\n"))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-tralvine-plugin;\n"));
    const QByteArray types = Read(mime);
    EXPECT_TRUE(types.contains("type=\"application/x-tralvine-plugin\""));
    EXPECT_TRUE(types.contains("<glob pattern=\"*.sig\"/>"));
    EXPECT_TRUE(types.contains("<glob pattern=\"*.kat\"/>"));
    EXPECT_TRUE(QFile::exists(icon));

    ASSERT_EQ(run("--program '/opt/Tralvine 100%/tralvine-plugin-editor'"), 0);
    // A second install writes the same bytes and leaves no ".tmp" file behind.
    EXPECT_EQ(Read(desktop), entry);
    EXPECT_FALSE(QFile::exists(desktop + ".tmp"));

    ASSERT_EQ(run("--uninstall"), 0);
    for (const QString& path : {desktop, mime, icon})
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    // A second uninstall, with nothing left to remove, still exits with 0.
    ASSERT_EQ(run("--uninstall"), 0) << "removing again is no error";
}

TEST_F(DesktopEntry, RefusesAProgramPathThatCannotBeQuoted) {
    // A double quote in the program path and an unknown option each make the script fail, and
    // neither run leaves a desktop entry behind.
    EXPECT_NE(run("--program '/opt/a\"b/tralvine-plugin-editor'"), 0);
    EXPECT_NE(run("--unknown"), 0);
    EXPECT_FALSE(QFile::exists(file("applications/tralvine-plugin-editor.desktop")));
}

} // namespace
