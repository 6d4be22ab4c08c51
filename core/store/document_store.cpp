#include "core/store/document_store.h"

#include "core/catalogue/catalogue.h"
#include "core/numbering/numbering.h"
#include "core/project/project.h"

namespace quild {

namespace {

Selection firstGroupOf(const Value& document) {
    return documentGroups(document).empty() ? Selection() : Selection(Address::group(0));
}

const Value* templateOf(const Value& document) {
    return document.isNull() ? nullptr : findTemplate(document["template_id"].str());
}

Value withSlotDocument(const Value& project, SlotKey slot, const Value& document) {
    return project.set("documents", project["documents"].set(slotKeyName(slot), document));
}

const Value& slotDocument(const Value& project, SlotKey slot) {
    return projectSlotDocument(project, slotKeyName(slot));
}

// A blank record overlaid with the dialog's initial values. A false-like no_format means "no
// numbering", stored as "".
Value overlaid(Value record, const Value& initial) {
    for (const json::Member& m : initial.members()) {
        bool offFormat = m.key.str() == "no_format" && !m.value.truthy();
        record = record.set(m.key.str(), offFormat ? Value("") : m.value);
    }
    return record;
}

std::size_t lastIndex(std::size_t count) { return count == 0 ? 0 : count - 1; }

}  // namespace

std::optional<SlotKey> firstFilledSlot(const Value& project) {
    for (SlotKey slot : kSlotOrder)
        if (!slotDocument(project, slot).isNull()) return slot;
    return std::nullopt;
}

// ---- commits -----------------------------------------------------------------------------------

DocumentState DocumentStore::committed(const Value& document) const {
    DocumentState next = state();
    if (next.hasProject() && next.activeDocKey)
        next.project = withSlotDocument(next.project, *next.activeDocKey, document);
    next.document = document;
    next.dirty = true;
    return next;
}

bool DocumentStore::commit(const Value& result, Commit rule, Selection selection) {
    if (rule == Commit::OnChange && same(result, state().document)) return false;
    DocumentState next = committed(result);
    next.selection = selection;
    install(std::move(next));
    return true;
}

// ---- lifecycle ---------------------------------------------------------------------------------

void DocumentStore::newDocument(const Value& templ) {
    DocumentState next;
    next.templ = findTemplate(templ["template_id"].str());
    next.document = blankDocument(templ);
    install(std::move(next));
}

Result<std::vector<std::string>, LoadFailure> DocumentStore::loadParsed(
    const Value& parsed, std::optional<std::string> path) {
    auto loaded = loadDocument(parsed);
    if (!loaded) return loaded.error();
    DocumentState next;
    next.templ = loaded->templ;
    next.document = loaded->document;
    next.filePath = std::move(path);
    next.selection = firstGroupOf(next.document);
    install(std::move(next));
    return std::move(loaded->warnings);
}

void DocumentStore::closeDocument() { install(DocumentState{}); }

void DocumentStore::setFilePath(std::string path) {
    DocumentState next = state();
    next.filePath = std::move(path);
    install(std::move(next));
}

void DocumentStore::markSaved() {
    DocumentState next = state();
    next.dirty = false;
    install(std::move(next));
}

void DocumentStore::enterProject(const Value& project, std::optional<std::string> path, Value keptSlots) {
    UiState ui = ui_.state();
    ui.linkEditorOpen = false;
    ui.impactViewOpen = false;
    ui_.apply(std::move(ui));

    DocumentState next;
    next.project = project;
    next.keptSlots = std::move(keptSlots);
    next.activeDocKey = firstFilledSlot(project);
    if (next.activeDocKey) next.document = slotDocument(project, *next.activeDocKey);
    next.templ = templateOf(next.document);
    next.filePath = std::move(path);
    next.selection = firstGroupOf(next.document);
    install(std::move(next));
}

void DocumentStore::newProject() { enterProject(blankProject(), std::nullopt); }

std::vector<std::string> DocumentStore::loadProjectParsed(const Value& parsed,
                                                          std::optional<std::string> path) {
    ReadProject read = readProject(parsed);
    enterProject(read.project, std::move(path), std::move(read.keptSlots));
    return std::move(read.warnings);
}

// ---- project -----------------------------------------------------------------------------------

void DocumentStore::selectActiveDoc(SlotKey slot) {
    const DocumentState& s = state();
    if (!s.hasProject() || s.activeDocKey == slot) return;
    const Value& document = slotDocument(s.project, slot);
    if (document.isNull()) return;
    UiState ui = ui_.state();
    ui.contextMenu.reset();
    ui.dialog.reset();
    ui_.apply(std::move(ui));

    DocumentState next = state();
    next.activeDocKey = slot;
    next.document = document;
    next.templ = templateOf(document);
    next.selection = firstGroupOf(document);
    install(std::move(next));
}

void DocumentStore::setRecordLinks(SlotKey slot, const Address& at, const std::vector<std::string>& rids) {
    const DocumentState& s = state();
    if (!s.hasProject()) return;
    const Value& document = slotDocument(s.project, slot);
    const Value* stored = itemAt(document, at);
    if (!stored) return;
    Value item = *stored;
    if (rids.empty()) {
        item = item.remove("links");
    } else {
        std::vector<Value> links(rids.begin(), rids.end());
        item = item.set("links", Value::array(std::move(links)));
    }
    Value changed = replaceItemAt(document, at, item);

    DocumentState next = s;
    next.project = withSlotDocument(next.project, slot, changed);
    if (next.activeDocKey == slot) next.document = changed;
    next.dirty = true;
    install(std::move(next));
}

void DocumentStore::navigateToRecord(SlotKey slot, const Selection& selection) {
    const DocumentState& s = state();
    if (!s.hasProject()) return;
    const Value& document = slotDocument(s.project, slot);
    if (document.isNull()) return;
    UiState ui = ui_.state();
    ui.linkEditorOpen = ui.impactViewOpen = ui.incompleteViewOpen = false;
    ui_.apply(std::move(ui));

    DocumentState next = state();
    next.activeDocKey = slot;
    next.document = document;
    next.templ = templateOf(document);
    next.selection = selection;
    install(std::move(next));
}

void DocumentStore::replaceSlotDoc(SlotKey slot, const Value& document) {
    const DocumentState& s = state();
    if (!s.hasProject() || slotDocument(s.project, slot).isNull()) return;
    DocumentState next = s;
    next.project = withSlotDocument(next.project, slot, document);
    if (next.activeDocKey == slot) next.document = document;
    next.dirty = true;
    install(std::move(next));
}

void DocumentStore::addProjectSlot(SlotKey slot, const Value& document) {
    if (!state().hasProject()) return;
    UiState ui = ui_.state();
    ui.contextMenu.reset();
    ui.dialog.reset();
    ui.incompleteViewOpen = false;
    ui_.apply(std::move(ui));

    DocumentState next = state();
    next.project = withSlotDocument(next.project, slot, document);
    // The user chose to put a document where an unreadable entry was kept: it replaces it.
    next.keptSlots = withoutKeptSlot(next.keptSlots, slotKeyName(slot));
    next.document = document;
    next.templ = templateOf(document);
    next.activeDocKey = slot;
    next.dirty = true;
    next.selection = firstGroupOf(document);
    install(std::move(next));
}

// ---- document level ----------------------------------------------------------------------------

void DocumentStore::patchDocument(const DocumentPatch& patch) {
    if (!state().hasDocument()) return;
    Value document = state().document;
    for (const auto& [key, value] : patch) document = value ? document.set(key, *value) : document.remove(key);
    commit(document, Commit::Always, state().selection);
}

void DocumentStore::setNumberingSeparator(std::string_view separator) {
    if (!canEdit()) return;
    commit(changeSeparator(state().document, *state().templ, separator), Commit::Always,
           state().selection);
}

// ---- selection ---------------------------------------------------------------------------------

void DocumentStore::select(const Selection& selection) {
    DocumentState next = state();
    next.selection = selection;
    install(std::move(next));
}

void DocumentStore::selectGroup(std::size_t gi) { select(Address::group(gi)); }

void DocumentStore::selectChild(std::size_t gi, std::size_t ci) { select(Address::child(gi, ci)); }

void DocumentStore::selectItem(std::optional<std::size_t> ii) {
    const Selection& now = state().selection;
    if (!now) return;
    select(ii ? now->container().withItem(*ii) : now->container());
}

// ---- structure ---------------------------------------------------------------------------------

void DocumentStore::addGroup(const Value& initial) {
    if (!canEdit()) return;
    const Value& templ = *state().templ;
    Value result = appendGroup(state().document, templ, overlaid(blankGroup(templ), initial));
    commit(result, Commit::Always, Address::group(lastIndex(documentGroups(result).size())));
}

void DocumentStore::updateGroup(std::size_t gi, const Value& patch) {
    if (!canEdit()) return;
    commit(patchGroup(state().document, gi, patch, *state().templ), Commit::Always, state().selection);
}

void DocumentStore::removeGroup(std::size_t gi) {
    if (!canEdit()) return;
    commit(deleteGroup(state().document, gi, *state().templ), Commit::Always, std::nullopt);
}

void DocumentStore::moveGroup(std::size_t gi, int delta) {
    if (!canEdit()) return;
    Value result = swapGroup(state().document, gi, delta, *state().templ);
    commit(result, Commit::OnChange, Address::group(gi + delta));
}

void DocumentStore::duplicateGroup(std::size_t gi) {
    if (!canEdit()) return;
    commit(copyGroup(state().document, gi, *state().templ), Commit::OnChange, Address::group(gi + 1));
}

void DocumentStore::addChildGroup(std::size_t gi, const Value& initial) {
    if (!canEdit()) return;
    const Value& templ = *state().templ;
    Value result =
        appendChildGroup(state().document, gi, templ, overlaid(blankChildGroup(templ), initial));
    const Value* group = containerAt(result, Address::group(gi));
    std::size_t children = group ? groupChildren(*group).size() : 0;
    commit(result, Commit::OnChange, Address::child(gi, lastIndex(children)));
}

void DocumentStore::updateChildGroup(const Address& child, const Value& patch) {
    if (!canEdit() || !child.ci) return;
    commit(patchChildGroup(state().document, child.gi, *child.ci, patch, *state().templ), Commit::Always,
           state().selection);
}

void DocumentStore::removeChildGroup(const Address& child) {
    if (!canEdit() || !child.ci) return;
    const Selection& now = state().selection;
    const Selection after = now ? Selection(Address::group(now->gi)) : std::nullopt;
    commit(deleteChildGroup(state().document, child.gi, *child.ci, *state().templ), Commit::OnChange, after);
}

void DocumentStore::moveChildGroup(const Address& child, int delta) {
    if (!canEdit() || !child.ci) return;
    commit(swapChildGroup(state().document, child.gi, *child.ci, delta, *state().templ), Commit::OnChange,
           Address::child(child.gi, *child.ci + delta));
}

void DocumentStore::duplicateChildGroup(const Address& child) {
    if (!canEdit() || !child.ci) return;
    commit(copyChildGroup(state().document, child.gi, *child.ci, *state().templ), Commit::OnChange,
           Address::child(child.gi, *child.ci + 1));
}

void DocumentStore::addItem(const Address& container, const Value& initial) {
    if (!canEdit()) return;
    const Value& templ = *state().templ;
    const Address place = container.container();
    Value result = appendItem(state().document, place, templ, overlaid(blankItem(templ), initial));
    const Value* found = containerAt(result, place);
    std::size_t count = found ? groupItems(*found).size() : 0;
    commit(result, Commit::OnChange, place.withItem(lastIndex(count)));
}

void DocumentStore::updateItem(const Address& item, const Value& record) {
    if (!canEdit()) return;
    commit(replaceItem(state().document, item, record, *state().templ), Commit::Always, state().selection);
}

void DocumentStore::removeItem(const Address& item) {
    if (!canEdit()) return;
    commit(deleteItem(state().document, item, *state().templ), Commit::Always, item.container());
}

void DocumentStore::moveItem(const Address& item, int delta) {
    if (!canEdit() || !item.ii) return;
    commit(swapItem(state().document, item, delta, *state().templ), Commit::OnChange,
           item.container().withItem(*item.ii + delta));
}

void DocumentStore::relocateItem(const Address& item, const Address& target, std::size_t position) {
    if (!canEdit() || !item.ii) return;
    Value result = moveItemTo(state().document, item, target, position, *state().templ);
    std::size_t selected;
    if (item.container() == target.container()) {
        selected = *item.ii < position ? position - 1 : position;
    } else {
        const Value* found = containerAt(result, target);
        std::size_t count = found ? groupItems(*found).size() : 0;
        selected = std::min(position, lastIndex(count));
    }
    commit(result, Commit::OnChange, target.container().withItem(selected));
}

void DocumentStore::duplicateItem(const Address& item) {
    if (!canEdit() || !item.ii) return;
    commit(copyItem(state().document, item, *state().templ), Commit::OnChange,
           item.container().withItem(*item.ii + 1));
}

void DocumentStore::addTable(const Address& item, const Value& table) {
    if (!state().hasDocument()) return;
    commit(appendAttachment(state().document, Attachment::Table, item, table.isNull() ? blankTable() : table),
           Commit::OnChange, state().selection);
}

void DocumentStore::updateTable(const Address& item, std::size_t ti, const Value& table) {
    if (!state().hasDocument()) return;
    commit(replaceAttachment(state().document, Attachment::Table, item, ti, table), Commit::OnChange,
           state().selection);
}

void DocumentStore::removeTable(const Address& item, std::size_t ti) {
    if (!state().hasDocument()) return;
    commit(deleteAttachment(state().document, Attachment::Table, item, ti), Commit::OnChange, state().selection);
}

void DocumentStore::addFigure(const Address& item, const Value& figure) {
    if (!state().hasDocument()) return;
    commit(appendAttachment(state().document, Attachment::Figure, item, figure), Commit::OnChange,
           state().selection);
}

void DocumentStore::updateFigure(const Address& item, std::size_t fi, const Value& figure) {
    if (!state().hasDocument()) return;
    commit(replaceAttachment(state().document, Attachment::Figure, item, fi, figure), Commit::OnChange,
           state().selection);
}

void DocumentStore::removeFigure(const Address& item, std::size_t fi) {
    if (!state().hasDocument()) return;
    commit(deleteAttachment(state().document, Attachment::Figure, item, fi), Commit::OnChange,
           state().selection);
}

}  // namespace quild
