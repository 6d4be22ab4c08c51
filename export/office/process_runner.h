#pragma once
// Running another program (LibreOffice) from the export: one call with an argument list, never a
// shell string, a time limit and the way it ended. One system implementation, one scripted
// stand-in for the tests, so the command lines are checked without the program.
#include <string>
#include <vector>

namespace quild::office {

struct ProcessCall {
    std::string program;
    std::vector<std::string> arguments;
    int timeoutMs = 0;
};

struct ProcessEnd {
    bool started = false;
    bool timedOut = false;  // killed at the time limit
    bool crashed = false;
    int exitCode = 0;
    std::string errors;  // its standard error, for the user's message
    bool clean() const { return started && !timedOut && !crashed && exitCode == 0; }
};

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    virtual ProcessEnd run(const ProcessCall& call) = 0;
};

// Runs the program for real, with no standard input; a program still running at the time limit is
// killed.
ProcessRunner& systemProcessRunner();

}  // namespace quild::office
