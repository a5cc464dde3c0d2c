// TStringList: ordered texts with attached objects, NAME=VALUE access and a sorted mode.
#include "common/StringList.h"

#include "common/Exceptions.h"
#include "common/StringListChanges.h"
#include "common/Text.h"

#include <algorithm>
#include <atomic>
#include <numeric>

namespace {

// One counter for all lists, read through StringListChanges: every mutation, move or destruction
// raises it, so an unchanged value means no list was touched in between. Relaxed order suffices,
// because only the count itself matters.
std::atomic<uint64_t> changes{0};

void NoteChange() {
    changes.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

uint64_t StringListChanges() {
    return changes.load(std::memory_order_relaxed);
}

TStringList::TStringList(ObjectDeleter deleter) : deleter_(std::move(deleter)) {}

// Only objects the list owns go to the deleter; objects added without a deleter, or copied from
// another list, stay their owner's.
TStringList::~TStringList() {
    NoteChange(); // a list made later at the same address is another list
    for (Item& item : items_)
        if (item.owned)
            freeObject(item.object);
}

// The copy takes texts and object pointers but marks none as owned and takes neither deleter,
// OnChange nor update count, so destroying it frees nothing.
TStringList::TStringList(const TStringList& other)
    : sorted_(other.sorted_), caseSensitive_(other.caseSensitive_), duplicates_(other.duplicates_) {
    items_.reserve(other.items_.size());
    for (const Item& item : other.items_)
        items_.push_back({item.text, item.object, false});
}

// The copy is built before the owned objects are freed, and the target keeps its own deleter and
// OnChange; the assignment fires OnChange.
TStringList& TStringList::operator=(const TStringList& other) {
    if (this == &other)
        return *this;
    // The copied objects stay the source's: an owning target frees only what it owned.
    std::vector<Item> copy;
    copy.reserve(other.items_.size());
    for (const Item& item : other.items_)
        copy.push_back({item.text, item.object, false});
    for (Item& item : items_)
        if (item.owned)
            freeObject(item.object);
    items_ = std::move(copy);
    sorted_ = other.sorted_;
    caseSensitive_ = other.caseSensitive_;
    duplicates_ = other.duplicates_;
    changed();
    return *this;
}

// Ownership moves with the items; clearing the source leaves it nothing to free, so no object is
// freed twice.
TStringList::TStringList(TStringList&& other) noexcept
    : OnChange(std::move(other.OnChange)), items_(std::move(other.items_)),
      deleter_(std::move(other.deleter_)), sorted_(other.sorted_),
      caseSensitive_(other.caseSensitive_), duplicates_(other.duplicates_),
      updateCount_(other.updateCount_) {
    NoteChange();
    other.items_.clear();
}

// Unlike copy assignment, this takes the source's deleter and OnChange and fires no OnChange, only
// the counter.
TStringList& TStringList::operator=(TStringList&& other) noexcept {
    if (this == &other)
        return *this;
    for (Item& item : items_)
        if (item.owned)
            freeObject(item.object);
    items_ = std::move(other.items_);
    other.items_.clear();
    deleter_ = std::move(other.deleter_);
    sorted_ = other.sorted_;
    caseSensitive_ = other.caseSensitive_;
    duplicates_ = other.duplicates_;
    OnChange = std::move(other.OnChange);
    updateCount_ = other.updateCount_;
    NoteChange();
    return *this;
}

void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// While updateCount_ is above zero OnChange stays silent, but the counter still rises with each
// change.
void TStringList::changed() {
    NoteChange();
    if (updateCount_ == 0 && OnChange)
        OnChange();
}

void TStringList::freeObject(Object* object) {
    if (object != nullptr && deleter_)
        deleter_(object);
}

const std::string& TStringList::Get(int index) const {
    checkIndex(index);
    return items_[index].text;
}

// Refused on a sorted list, because a new text could break the order that Find relies on.
void TStringList::Put(int index, std::string s) {
    if (sorted_)
        throw EListError("Operation not allowed on sorted list");
    checkIndex(index);
    items_[index].text = std::move(s);
    changed();
}

TStringList::Object* TStringList::Objects(int index) const {
    checkIndex(index);
    return items_[index].object;
}

// Setting the same pointer again changes nothing, which keeps an owned object from being freed
// while it is still stored; a new object is owned only when a deleter exists and it is not null.
void TStringList::PutObject(int index, Object* object) {
    checkIndex(index);
    Item& item = items_[index];
    if (item.object == object)
        return;
    if (item.owned)
        freeObject(item.object);
    item.object = object;
    item.owned = deleter_ && object != nullptr;
    changed();
}

int TStringList::Add(std::string s, Object* object) {
    return addItem(std::move(s), object, deleter_ && object != nullptr);
}

// Unsorted lists append at Count(); sorted ones insert where Find points, the first entry not less
// than the text. Adding "b" to sorted ["a","c"] inserts at 1. Under other duplicate modes an equal
// text goes before its first equal entry.
int TStringList::addItem(std::string s, Object* object, bool owned) {
    int index = Count();
    if (sorted_ && Find(s, index)) {
        // An ignored duplicate's object is not taken: it stays the caller's.
        if (duplicates_ == Duplicates::Ignore)
            return index;
        if (duplicates_ == Duplicates::Error)
            throw EListError("String list does not allow duplicates");
    }
    items_.insert(items_.begin() + index, Item{std::move(s), object, owned});
    changed();
    return index;
}

// Adding a list to itself would insert while iterating the same vector, so the list's own items
// are copied first; the update bracket makes OnChange fire once for all additions.
void TStringList::AddStrings(const TStringList& other) {
    if (&other == this) {
        const TStringList copy(other);
        AddStrings(copy);
        return;
    }
    BeginUpdate();
    // Objects of another list stay that list's.
    for (const Item& item : other.items_)
        addItem(item.text, item.object, false);
    EndUpdate();
}

// Unlike Put, index == Count() is allowed and appends.
void TStringList::Insert(int index, std::string s, Object* object) {
    if (sorted_)
        throw EListError("Operation not allowed on sorted list");
    if (index < 0 || index > Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, Item{std::move(s), object, deleter_ && object});
    changed();
}

void TStringList::Delete(int index) {
    checkIndex(index);
    // The item is taken out before erasing, so its object is freed only once the list no longer
    // holds it.
    Item item = std::move(items_[index]);
    items_.erase(items_.begin() + index);
    if (item.owned)
        freeObject(item.object);
    changed();
}

// The predicate sees the original indices; kept items keep their order, and OnChange fires once,
// only if something was removed.
void TStringList::DeleteWhere(const std::function<bool(int index)>& shouldDelete) {
    // Ask first, so that a predicate that throws leaves the list as it was.
    std::vector<bool> marked(items_.size());
    for (int i = 0; i < Count(); ++i)
        marked[i] = shouldDelete(i);
    std::vector<Item> kept;
    std::vector<Item> dropped;
    for (int i = 0; i < Count(); ++i)
        (marked[i] ? dropped : kept).push_back(std::move(items_[i]));
    items_ = std::move(kept);
    for (Item& item : dropped)
        if (item.owned)
            freeObject(item.object);
    if (!dropped.empty())
        changed();
}

// The items are moved out before their objects are freed, so a deleter sees the list already
// empty; an empty list fires no OnChange.
void TStringList::Clear() {
    if (items_.empty())
        return;
    std::vector<Item> old = std::move(items_);
    items_.clear();
    for (Item& item : old)
        if (item.owned)
            freeObject(item.object);
    changed();
}

void TStringList::Exchange(int a, int b) {
    checkIndex(a);
    checkIndex(b);
    std::swap(items_[a], items_[b]);
    changed();
}

// `to` is the position in the resulting list: Move(0,2) on [a,b,c] erases a to get [b,c], then
// inserts it at 2, giving [b,c,a].
void TStringList::Move(int from, int to) {
    checkIndex(from);
    checkIndex(to);
    if (from == to)
        return;
    Item item = std::move(items_[from]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    changed();
}

// A sorted list is searched by binary search, others linearly; both follow the list's case
// setting.
int TStringList::IndexOf(std::string_view s) const {
    if (sorted_) {
        int index;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(items_[i].text, s) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfObject(const Object* object) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[i].object == object)
            return i;
    return -1;
}

// Names end at the first "=", and an entry without "=" never matches; the search is linear even in
// a sorted list, whose order covers whole texts.
int TStringList::IndexOfName(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        const std::string& text = items_[i].text;
        const std::size_t eq = text.find('=');
        if (eq != std::string::npos &&
            CompareStrings(std::string_view(text).substr(0, eq), name) == 0)
            return i;
    }
    return -1;
}

// For "A=B=C" the name is "A" and ValueFromIndex gives "B=C".
std::string TStringList::Names(int index) const {
    const std::string& text = Get(index);
    const std::size_t eq = text.find('=');
    return eq == std::string::npos ? std::string() : text.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int index) const {
    const std::string& text = Get(index);
    const std::size_t eq = text.find('=');
    return eq == std::string::npos ? std::string() : text.substr(eq + 1);
}

std::string TStringList::Values(std::string_view name) const {
    const int index = IndexOfName(name);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

// An empty value deletes the entry, so SetValue never stores "NAME=".
void TStringList::SetValue(std::string_view name, std::string_view value) {
    const int index = IndexOfName(name);
    if (value.empty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (index < 0) {
        Add(std::move(line));
    } else if (sorted_) {
        // The new text may sort elsewhere; keep the entry's object.
        Object* object = items_[index].object;
        const bool owned = items_[index].owned;
        items_.erase(items_.begin() + index);
        int at;
        // Find runs on the list without the old entry, so `at` is the new text's insertion point.
        Find(line, at);
        items_.insert(items_.begin() + at, Item{std::move(line), object, owned});
        changed();
    } else {
        Put(index, std::move(line));
    }
}

// Every line, the last included, ends with CRLF; an empty list gives an empty text. The size is
// summed first so the string is allocated once.
std::string TStringList::Text() const {
    std::size_t size = 0;
    for (const Item& item : items_)
        size += item.text.size() + 2;
    std::string out;
    out.reserve(size);
    for (const Item& item : items_) {
        out += item.text;
        out += "\r\n";
    }
    return out;
}

// CRLF, a lone CR and a lone LF each end one line, and a break at the end yields no empty last
// line: "a\r\nb\n" gives "a" and "b", while "a\n\nb" gives "a", "" and "b".
bool TextLineReader::Next(std::string_view& line) {
    if (pos_ >= text_.size())
        return false;
    const std::size_t end = std::min(text_.find_first_of("\r\n", pos_), text_.size());
    line = text_.substr(pos_, end - pos_);
    pos_ = end;
    if (pos_ < text_.size())
        pos_ += (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ? 2 : 1;
    return true;
}

// The update bracket makes clearing and refilling fire OnChange once; on a sorted list each Add
// sorts and follows the duplicate rule.
void TStringList::SetText(std::string_view text) {
    BeginUpdate();
    Clear();
    TextLineReader lines(text);
    std::string_view line;
    while (lines.Next(line))
        Add(std::string(line));
    EndUpdate();
}

std::string TStringList::CommaText() const {
    std::string out;
    for (int i = 0; i < Count(); ++i) {
        const std::string& s = items_[i].text;
        if (i > 0)
            out += ',';
        // A text is quoted when empty or when it holds a byte up to space, a quote or a comma;
        // bytes of 0x80 and above are no reason. Inner quotes are doubled: say "hi" becomes "say
        // ""hi""".
        const bool quote = s.empty() || std::any_of(s.begin(), s.end(), [](char c) {
                               return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == ',';
                           });
        if (!quote) {
            out += s;
            continue;
        }
        out += '"';
        for (char c : s) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

// Only turning sorting on sorts; turning it off keeps the current order.
void TStringList::SetSorted(bool sorted) {
    if (sorted && !sorted_)
        Sort();
    sorted_ = sorted;
}

void TStringList::Sort() {
    // The stable sort keeps entries that compare equal in their old order, and objects travel with
    // their texts.
    std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
        return CompareStrings(a.text, b.text) < 0;
    });
    changed();
}

void TStringList::CustomSort(const std::function<int(const TStringList&, int, int)>& compare) {
    // Sort positions against the unchanged list, then rearrange once.
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    // compare reads items_ by original index, which stays untouched until every position is
    // placed.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(items_.size());
    for (int i : order)
        sorted.push_back(std::move(items_[i]));
    items_ = std::move(sorted);
    changed();
}

void TStringList::SetCaseSensitive(bool on) {
    if (on == caseSensitive_)
        return;
    caseSensitive_ = on;
    // Order depends on the comparison, so a sorted list is re-sorted under the new rule.
    if (sorted_)
        Sort();
}

// Needs the list sorted under the current comparison. index is set even on a miss, to the
// insertion point: "b" in ["a","c"] gives 1 and false.
bool TStringList::Find(std::string_view s, int& index) const {
    // First position whose text is not less than s.
    int lo = 0;
    int hi = Count();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (CompareStrings(items_[mid].text, s) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    index = lo;
    return lo < Count() && CompareStrings(items_[lo].text, s) == 0;
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const {
    return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

void TStringList::BeginUpdate() {
    ++updateCount_;
}

void TStringList::EndUpdate() {
    // An EndUpdate without a BeginUpdate does nothing; the outermost one fires OnChange even when
    // nothing changed inside the bracket.
    if (updateCount_ > 0 && --updateCount_ == 0)
        changed();
}
