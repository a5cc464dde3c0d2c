// The hash signature facility: loading signature files into a table and writing it out.
#include "engine/UMagicCleaner.h"
#include "tests/engine/support/EngineTestMachine.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

using engine_testing::EngineTestMachine;

namespace {

// One machine is shared by every test in the suite: it is created before any fixture, so the
// engine member below can dereference box, and it is deleted after the last test.
class HashSignaturesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { box = new EngineTestMachine(); }
    static void TearDownTestSuite() {
        delete box;
        box = nullptr;
    }

    // Resolves a Windows path on the shared machine for reading and returns the host file's raw
    // bytes; binary mode keeps the \r\n endings the save writes, and a failed resolve is flagged
    // by the EXPECT and yields empty text.
    std::string hostText(const std::string& windowsPath) {
        const auto host = box->machine().files().resolve(windowsPath, platform::Access::Read);
        EXPECT_TRUE(host);
        std::ifstream in(host.value_or(""), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static EngineTestMachine* box;
    TMagicCleaner engine{box->machine()};
};

EngineTestMachine* HashSignaturesTest::box = nullptr;

// Sections count only with TYP hash in any case and a HASH other than "-": [11] is a file type,
// [12] has no HASH and [13] has "-", while [14]'s abc123 lands on [10]'s ABC123, leaving three
// entries.
TEST_F(HashSignaturesTest, LoadsHashSectionsAndSavesInfoAndKeyLines) {
    const std::string file = box->writeTextFile("C:\\Signatures\\known.sig",
                                                "[10]\nTYP=Hash\nHASH=ABC123\nhint=first tool\n"
                                                "[11]\nTYP=file\nHASH=DEF456\nhint=not a hash\n"
                                                "[12]\nTYP=hash\nhint=no hash key\n"
                                                "[13]\nTYP=HASH\nHASH=-\n"
                                                "[named]\nTYP=hash\nHASH=FFFF\nhint=lost\n"
                                                "[14]\nTYP=hash\nHASH=abc123\nhint=replaces\n"
                                                "; comment\n[15]\nTYP = hash\nHASH = \"0011\"\n");
    TSignatureTree tree;
    ASSERT_TRUE(engine.LoadSignaturesFromFile(tree, file));
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 3u);

    const auto abc = tree->find("ABC123"); // the key compares ignoring case
    ASSERT_NE(abc, tree->end());
    // The later section replaces both the number and the hint of the earlier one.
    EXPECT_EQ(abc->second->No, 14);
    EXPECT_EQ(abc->second->Info, "replaces");
    const auto named = tree->find("ffff");
    ASSERT_NE(named, tree->end());
    // A section name that is not a number gives No -1.
    EXPECT_EQ(named->second->No, -1);
    EXPECT_EQ(named->second->Info, ""); // a section name that is no number keeps no hint
    // Spaces around = and the quotes around the value are dropped, and a section without a hint
    // gets empty Info.
    ASSERT_NE(tree->find("0011"), tree->end());
    EXPECT_EQ(tree->find("0011")->second->Info, "");

    // Each entry is written as its hint line and then its key line, in the table's order; the key
    // keeps the spelling ABC123 from [10] while the hint comes from [14].
    ASSERT_TRUE(engine.SaveSignaturesToFile(tree, "C:\\Signatures\\out.txt"));
    EXPECT_EQ(hostText("C:\\Signatures\\out.txt"),
              "\r\n0011\r\nreplaces\r\nABC123\r\n\r\nFFFF\r\n");

    // Loading adds to an existing table.
    const std::string more =
        box->writeTextFile("C:\\Signatures\\more.sig", "[1]\nTYP=hash\nHASH=99\n");
    // Loading into a table that already exists adds the new key 99, so three entries become four.
    ASSERT_TRUE(engine.LoadSignaturesFromFile(tree, more));
    EXPECT_EQ(tree->size(), 4u);
}

// A tree that was never created: loading a missing file fails and leaves it null, saving it fails,
// and deleting it still succeeds.
TEST_F(HashSignaturesTest, EmptyTreesAndMissingFiles) {
    TSignatureTree tree;
    EXPECT_FALSE(engine.LoadSignaturesFromFile(tree, "C:\\no\\such.sig"));
    EXPECT_FALSE(tree);
    EXPECT_FALSE(engine.SaveSignaturesToFile(tree, "C:\\Signatures\\empty.txt"));
    EXPECT_TRUE(engine.DeleteTree(tree));

    // Calling CreateTree on a filled table gives a new, empty one rather than keeping the old
    // entries.
    ASSERT_TRUE(engine.CreateTree(tree));
    (*tree)["x"] = std::make_unique<TNodeInfo>();
    ASSERT_TRUE(engine.CreateTree(tree)); // a new, empty table
    EXPECT_TRUE(tree->empty());
    // Deleting leaves the handle null, so the tree tests false.
    EXPECT_TRUE(engine.DeleteTree(tree));
    EXPECT_FALSE(tree);
}

// Even with a filled table, saving fails when the target folder is missing or not writable.
TEST_F(HashSignaturesTest, SaveAnswersFalseWhenTheFileCannotBeWritten) {
    TSignatureTree tree;
    engine.CreateTree(tree);
    (*tree)["abc"] = std::make_unique<TNodeInfo>();
    EXPECT_FALSE(engine.SaveSignaturesToFile(tree, "C:\\No\\Such\\Folder\\out.txt"));
    // Program Files is not writable without elevation.
    EXPECT_FALSE(engine.SaveSignaturesToFile(tree, "C:\\Program Files\\out.txt"));
}

} // namespace
