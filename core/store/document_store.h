#pragma once
// What is open: the template, the current document, the project with its slot documents, the
// active slot, the file path, the changed flag and the selection. Document changes are made by
// the pure editing operations and installed here; in a project the active slot's document and
// `document` are always the same value.
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json/value.h"
#include "core/load/load_document.h"
#include "core/model/address.h"
#include "core/model/document_model.h"
#include "core/operations/operations.h"
#include "core/result.h"
#include "core/store/observable.h"
#include "core/store/ui_store.h"

namespace quild {

struct DocumentState {
    const Value* templ = nullptr;  // a catalogue entry, or none
    Value document;                // null: no document
    Value project;                 // null: no project
    // The project file's entries of slots that could not be read, by slot key, kept only to be
    // written back on save (projectText); no view treats them as documents.
    Value keptSlots;
    std::optional<SlotKey> activeDocKey;
    std::optional<std::string> filePath;
    bool dirty = false;
    Selection selection;

    bool hasDocument() const { return !document.isNull(); }
    bool hasProject() const { return !project.isNull(); }
};

// A top-level key of the document set to a value, or removed (nullopt).
using DocumentPatch = std::vector<std::pair<std::string, std::optional<Value>>>;

class DocumentStore : public Observable<DocumentState> {
public:
    explicit DocumentStore(UiStore& ui) : ui_(ui) {}

    // ---- lifecycle
    void newDocument(const Value& templ);
    // Loading warnings; the failure goes to the caller and the store stays as it was.
    Result<std::vector<std::string>, LoadFailure> loadParsed(const Value& parsed,
                                                             std::optional<std::string> path);
    void closeDocument();
    void setFilePath(std::string path);
    void markSaved();
    void newProject();
    std::vector<std::string> loadProjectParsed(const Value& parsed, std::optional<std::string> path);

    // ---- project
    void selectActiveDoc(SlotKey slot);
    void setRecordLinks(SlotKey slot, const Address& item, const std::vector<std::string>& rids);
    // The selection is installed as passed, even when it names nothing that exists.
    void navigateToRecord(SlotKey slot, const Selection& selection);
    void replaceSlotDoc(SlotKey slot, const Value& document);
    void addProjectSlot(SlotKey slot, const Value& document);

    // ---- document level
    void patchDocument(const DocumentPatch& patch);
    void setNumberingSeparator(std::string_view separator);

    // ---- selection
    // The selection as given: nothing, a group, a child group or an item.
    void select(const Selection& selection);
    void selectGroup(std::size_t gi);
    void selectChild(std::size_t gi, std::size_t ci);
    // The item of the selected group or child group; nothing while no group is selected.
    void selectItem(std::optional<std::size_t> ii);

    // ---- structure: each action acts on the group, child group or item it is given
    void addGroup(const Value& initial = Value());
    void updateGroup(std::size_t gi, const Value& patch);
    void removeGroup(std::size_t gi);
    void moveGroup(std::size_t gi, int delta);
    void duplicateGroup(std::size_t gi);
    void addChildGroup(std::size_t gi, const Value& initial = Value());
    void updateChildGroup(const Address& child, const Value& patch);
    void removeChildGroup(const Address& child);
    void moveChildGroup(const Address& child, int delta);
    void duplicateChildGroup(const Address& child);
    // A new item at the end of the group or child group.
    void addItem(const Address& container, const Value& initial = Value());
    void updateItem(const Address& item, const Value& record);
    void removeItem(const Address& item);
    void moveItem(const Address& item, int delta);
    // To `position` (0 .. the target's item count, counted before the move) of `target`'s container.
    void relocateItem(const Address& item, const Address& target, std::size_t position);
    void duplicateItem(const Address& item);
    void addTable(const Address& item, const Value& table = Value());
    void updateTable(const Address& item, std::size_t ti, const Value& table);
    void removeTable(const Address& item, std::size_t ti);
    void addFigure(const Address& item, const Value& figure);
    void updateFigure(const Address& item, std::size_t fi, const Value& figure);
    void removeFigure(const Address& item, std::size_t fi);

private:
    enum class Commit { Always, OnChange };

    // The next state with `document` committed (into the active slot too); dirty set.
    DocumentState committed(const Value& document) const;
    // Runs an operation result through the commit rule; answers whether it was installed.
    bool commit(const Value& result, Commit rule, Selection selection);
    bool canEdit() const { return state().hasDocument() && state().templ; }
    void enterProject(const Value& project, std::optional<std::string> path, Value keptSlots = Value());

    UiStore& ui_;
};

// The first slot in slot order that holds a document.
std::optional<SlotKey> firstFilledSlot(const Value& project);

}  // namespace quild
