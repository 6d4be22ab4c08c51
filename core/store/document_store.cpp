/*
 * Holds the open document or project along with its undo and redo history, and turns each editing
 * action into a new state. Almost every action runs inside guard, builds a next DocumentState from
 * state(), and passes it to commit, usually through commitDocument, which decides what an
 * unchanged result does. commit clears the history when content is fresh or imported, and records
 * a step for an Edit only when the workspace content changed. It applies the gesture's effect to
 * the UI store, and tells listeners only once both stores hold their new state. Workspace's with*
 * methods return changed copies, so a Step keeps whole workspaces before and after. A step's
 * weight counts the items it copied, and the oldest steps are dropped past kMaxUndoSteps or
 * kMaxHeldItems.
 */
#include "core/store/document_store.h"

#include <algorithm>
#include <new>

#include "core/catalogue/catalogue.h"
#include "core/numbering/numbering.h"
#include "core/project/project.h"
#include "core/trace/link_stamps.h"

namespace quild {

namespace {

// Used after a load or a slot switch: the first group when the document has any, otherwise an
// empty selection.
Selection firstGroupOf(const Value& document) {
    return documentGroups(document).empty() ? Selection() : Selection(Address::group(0));
}

// A null document has no template and gives nullptr; any other document is looked up in the
// catalogue by its template_id.
const Value* templateOf(const Value& document) {
    return document.isNull() ? nullptr : findTemplate(document["template_id"].str());
}

const Value& documentIn(const Value& project, SlotKey slot) {
    return projectSlotDocument(project, slotKeyName(slot));
}

// How many items of `after` are copies rather than shared with `before`, compared place by place
// (an item that only moved counts too). A renumbering pass copies every item whose number
// changed, so this is what a step of the history holds of its own.
std::size_t itemsNotShared(const Value& before, const Value& after) {
    // Whole documents that same() reports equal copied nothing. From here each group of `after` is
    // compared with `before`'s group at the same index, and then each of its child groups with
    // `before`'s child at the same index.
    if (same(before, after)) return 0;
    std::size_t copies = 0;
    auto items = [&copies](const Value& was, const Value& now) {
        if (same(was, now)) return;
        const std::span<const Value> old = groupItems(was), cur = groupItems(now);
        // Only positions in `cur` are counted, so removed items add nothing. Take old [A,B,C]
        // becoming [X,A,B,C] with distinct items: every position differs from old's item there or
        // lies past old's end, giving 4.
        for (std::size_t i = 0; i < cur.size(); ++i)
            if (i >= old.size() || !same(old[i], cur[i])) ++copies;
    };
    const std::span<const Value> groups = documentGroups(after);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Value& was = before["groups"][g];
        if (same(was, groups[g])) continue;
        items(was, groups[g]);
        const std::span<const Value> children = groupChildren(groups[g]);
        for (std::size_t c = 0; c < children.size(); ++c) items(was["children"][c], children[c]);
    }
    return copies;
}

// What a step weighs in the history: the items it copied, in every document of the workspace.
std::size_t stepWeight(const Workspace& before, const Workspace& after) {
    // The base of 1 gives a step weight even when it copied no item, so that heldItems_ still
    // grows with the number of steps.
    std::size_t weight = 1;
    // In a single document only the one document is compared; in a project every slot is compared,
    // because an action such as confirmAllLinks can change several of them.
    if (!after.hasProject()) return weight + itemsNotShared(before.document(), after.document());
    for (SlotKey slot : kSlotOrder)
        weight += itemsNotShared(before.slotDocument(slot), after.slotDocument(slot));
    return weight;
}

// A blank record overlaid with the dialog's initial values. A false-like no_format means "no
// numbering", stored as "".
Value overlaid(Value record, const Value& initial) {
    // Members of `initial` replace the blank record's values key by key, and keys absent from
    // `initial` keep the blank record's values. set returns the new record, which is assigned
    // back.
    for (const json::Member& m : initial.members()) {
        bool offFormat = m.key.str() == "no_format" && !m.value.truthy();
        record = record.set(m.key.str(), offFormat ? Value("") : m.value);
    }
    return record;
}

// Keeps an empty list at index 0 rather than wrapping around: 0 gives 0, and 3 gives 2.
std::size_t lastIndex(std::size_t count) { return count == 0 ? 0 : count - 1; }

// A key set to a value equal to the one it holds keeps that value itself: a dialog applied
// without a change changes nothing, however it built its values.
Value patched(Value document, const DocumentPatch& patch) {
    // A patch value that is present sets its key, and an absent one removes the key. Take a patch
    // {title: "A"} on a document already holding "A": the held Value is kept untouched, so same()
    // later finds the document unchanged.
    for (const auto& [key, value] : patch) {
        const Value* held = document.find(key);
        if (value && held && *held == *value) continue;
        document = value ? document.set(key, *value) : document.remove(key);
    }
    return document;
}

}  // namespace

// Gives nullopt when every slot of the project is null. Otherwise it gives the earliest non-null
// slot in kSlotOrder.
std::optional<SlotKey> firstFilledSlot(const Value& project) {
    for (SlotKey slot : kSlotOrder)
        if (!documentIn(project, slot).isNull()) return slot;
    return std::nullopt;
}

// ---- workspace ---------------------------------------------------------------------------------

Workspace Workspace::ofDocument(const Value& document, const Value* templ) {
    // project_ stays null, and document() and withDocument use that to tell single-document mode
    // from project mode.
    Workspace w;
    w.single_ = document;
    w.templ_ = templ;
    return w;
}

// kept slots are entries the project holds under a slot name without a usable document; slotTaken
// counts them as occupied.
Workspace Workspace::ofProject(const Value& project, const Value& keptSlots) {
    Workspace w;
    w.project_ = project;
    w.keptSlots_ = keptSlots;
    // Activating the first filled slot also looks up its template. In a project with no filled
    // slot, active_ stays empty and document() gives a null Value.
    if (const auto slot = firstFilledSlot(project)) w = w.withActiveSlot(*slot);
    return w;
}

const Value& Workspace::document() const {
    if (project_.isNull()) return single_;
    // A static null Value lets a reference be returned when no slot is active.
    static const Value none;
    return active_ ? documentIn(project_, *active_) : none;
}

const Value& Workspace::slotDocument(SlotKey slot) const {
    return documentIn(project_, slot);
}

// A slot is taken when it holds a document, or when it keeps an unreadable entry under its name;
// either one blocks reusing the slot.
bool Workspace::slotTaken(SlotKey slot) const {
    return !slotDocument(slot).isNull() || keptSlots_.has(slotKeyName(slot));
}

Workspace Workspace::withDocument(const Value& document) const {
    // In single-document mode the document simply replaces single_. In project mode it goes into
    // the active slot, and with no active slot the workspace is returned as it was.
    if (project_.isNull()) {
        Workspace w = *this;
        w.single_ = document;
        return w;
    }
    return active_ ? withSlotDocument(*active_, document) : *this;
}

Workspace Workspace::withSlotDocument(SlotKey slot, const Value& document) const {
    // Has no effect in single-document mode. templ_ is left as it was here, since withActiveSlot
    // is where the template is looked up.
    if (project_.isNull()) return *this;
    Workspace w = *this;
    // Rebuilds only the "documents" member of the project with this slot's entry replaced; the
    // other slots keep their values.
    w.project_ = project_.set("documents", project_["documents"].set(slotKeyName(slot), document));
    return w;
}

Workspace Workspace::withActiveSlot(SlotKey slot) const {
    Workspace w = *this;
    // templ_ is recomputed from the newly active document, so it is nullptr when that document is
    // null or its template id is not in the catalogue.
    w.active_ = slot;
    w.templ_ = templateOf(w.document());
    return w;
}

Workspace Workspace::withoutKeptSlot(SlotKey slot) const {
    Workspace w = *this;
    // Calls the free function of the same name, qualified so that this member is not found
    // instead.
    w.keptSlots_ = quild::withoutKeptSlot(keptSlots_, slotKeyName(slot));
    return w;
}

// Only stored content counts here, not the active slot or the template pointer. So an action that
// only switches slots or moves the selection records no undo step.
bool Workspace::sameContent(const Workspace& other) const {
    return same(single_, other.single_) && same(project_, other.project_) && same(keptSlots_, other.keptSlots_);
}

// Successive edits of one caption build the same key, for example "table-caption " +
// describe(item) + " 2", so record() merges them into one step while the run stays open.
std::string captionMergeKey(Attachment kind, const Address& item, std::size_t index) {
    return (kind == Attachment::Table ? "table-caption " : "figure-caption ") + describe(item) + " " +
           std::to_string(index);
}

// Includes the table, row and column, so typing in one cell merges, while moving to another cell
// starts a new step.
std::string cellMergeKey(const Address& item, std::size_t table, std::size_t row, std::size_t column) {
    return "cell " + describe(item) + " " + std::to_string(table) + " " + std::to_string(row) + " " +
           std::to_string(column);
}

// The step counts are compared as well: an action that only changes what undo or redo can reach
// still counts as a change, and listeners hear of it.
bool sameState(const DocumentState& a, const DocumentState& b) {
    return same(a.workspace, b.workspace) && a.selection == b.selection && a.filePath == b.filePath &&
           same(a.saved, b.saved) && a.undoSteps == b.undoSteps && a.redoSteps == b.redoSteps;
}

// ---- commits -----------------------------------------------------------------------------------

void DocumentStore::record(const DocumentState& next, const std::string& mergeKey) {
    const DocumentState& now = state();
    // A step is extended only while the run is open, its key is non-empty, and the key equals the
    // newest step's key; an empty key never merges.
    const bool joins = mergeOpen_ && !mergeKey.empty() && !undo_.empty() && undo_.back().mergeKey == mergeKey;
    // What may run out of memory comes before the history changes: an action that fails here
    // leaves it as it was.
    if (joins) {
        Step& last = undo_.back();
        // The weight is taken from the run's first `before`, which stays as it was, so undoing the
        // merged step goes back to the state before the first edit of the run.
        const std::size_t weight = stepWeight(last.before, next.workspace);
        last.after = next.workspace;
        last.selectionAfter = next.selection;
        // heldItems_ is moved by the difference between old and new weight, so it stays the sum of
        // the weights of all steps held.
        heldItems_ -= last.weight;
        last.weight = weight;
        heldItems_ += last.weight;
    } else {
        // The new step keeps the current workspace and selection as `before`, and the next ones as
        // `after`.
        const std::size_t weight = stepWeight(now.workspace, next.workspace);
        undo_.push_back({now.workspace, next.workspace, now.selection, next.selection, mergeKey, weight});
        heldItems_ += weight;
    }
    // Any new edit makes the redo steps unreachable. Their weights leave heldItems_ with them,
    // since heldItems_ counts steps in both stacks.
    for (const Step& dropped : redo_) heldItems_ -= dropped.weight;
    redo_.clear();
    // The oldest steps go first: beyond the step count, and beyond the copies a long run of
    // renumbering edits on a large document would otherwise pile up. The newest step always stays.
    while (undo_.size() > 1 && (undo_.size() > kMaxUndoSteps || heldItems_ > kMaxHeldItems)) {
        // Only undo steps are trimmed. After the loop the count is at most kMaxUndoSteps and
        // heldItems_ is at most kMaxHeldItems, unless a single step is left.
        heldItems_ -= undo_.front().weight;
        undo_.pop_front();
    }
    // A keyed edit leaves the run open for the next edit with the same key, and an unkeyed one
    // closes it.
    mergeOpen_ = !mergeKey.empty();
}

void DocumentStore::commit(DocumentState next, const Gesture& gesture, Kind kind) {
    // A copy, so the gesture passed by the caller keeps its own effect.
    UiEffect effect = gesture.ui;
    // A menu opened on the document that is being replaced names places that are no longer there.
    if (kind == Kind::Fresh || kind == Kind::Imported) effect.closeContextMenu = true;
    // Another document (or none) is open: what was being compared is gone.
    if (kind == Kind::Fresh) effect.closeCompareView = true;
    // Computed before the history changes, so that running out of memory here changes nothing.
    const UiState nextUi = effect.appliedTo(ui_.state());
    // Fresh and Imported start a new history. Fresh also counts the new workspace as saved, while
    // Imported keeps the `saved` the caller gave, so an imported document shows as unsaved.
    switch (kind) {
    case Kind::Fresh:
    case Kind::Imported:
        undo_.clear();
        redo_.clear();
        heldItems_ = 0;
        mergeOpen_ = false;
        if (kind == Kind::Fresh) next.saved = next.workspace;
        break;
    // An action whose workspace matches the current content, such as a selection change, leaves
    // the history and the open run as they were.
    case Kind::Edit:
        if (!next.workspace.sameContent(state().workspace)) record(next, gesture.mergeKey);
        break;
    // Moving through the history closes the run, so an edit after undo starts its own step rather
    // than extending an older one.
    case Kind::History: mergeOpen_ = false; break;
    }
    // The counts are stored in the state itself, so sameState notices when only the history
    // changed.
    next.undoSteps = undo_.size();
    next.redoSteps = redo_.size();
    const bool documentChanged = !sameState(next, state());
    const bool uiChanged = nextUi != ui_.state();
    // Both stores are in their new state before anyone hears of either.
    std::optional<DocumentState> before;
    std::optional<UiState> uiBefore;
    // replace hands back the previous state, and notify gets it so listeners can compare old with
    // new.
    if (documentChanged) before = replace(std::move(next));
    if (uiChanged) uiBefore = ui_.replace(nextUi);
    if (before) notify(*before);
    if (uiBefore) ui_.notify(*uiBefore);
}

// Only one listener is held: a second call replaces the first.
Subscription DocumentStore::onOutOfMemory(std::function<void()> listener) {
    *outOfMemory_ = std::move(listener);
    // The subscription holds only a weak pointer, so ending it after the store is gone does
    // nothing. Ending it while the store lives clears the listener in place.
    std::weak_ptr<std::function<void()>> slot = outOfMemory_;
    return Subscription([slot] {
        if (auto alive = slot.lock()) *alive = nullptr;
    });
}

// With no listener set, a report is dropped.
void DocumentStore::reportOutOfMemory() {
    if (*outOfMemory_) (*outOfMemory_)();
}

void DocumentStore::commitDocument(const Value& result, Rule rule, Selection selection, const Gesture& gesture) {
    DocumentState next = state();
    // `refused` means the editing function returned the document it was given, for example a move
    // at the end of a list.
    const bool refused = same(result, next.document());
    // With Rule::OnChange an unchanged result keeps the current selection as well. It is still
    // committed, so the gesture's UI effect applies. With Rule::Always the selection is set
    // whether or not the document changed.
    if (!(refused && rule == Rule::OnChange)) {
        next.workspace = next.workspace.withDocument(result);
        next.selection = std::move(selection);
    }
    commit(std::move(next), gesture);
}

// ---- lifecycle ---------------------------------------------------------------------------------

void DocumentStore::newDocument(const Value& templ) {
    guard([&] {
        DocumentState next;
        // The template pointer is looked up in the catalogue by id rather than taken from `templ`,
        // so the workspace points at the catalogue's template.
        next.workspace = Workspace::ofDocument(blankDocument(templ), findTemplate(templ["template_id"].str()));
        commit(std::move(next), {}, Kind::Fresh);
    });
}

void DocumentStore::newImportedDocument(const Value& document) {
    guard([&] {
        const Value* templ = findTemplate(document["template_id"].str());
        // A document whose template the catalogue lacks is ignored, and the open state stays.
        if (!templ) return;
        DocumentState next;
        next.workspace = Workspace::ofDocument(document, templ);
        // A blank document of the same template stands as the saved state, so the import shows as
        // changed until it is saved.
        next.saved = Workspace::ofDocument(blankDocument(*templ), templ);
        next.selection = firstGroupOf(document);
        commit(std::move(next), {}, Kind::Imported);
    });
}

Result<std::vector<std::string>> DocumentStore::loadParsed(const Value& parsed, std::optional<std::string> path) {
    // Memory running out is the load's failure, reported where any other is.
    try {
        // Errors from loadDocument are returned without committing, so the open document stays.
        auto loaded = loadDocument(parsed);
        if (!loaded) return loaded.error();
        DocumentState next;
        next.workspace = Workspace::ofDocument(loaded->document, loaded->templ);
        next.filePath = std::move(path);
        next.selection = firstGroupOf(loaded->document);
        commit(std::move(next), {}, Kind::Fresh);
        return std::move(loaded->warnings);
    } catch (const std::bad_alloc&) {
        return Error::outOfMemory(std::string(kOutOfMemory));
    }
}

void DocumentStore::closeDocument() {
    // Fresh on an empty state clears the history and closes the context menu and compare view.
    guard([&] { commit(DocumentState{}, {}, Kind::Fresh); });
}

void DocumentStore::setFilePath(std::string path) {
    guard([&] {
        DocumentState next = state();
        next.filePath = std::move(path);
        // Only the path changes; the workspace content is the same, so no undo step is recorded.
        commit(std::move(next), {});
    });
}

void DocumentStore::markSaved() {
    guard([&] {
        DocumentState next = state();
        next.saved = next.workspace;
        // The next edit starts a step of its own, so that undo can come back to what was saved.
        mergeOpen_ = false;
        commit(std::move(next), {});
    });
}

void DocumentStore::markSaved(const Workspace& written, std::string path) {
    guard([&] {
        DocumentState next = state();
        // The saved mark becomes the workspace that was written rather than the one open now, so
        // any difference between the two shows as unsaved.
        next.saved = written;
        next.filePath = std::move(path);
        mergeOpen_ = false;
        commit(std::move(next), {});
    });
}

void DocumentStore::markUnsaved() {
    guard([&] {
        DocumentState next = state();
        // Nothing open was ever saved: the empty workspace stands for that.
        next.saved = Workspace();
        commit(std::move(next), {});
    });
}

// This is not guarded itself; its callers run it inside guard.
void DocumentStore::enterProject(const Value& project, std::optional<std::string> path, const Value& keptSlots) {
    DocumentState next;
    next.workspace = Workspace::ofProject(project, keptSlots);
    next.filePath = std::move(path);
    next.selection = firstGroupOf(next.document());
    // Besides what Fresh closes, the link editor, impact view and matrix view are closed, since
    // their contents belong to the workspace being left.
    commit(std::move(next), {.ui = {.closeLinkEditor = true, .closeImpactView = true, .closeMatrixView = true}}, Kind::Fresh);
}

void DocumentStore::newProject() {
    guard([&] { enterProject(blankProject(), std::nullopt, Value()); });
}

// Memory running out leaves the open workspace as it was and tells the listener; no warnings.
std::vector<std::string> DocumentStore::loadProjectParsed(const Value& parsed, std::optional<std::string> path) {
    // Warnings are assigned only after enterProject succeeds. If guard stops the action, an empty
    // list is returned.
    std::vector<std::string> warnings;
    guard([&] {
        ReadProject read = readProject(parsed);
        enterProject(read.project, std::move(path), read.keptSlots);
        warnings = std::move(read.warnings);
    });
    return warnings;
}

// ---- history -----------------------------------------------------------------------------------

void DocumentStore::undo() {
    // travel pops from the first stack and pushes onto the second; `forward` picks which side of
    // the step is restored.
    guard([&] { travel(undo_, redo_, false); });
}

void DocumentStore::redo() {
    guard([&] { travel(redo_, undo_, true); });
}

bool DocumentStore::takeBackOpenStep(std::string_view mergeKey) {
    // Only the newest step can be taken back, and only while it is the open run with this key;
    // otherwise nothing happens and false is returned.
    if (!mergeOpen_ || mergeKey.empty() || undo_.empty() || undo_.back().mergeKey != mergeKey) return false;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    // The step is dropped rather than moved to redo, so its weight leaves heldItems_ here, and it
    // cannot be redone.
    heldItems_ -= step.weight;
    DocumentState next = state();
    next.workspace = step.before;
    next.selection = step.selectionBefore;
    commit(std::move(next), {}, Kind::History);
    return true;
}

void DocumentStore::travel(std::deque<Step>& from, std::deque<Step>& to, bool forward) {
    // With an empty stack nothing is committed and listeners hear nothing.
    if (from.empty()) return;
    Step step = std::move(from.back());
    from.pop_back();
    DocumentState next = state();
    next.workspace = forward ? step.after : step.before;
    next.selection = forward ? step.selectionAfter : step.selectionBefore;
    // The step keeps its weight as it moves, since heldItems_ counts both stacks.
    to.push_back(std::move(step));
    commit(std::move(next), {}, Kind::History);
}

// ---- project -----------------------------------------------------------------------------------

void DocumentStore::selectActiveSlot(SlotKey slot, const Gesture& gesture) {
    guard([&] {
        const DocumentState& s = state();
        // Choosing the slot that is already active, or an empty slot, is refused.
        if (s.activeSlot() == slot || s.workspace.slotDocument(slot).isNull()) return refuse(gesture);
        DocumentState next = s;
        next.workspace = s.workspace.withActiveSlot(slot);
        // The selection resets to the new document's first group, because an address in the old
        // document means nothing in the new one.
        next.selection = firstGroupOf(next.document());
        Gesture switching = gesture;
        switching.ui.closeDialog = switching.ui.closeContextMenu = true;
        commit(std::move(next), switching);
    });
}

void DocumentStore::setRecordLinks(SlotKey slot, const Address& at, const std::vector<std::string>& rids,
                                   const Gesture& gesture) {
    guard([&] {
        const DocumentState& s = state();
        const Value& document = s.workspace.slotDocument(slot);
        const Value* stored = itemAt(document, at);
        if (!stored) return refuse(gesture);
        Value item = *stored;
        // An empty list removes the "links" key rather than storing an empty array.
        if (rids.empty()) {
            item = item.remove("links");
        } else {
            std::vector<Value> links(rids.begin(), rids.end());
            item = item.set("links", Value::array(std::move(links)));
        }
        // A new link remembers its upstream as it reads now; a link taken away takes its stamp.
        item = withNewLinksStamped(*stored, item, projectFingerprintLookup(s.project()));
        DocumentState next = s;
        next.workspace = s.workspace.withSlotDocument(slot, replaceItemAt(document, at, item));
        commit(std::move(next), gesture);
    });
}

void DocumentStore::confirmLink(SlotKey slot, const Address& at, std::string_view upstreamRid, const Gesture& gesture) {
    // Confirms the one upstream named by `upstreamRid`; confirmRecord passes nullopt instead.
    confirmRecordLinks(slot, at, upstreamRid, gesture);
}

void DocumentStore::confirmRecord(SlotKey slot, const Address& at, const Gesture& gesture) {
    confirmRecordLinks(slot, at, std::nullopt, gesture);
}

void DocumentStore::confirmRecordLinks(SlotKey slot, const Address& at, std::optional<std::string_view> upstreamRid,
                                       const Gesture& gesture) {
    guard([&] {
        const DocumentState& s = state();
        const Value& document = s.workspace.slotDocument(slot);
        const Value* stored = itemAt(document, at);
        if (!stored) return refuse(gesture);
        const Value item = confirmedItem(*stored, projectFingerprintLookup(s.project()), upstreamRid);
        // When confirming changes nothing, the action is refused rather than committing an empty
        // step.
        if (same(item, *stored)) return refuse(gesture);
        DocumentState next = s;
        next.workspace = s.workspace.withSlotDocument(slot, replaceItemAt(document, at, item));
        commit(std::move(next), gesture);
    });
}

void DocumentStore::confirmAllLinks(const Gesture& gesture) {
    guard([&] {
        const DocumentState& s = state();
        if (!s.hasProject()) return refuse(gesture);
        const Value project =
            confirmedProject(s.project(), UpstreamFingerprints(s.project()), [](const Value&) { return true; });
        if (same(project, s.project())) return refuse(gesture);
        DocumentState next = s;
        for (SlotKey slot : kSlotOrder) {
            const Value& document = projectSlotDocument(project, slotKeyName(slot));
            // Only slots whose document changed are written back into the workspace.
            if (!same(document, s.workspace.slotDocument(slot)))
                next.workspace = next.workspace.withSlotDocument(slot, document);
        }
        commit(std::move(next), gesture);
    });
}

void DocumentStore::navigateToRecord(SlotKey slot, const Selection& selection, const Gesture& gesture) {
    guard([&] {
        const DocumentState& s = state();
        if (s.workspace.slotDocument(slot).isNull()) return refuse(gesture);
        DocumentState next = s;
        // Jumping can change the active slot without resetting the selection: the caller's
        // selection is taken as is.
        next.workspace = s.workspace.withActiveSlot(slot);
        next.selection = selection;
        Gesture jump = gesture;
        jump.ui.closeLinkEditor = jump.ui.closeImpactView = jump.ui.closeIncompleteView = jump.ui.closeMatrixView = true;
        jump.ui.closeSearchView = true;
        commit(std::move(next), jump);
    });
}

void DocumentStore::updateSlotDocument(SlotKey slot, const Value& document, const Gesture& gesture) {
    guard([&] {
        const DocumentState& s = state();
        // This only replaces a slot that already holds a document; addSlotDocument fills an empty
        // one.
        if (s.workspace.slotDocument(slot).isNull()) return refuse(gesture);
        DocumentState next = s;
        next.workspace = s.workspace.withSlotDocument(slot, document);
        commit(std::move(next), gesture);
    });
}

void DocumentStore::addSlotDocument(SlotKey slot, const Value& document, const Gesture& gesture) {
    guard([&] {
        const DocumentState& s = state();
        if (!s.hasProject()) return refuse(gesture);
        DocumentState next = s;
        // The user chose to put a document where an unreadable entry was kept: it replaces it.
        next.workspace = s.workspace.withSlotDocument(slot, document).withoutKeptSlot(slot).withActiveSlot(slot);
        next.selection = firstGroupOf(document);
        Gesture adding = gesture;
        adding.ui.closeContextMenu = adding.ui.closeDialog = adding.ui.closeIncompleteView = true;
        commit(std::move(next), adding);
    });
}

// ---- document level ----------------------------------------------------------------------------

void DocumentStore::patchDocument(const DocumentPatch& patch, std::optional<std::string_view> separator,
                                  const Gesture& gesture) {
    guard([&] {
        // Only an open document is needed, not canEdit. The separator is applied only when a
        // template is known.
        if (!state().hasDocument()) return refuse(gesture);
        Value document = patched(state().document(), patch);
        if (separator && state().templ()) document = changeSeparator(document, *state().templ(), *separator);
        commitDocument(document, Rule::Always, state().selection, gesture);
    });
}

void DocumentStore::setNumberingSeparator(std::string_view separator, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        // templ() is dereferenced once canEdit has passed.
        commitDocument(changeSeparator(state().document(), *state().templ(), separator), Rule::Always, state().selection,
                       gesture);
    });
}

std::size_t DocumentStore::replaceMatches(const TextMatcher& matcher, std::string_view replacement,
                                          const std::optional<SearchHit>& only, const Gesture& gesture) {
    std::size_t count = 0;
    guard([&] {
        const DocumentState& s = state();
        // A single hit found in a slot other than the active one is refused. In a single document
        // both slots are nullopt, so they match.
        if (!canEdit() || (only && only->slot != s.activeSlot())) return refuse(gesture);
        const Replaced replaced = only ? replaceHit(s.document(), *only, matcher, replacement)
                                       : replaceAllHits(s.document(), *s.templ(), matcher, replacement);
        // OnChange: when nothing matched, the selection and history are untouched, and the count
        // returned is 0.
        commitDocument(replaced.document, Rule::OnChange, s.selection, gesture);
        count = replaced.count;
    });
    return count;
}

// ---- selection ---------------------------------------------------------------------------------

void DocumentStore::select(const Selection& selection, const Gesture& gesture) {
    guard([&] {
        DocumentState next = state();
        next.selection = selection;
        commit(std::move(next), gesture);
    });
}

void DocumentStore::selectItem(std::optional<std::size_t> ii) {
    guard([&] {
        const Selection& now = state().selection;
        // With nothing selected, nothing happens. Otherwise `ii` picks an item in the current
        // container, and nullopt selects the container itself.
        if (!now) return;
        // select runs its own guard inside this one.
        select(ii ? now->container().withItem(*ii) : now->container());
    });
}

// ---- structure ---------------------------------------------------------------------------------

void DocumentStore::addGroup(const Value& initial, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        const Value& templ = *state().templ();
        Value result = appendGroup(state().document(), templ, overlaid(blankGroup(templ), initial));
        // Selects the new group, which appendGroup puts last.
        commitDocument(result, Rule::Always, Address::group(lastIndex(documentGroups(result).size())), gesture);
    });
}

void DocumentStore::updateGroup(const Address& group, const Value& patch, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        commitDocument(patchGroup(state().document(), group.gi, patch, *state().templ()), Rule::Always, state().selection,
                       gesture);
    });
}

void DocumentStore::removeGroup(const Address& group, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        // The selection is cleared, since the removed group or any place inside it may have been
        // selected.
        commitDocument(deleteGroup(state().document(), group.gi, *state().templ()), Rule::Always, std::nullopt, gesture);
    });
}

void DocumentStore::moveGroup(const Address& group, int delta, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        // The selection follows the group to gi + delta. When swapGroup returns the document
        // unchanged, OnChange keeps the old selection, so that address is not used.
        commitDocument(swapGroup(state().document(), group.gi, delta, *state().templ()), Rule::OnChange,
                       Address::group(group.gi + delta), gesture);
    });
}

void DocumentStore::duplicateGroup(const Address& group, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        // The copy sits right after the original, at gi + 1, and becomes the selection.
        commitDocument(copyGroup(state().document(), group.gi, *state().templ()), Rule::OnChange,
                       Address::group(group.gi + 1), gesture);
    });
}

void DocumentStore::addChildGroup(const Address& group, const Value& initial, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        const std::size_t gi = group.gi;
        const Value& templ = *state().templ();
        Value result = appendChildGroup(state().document(), gi, templ, overlaid(blankChildGroup(templ), initial));
        const Value* group = containerAt(result, Address::group(gi));
        // If the group is not found in the result, the selection falls back to child 0.
        std::size_t children = group ? groupChildren(*group).size() : 0;
        commitDocument(result, Rule::OnChange, Address::child(gi, lastIndex(children)), gesture);
    });
}

void DocumentStore::updateChildGroup(const Address& child, const Value& patch, const Gesture& gesture) {
    guard([&] {
        // A child-group action needs an address with a child index; a plain group address is
        // refused.
        if (!canEdit() || !child.ci) return refuse(gesture);
        commitDocument(patchChildGroup(state().document(), child.gi, *child.ci, patch, *state().templ()), Rule::Always,
                       state().selection, gesture);
    });
}

void DocumentStore::removeChildGroup(const Address& child, const Gesture& gesture) {
    guard([&] {
        if (!canEdit() || !child.ci) return refuse(gesture);
        const Selection& now = state().selection;
        // The selection moves up to the group of the current selection, not necessarily the group
        // the child was removed from.
        const Selection after = now ? Selection(Address::group(now->gi)) : std::nullopt;
        commitDocument(deleteChildGroup(state().document(), child.gi, *child.ci, *state().templ()), Rule::OnChange,
                       after, gesture);
    });
}

void DocumentStore::moveChildGroup(const Address& child, int delta, const Gesture& gesture) {
    guard([&] {
        if (!canEdit() || !child.ci) return refuse(gesture);
        // As with groups, the selection follows to ci + delta, and an unchanged document keeps the
        // old selection.
        commitDocument(swapChildGroup(state().document(), child.gi, *child.ci, delta, *state().templ()),
                       Rule::OnChange, Address::child(child.gi, *child.ci + delta), gesture);
    });
}

void DocumentStore::duplicateChildGroup(const Address& child, const Gesture& gesture) {
    guard([&] {
        if (!canEdit() || !child.ci) return refuse(gesture);
        commitDocument(copyChildGroup(state().document(), child.gi, *child.ci, *state().templ()), Rule::OnChange,
                       Address::child(child.gi, *child.ci + 1), gesture);
    });
}

void DocumentStore::addItem(const Address& container, const Value& initial, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        const Value& templ = *state().templ();
        // container() lets an item address add to the container holding that item.
        const Address place = container.container();
        Value result = appendItem(state().document(), place, templ, overlaid(blankItem(templ), initial));
        const Value* found = containerAt(result, place);
        std::size_t count = found ? groupItems(*found).size() : 0;
        // Selects the last item of the container, where appendItem puts the new one.
        commitDocument(result, Rule::OnChange, place.withItem(lastIndex(count)), gesture);
    });
}

void DocumentStore::updateItem(const Address& item, const Value& record, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        commitDocument(replaceItem(state().document(), item, record, *state().templ()), Rule::Always,
                       state().selection, gesture);
    });
}

void DocumentStore::removeItem(const Address& item, const Gesture& gesture) {
    guard([&] {
        if (!canEdit()) return refuse(gesture);
        // The selection moves to the removed item's container.
        commitDocument(deleteItem(state().document(), item, *state().templ()), Rule::Always, item.container(), gesture);
    });
}

void DocumentStore::moveItem(const Address& item, int delta, const Gesture& gesture) {
    guard([&] {
        // Needs an item index; a container address is refused.
        if (!canEdit() || !item.ii) return refuse(gesture);
        commitDocument(swapItem(state().document(), item, delta, *state().templ()), Rule::OnChange,
                       item.container().withItem(*item.ii + delta), gesture);
    });
}

void DocumentStore::relocateItem(const Address& item, const Address& target, std::size_t position,
                                 const Gesture& gesture) {
    guard([&] {
        if (!canEdit() || !item.ii) return refuse(gesture);
        Value result = moveItemTo(state().document(), item, target, position, *state().templ());
        // Within one container the positions count the slots before the move.
        const bool within = item.container() == target.container();
        // Within one container the target position counts slots before the move. For an item at 1
        // moved to position 4, the item lands at 3 once it has left its old slot.
        const std::size_t landing = within && *item.ii < position ? position - 1 : position;
        const Value* found = containerAt(result, target);
        // Clamped to the last item of the target, so a position past the end selects the last
        // item.
        const std::size_t selected = std::min(landing, lastIndex(found ? groupItems(*found).size() : 0));
        commitDocument(result, Rule::OnChange, target.container().withItem(selected), gesture);
    });
}

void DocumentStore::duplicateItem(const Address& item, const Gesture& gesture) {
    guard([&] {
        if (!canEdit() || !item.ii) return refuse(gesture);
        // The copy follows the original, at ii + 1.
        commitDocument(copyItem(state().document(), item, *state().templ()), Rule::OnChange,
                       item.container().withItem(*item.ii + 1), gesture);
    });
}

void DocumentStore::addTable(const Address& item, const Value& table, const Gesture& gesture) {
    guard([&] {
        if (!state().hasDocument()) return refuse(gesture);
        // A null table adds a blank one. Attachments need only an open document, not canEdit.
        commitDocument(
            appendAttachment(state().document(), Attachment::Table, item, table.isNull() ? blankTable() : table),
            Rule::OnChange, state().selection, gesture);
    });
}

void DocumentStore::updateTable(const Address& item, std::size_t ti, const Value& table, const Gesture& gesture) {
    guard([&] {
        if (!state().hasDocument()) return refuse(gesture);
        // OnChange: a replacement equal to the stored table records nothing.
        commitDocument(replaceAttachment(state().document(), Attachment::Table, item, ti, table), Rule::OnChange,
                       state().selection, gesture);
    });
}

void DocumentStore::removeTable(const Address& item, std::size_t ti, const Gesture& gesture) {
    guard([&] {
        if (!state().hasDocument()) return refuse(gesture);
        commitDocument(deleteAttachment(state().document(), Attachment::Table, item, ti), Rule::OnChange,
                       state().selection, gesture);
    });
}

void DocumentStore::addFigure(const Address& item, const Value& figure, const Gesture& gesture) {
    guard([&] {
        if (!state().hasDocument()) return refuse(gesture);
        // Unlike tables, a figure is added as given, with no blank default.
        commitDocument(appendAttachment(state().document(), Attachment::Figure, item, figure), Rule::OnChange,
                       state().selection, gesture);
    });
}

void DocumentStore::updateFigure(const Address& item, std::size_t fi, const Value& figure, const Gesture& gesture) {
    guard([&] {
        if (!state().hasDocument()) return refuse(gesture);
        commitDocument(replaceAttachment(state().document(), Attachment::Figure, item, fi, figure), Rule::OnChange,
                       state().selection, gesture);
    });
}

void DocumentStore::removeFigure(const Address& item, std::size_t fi, const Gesture& gesture) {
    guard([&] {
        if (!state().hasDocument()) return refuse(gesture);
        // The selection stays as it was after any attachment change, since the item keeps its
        // place.
        commitDocument(deleteAttachment(state().document(), Attachment::Figure, item, fi), Rule::OnChange,
                       state().selection, gesture);
    });
}

}  // namespace quild
