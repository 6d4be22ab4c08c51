// A stand-in exporter for the contract tests. FAKE_EXPORTER_MODE picks its behaviour; it always
// takes the request as its next-to-last and the output as its last argument, and appends its
// arguments to FAKE_EXPORTER_LOG when that is set.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const char* mode = std::getenv("FAKE_EXPORTER_MODE");
    std::string m = mode ? mode : "write";
    if (const char* log = std::getenv("FAKE_EXPORTER_LOG")) {
        std::ofstream out(log, std::ios::app);
        for (int i = 1; i < argc; ++i) out << argv[i] << "\n";
    }
    if (argc < 3) return 9;
    std::string request = argv[argc - 2], output = argv[argc - 1];
    if (m == "write") {
        // The "document" is a copy of the request, so the test can read what it was sent.
        std::ifstream in(request, std::ios::binary);
        std::ofstream out(output, std::ios::binary);
        out << in.rdbuf();
        return 0;
    }
    if (m == "nowrite") return 0;
    if (m == "stderr") {
        std::cerr << "error: template missing\n";
        return 1;
    }
    if (m == "silent-fail") return 5;
    if (m == "crash") std::raise(SIGKILL);
    return 0;
}
