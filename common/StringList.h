#pragma once
// TStringList: an ordered list of UTF-8 texts, each with an optional attached object.
// NAME=VALUE access: the name is the text before the first "=", looked up ignoring case
// (Unicode case folding), first match wins. In sorted mode the list keeps its entries in
// the order of CompareStrings (case-insensitive) and Find answers by binary search.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The lines of a text one by one, as views into it: LF, CR LF or lone CR end a line; a last
// line without line end counts; no empty line after a final line end.
class TextLineReader {
public:
    explicit TextLineReader(std::string_view text) : text_(text) {}
    bool Next(std::string_view& line);

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

class TStringList {
public:
    // An attached object. The list owns it only when created with ownsObjects = true.
    using Object = void;
    using ObjectDeleter = std::function<void(Object*)>;

    enum class Duplicates { Accept, Ignore, Error };

    TStringList() = default;
    // An owning list frees the attached objects with `deleter` when an entry is deleted,
    // replaced by PutObject, or when the list is cleared or destroyed.
    explicit TStringList(ObjectDeleter deleter);
    template <class T> static TStringList Owning() {
        return TStringList([](Object* o) { delete static_cast<T*>(o); });
    }
    ~TStringList();
    TStringList(const TStringList& other); // copies texts and object pointers, never ownership
    TStringList&
    operator=(const TStringList& other); // same; an owning target frees its own objects first
    TStringList(TStringList&& other) noexcept;
    TStringList& operator=(TStringList&& other) noexcept;

    int Count() const { return static_cast<int>(items_.size()); }
    bool IsEmpty() const { return items_.empty(); }
    const std::string& operator[](int index) const { return Get(index); }
    const std::string& Get(int index) const;
    const std::string& Strings(int index) const { return Get(index); }
    void Put(int index, std::string s); // not allowed in sorted mode (EListError)
    Object* Objects(int index) const;
    void PutObject(int index, Object* object);
    template <class T> T* ObjectAs(int index) const { return static_cast<T*>(Objects(index)); }

    // Appends (sorted mode: inserts at its sorted place). Answers the position.
    int Add(std::string s, Object* object = nullptr);
    void AddStrings(const TStringList& other);
    void Insert(int index, std::string s, Object* object = nullptr); // not allowed in sorted mode
    void Delete(int index);
    // Deletes every entry for whose position `shouldDelete` answers true, in one pass (positions
    // are those before the call).
    void DeleteWhere(const std::function<bool(int index)>& shouldDelete);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);

    // First position of the text equal to s under CompareStrings, or -1.
    int IndexOf(std::string_view s) const;
    int IndexOfObject(const Object* object) const;
    // First position whose name (text before the first "=") equals name ignoring case, or -1.
    int IndexOfName(std::string_view name) const;
    std::string Names(int index) const;          // text before the first "=", empty without "="
    std::string ValueFromIndex(int index) const; // text after the first "=", empty without "="
    std::string Values(std::string_view name) const;
    // Replaces the value of the first entry with that name, appends NAME=VALUE when there is none;
    // an empty value deletes the entry.
    void SetValue(std::string_view name, std::string_view value);

    // Every entry followed by CR LF.
    std::string Text() const;
    // Replaces the content by the lines of `text`, as TextLineReader reads them.
    void SetText(std::string_view text);
    std::string CommaText() const;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted); // switching it on sorts the list
    void Sort();
    void CustomSort(const std::function<int(const TStringList&, int, int)>& compare);
    Duplicates GetDuplicates() const { return duplicates_; }
    void SetDuplicates(Duplicates d) { duplicates_ = d; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool on);
    // Sorted mode: binary search; answers whether s was found and sets index to its position
    // or to where it would be inserted.
    bool Find(std::string_view s, int& index) const;

    // The list's own comparison: Unicode case-insensitive (or exact when CaseSensitive).
    int CompareStrings(std::string_view a, std::string_view b) const;

    // Update nesting; OnChange fires at the end of the outermost update and after every
    // change made outside an update.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }
    std::function<void()> OnChange;

    // Iteration over the texts.
    struct Item {
        std::string text;
        Object* object = nullptr;
        bool owned = false; // the list frees `object` (owning list, object attached here)
    };
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    int addItem(std::string s, Object* object, bool owned);
    void checkIndex(int index) const;
    void changed();
    void freeObject(Object* object);

    std::vector<Item> items_;
    ObjectDeleter deleter_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    Duplicates duplicates_ = Duplicates::Accept;
    int updateCount_ = 0;
};
