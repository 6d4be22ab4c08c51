#include "core/json/value.h"

#include <cstring>
#include <limits>

namespace quild::json {

namespace {

struct ArrayNode {
    std::vector<Value> items;
};

struct ObjectNode {
    std::vector<Member> members;
};

const Value kNull;

}  // namespace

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
    auto owned = std::make_shared<const std::string>(std::move(text));
    scalar_.s = {owned->data(), owned->size()};
    node_ = std::move(owned);
}

Value Value::borrowedString(std::string_view text, std::shared_ptr<const void> owner) {
    Value v;
    v.kind_ = Kind::String;
    v.scalar_.s = {text.data(), text.size()};
    v.node_ = std::move(owner);
    return v;
}

Value Value::array(std::vector<Value> items) {
    Value v;
    v.kind_ = Kind::Array;
    v.node_ = std::make_shared<const ArrayNode>(ArrayNode{std::move(items)});
    return v;
}

Value Value::object(std::vector<Member> members) {
    Value v;
    v.kind_ = Kind::Object;
    v.node_ = std::make_shared<const ObjectNode>(ObjectNode{std::move(members)});
    return v;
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
    case Kind::String: return scalar_.s.n != 0;
    default: return true;
    }
}

std::span<const Value> Value::items() const noexcept {
    if (kind_ != Kind::Array) return {};
    return static_cast<const ArrayNode*>(node_.get())->items;
}

std::span<const Member> Value::members() const noexcept {
    if (kind_ != Kind::Object) return {};
    return static_cast<const ObjectNode*>(node_.get())->members;
}

std::size_t Value::size() const noexcept {
    if (kind_ == Kind::Array) return items().size();
    if (kind_ == Kind::Object) return members().size();
    return 0;
}

const Value* Value::find(std::string_view key) const noexcept {
    // Lookups run over every item on each renumbering: reject on length and first byte before
    // comparing whole keys.
    const std::size_t n = key.size();
    for (const Member& m : members()) {
        std::string_view k = m.key.str();
        if (k.size() != n) continue;
        if (n == 0 || (k[0] == key[0] && std::memcmp(k.data(), key.data(), n) == 0)) return &m.value;
    }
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
        if (current[i].key.str() != key) continue;
        if (same(current[i].value, value)) return *this;
        std::vector<Member> next(current.begin(), current.end());
        next[i].value = std::move(value);
        return object(std::move(next));
    }
    std::vector<Member> next;
    next.reserve(current.size() + 1);
    next.assign(current.begin(), current.end());
    next.push_back({Value(key), std::move(value)});
    return object(std::move(next));
}

Value Value::remove(std::string_view key) const {
    auto current = members();
    for (std::size_t i = 0; i < current.size(); ++i) {
        if (current[i].key.str() != key) continue;
        std::vector<Member> next;
        next.reserve(current.size() - 1);
        next.insert(next.end(), current.begin(), current.begin() + i);
        next.insert(next.end(), current.begin() + i + 1, current.end());
        return object(std::move(next));
    }
    return isObject() ? *this : emptyObject();
}

Value Value::setAt(std::size_t index, Value value) const {
    auto current = items();
    if (index >= current.size()) return *this;
    if (same(current[index], value)) return *this;
    std::vector<Value> next(current.begin(), current.end());
    next[index] = std::move(value);
    return array(std::move(next));
}

Value Value::insertAt(std::size_t index, Value value) const {
    auto current = items();
    if (index > current.size()) index = current.size();
    std::vector<Value> next;
    next.reserve(current.size() + 1);
    next.insert(next.end(), current.begin(), current.begin() + index);
    next.push_back(std::move(value));
    next.insert(next.end(), current.begin() + index, current.end());
    return array(std::move(next));
}

Value Value::removeAt(std::size_t index) const {
    auto current = items();
    if (index >= current.size()) return *this;
    std::vector<Value> next;
    next.reserve(current.size() - 1);
    next.insert(next.end(), current.begin(), current.begin() + index);
    next.insert(next.end(), current.begin() + index + 1, current.end());
    return array(std::move(next));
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
    case Kind::String: return a.scalar_.s.p == b.scalar_.s.p && a.scalar_.s.n == b.scalar_.s.n;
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
        auto x = a.members();
        if (x.size() != b.members().size()) return false;
        for (const Member& m : x) {
            const Value* other = b.find(m.key.str());
            if (!other || !(m.value == *other)) return false;
        }
        return true;
    }
    default: return false;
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
