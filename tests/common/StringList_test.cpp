/*
 * Checks TStringList: name/value lookups, sorted mode with its duplicate rules, index errors, text
 * splitting and joining, object ownership across copies and moves, change notification around
 * nested updates, and custom sorting and moving.
 */
#include "common/Exceptions.h"
#include "common/StringList.h"

#include <gtest/gtest.h>

namespace {

// Adds the texts in order to an unsorted list.
TStringList listOf(std::initializer_list<const char*> texts) {
    TStringList list;
    for (const char* t : texts)
        list.Add(t);
    return list;
}

TEST(StringList, NameValueAccessFirstMatchIgnoringCase) {
    // "NoEquals" has no '=', so its name is empty; "=empty name" is the entry found for the empty
    // name; "Ä=umlaut" shows that case is ignored beyond ASCII too.
    TStringList list = listOf({"NoEquals", "Key=first", "KEY=second", "=empty name", "Ä=umlaut"});
    struct {
        const char* name;
        int index;
        const char* value;
    } cases[] = {
        {"key", 1, "first"},   {"KEY", 1, "first"}, {"NoEquals", -1, ""},
        {"", 3, "empty name"}, {"ä", 4, "umlaut"},  {"missing", -1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(list.IndexOfName(c.name), c.index) << c.name;
        EXPECT_EQ(list.Values(c.name), c.value) << c.name;
    }
    // An entry without '=' has both an empty name and an empty value.
    EXPECT_EQ(list.Names(0), "");
    EXPECT_EQ(list.ValueFromIndex(0), "");
    EXPECT_EQ(list.Names(1), "Key");

    list.SetValue("kEy", "third"); // replaces the first match, keeping the caller's name
    EXPECT_EQ(list[1], "kEy=third");
    list.SetValue("New", "v");
    EXPECT_EQ(list[list.Count() - 1], "New=v");
    // The empty value removes "kEy=third" at index 1, so the lookup now finds "KEY=second".
    list.SetValue("key", ""); // an empty value deletes the entry
    EXPECT_EQ(list.Values("key"), "second");
}

TEST(StringList, SortedModeFindsAndInsertsInOrder) {
    TStringList list = listOf({"delta", "Bravo", "alpha", "Charlie", "bravo"});
    list.SetSorted(true);
    // Sorting ignores case, and Text ends every line, the last one too, with CR LF.
    EXPECT_EQ(list.Text(), "alpha\r\nBravo\r\nbravo\r\nCharlie\r\ndelta\r\n");
    int index = -1;
    EXPECT_TRUE(list.Find("BRAVO", index));
    EXPECT_EQ(index, 1); // the first of equal entries
    // A failed Find leaves the index where the text would go: "beta" belongs at 1, after "alpha".
    EXPECT_FALSE(list.Find("beta", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.Add("echo"), 5);
    // Add in sorted mode returns the position the text was inserted at; Insert and Put with a
    // position of their own throw in this mode.
    EXPECT_EQ(list.Add("Aaron"), 0);
    EXPECT_THROW(list.Insert(0, "x"), EListError);
    EXPECT_THROW(list.Put(0, "x"), EListError);

    list.SetDuplicates(TStringList::Duplicates::Ignore);
    // With Ignore, "ALPHA" equals the existing "alpha" (now at 1, after "Aaron"), so Add returns
    // that index and the count stays at 7.
    EXPECT_EQ(list.Add("ALPHA"), 1);
    EXPECT_EQ(list.Count(), 7);
    list.SetDuplicates(TStringList::Duplicates::Error);
    EXPECT_THROW(list.Add("alpha"), EListError);
}

TEST(StringList, IndexErrorsAndTextRoundTrip) {
    TStringList list;
    EXPECT_THROW(list.Get(0), EListError);
    EXPECT_THROW(list.Delete(-1), EListError);
    list.SetText("a\r\nb\nc\rd\n\ne");
    // CR LF, LF and CR each end a line, and the empty line between "d" and "e" counts, giving 6; a
    // line end at the very end adds no empty line.
    EXPECT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Text(), "a\r\nb\r\nc\r\nd\r\n\r\ne\r\n");
    list.SetText("only\r\n");
    EXPECT_EQ(list.Count(), 1);
    // Entries with a blank, empty entries and entries with a quote are quoted, and an inner quote
    // is doubled.
    EXPECT_EQ(listOf({"a b", "", "q\"x", "plain"}).CommaText(), "\"a b\",\"\",\"q\"\"x\",plain");
}

// Counts the live instances, so the test can see which objects a list has freed.
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};

// Counted::alive ends at 0 after the outer scope, so every object was freed once: Delete and
// PutObject free what they drop, a plain copy frees nothing, and AddStrings of the list onto
// itself doubles the entries without freeing any twice.
TEST(StringList, OwningListFreesItsObjectsButNeverACopysOnes) {
    {
        auto list = TStringList::Owning<Counted>();
        list.Add("a", new Counted);
        list.Add("b", new Counted);
        list.Add("c", new Counted);
        list.Delete(0);
        EXPECT_EQ(Counted::alive, 2);
        list.PutObject(0, new Counted); // replaces and frees the old one
        EXPECT_EQ(Counted::alive, 2);
        {
            TStringList copy(list); // shares pointers, owns nothing
            auto owningCopy = TStringList::Owning<Counted>();
            owningCopy.Add("own", new Counted);
            owningCopy = list; // frees only its own object
            EXPECT_EQ(Counted::alive, 2);
            EXPECT_EQ(copy.ObjectAs<Counted>(1), list.ObjectAs<Counted>(1));
        }
        TStringList moved(std::move(list));
        EXPECT_EQ(Counted::alive, 2);
        moved.AddStrings(moved);
        EXPECT_EQ(moved.Count(), 4);
    }
    EXPECT_EQ(Counted::alive, 0);
}

// BeginUpdate nests; OnChange fires at the outermost EndUpdate only, once for all the changes made
// in between.
TEST(StringList, OnChangeFiresOncePerOutermostUpdate) {
    TStringList list;
    int changes = 0;
    list.OnChange = [&] { ++changes; };
    list.Add("x");
    EXPECT_EQ(changes, 1);
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add("y");
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(changes, 1);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
}

TEST(StringList, CustomSortAndMove) {
    TStringList list = listOf({"ccc", "a", "bb"});
    // The comparison returns negative, zero or positive like strcmp; here it orders the entries by
    // length.
    list.CustomSort([](const TStringList& l, int a, int b) {
        return static_cast<int>(l[a].size()) - static_cast<int>(l[b].size());
    });
    EXPECT_EQ(list.CommaText(), "a,bb,ccc");
    // Move takes the entry at 0 out and puts it in at 2; Exchange swaps two entries in place.
    list.Move(0, 2);
    EXPECT_EQ(list.CommaText(), "bb,ccc,a");
    list.Exchange(0, 2);
    EXPECT_EQ(list.CommaText(), "a,ccc,bb");
}

} // namespace
