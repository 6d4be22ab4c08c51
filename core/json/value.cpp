#include "core/json/value.h"
#include "core/json/prefetch.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quild::json {

namespace {

// What both kinds of container node carry besides their elements.
struct Node {
    mutable std::atomic<std::shared_ptr<const Memo>> memo;
};

// A container keeps its elements in the same allocation as its node and reference counts: one
// allocation per array or object, and a reader goes from the handle to the elements without
// another hop through memory. Editing large documents makes and drops many small objects, so
// this halves the work of the allocator as well.
template <class T>
struct Elements : Node {
    template <class Fill>
    Elements(char* const* storage, std::size_t count, Fill& fill)
        : data(reinterpret_cast<T*>(*storage)), size(count) {
        fill(data);
    }
    ~Elements() { std::destroy_n(data, size); }
    Elements(const Elements&) = delete;
    Elements& operator=(const Elements&) = delete;

    std::span<const T> span() const noexcept { return {data, size}; }

    T* data;
    std::size_t size;
};

using ArrayNode = Elements<Value>;
using ObjectNode = Elements<Member>;

// Blocks of nodes built in bulk (BulkBuild). Each starts with its count of holders: the nodes
// carved out of it, plus one while it is being filled; the last holder frees it. Blocks lie on
// their own size's boundary, so a node finds its block from its address. On Linux they are
// advised as huge pages: building a large tree then touches a few large pages instead of
// faulting in thousands of small ones.
constexpr std::size_t kBulkBlock = std::size_t{2} << 20;
constexpr std::size_t kBulkAlign = 16;
// Larger nodes (long lists) are allocated on their own.
constexpr std::size_t kLargestBulkNode = std::size_t{64} << 10;

struct BulkBlock {
    std::atomic<std::size_t> holders{1};
};

constinit std::atomic<std::size_t> bulkBlocks = 0;

void releaseBulk(BulkBlock* block) noexcept {
    if (block->holders.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    bulkBlocks.fetch_sub(1, std::memory_order_relaxed);
    block->~BulkBlock();
    ::operator delete(static_cast<void*>(block), std::align_val_t{kBulkBlock});
}

class BulkArena {
public:
    BulkArena() = default;
    BulkArena(const BulkArena&) = delete;
    BulkArena& operator=(const BulkArena&) = delete;
    ~BulkArena() {
        if (current_) releaseBulk(current_);
    }

    char* allocate(std::size_t bytes) {
        bytes = (bytes + kBulkAlign - 1) / kBulkAlign * kBulkAlign;
        if (!current_ || bytes > static_cast<std::size_t>(end_ - next_)) startBlock();
        char* p = next_;
        next_ += bytes;
        current_->holders.fetch_add(1, std::memory_order_relaxed);
        return p;
    }

private:
    void startBlock() {
        auto* memory = static_cast<char*>(::operator new(kBulkBlock, std::align_val_t{kBulkBlock}));
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        ::madvise(memory, kBulkBlock, MADV_HUGEPAGE);  // only advice
#endif
        if (current_) releaseBulk(current_);
        current_ = new (memory) BulkBlock;
        bulkBlocks.fetch_add(1, std::memory_order_relaxed);
        next_ = memory + (sizeof(BulkBlock) + kBulkAlign - 1) / kBulkAlign * kBulkAlign;
        end_ = memory + kBulkBlock;
    }

    BulkBlock* current_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// The arena of this thread's innermost BulkBuild, if any.
thread_local BulkArena* bulkArena = nullptr;

BulkBlock* blockOf(const void* p) noexcept {
    return reinterpret_cast<BulkBlock*>(reinterpret_cast<std::uintptr_t>(p) & ~(kBulkBlock - 1));
}

// Gives allocate_shared room for the elements after the block it asks for. Only the one
// allocation reads the request; the copy kept for freeing needs only to know where the memory
// came from, which rides in the low bit of the request's address.
struct TrailingRequest {
    std::size_t extra;
    char* trailing = nullptr;
};

template <class T>
struct TrailingAllocator {
    using value_type = T;
    std::uintptr_t request;  // a TrailingRequest*, its low bit set for a node built in bulk

    TrailingAllocator(TrailingRequest* r, bool bulk) noexcept
        : request(reinterpret_cast<std::uintptr_t>(r) | (bulk ? 1u : 0u)) {}
    template <class U>
    TrailingAllocator(const TrailingAllocator<U>& other) noexcept : request(other.request) {}

    bool bulk() const noexcept { return request & 1u; }

    T* allocate(std::size_t n) {
        auto* r = reinterpret_cast<TrailingRequest*>(request & ~std::uintptr_t{1});
        const std::size_t head = n * sizeof(T);
        char* block = bulk() ? bulkArena->allocate(head + r->extra)
                             : static_cast<char*>(::operator new(head + r->extra));
        r->trailing = block + head;
        return reinterpret_cast<T*>(block);
    }
    void deallocate(T* p, std::size_t) noexcept {
        if (bulk()) releaseBulk(blockOf(p));
        else ::operator delete(p);
    }

    template <class U>
    bool operator==(const TrailingAllocator<U>&) const noexcept {
        return true;
    }
};

// The elements start right after a block whose size is a multiple of a pointer's alignment.
static_assert(alignof(Value) <= alignof(void*) && alignof(Member) <= alignof(void*));
static_assert(alignof(TrailingRequest) >= 2, "the low bit of its address is free");

// A node of `count` elements, which `fill` constructs in place (without throwing).
template <class T, class Fill>
std::shared_ptr<const void> makeNode(std::size_t count, Fill fill) {
    TrailingRequest request{count * sizeof(T)};
    const bool bulk = bulkArena && request.extra <= kLargestBulkNode;
    return std::allocate_shared<Elements<T>>(TrailingAllocator<Elements<T>>(&request, bulk),
                                             &request.trailing, count, fill);
}

template <class T>
auto copyOf(std::span<const T> first, std::span<const T> second = {}) {
    return [first, second](T* out) {
        out = std::uninitialized_copy(first.begin(), first.end(), out);
        std::uninitialized_copy(second.begin(), second.end(), out);
    };
}

const Value kNull;

// Object keys repeat in every record of a document. Short keys are kept once, for the life of
// the program, in this table, and a key taken from it owns nothing: copying or dropping a
// record then touches no reference count for its keys, which is most of the cost of copying a
// record. The table is bounded; past its limits a key owns its text as any string does. Lookups
// and insertions are safe from several threads.
class KeyTable {
public:
    // The kept key for `text`, or null when the table does not take it.
    const Value* find(std::string_view text) {
        if (text.size() > kMaxLength) return nullptr;
        std::uint64_t h = 1469598103934665603ull;
        for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
        for (std::size_t probe = 0; probe < kSlots; ++probe) {
            std::atomic<const Entry*>& slot = slots_[(h + probe) & (kSlots - 1)];
            const Entry* entry = slot.load(std::memory_order_acquire);
            if (!entry) {
                if (count_.load(std::memory_order_relaxed) >= kMaxKeys) return nullptr;
                auto* fresh = new Entry(text);
                if (slot.compare_exchange_strong(entry, fresh, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
                    count_.fetch_add(1, std::memory_order_relaxed);
                    return &fresh->key;
                }
                delete fresh;  // another thread filled the slot first: `entry` is theirs
            }
            if (entry->text == text) return &entry->key;
        }
        return nullptr;
    }

private:
    struct Entry {
        explicit Entry(std::string_view t) : text(t), key(Value::borrowedString(text, nullptr)) {}
        const std::string text;
        const Value key;
    };
    static constexpr std::size_t kMaxLength = 64;
    static constexpr std::size_t kMaxKeys = 4096;
    static constexpr std::size_t kSlots = 2 * kMaxKeys;  // a power of two, never near full

    std::atomic<const Entry*> slots_[kSlots] = {};
    std::atomic<std::size_t> count_ = 0;
};

constinit KeyTable keyTable;

const Node* containerNode(Kind kind, const void* node) {
    if (kind == Kind::Array) return static_cast<const ArrayNode*>(node);
    if (kind == Kind::Object) return static_cast<const ObjectNode*>(node);
    return nullptr;
}

static_assert(sizeof(Value) == 32, "kind, key prefix and length share the first word");

}  // namespace

struct NodeAccess {
    static const void* node(const Value& v) noexcept { return v.node_.get(); }
    static Value container(Kind kind, std::shared_ptr<const void> node) noexcept {
        return Value(kind, std::move(node));
    }
};

namespace {

Value arrayOf(std::size_t count, auto fill) {
    return NodeAccess::container(Kind::Array, makeNode<Value>(count, std::move(fill)));
}

Value objectOf(std::size_t count, auto fill) {
    return NodeAccess::container(Kind::Object, makeNode<Member>(count, std::move(fill)));
}

}  // namespace

// Under the address sanitizer every node is allocated on its own, so that it can watch each.
#if defined(__SANITIZE_ADDRESS__)
BulkBuild::BulkBuild() : arena_(nullptr), previous_(nullptr) {}
BulkBuild::~BulkBuild() = default;
#else
BulkBuild::BulkBuild() : arena_(new BulkArena), previous_(bulkArena) {
    bulkArena = static_cast<BulkArena*>(arena_);
}
BulkBuild::~BulkBuild() {
    bulkArena = static_cast<BulkArena*>(previous_);
    delete static_cast<BulkArena*>(arena_);
}
#endif

std::size_t bulkBlocksInUse() noexcept { return bulkBlocks.load(std::memory_order_relaxed); }

void Value::keepPrefix() noexcept {
    if (length_ > 0) std::memcpy(prefix_, scalar_.p, length_ < kPrefix ? length_ : kPrefix);
}

void Value::setText(const char* p, std::size_t n) {
    if (n > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("文字列が長すぎます");
    scalar_.p = p;
    length_ = static_cast<std::uint32_t>(n);
}

bool Value::hasText(std::string_view text) const noexcept {
    const std::size_t n = text.size();
    if (kind_ != Kind::String || length_ != n) return false;
    char wanted[kPrefix] = {};
    if (n > 0) std::memcpy(wanted, text.data(), n < kPrefix ? n : kPrefix);
    if (std::memcmp(prefix_, wanted, kPrefix) != 0) return false;
    return n <= kPrefix ||
           std::memcmp(scalar_.p + kPrefix, text.data() + kPrefix, n - kPrefix) == 0;
}

Value::Value(unsigned long long v) noexcept {
    if (v <= static_cast<unsigned long long>(std::numeric_limits<std::int64_t>::max())) {
        kind_ = Kind::Int;
        scalar_.i = static_cast<std::int64_t>(v);
    } else {
        kind_ = Kind::UInt;
        scalar_.u = v;
    }
}

Value::Value(std::string text) : kind_(Kind::String) {
    // The empty text (every field a template adds to a record that lacks it) owns nothing: a
    // million records do not hold a million empty strings.
    if (text.empty()) {
        scalar_.p = "";
        return;
    }
    auto owned = std::make_shared<const std::string>(std::move(text));
    setText(owned->data(), owned->size());
    node_ = std::move(owned);
    keepPrefix();
}

Value Value::borrowedString(std::string_view text, std::shared_ptr<const void> owner) {
    Value v;
    v.kind_ = Kind::String;
    v.setText(text.data(), text.size());
    v.node_ = std::move(owner);
    v.keepPrefix();
    return v;
}

Value Value::array(std::vector<Value> items) {
    return arrayOf(items.size(),
                   [&](Value* out) { std::uninitialized_move(items.begin(), items.end(), out); });
}

Value Value::object(std::vector<Member> members) {
    for (Member& m : members)
        if (m.key.kind_ == Kind::String && m.key.node_)
            if (const Value* kept = keyTable.find(m.key.str())) m.key = *kept;
    return objectOf(members.size(), [&](Member* out) {
        std::uninitialized_move(members.begin(), members.end(), out);
    });
}

Value Value::emptyArray() { return array({}); }
Value Value::emptyObject() { return object({}); }

std::int64_t Value::int64() const noexcept {
    switch (kind_) {
    case Kind::Int: return scalar_.i;
    case Kind::UInt: return std::numeric_limits<std::int64_t>::max();
    case Kind::Double: {
        double d = scalar_.d;
        if (!(d == d)) return 0;
        if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
        if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    default: return 0;
    }
}

double Value::number() const noexcept {
    switch (kind_) {
    case Kind::Int: return static_cast<double>(scalar_.i);
    case Kind::UInt: return static_cast<double>(scalar_.u);
    case Kind::Double: return scalar_.d;
    default: return 0;
    }
}

bool Value::truthy() const noexcept {
    switch (kind_) {
    case Kind::Null: return false;
    case Kind::Bool: return scalar_.b;
    case Kind::Int: return scalar_.i != 0;
    case Kind::UInt: return true;
    case Kind::Double: return scalar_.d != 0 && scalar_.d == scalar_.d;
    case Kind::String: return length_ != 0;
    default: return true;
    }
}

std::span<const Value> Value::items() const noexcept {
    if (kind_ != Kind::Array) return {};
    return static_cast<const ArrayNode*>(node_.get())->span();
}

std::span<const Member> Value::members() const noexcept {
    if (kind_ != Kind::Object) return {};
    return static_cast<const ObjectNode*>(node_.get())->span();
}

std::size_t Value::size() const noexcept {
    if (kind_ == Kind::Array) return items().size();
    if (kind_ == Kind::Object) return members().size();
    return 0;
}

std::shared_ptr<const Memo> Value::memo(const void* owner) const {
    const Node* node = containerNode(kind_, node_.get());
    if (!node) return nullptr;
    auto entry = node->memo.load(std::memory_order_acquire);
    return entry && entry->owner == owner ? entry : nullptr;
}

void Value::setMemo(std::shared_ptr<const Memo> memo) const {
    if (const Node* node = containerNode(kind_, node_.get()))
        node->memo.store(std::move(memo), std::memory_order_release);
}

const Value* Value::find(std::string_view key) const noexcept {
    // Lookups run over every item on each renumbering: the kept prefix settles most keys
    // without reading their text.
    for (const Member& m : members())
        if (m.key.hasText(key)) return &m.value;
    return nullptr;
}

const Value& Value::get(std::string_view key) const noexcept {
    const Value* v = find(key);
    return v ? *v : kNull;
}

const Value& Value::operator[](std::size_t index) const noexcept {
    auto list = items();
    return index < list.size() ? list[index] : kNull;
}

Value Value::set(std::string_view key, Value value) const {
    auto current = members();
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (!current[i].key.hasText(key)) continue;
        if (same(current[i].value, value)) return *this;
        return objectOf(current.size(), [&](Member* out) {
            out = std::uninitialized_copy(current.begin(), current.begin() + i, out);
            new (out++) Member{current[i].key, std::move(value)};
            std::uninitialized_copy(current.begin() + i + 1, current.end(), out);
        });
    }
    const Value* kept = keyTable.find(key);
    Member added{kept ? *kept : Value(key), std::move(value)};
    return objectOf(current.size() + 1, [&](Member* out) {
        out = std::uninitialized_copy(current.begin(), current.end(), out);
        new (out) Member(std::move(added));
    });
}

Value Value::set(std::span<const std::pair<std::string_view, Value>> changes) const {
    auto current = members();
    // Where each change goes: the member it replaces, or a new place after the last member.
    constexpr std::size_t kFew = 8;
    std::size_t fewPlaces[kFew];
    std::vector<std::size_t> manyPlaces(changes.size() > kFew ? changes.size() : 0);
    std::size_t* place = changes.size() > kFew ? manyPlaces.data() : fewPlaces;
    std::vector<Value> newKeys;
    bool changed = false;
    for (std::size_t c = 0; c < changes.size(); ++c) {
        const auto& [key, value] = changes[c];
        place[c] = current.size();
        for (std::size_t i = 0; i < current.size(); ++i) {
            if (!current[i].key.hasText(key)) continue;
            place[c] = i;
            break;
        }
        if (place[c] < current.size()) {
            changed = changed || !same(current[place[c]].value, value);
            continue;
        }
        changed = true;
        std::size_t k = 0;
        while (k < newKeys.size() && !newKeys[k].hasText(key)) ++k;
        place[c] += k;
        if (k < newKeys.size()) continue;  // named twice: the later value wins, as with set()
        const Value* kept = keyTable.find(key);
        newKeys.push_back(kept ? *kept : Value(key));
    }
    if (!changed) return *this;
    return objectOf(current.size() + newKeys.size(), [&](Member* out) {
        std::uninitialized_copy(current.begin(), current.end(), out);
        for (std::size_t k = 0; k < newKeys.size(); ++k)
            new (out + current.size() + k) Member{std::move(newKeys[k]), Value()};
        for (std::size_t c = 0; c < changes.size(); ++c) out[place[c]].value = changes[c].second;
    });
}

Value Value::remove(std::string_view key) const {
    auto current = members();
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (!current[i].key.hasText(key)) continue;
        return objectOf(current.size() - 1, copyOf(current.first(i), current.subspan(i + 1)));
    }
    return isObject() ? *this : emptyObject();
}

Value Value::setAt(std::size_t index, Value value) const {
    auto current = items();
    if (index >= current.size()) return *this;
    if (same(current[index], value)) return *this;
    return arrayOf(current.size(), [&](Value* out) {
        out = std::uninitialized_copy(current.begin(), current.begin() + index, out);
        new (out++) Value(std::move(value));
        std::uninitialized_copy(current.begin() + index + 1, current.end(), out);
    });
}

Value Value::insertAt(std::size_t index, Value value) const {
    auto current = items();
    if (index > current.size()) index = current.size();
    return arrayOf(current.size() + 1, [&](Value* out) {
        out = std::uninitialized_copy(current.begin(), current.begin() + index, out);
        new (out++) Value(std::move(value));
        std::uninitialized_copy(current.begin() + index, current.end(), out);
    });
}

Value Value::removeAt(std::size_t index) const {
    auto current = items();
    if (index >= current.size()) return *this;
    return arrayOf(current.size() - 1, copyOf(current.first(index), current.subspan(index + 1)));
}

Value Value::append(Value value) const { return insertAt(items().size(), std::move(value)); }

bool same(const Value& a, const Value& b) noexcept {
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return a.scalar_.b == b.scalar_.b;
    case Kind::Int: return a.scalar_.i == b.scalar_.i;
    case Kind::UInt: return a.scalar_.u == b.scalar_.u;
    case Kind::Double: return std::memcmp(&a.scalar_.d, &b.scalar_.d, sizeof(double)) == 0;
    case Kind::String: return a.scalar_.p == b.scalar_.p && a.length_ == b.length_;
    default: return a.node_.get() == b.node_.get();
    }
}

bool operator==(const Value& a, const Value& b) {
    if (same(a, b)) return true;
    if (a.isNumber() && b.isNumber()) {
        if (a.kind_ == Kind::Double || b.kind_ == Kind::Double) return a.number() == b.number();
        return a.kind_ == b.kind_ && (a.kind_ == Kind::Int ? a.scalar_.i == b.scalar_.i
                                                            : a.scalar_.u == b.scalar_.u);
    }
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
    case Kind::String: return a.str() == b.str();
    case Kind::Array: {
        auto x = a.items(), y = b.items();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i])) return false;
        return true;
    }
    case Kind::Object: {
        auto x = a.members(), y = b.members();
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Keys are unique, and two objects that are equal usually keep them in the same
            // order: the member at the same place is tried before a search.
            const Value* other = y[i].key.str() == x[i].key.str() ? &y[i].value : b.find(x[i].key.str());
            if (!other || !(x[i].value == *other)) return false;
        }
        return true;
    }
    default: return false;
    }
}

void prefetchAhead(std::span<const Value> list, std::size_t position) noexcept {
    // Two steps: far ahead, the line that holds the node and its element count; nearer, once
    // that line has arrived, the lines of the elements (of a record's worth of them at most).
    constexpr std::size_t kNode = 8, kElements = 4, kMaxBytes = 1024;
    if (position + kNode < list.size()) {
        const Value& far = list[position + kNode];
        if (far.isArray() || far.isObject()) prefetchLine(NodeAccess::node(far));
    }
    if (position + kElements < list.size()) {
        const Value& near = list[position + kElements];
        const char* first = nullptr;
        std::size_t bytes = 0;
        if (near.isArray()) {
            first = reinterpret_cast<const char*>(near.items().data());
            bytes = near.items().size() * sizeof(Value);
        } else if (near.isObject()) {
            first = reinterpret_cast<const char*>(near.members().data());
            bytes = near.members().size() * sizeof(Member);
        }
        for (std::size_t offset = 0; offset < std::min(bytes, kMaxBytes); offset += 64)
            prefetchLine(first + offset);
    }
}

const Value& at(const Value& root, std::initializer_list<std::string_view> path) noexcept {
    const Value* v = &root;
    for (std::string_view key : path) {
        v = v->find(key);
        if (!v) return kNull;
    }
    return *v;
}

}  // namespace quild::json
