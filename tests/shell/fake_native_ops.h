#pragma once
// A scripted NativeOps for the tests. Dialogs and questions take their answers from queues (an
// unscripted dialog fails the test and is cancelled); messages, titles, writes and renames are
// recorded. Files are real, under the test's own temporary folder, through SystemFileOps, so the
// lifecycle, the host's reader and the file checks all see the same disk. Single failures can be
// scripted per path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "shell/native_ops.h"
#include "shell/system_file_ops.h"

namespace quild::shell::testing {

// A fresh folder for one test, removed with everything in it afterwards.
class TempFolder {
public:
    TempFolder() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "quild-shell-" + std::to_string(::getpid()) + "-" +
                           (test ? std::string(test->test_suite_name()) + "-" + test->name() : "x");
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The full path of a name inside the folder.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    void put(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::optional<std::string> read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        if (!in) return std::nullopt;
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    bool has(const std::string& name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

struct FileDialogCall {
    enum Kind { OpenOne, OpenMany, Save } kind;
    FileFilters filters;
    std::string defaultPath;  // save only
};

class FakeNativeOps : public NativeOps {
public:
    // ---- scripted answers, taken front first
    std::deque<std::optional<std::string>> openAnswers;
    std::deque<std::optional<std::vector<std::string>>> openManyAnswers;
    std::deque<std::optional<std::string>> saveAnswers;
    // The type entry each save dialog reports as chosen; 0 when none is scripted.
    std::deque<std::size_t> saveFilterAnswers;
    std::deque<bool> yesNoAnswers;
    // Paths whose reading, writing or renaming (by source) fails with the given text.
    std::map<std::string, std::string> readFailures, writeFailures, renameFailures;
    std::optional<std::string> destroyFailure;
    // The clipboard: its offers in order (type, data); nullopt stands for a system that cannot
    // list them. A type in clipboardFailures fails to read with the given text.
    std::optional<std::vector<std::pair<std::string, std::string>>> clipboard =
        std::vector<std::pair<std::string, std::string>>{};
    std::map<std::string, std::string> clipboardFailures;
    // The recovery folder, a test's temporary one; none (a failure) unless set.
    std::optional<std::string> recoveryFolderPath;

    // ---- what happened
    std::vector<FileDialogCall> dialogs;
    std::vector<std::string> messages, questions, titles, reads;
    std::vector<MessageKind> messageKinds;  // beside messages
    std::vector<std::pair<std::string, std::string>> writes;   // path, text
    std::vector<std::pair<std::string, std::string>> renames;  // from, to (successful ones)
    std::vector<std::string> removals;  // successful ones
    int destroyed = 0;

    std::optional<std::string> openFileDialog(const FileFilters& filters) override {
        dialogs.push_back({FileDialogCall::OpenOne, filters, {}});
        return next(openAnswers, "open dialog");
    }
    std::optional<std::vector<std::string>> openFilesDialog(const FileFilters& filters) override {
        dialogs.push_back({FileDialogCall::OpenMany, filters, {}});
        return next(openManyAnswers, "open-many dialog");
    }
    std::optional<SaveChoice> chooseSaveFile(const std::string& defaultPath, const FileFilters& filters) override {
        dialogs.push_back({FileDialogCall::Save, filters, defaultPath});
        std::optional<std::string> path = next(saveAnswers, "save dialog");
        std::size_t filter = 0;
        if (!saveFilterAnswers.empty()) {
            filter = saveFilterAnswers.front();
            saveFilterAnswers.pop_front();
        }
        if (!path) return std::nullopt;
        return SaveChoice{*path, filter};
    }
    void showMessage(MessageKind kind, const std::string& text) override {
        messageKinds.push_back(kind);
        messages.push_back(text);
    }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        if (yesNoAnswers.empty()) {
            ADD_FAILURE() << "unscripted yes/no question: " << text;
            return false;
        }
        bool yes = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return yes;
    }

    Result<std::string> readTextFile(const std::string& path) override {
        reads.push_back(path);
        if (auto it = readFailures.find(path); it != readFailures.end()) return Error{it->second};
        return files.readTextFile(path);
    }
    Result<std::string> readFileBytes(const std::string& path) override {
        reads.push_back(path);
        if (auto it = readFailures.find(path); it != readFailures.end()) return Error{it->second};
        return files.readFileBytes(path);
    }
    Status writeTextFile(const std::string& path, std::string_view text) override {
        if (auto it = writeFailures.find(path); it != writeFailures.end()) return Error{it->second};
        Status written = files.writeTextFile(path, text);
        if (written) writes.emplace_back(path, std::string(text));
        return written;
    }
    Result<bool> exists(const std::string& path) override { return files.exists(path); }
    Result<std::optional<FileInfo>> fileInfo(const std::string& path) override { return files.fileInfo(path); }
    Status renameNoReplace(const std::string& from, const std::string& to) override {
        if (auto it = renameFailures.find(from); it != renameFailures.end()) return Error{it->second};
        Status renamed = files.renameNoReplace(from, to);
        if (renamed) renames.emplace_back(from, to);
        return renamed;
    }
    Result<std::string> recoveryFolder() override {
        if (!recoveryFolderPath) return Error{"no recovery folder in this test"};
        if (Status made = files.makeFolder(*recoveryFolderPath); !made) return made.error();
        return *recoveryFolderPath;
    }
    Result<std::vector<std::string>> listFolder(const std::string& folder) override { return files.listFolder(folder); }
    Status removeFile(const std::string& path) override {
        Status removed = files.removeFile(path);
        if (removed) removals.push_back(path);
        return removed;
    }
    Result<std::unique_ptr<FileLock>> tryLockFile(const std::string& path, std::string_view note) override {
        return files.tryLockFile(path, note);
    }
    std::optional<std::vector<std::string>> clipboardTypes() override {
        if (!clipboard) return std::nullopt;
        std::vector<std::string> types;
        for (const auto& offer : *clipboard) types.push_back(offer.first);
        return types;
    }
    Result<std::string> clipboardData(const std::string& type) override {
        if (auto it = clipboardFailures.find(type); it != clipboardFailures.end()) return Error{it->second};
        if (clipboard)
            for (const auto& offer : *clipboard)
                if (offer.first == type) return offer.second;
        return Error{"no such clipboard type: " + type};
    }
    Status setWindowTitle(const std::string& title) override {
        titles.push_back(title);
        return Done{};
    }
    Status destroyWindow() override {
        if (destroyFailure) return Error{*destroyFailure};
        ++destroyed;
        return Done{};
    }

    // Nothing left unanswered that a test scripted.
    bool allAnswersTaken() const {
        return openAnswers.empty() && openManyAnswers.empty() && saveAnswers.empty() && saveFilterAnswers.empty() &&
               yesNoAnswers.empty();
    }

    SystemFileOps files;

private:
    template <class T>
    std::optional<T> next(std::deque<std::optional<T>>& answers, const char* what) {
        if (answers.empty()) {
            ADD_FAILURE() << "unscripted " << what;
            return std::nullopt;
        }
        std::optional<T> answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

}  // namespace quild::shell::testing
