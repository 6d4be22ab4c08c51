// Memory running out in the middle of a store action: the action ends, the listener hears of it,
// and the document is the one from before, never half an edit. Every allocation of the action is
// made to fail in turn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "core/catalogue/catalogue.h"
#include "core/store/document_store.h"

namespace {

// Allocations left before the next one fails; negative: none fails.
thread_local long allocationsLeft = -1;

// Counts down the shared budget and throws bad_alloc on the allocation that finds it at zero. With
// allocationsLeft at 2, two allocations succeed and the third throws. Memory comes only from
// malloc or aligned_alloc, so every delete form below can release it with free.
void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (allocationsLeft == 0) {
        // Reset before throwing so that exactly one allocation fails per attempt. The store's
        // handling and the listener can then allocate again, and -1 is what the tests read as
        // proof that the failure happened.
        allocationsLeft = -1;
        throw std::bad_alloc();
    }
    // A negative budget is left as it is, so no allocation fails outside the window a test opens.
    if (allocationsLeft > 0) --allocationsLeft;
    // A zero-byte request becomes one byte, so that a null result from malloc(0) is never taken
    // for running out.
    if (!size) size = 1;
    // aligned_alloc wants a size that is a multiple of the alignment. For example, 10 bytes at
    // alignment 16 gives (10 + 15) / 16 * 16 = 16.
    void* p = alignment ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment) : std::malloc(size);
    if (p) return p;
    throw std::bad_alloc();
}

// Serves the nothrow forms. They use the same budget and fail once in the same way, but report the
// failure as null instead of an exception.
void* allocateOrNull(std::size_t size, std::size_t alignment = 0) noexcept {
    try {
        return allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// Every form of allocation and release goes through malloc and free here, so that the forms this
// file does not name (a library's nothrow or aligned allocation) never meet another allocator's
// release. This binary holds no other tests: the replacement is global.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocateOrNull(size); }
// The alignment is passed on, so over-aligned types get their memory from aligned_alloc.
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateOrNull(size, std::size_t(a));
}
// Every delete form ends in free, which releases memory from both malloc and aligned_alloc. The
// size and alignment arguments are not needed for that.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

using namespace quild;

TEST(StoreOutOfMemory, EveryFailingAllocationLeavesTheDocumentAsItWas) {
    struct Case {
        const char* name;
        std::function<void(DocumentStore&)> action;
    };
    // Each action runs against the fixture below, which has one group with two items. So there is
    // always something to add to, move, remove or undo.
    const Case cases[] = {
        {"addGroup", [](DocumentStore& s) { s.addGroup(); }},
        {"addItem", [](DocumentStore& s) { s.addItem(Address::group(0)); }},
        {"moveItem", [](DocumentStore& s) { s.moveItem(Address::item(0, std::nullopt, 0), 1); }},
        {"removeGroup", [](DocumentStore& s) { s.removeGroup(Address::group(0)); }},
        {"setNumberingSeparator", [](DocumentStore& s) { s.setNumberingSeparator("."); }},
        {"undo", [](DocumentStore& s) { s.undo(); }},
        {"newProject", [](DocumentStore& s) { s.newProject(); }},
    };
    for (const Case& c : cases) {
        bool completed = false;
        int failures = 0;
        // failAt is how many allocations the action may make before one fails. It rises until an
        // attempt finishes within that budget, with 100000 as a cap.
        for (long failAt = 0; !completed && failAt < 100000; ++failAt) {
            // A fresh store for every attempt. A finished action changes the document, and each
            // failed one must be judged against the same start.
            UiStore ui;
            DocumentStore store(ui);
            store.newDocument(*findTemplate("requirements_doc"));
            store.addGroup();
            store.addItem(Address::group(0));
            store.addItem(Address::group(0));
            int told = 0;
            const Subscription listening = store.onOutOfMemory([&told] { ++told; });
            const DocumentState before = store.state();

            // The budget is set only after the fixture is built, so it counts the action's own
            // allocations alone.
            allocationsLeft = failAt;
            c.action(store);
            // An attempt counts as failed only when the budget was spent and the listener heard of
            // it. An attempt whose count never reached zero ends the loop.
            const bool failed = allocationsLeft == -1 && told > 0;
            // Turned off before the checks, so gtest's own messages never run out of memory.
            allocationsLeft = -1;

            if (!failed) {
                completed = true;
                EXPECT_EQ(told, 0) << c.name;
                continue;
            }
            ++failures;
            EXPECT_EQ(told, 1) << c.name << " " << failAt;
            // Nothing of the action is left: the same document, selection and history.
            EXPECT_TRUE(sameState(store.state(), before)) << c.name << " failing at allocation " << failAt;
            // And the store goes on working.
            store.addGroup();
            // One group more than before shows that the store still accepts actions after the
            // failure.
            EXPECT_EQ(documentGroups(store.state().document()).size(), documentGroups(before.document()).size() + 1)
                << c.name;
        }
        EXPECT_TRUE(completed) << c.name;
        // At least one attempt must fail. An action that allocated nothing would finish at failAt
        // 0 and test nothing.
        EXPECT_GT(failures, 0) << c.name;
    }
}

TEST(StoreOutOfMemory, ALoadThatRunsOutIsAFailureAndKeepsWhatWasOpen) {
    UiStore ui;
    DocumentStore store(ui);
    store.newDocument(*findTemplate("work_procedure"));
    // The document to load is built before the loop, so its own allocations are never counted.
    const Value other = blankDocument(*findTemplate("requirements_doc")).set("groups", Value::emptyArray());
    int failures = 0;
    for (long failAt = 0; failAt < 100000; ++failAt) {
        // Taken on every attempt: a failed load must leave the store exactly as it stood right
        // before the call.
        const DocumentState before = store.state();
        allocationsLeft = failAt;
        auto loaded = store.loadParsed(other, std::string("other.mld"));
        // Here the failure is read from the budget alone; the returned result carries the report.
        const bool failed = allocationsLeft == -1;
        allocationsLeft = -1;
        if (!failed) {
            EXPECT_TRUE(loaded);
            break;
        }
        ++failures;
        // An attempt that spent the budget must give back an error, never a document.
        ASSERT_FALSE(loaded) << failAt;
        EXPECT_EQ(loaded.error().message, "メモリが足りません");
        EXPECT_EQ(loaded.error().kind, ErrorKind::OutOfMemory);
        EXPECT_TRUE(sameState(store.state(), before)) << failAt;
    }
    EXPECT_GT(failures, 0);
    // The successful attempt replaced the open work procedure with the loaded requirements
    // document.
    EXPECT_EQ(store.state().document()["template_id"].str(), "requirements_doc");
}
