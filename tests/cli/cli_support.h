#pragma once
// Runs the command-line program as a separate process and captures what it prints.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/json/parse.h"
#include "core/json/value.h"

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string shellQuoted(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

inline CliRun runCli(const std::vector<std::string>& args) {
    auto dir = std::filesystem::temp_directory_path();
    auto out = dir / ("quild-cli-out-" + std::to_string(::getpid()));
    auto err = dir / ("quild-cli-err-" + std::to_string(::getpid()));
    std::string command = shellQuoted(QUILD_CLI);
    for (const std::string& a : args) command += " " + shellQuoted(a);
    command += " >" + shellQuoted(out.string()) + " 2>" + shellQuoted(err.string()) + " </dev/null";
    int raw = std::system(command.c_str());
    CliRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = readAll(out);
    run.err = readAll(err);
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return run;
}

inline std::string fixture(const std::string& name) { return std::string(QUILD_TEST_DATA) + "/files/" + name; }

// A fresh folder for the files a test writes, removed again at the end of the test.
class OutputFolder {
public:
    explicit OutputFolder(const std::string& name)
        : path_(std::filesystem::temp_directory_path() /
                ("quild-cli-" + name + "-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~OutputFolder() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// A command's JSON output as a value; a text that is not JSON fails the test and gives null.
inline quild::json::Value parsed(const std::string& text) {
    auto value = quild::json::parse(text);
    if (!value) ADD_FAILURE() << value.error().message << "\n" << text;
    return value ? value.value() : quild::json::Value();
}
