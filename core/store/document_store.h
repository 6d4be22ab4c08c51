#pragma once
// What is open and how it changes. The store holds one workspace value (a single document, or a
// project with its active slot), the selection, the file path and the undo history. Document
// changes are made by the pure editing operations; every change of any kind goes through one
// commit, which installs the next document state and what the gesture does to the view state
// together, and only then tells the observers of each store, once.
//
// Each commit that changes the workspace's content is one undo step: the workspace and selection
// before and after it. The values are shared, so a step costs only what the edit itself made new.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json/value.h"
#include "core/load/load_document.h"
#include "core/model/address.h"
#include "core/model/document_model.h"
#include "core/operations/operations.h"
#include "core/result.h"
#include "core/search/document_search.h"
#include "core/store/observable.h"
#include "core/store/ui_store.h"

namespace quild {

// A single document, or a project with its active slot. The current document is read from it and
// never kept beside it, so the two cannot drift apart. Copies are O(1): the values are shared.
class Workspace {
public:
    Workspace() = default;  // nothing open
    // `templ` is the catalogue template the document was made or loaded with.
    static Workspace ofDocument(const Value& document, const Value* templ);
    // The active slot is the first slot in slot order that holds a document. `keptSlots` are the
    // project file's entries that could not be read, written back unchanged on save.
    static Workspace ofProject(const Value& project, const Value& keptSlots);

    // The single document, or the active slot's document; null when there is none.
    const Value& document() const;
    const Value& project() const { return project_; }  // null without a project
    const Value& keptSlots() const { return keptSlots_; }
    std::optional<SlotKey> activeSlot() const { return active_; }
    // The document in `slot`; null without a project or when the slot is empty.
    const Value& slotDocument(SlotKey slot) const;
    // The slot holds a document, or an entry of the project file that could not be read (kept to be
    // written back): putting a document there replaces either, so the user is asked first.
    bool slotTaken(SlotKey slot) const;
    // The template of the current document: a catalogue entry, or none.
    const Value* templ() const { return templ_; }
    bool hasDocument() const { return !document().isNull(); }
    bool hasProject() const { return !project_.isNull(); }

    // The current document replaced (in a project: in the active slot).
    Workspace withDocument(const Value& document) const;
    // One slot's document put in or replaced; the current document too when the slot is active.
    // Nothing without a project.
    Workspace withSlotDocument(SlotKey slot, const Value& document) const;
    // The slot's document becomes the current one, with its template.
    Workspace withActiveSlot(SlotKey slot) const;
    Workspace withoutKeptSlot(SlotKey slot) const;

    // The same document or project and kept slots (the active slot aside): what saving writes,
    // and so what tells unsaved changes.
    bool sameContent(const Workspace& other) const;
    // The same content, active slot and template.
    friend bool same(const Workspace& a, const Workspace& b) {
        return a.sameContent(b) && a.active_ == b.active_ && a.templ_ == b.templ_;
    }

private:
    Value single_;   // the single document; null in a project
    Value project_;  // null without a project
    Value keptSlots_;
    std::optional<SlotKey> active_;
    const Value* templ_ = nullptr;
};

struct DocumentState {
    Workspace workspace;
    Selection selection;
    std::optional<std::string> filePath;
    // The workspace as last loaded, made or saved.
    Workspace saved;
    // How many steps undo and redo can take.
    std::size_t undoSteps = 0;
    std::size_t redoSteps = 0;

    const Value& document() const { return workspace.document(); }
    const Value& project() const { return workspace.project(); }
    const Value& keptSlots() const { return workspace.keptSlots(); }
    std::optional<SlotKey> activeSlot() const { return workspace.activeSlot(); }
    const Value* templ() const { return workspace.templ(); }
    bool hasDocument() const { return workspace.hasDocument(); }
    bool hasProject() const { return workspace.hasProject(); }
    // Unsaved changes: what is open is not what was last loaded or saved.
    bool dirty() const { return !workspace.sameContent(saved); }
    bool canUndo() const { return undoSteps > 0; }
    bool canRedo() const { return redoSteps > 0; }
};

// Every field compared by identity (same()) or value; what decides whether observers hear of a
// commit.
bool sameState(const DocumentState& a, const DocumentState& b);

// A top-level key of the document set to a value, or removed (nullopt).
using DocumentPatch = std::vector<std::pair<std::string, std::optional<Value>>>;

// How one user gesture commits beside its change of the workspace.
struct Gesture {
    UiEffect ui = {};
    // Consecutive commits with the same non-empty key (one text field, caption or cell being
    // edited) make one undo step.
    std::string mergeKey = {};
};

// Merge keys of the places a user types into outside a dialog, so that the keys of two places never
// meet: the caption of a table or figure, a cell of a table.
std::string captionMergeKey(Attachment kind, const Address& item, std::size_t index);
std::string cellMergeKey(const Address& item, std::size_t table, std::size_t row, std::size_t column);

// What the user is told when an action could not be completed for want of memory.
inline constexpr std::string_view kOutOfMemory = "メモリが足りません";

class DocumentStore : public Observable<DocumentState> {
public:
    explicit DocumentStore(UiStore& ui) : ui_(ui) {}

    // Memory running out during an action (a renumbering of a very large document, a project
    // read) ends that action alone: the document stays as it was before it, and the listener is
    // told so that the user hears why nothing happened. One listener at a time. A document load
    // answers the failure kOutOfMemory instead.
    [[nodiscard]] Subscription onOutOfMemory(std::function<void()> listener);

    // The oldest steps are forgotten beyond this many.
    static constexpr std::size_t kMaxUndoSteps = 500;
    // At most this many item copies held by the undo and redo steps together (some hundreds of
    // megabytes of large items): on a document of tens of thousands of items, where a group
    // inserted near the top renumbers everything after it, fewer steps are kept.
    static constexpr std::size_t kMaxHeldItems = 400000;

    // ---- lifecycle
    void newDocument(const Value& templ);
    // A new document made from a spreadsheet: it starts afresh like newDocument, but what counts as
    // saved is the blank document of its template, so the imported content shows as unsaved and a
    // close asks before it is lost.
    void newImportedDocument(const Value& document);
    // Loading warnings; the failure goes to the caller and the store stays as it was.
    Result<std::vector<std::string>> loadParsed(const Value& parsed, std::optional<std::string> path);
    void closeDocument();
    void setFilePath(std::string path);
    // What is open now is what is saved.
    void markSaved();
    // `written` was saved to `path`: it is what is saved from now on, and `path` the file path.
    void markSaved(const Workspace& written, std::string path);
    // What is open has not been saved anywhere yet (a workspace brought back after a crash): it
    // shows as unsaved until it is saved, and a close asks before it is lost.
    void markUnsaved();
    void newProject();
    std::vector<std::string> loadProjectParsed(const Value& parsed, std::optional<std::string> path);

    // ---- history
    // Back to the workspace and selection from before the last step, and forward again. The view
    // state, the file path and the files themselves stay as they are.
    void undo();
    void redo();
    // The next commit starts a step of its own, whatever its merge key: a field's editing ended.
    void endMerge() { mergeOpen_ = false; }
    // The last step taken back and forgotten, redo steps untouched, while commits with `mergeKey`
    // are still joining it: Escape in a field that stores as it is typed puts back what was there
    // before. Answers false, changing nothing, once anything else happened since.
    bool takeBackOpenStep(std::string_view mergeKey);

    // ---- project
    // Nothing but the gesture's view effect when the slot is already active or empty.
    void selectActiveSlot(SlotKey slot, const Gesture& gesture = {});
    // Links made here are stamped with their upstream's fingerprint; stamps of links taken away go.
    void setRecordLinks(SlotKey slot, const Address& item, const std::vector<std::string>& rids,
                        const Gesture& gesture = {});
    // Confirming a downstream record against its upstreams as they read now: its link to
    // `upstreamRid`, all its links, or every record's links. One undo step each; nothing happens
    // when no stamp changes (the gesture's view effect aside).
    void confirmLink(SlotKey slot, const Address& item, std::string_view upstreamRid, const Gesture& gesture = {});
    void confirmRecord(SlotKey slot, const Address& item, const Gesture& gesture = {});
    void confirmAllLinks(const Gesture& gesture = {});
    // The selection is installed as passed, even when it names nothing that exists.
    void navigateToRecord(SlotKey slot, const Selection& selection, const Gesture& gesture = {});
    // The document of a filled slot replaced; the active slot stays as it is.
    void updateSlotDocument(SlotKey slot, const Value& document, const Gesture& gesture = {});
    // `document` put into `slot` (over its document or kept entry) and shown: one undo step.
    void addSlotDocument(SlotKey slot, const Value& document, const Gesture& gesture = {});

    // ---- document level
    // Sets and removes top-level keys; with a separator (and a template) the document is also
    // renumbered with it, in the same step.
    void patchDocument(const DocumentPatch& patch, std::optional<std::string_view> separator = std::nullopt,
                       const Gesture& gesture = {});
    void setNumberingSeparator(std::string_view separator, const Gesture& gesture = {});
    // Find and replace in the current document: every match of `matcher` replaced, or with `only`
    // that one hit (of the current document, found before), as one undo step with the selection
    // kept. Numbers and rids are never replaced. Answers how many matches were replaced.
    std::size_t replaceMatches(const TextMatcher& matcher, std::string_view replacement,
                               const std::optional<SearchHit>& only = std::nullopt, const Gesture& gesture = {});

    // ---- selection
    // The selection as given: nothing, a group, a child group or an item.
    void select(const Selection& selection, const Gesture& gesture = {});
    // The item of the selected group or child group; nothing while no group is selected.
    void selectItem(std::optional<std::size_t> ii);

    // ---- structure: each action acts on the group, child group or item at the address it is given
    // (a group action on the group holding that place, a child-group action on the child group).
    // An action that cannot run (no document, no template, no such place) changes nothing, but the
    // gesture's view effect still holds: the dialog or menu that asked for it closes all the same.
    void addGroup(const Value& initial = Value(), const Gesture& gesture = {});
    void updateGroup(const Address& group, const Value& patch, const Gesture& gesture = {});
    void removeGroup(const Address& group, const Gesture& gesture = {});
    void moveGroup(const Address& group, int delta, const Gesture& gesture = {});
    void duplicateGroup(const Address& group, const Gesture& gesture = {});
    // A new child group at the end of the group holding `group`.
    void addChildGroup(const Address& group, const Value& initial = Value(), const Gesture& gesture = {});
    void updateChildGroup(const Address& child, const Value& patch, const Gesture& gesture = {});
    void removeChildGroup(const Address& child, const Gesture& gesture = {});
    void moveChildGroup(const Address& child, int delta, const Gesture& gesture = {});
    void duplicateChildGroup(const Address& child, const Gesture& gesture = {});
    // A new item at the end of the group or child group.
    void addItem(const Address& container, const Value& initial = Value(), const Gesture& gesture = {});
    void updateItem(const Address& item, const Value& record, const Gesture& gesture = {});
    void removeItem(const Address& item, const Gesture& gesture = {});
    void moveItem(const Address& item, int delta, const Gesture& gesture = {});
    // To `position` (0 .. the target's item count, counted before the move) of `target`'s container.
    void relocateItem(const Address& item, const Address& target, std::size_t position,
                      const Gesture& gesture = {});
    void duplicateItem(const Address& item, const Gesture& gesture = {});
    void addTable(const Address& item, const Value& table = Value(), const Gesture& gesture = {});
    void updateTable(const Address& item, std::size_t ti, const Value& table, const Gesture& gesture = {});
    void removeTable(const Address& item, std::size_t ti, const Gesture& gesture = {});
    void addFigure(const Address& item, const Value& figure, const Gesture& gesture = {});
    void updateFigure(const Address& item, std::size_t fi, const Value& figure, const Gesture& gesture = {});
    void removeFigure(const Address& item, std::size_t fi, const Gesture& gesture = {});

private:
    // "Always": the selection is installed even when the operation refused and changed nothing;
    // "on change": a refusal changes nothing in this store (the gesture's view effect still holds).
    enum class Rule { Always, OnChange };
    // What a commit does to the history: an edit that changes the content is a step (or joins the
    // last one); load, new and close start afresh, with the new workspace as the saved one (an
    // import with the saved workspace its caller set); undo and redo move through the steps.
    enum class Kind { Edit, Fresh, Imported, History };

    struct Step {
        Workspace before, after;
        Selection selectionBefore, selectionAfter;
        std::string mergeKey;
        std::size_t weight = 1;  // the item copies the step holds of its own
    };

    // The one way the state changes: this store's next state and the gesture's view effect are
    // installed together, then each store's observers are told once (and not at all when its
    // state stays the same).
    void commit(DocumentState next, const Gesture& gesture, Kind kind = Kind::Edit);
    void record(const DocumentState& next, const std::string& mergeKey);
    // The last step of `from` taken over to `to`, its workspace and selection from after it
    // (forward) or from before it installed.
    void travel(std::deque<Step>& from, std::deque<Step>& to, bool forward);
    // A document operation's result committed into the current document under `rule`.
    void commitDocument(const Value& result, Rule rule, Selection selection, const Gesture& gesture);
    bool canEdit() const { return state().hasDocument() && state().templ(); }
    // An action that cannot run: the state stays, the gesture's view effect is installed.
    void refuse(const Gesture& gesture) { commit(state(), gesture); }
    void confirmRecordLinks(SlotKey slot, const Address& item, std::optional<std::string_view> upstreamRid,
                            const Gesture& gesture);
    // Runs one action; memory running out ends it, with the document as it was before.
    template <class Action>
    void guard(Action&& action) {
        try {
            action();
        } catch (const std::bad_alloc&) {
            reportOutOfMemory();
        }
    }
    void reportOutOfMemory();
    void enterProject(const Value& project, std::optional<std::string> path, const Value& keptSlots);

    UiStore& ui_;
    std::deque<Step> undo_;   // oldest first
    std::deque<Step> redo_;   // the next redo last
    // Whether the last step may take in a commit with its merge key: not once anything but such a
    // commit happened (an undo, a redo, a save, another edit).
    bool mergeOpen_ = false;
    std::size_t heldItems_ = 0;  // the weights of the steps in undo_ and redo_
    std::shared_ptr<std::function<void()>> outOfMemory_ = std::make_shared<std::function<void()>>();
};

// The first slot in slot order that holds a document.
std::optional<SlotKey> firstFilledSlot(const Value& project);

}  // namespace quild
