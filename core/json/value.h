#pragma once
// Immutable JSON values with structural sharing.
//
// Documents, projects and templates are plain JSON whose keys the template decides. A Value is a
// small handle: copying it is O(1), containers and strings are shared, and every edit returns a new
// value that shares all it did not touch. Objects keep their members in insertion order; replacing a
// member keeps its place, a new member goes to the end. An edit that changes nothing returns the
// value itself, so callers can tell "nothing happened" with same().
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quild::json {

enum class Kind : std::uint8_t { Null, Bool, Int, UInt, Double, String, Array, Object };

struct Member;
struct NodeAccess;

// What a pass left in a container's memo slot (see Value::memo). `owner` is the address of
// something private to that pass, so passes never read one another's entries.
struct Memo {
    const void* owner = nullptr;
};

class Value {
public:
    Value() noexcept {}
    Value(std::nullptr_t) noexcept {}
    Value(bool b) noexcept : kind_(Kind::Bool) { scalar_.b = b; }
    Value(int v) noexcept : Value(static_cast<long long>(v)) {}
    Value(long v) noexcept : Value(static_cast<long long>(v)) {}
    Value(long long v) noexcept : kind_(Kind::Int) { scalar_.i = v; }
    Value(unsigned long v) noexcept : Value(static_cast<unsigned long long>(v)) {}
    Value(unsigned long long v) noexcept;
    Value(double v) noexcept : kind_(Kind::Double) { scalar_.d = v; }
    Value(const char* text) : Value(std::string(text)) {}
    Value(std::string_view text) : Value(std::string(text)) {}
    Value(std::string text);

    // A string that points into storage kept alive by `owner` (a file buffer): large texts read
    // from a file are never copied.
    static Value borrowedString(std::string_view text, std::shared_ptr<const void> owner);
    static Value array(std::vector<Value> items);
    // Keys must be strings and unique; the builder of the members vouches for that.
    static Value object(std::vector<Member> members);
    static Value emptyArray();
    static Value emptyObject();

    Kind kind() const noexcept { return kind_; }
    bool isNull() const noexcept { return kind_ == Kind::Null; }
    bool isBool() const noexcept { return kind_ == Kind::Bool; }
    bool isNumber() const noexcept {
        return kind_ == Kind::Int || kind_ == Kind::UInt || kind_ == Kind::Double;
    }
    bool isInteger() const noexcept { return kind_ == Kind::Int || kind_ == Kind::UInt; }
    bool isString() const noexcept { return kind_ == Kind::String; }
    bool isArray() const noexcept { return kind_ == Kind::Array; }
    bool isObject() const noexcept { return kind_ == Kind::Object; }

    // Scalar readers; each answers a neutral value (false, 0, "") for another kind.
    bool boolean() const noexcept { return kind_ == Kind::Bool && scalar_.b; }
    std::int64_t int64() const noexcept;
    std::uint64_t uint64() const noexcept { return kind_ == Kind::UInt ? scalar_.u : 0; }
    double number() const noexcept;
    std::string_view str() const noexcept {
        return kind_ == Kind::String ? std::string_view(scalar_.p, length_) : std::string_view();
    }
    // True for a string holding exactly `text`. Short texts are settled without reading the
    // string's bytes, which may lie anywhere in a large file buffer.
    bool hasText(std::string_view text) const noexcept;
    // JavaScript truthiness: what the file format treats as "present and set".
    bool truthy() const noexcept;

    // Arrays (empty for other kinds).
    std::span<const Value> items() const noexcept;
    // Objects (empty for other kinds).
    std::span<const Member> members() const noexcept;
    // Number of elements or members; 0 for scalars.
    std::size_t size() const noexcept;

    const Value* find(std::string_view key) const noexcept;
    bool has(std::string_view key) const noexcept { return find(key) != nullptr; }
    // The member's value, or null when absent.
    const Value& get(std::string_view key) const noexcept;
    const Value& operator[](std::string_view key) const noexcept { return get(key); }
    const Value& operator[](std::size_t index) const noexcept;

    // Persistent edits. On a value of the wrong kind they act on an empty object or array.
    Value set(std::string_view key, Value value) const;
    // set() for each change in turn, making one new object (new keys go to the end in the order
    // given), or answering the object itself when every key already holds its value.
    Value set(std::span<const std::pair<std::string_view, Value>> changes) const;
    Value remove(std::string_view key) const;
    Value setAt(std::size_t index, Value value) const;
    Value insertAt(std::size_t index, Value value) const;
    Value removeAt(std::size_t index) const;
    Value append(Value value) const;

    // A cache slot on arrays and objects for pure passes. A value never changes, so whatever a pass
    // works out from a node (with the inputs it records beside the result) stays true for as long
    // as that node lives, and the pass can pick it up again whenever it meets the very same node.
    // The slot is not part of the value: equality and writing ignore it, every copy of the handle
    // sees the one slot of the shared node, and an edit makes a new node whose slot is empty. Safe
    // to read and write from several threads; a lost write only costs a recomputation.
    //
    // memo() answers null for scalars, an empty slot, or an entry of another owner. setMemo() does
    // nothing on scalars.
    std::shared_ptr<const Memo> memo(const void* owner) const;
    void setMemo(std::shared_ptr<const Memo> memo) const;

    // Identity: the same shared node, or the same scalar.
    friend bool same(const Value& a, const Value& b) noexcept;
    // Deep equality; numbers compare by value across int and double.
    friend bool operator==(const Value& a, const Value& b);

private:
    friend struct NodeAccess;  // the node layout, private to value.cpp

    union Scalar {
        bool b;
        std::int64_t i;
        std::uint64_t u;
        double d;
        const char* p;  // a string's first byte
    };

    // Object keys are compared on every lookup; keeping a string's first bytes beside its kind
    // (in what would otherwise be padding) lets a lookup reject or accept a short key without
    // touching the text, which for a loaded file lies anywhere in a large buffer.
    static constexpr std::size_t kPrefix = 3;
    void keepPrefix() noexcept;
    // A string's length; a text too long to count (4 GiB, four times the largest file read) is
    // refused with std::length_error rather than cut.
    void setText(const char* p, std::size_t n);

    Value(Kind container, std::shared_ptr<const void> node) noexcept
        : kind_(container), node_(std::move(node)) {}

    // Four words: a loaded document holds hundreds of thousands of values, two in each member.
    Kind kind_ = Kind::Null;
    char prefix_[kPrefix] = {};  // strings only: the first bytes, zero-filled
    std::uint32_t length_ = 0;   // strings only
    Scalar scalar_{.p = nullptr};
    std::shared_ptr<const void> node_;
};

struct Member {
    Value key;
    Value value;
};

// While one of these lives, the arrays and objects this thread makes are carved out of large
// blocks instead of being allocated one by one: a parse makes tens of thousands of them at once,
// and the system hands over a large block far faster than as many small pieces. A block is freed
// when the last node in it is, from whichever thread drops it; it is never reused before that, so
// only what is built in bulk, and then kept or dropped mostly together, should be built so.
class BulkBuild {
public:
    BulkBuild();
    ~BulkBuild();
    BulkBuild(const BulkBuild&) = delete;
    BulkBuild& operator=(const BulkBuild&) = delete;

private:
    void* arena_;
    void* previous_;
};
// Blocks of bulk-built nodes not yet freed, in the whole program (for checks).
std::size_t bulkBlocksInUse() noexcept;

// A hint for loops that walk a long list of arrays or objects in order, whose nodes lie apart in
// memory: starts loading the nodes a few places after `position`, so that reading them does not
// wait on memory one node after another.
void prefetchAhead(std::span<const Value> list, std::size_t position) noexcept;

// Maps an array element by element, `f(element, index)`, into one new array built once (never an
// edit per element, which would copy the array each time); answers the array itself when no
// element changed, and a value that is not an array as it is.
template <class F>
Value mapItems(const Value& array, F&& f) {
    auto list = array.items();
    std::vector<Value> next;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Value mapped = f(list[i], i);
        if (next.empty() && same(mapped, list[i])) continue;
        if (next.empty()) {
            next.reserve(list.size());
            next.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        next.push_back(std::move(mapped));
    }
    return next.empty() ? array : Value::array(std::move(next));
}

// The value at a path of object keys; null as soon as one step is missing.
const Value& at(const Value& root, std::initializer_list<std::string_view> path) noexcept;

}  // namespace quild::json
