#include "shell/file_lifecycle.h"

#include <utility>
#include <variant>

#include "core/interchange/sheet_import.h"
#include "core/io/content_hash.h"
#include "core/json/parse.h"
#include "core/json/text.h"
#include "core/json/write.h"
#include "core/load/load_document.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "core/text/file_name.h"
#include "core/text/white_space.h"
#include "host/host_commands.h"
#include "host/paths.h"

namespace quild::shell {

namespace {

using json::Value;

constexpr std::string_view kUntitled = "（無題）";
constexpr std::string_view kSetAside = "退避: ";

// Guards against a file system (or a stand-in) that claims every backup name is taken.
constexpr int kMaxBackupAttempts = 100000;

template <class T>
void deliver(const FileLifecycle::Then<T>& then, T value) {
    if (then) then(std::move(value));
}

FileOpResult nothingDone() { return FileOpResult{}; }

std::string text(std::string_view a, std::string_view b) {
    std::string out(a);
    out += b;
    return out;
}

std::optional<FileIdentity> identityOf(const Result<std::optional<FileInfo>>& info) {
    if (!info || !info.value()) return std::nullopt;
    return info.value()->identity;
}

bool projectHoldsDocument(const Value& project) {
    for (SlotKey slot : kSlotOrder)
        if (!projectSlotDocument(project, slotKeyName(slot)).isNull()) return true;
    return false;
}

}  // namespace

// ---- free helpers ---------------------------------------------------------------------------

HostCommand hostCommandsOf(host::HostContext& context) {
    return [&context](std::string_view name, const Value& arguments) -> Result<Value> {
        auto answered = host::dispatchHostCommand(name, arguments, context);
        if (!answered) return Error{"不明なコマンドです: " + std::string(name)};
        return std::move(*answered);
    };
}

std::string_view fileNameOf(std::string_view path) {
    std::size_t cut = path.find_last_of("\\/");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string windowTitle(const DocumentState& state, bool pendingEdit) {
    if (!state.hasDocument()) return std::string(kProductTitle);
    std::string title;
    if (state.dirty() || pendingEdit) title += "● ";
    title += state.filePath ? fileNameOf(*state.filePath) : kUntitled;
    title += " — ";
    title += kProductTitle;
    return title;
}

std::string defaultSaveName(const DocumentState& state) {
    if (state.hasProject()) {
        std::string_view title = trimWhiteSpace(json::at(state.project(), {"project_meta", "title"}).str());
        return asFileName(text(title.empty() ? std::string_view("project") : title, ".mlproj"));
    }
    std::string_view id = state.templ() ? (*state.templ())["template_id"].str() : std::string_view();
    return asFileName(text(id.empty() ? std::string_view("document") : id, ".mld"));
}

std::string withTypeExtension(std::string_view path, const FileFilters& filters, std::size_t chosen) {
    std::string out(path);
    if (host::isOpenableFileName(fileNameOf(path)) || filters.empty()) return out;
    const FileFilter& filter = filters[chosen < filters.size() ? chosen : 0];
    if (filter.extensions.empty() || fileNameOf(path).empty()) return out;
    // "報告書." is meant as "報告書" (Windows drops a trailing dot anyway).
    if (!out.ends_with('.')) out += '.';
    return out + filter.extensions.front();
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// ---- FileLifecycle --------------------------------------------------------------------------

FileLifecycle::FileLifecycle(DocumentStore& store, NativeOps& native, UnsavedDecision& decision,
                             HostCommand host)
    : store_(store), native_(native), decision_(decision), host_(std::move(host)) {
    titleSubscription_ = store_.subscribe([this](const DocumentState& before, const DocumentState& after) {
        if (before.dirty() != after.dirty() || before.filePath != after.filePath ||
            before.hasDocument() != after.hasDocument())
            refreshTitle(after);
    });
    refreshTitle(store_.state());
}

FileLifecycle::~FileLifecycle() = default;

void FileLifecycle::refreshTitle(const DocumentState& state) {
    // A title that could not be set is no reason to bother the user.
    (void)native_.setWindowTitle(windowTitle(state, pendingEdit_));
}

void FileLifecycle::showPendingEdit(bool pending) {
    if (pending == pendingEdit_) return;
    pendingEdit_ = pending;
    refreshTitle(store_.state());
}

void FileLifecycle::commitPendingEdits() {
    if (beforeFileStep_) beforeFileStep_();
}

void FileLifecycle::confirmDiscardOrSave(Then<bool> then) {
    commitPendingEdits();
    if (!store_.state().dirty()) return deliver(then, true);
    decision_.ask(whileAlive([this, then = std::move(then)](UnsavedChoice choice) {
        bool goOn = false;
        switch (choice) {
            case UnsavedChoice::Cancel: goOn = false; break;
            // Nothing is written; the caller goes on and the changes are lost.
            case UnsavedChoice::Discard:
                if (changesDiscarded_) changesDiscarded_();
                goOn = true;
                break;
            case UnsavedChoice::Save:
            case UnsavedChoice::SaveAs: {
                Result<bool> saved = choice == UnsavedChoice::Save ? saveCurrent() : saveCurrentAs();
                if (saved) {
                    goOn = saved.value();
                } else {
                    native_.showMessage(MessageKind::Error, text(kSaveFailed, saved.error().message));
                    goOn = false;
                }
                break;
            }
        }
        deliver(then, goOn);
    }));
}

void FileLifecycle::newDocumentWithGate(const Value& templ) {
    confirmDiscardOrSave(whileAlive([this, templ](bool goOn) {
        if (goOn) store_.newDocument(templ);
    }));
}

void FileLifecycle::newProjectWithGate() {
    confirmDiscardOrSave(whileAlive([this](bool goOn) {
        if (goOn) store_.newProject();
    }));
}

void FileLifecycle::closeDocumentWithGate() {
    confirmDiscardOrSave(whileAlive([this](bool goOn) {
        if (goOn) store_.closeDocument();
    }));
}

void FileLifecycle::openWithDialog(Then<Opened> then) {
    confirmDiscardOrSave(whileAlive([this, then = std::move(then)](bool goOn) {
        if (!goOn) return deliver<Opened>(then, nothingDone());
        std::optional<std::string> path = native_.openFileDialog(openFilters());
        if (!path) return deliver<Opened>(then, nothingDone());
        deliver(then, openPath(*path));
    }));
}

void FileLifecycle::importSheetWithGate(const json::Value& templ, Then<Opened> then) {
    confirmDiscardOrSave(whileAlive([this, templ, then = std::move(then)](bool goOn) {
        if (!goOn) return deliver<Opened>(then, nothingDone());
        std::optional<std::string> path = native_.openFileDialog({{"Excel ブック / CSV", {"xlsx", "csv"}}});
        if (!path) return deliver<Opened>(then, nothingDone());
        Result<std::string> bytes = native_.readFileBytes(*path);
        if (!bytes) return deliver<Opened>(then, bytes.error());
        auto imported = interchange::importSheetFile(std::move(bytes).value(), *path, templ);
        if (!imported) return deliver<Opened>(then, imported.error());
        store_.newImportedDocument(imported->document);
        deliver<Opened>(then, FileOpResult{true, std::move(imported->warnings), std::nullopt});
    }));
}

void FileLifecycle::openPathWithGate(std::string path, Then<Opened> then) {
    confirmDiscardOrSave(whileAlive([this, path = std::move(path), then = std::move(then)](bool goOn) {
        if (!goOn) return deliver<Opened>(then, nothingDone());
        deliver(then, openPath(path));
    }));
}

FileLifecycle::Opened FileLifecycle::openPath(const std::string& path) {
    // Looked at before reading: a change made while reading then shows at the next save.
    Result<std::optional<FileInfo>> before = native_.fileInfo(path);
    Result<ReadDocument> read = readDocumentFile(path);
    if (!read) return read.error();
    const Value& value = read.value().value;
    // The content decides, not the extension: a legacy x.proj.json is a project.
    if (isProjectValue(value)) {
        std::vector<std::string> warnings = store_.loadProjectParsed(value, path);
        remember(path, std::move(before), read.value().contentHash);
        return FileOpResult{true, std::move(warnings), std::nullopt};
    }
    auto loaded = store_.loadParsed(value, path);
    if (!loaded) {
        if (loaded.error().kind == ErrorKind::MissingTemplate)
            return FileOpResult{false, {loaded.error().message}, std::nullopt};
        return loaded.error();
    }
    remember(path, std::move(before), read.value().contentHash);
    return FileOpResult{true, std::move(loaded).value(), std::nullopt};
}

Result<Value> FileLifecycle::readJsonFile(const std::string& path) {
    Result<ReadDocument> read = readJsonBytes(path);
    if (!read) return read.error();
    return std::move(read.value().value);
}

Result<FileLifecycle::ReadDocument> FileLifecycle::readJsonBytes(const std::string& path) {
    Result<std::string> bytes = native_.readTextFile(path);
    if (!bytes) return bytes.error();
    auto parsed = json::parse(json::TextBuffer::decodeUtf8(bytes.value()));
    if (!parsed) return parsed.error();
    return ReadDocument{std::move(parsed).value(), contentHash(bytes.value())};
}

Result<Value> FileLifecycle::readOpenableDocument(const std::string& path) {
    Result<ReadDocument> read = readDocumentFile(path);
    if (!read) return read.error();
    return std::move(read.value().value);
}

Result<FileLifecycle::ReadDocument> FileLifecycle::readDocumentFile(const std::string& path) {
    Result<ReadDocument> first = readJsonBytes(path);
    if (first || !host_) return first;
    // The first failure is dropped: the host's reader has the last word. It keeps a byte order
    // mark as part of the text, so such a file fails to parse here.
    Result<Value> answered = host_("read_openable_text_file", Value::emptyObject().set("path", Value(path)));
    if (!answered) return answered.error();
    if (!answered.value().isString()) return Error{"ファイルの内容を受け取れませんでした。"};
    auto parsed = json::parse(answered.value().str());
    if (!parsed) return parsed.error();
    return ReadDocument{std::move(parsed).value(), std::nullopt};
}

Status FileLifecycle::writeCurrent(const DocumentState& state, const std::string& path) {
    // A project is always written whole, with all its slot documents and the entries of slots
    // that could not be read, as they were read.
    const std::string text = state.hasProject() ? projectText(state.project(), state.keptSlots())
                                                : json::fileFormText(state.document());
    Status written = native_.writeTextFile(path, text);
    if (written) remember(path, native_.fileInfo(path), contentHash(text));
    return written;
}

void FileLifecycle::remember(const std::string& path, Result<std::optional<FileInfo>> info,
                             std::optional<std::uint64_t> contentHash) {
    if (info && info.value())
        known_ = KnownFile{path, *info.value(), contentHash};
    else
        known_.reset();
}

std::optional<std::uint64_t> FileLifecycle::knownContentHash(const std::string& path) const {
    if (!known_ || known_->path != path) return std::nullopt;
    return known_->contentHash;
}

void FileLifecycle::expectContent(const std::string& path, std::uint64_t contentHash) {
    // The stamp is the file's as it is now, so that the bytes decide.
    remember(path, native_.fileInfo(path), contentHash);
}

bool FileLifecycle::mayOverwrite(const std::string& path) {
    if (!known_ || known_->path != path) return true;
    Result<std::optional<FileInfo>> now = native_.fileInfo(path);
    // Gone, or not to be looked at: writing loses nothing of another program's.
    if (!now || !now.value()) return true;
    if (!now.value()->sameStamp(known_->info)) return native_.askYesNo(std::string(kChangedOnDisk));
    // Same size and time: the bytes decide, as a program may have put the time back after its
    // change. Bytes that cannot be read now cannot be vouched for either.
    if (!known_->contentHash) return true;
    Result<std::string> bytes = native_.readTextFile(path);
    if (bytes && contentHash(bytes.value()) == *known_->contentHash) return true;
    return native_.askYesNo(std::string(kChangedOnDisk));
}

std::optional<std::string> FileLifecycle::askSavePath(const std::string& offered, const FileFilters& filters) {
    std::optional<SaveChoice> choice = native_.chooseSaveFile(offered, filters);
    if (!choice) return std::nullopt;
    std::string path = withTypeExtension(choice->path, filters, choice->filter);
    if (path == choice->path) return path;
    // The dialog asked about the name as typed; the name with its extension may be taken.
    Result<bool> taken = native_.exists(path);
    if (taken && taken.value() &&
        !native_.askYesNo("「" + std::string(fileNameOf(path)) + "」は既に存在します。上書きしますか？"))
        return std::nullopt;
    return path;
}

Result<bool> FileLifecycle::saveCurrent() {
    commitPendingEdits();
    // Read once: what is written is what was there when the save began.
    DocumentState state = store_.state();
    if (!state.hasDocument() && !state.hasProject()) return false;
    if (!state.filePath) return saveCurrentAs();
    if (!mayOverwrite(*state.filePath)) return false;
    if (Status written = writeCurrent(state, *state.filePath); !written) return written.error();
    store_.markSaved(state.workspace, *state.filePath);
    return true;
}

Result<bool> FileLifecycle::saveCurrentAs() {
    commitPendingEdits();
    DocumentState state = store_.state();
    if (!state.hasProject() && !state.hasDocument()) return false;
    std::optional<std::string> path =
        askSavePath(defaultSaveName(state), state.hasProject() ? projectSaveFilters() : documentSaveFilters());
    if (!path) return false;
    if (Status written = writeCurrent(state, *path); !written) return written.error();
    // What was written is what is saved, even if the store moved on meanwhile; one step.
    store_.markSaved(state.workspace, *path);
    return true;
}

Result<std::string> FileLifecycle::setAsideFile(const std::string& path) {
    for (int n = 0; n < kMaxBackupAttempts; ++n) {
        std::string backup = backupFileName(path, n);
        Result<bool> taken = native_.exists(backup);
        if (!taken) return taken.error();
        if (taken.value()) continue;
        // No-replace: should the name appear after the check, the rename fails instead of
        // destroying someone's file.
        if (Status renamed = native_.renameNoReplace(path, backup); !renamed) return renamed.error();
        return backup;
    }
    return Error{"退避先の名前が見つかりません"};
}

void FileLifecycle::gatherFilesIntoProject(Then<Opened> then) {
    confirmDiscardOrSave(whileAlive([this, then = std::move(then)](bool goOn) {
        if (!goOn) return deliver<Opened>(then, nothingDone());
        std::optional<std::vector<std::string>> paths = native_.openFilesDialog(openFilters());
        if (!paths || paths->empty()) return deliver<Opened>(then, nothingDone());
        deliver(then, gatherPaths(*paths));
    }));
}

FileLifecycle::Opened FileLifecycle::gatherPaths(const std::vector<std::string>& paths) {
    FileOpResult out;
    struct Kept {
        std::string path;
        Value document;
        std::optional<FileIdentity> identity;
    };
    std::vector<Kept> kept;
    // Every input's identity, read or not: the project must not land on one whose content it
    // does not carry.
    std::vector<std::pair<std::string, std::optional<FileIdentity>>> inputs;
    for (const std::string& path : paths) {
        inputs.emplace_back(path, identityOf(native_.fileInfo(path)));
        // File access only: these are files the user just picked.
        Result<Value> value = readJsonFile(path);
        if (!value) {
            out.warnings.push_back(path + ": 読み込みに失敗しました（" + value.error().message + "）");
            continue;
        }
        if (isProjectValue(value.value())) {
            out.warnings.push_back(path + ": プロジェクトファイルのため取り込めません（スキップ）");
            continue;
        }
        auto loaded = loadDocument(value.value());
        if (!loaded) {
            if (loaded.error().kind == ErrorKind::MissingTemplate)
                out.warnings.push_back(path + ": " + loaded.error().message);
            else
                out.warnings.push_back(path + ": 読み込みに失敗しました（" + loaded.error().message + "）");
            continue;
        }
        kept.push_back({path, loaded.value().document, inputs.back().second});
    }

    std::vector<Value> documents;
    documents.reserve(kept.size());
    for (const Kept& k : kept) documents.push_back(k.document);
    MergedProject merged = mergeDocumentsIntoProject(documents);
    out.warnings.insert(out.warnings.end(), merged.warnings.begin(), merged.warnings.end());
    if (!projectHoldsDocument(merged.project)) {
        out.warnings.push_back("スロット対象（要件/基本/詳細/課題）の文書がありませんでした。");
        return out;
    }

    std::optional<std::string> chosen = askSavePath("project.mlproj", projectSaveFilters());
    if (!chosen) return out;

    // The chosen file may be one of the inputs under another spelling ("./a.mld", a link, other
    // letter case): compared by identity, taken before the write replaces the file.
    const std::optional<FileIdentity> chosenIdentity = identityOf(native_.fileInfo(*chosen));
    auto isChosen = [&](const std::string& path, const std::optional<FileIdentity>& identity) {
        return path == *chosen || (identity && chosenIdentity && *identity == *chosenIdentity);
    };
    auto placed = [&](const Kept& k) {
        std::optional<SlotKey> slot = slotForTemplate(k.document["template_id"].str());
        return slot && same(projectSlotDocument(merged.project, slotKeyName(*slot)), k.document);
    };
    // Only an existing file can lose its content.
    bool chosenIsInput = false, chosenCarried = false;
    for (const auto& [path, identity] : inputs)
        chosenIsInput = chosenIsInput || (chosenIdentity && isChosen(path, identity));
    for (const Kept& k : kept) chosenCarried = chosenCarried || (isChosen(k.path, k.identity) && placed(k));
    if (chosenIsInput && !chosenCarried)
        return Error{*chosen + " は取り込まれなかった入力ファイルです。上書きすると内容が失われるため、別の保存先を選んでください。"};

    // Nothing has been set aside yet, so a failure here loses nothing.
    const std::string projectFile = projectText(merged.project);
    if (Status written = native_.writeTextFile(*chosen, projectFile); !written) return written.error();

    for (const Kept& k : kept) {
        // The project file itself took this name.
        if (isChosen(k.path, k.identity)) continue;
        // No slot, or a later file of the same slot replaced this one: it stays where it is.
        if (!placed(k)) continue;
        Result<std::string> backup = setAsideFile(k.path);
        if (backup)
            out.warnings.push_back(std::string(kSetAside) + k.path + " → " + backup.value());
        else
            out.warnings.push_back("退避に失敗しました（無視して継続）: " + k.path + "（" + backup.error().message + "）");
    }

    (void)store_.loadProjectParsed(merged.project, *chosen);
    remember(*chosen, native_.fileInfo(*chosen), contentHash(projectFile));
    out.ok = true;
    out.savedPath = *chosen;
    return out;
}

FileLifecycle::Opened FileLifecycle::importDocumentIntoProject() {
    if (!store_.state().hasProject()) return FileOpResult{false, {"プロジェクトを開いていません。"}, std::nullopt};
    std::optional<std::string> path = native_.openFileDialog(openFilters());
    if (!path) return nothingDone();
    // The loose file is only read, never touched.
    Result<Value> value = readJsonFile(*path);
    if (!value)
        return FileOpResult{false, {"読み込みに失敗しました（" + value.error().message + "）"}, std::nullopt};
    if (isProjectValue(value.value()))
        return FileOpResult{false, {"プロジェクトファイルは取り込めません。単一文書を選んでください。"}, std::nullopt};
    auto loaded = loadDocument(value.value());
    if (!loaded) {
        if (loaded.error().kind == ErrorKind::MissingTemplate)
            return FileOpResult{false, {loaded.error().message}, std::nullopt};
        return loaded.error();
    }

    FileOpResult out{false, loaded.value().warnings, std::nullopt};
    std::string_view templateId = loaded.value().document["template_id"].str();
    std::optional<SlotKey> slot = slotForTemplate(templateId);
    if (!slot) {
        out.warnings.push_back("テンプレート \"" + std::string(templateId) +
                               "\" はプロジェクトのスロット（要件/基本/詳細/課題）に対応しないため追加できません。");
        return out;
    }
    // A slot whose entry in the file could not be read is in the project too: the document would
    // take its place.
    if (!projectSlotDocument(store_.state().project(), slotKeyName(*slot)).isNull() ||
        store_.state().keptSlots().has(slotKeyName(*slot))) {
        std::string question = "「" + std::string(slotLabel(*slot)) +
                               "」は既にプロジェクトにあります。取り込んだ文書で上書きしますか？";
        if (!native_.askYesNo(question)) return out;
    }
    store_.addSlotDocument(*slot, loaded.value().document);
    out.ok = true;
    return out;
}

// ---- what the buttons run -------------------------------------------------------------------

void FileLifecycle::report(const Opened& outcome, std::string_view failurePrefix, MessageKind warningKind) {
    if (!outcome) return native_.showMessage(MessageKind::Error, text(failurePrefix, outcome.error().message));
    if (!outcome.value().warnings.empty()) native_.showMessage(warningKind, joinLines(outcome.value().warnings));
}

void FileLifecycle::openWithDialogAndReport() {
    openWithDialog(whileAlive([this](const Opened& outcome) { report(outcome, kOpenFailed); }));
}

void FileLifecycle::importSheetWithGateAndReport(const json::Value& templ) {
    importSheetWithGate(templ, whileAlive([this](const Opened& outcome) { report(outcome, kGatherFailed); }));
}

void FileLifecycle::gatherFilesIntoProjectAndReport() {
    gatherFilesIntoProject(whileAlive([this](const Opened& outcome) {
        // A gather whose only lines say where the loose files went is a plain success.
        bool onlySetAside = outcome && outcome.value().ok;
        if (onlySetAside)
            for (const std::string& line : outcome.value().warnings)
                onlySetAside = onlySetAside && line.starts_with(kSetAside);
        report(outcome, kGatherFailed, onlySetAside ? MessageKind::Information : MessageKind::Warning);
    }));
}

void FileLifecycle::saveCurrentAndReport() {
    if (Result<bool> saved = saveCurrent(); !saved)
        native_.showMessage(MessageKind::Error, text(kSaveFailed, saved.error().message));
}

void FileLifecycle::saveCurrentAsAndReport() {
    if (Result<bool> saved = saveCurrentAs(); !saved)
        native_.showMessage(MessageKind::Error, text(kSaveFailed, saved.error().message));
}

void FileLifecycle::startupOpen() {
    if (!host_) return;
    Result<Value> taken = host_("take_startup_open_path", Value::emptyObject());
    // Nothing to say when the host cannot tell: the editor simply starts empty.
    if (!taken || !taken.value().isString() || taken.value().str().empty()) return;
    // A missing template arrives as a warning and is shown the same way.
    openPathWithGate(std::string(taken.value().str()),
                     whileAlive([this](const Opened& outcome) { report(outcome, kStartupOpenFailed); }));
}

// ---- closing --------------------------------------------------------------------------------

bool FileLifecycle::closeRequested() {
    // Once the user has decided, the window's own close passes straight through.
    if (closing_) return true;
    commitPendingEdits();
    if (!store_.state().dirty()) return true;
    confirmDiscardOrSave(whileAlive([this](bool goOn) {
        if (!goOn) return;
        closing_ = true;
        if (!native_.destroyWindow()) closing_ = false;
    }));
    return false;
}

}  // namespace quild::shell
