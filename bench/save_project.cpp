// Saves a project the way the editor's "保存" does: the project read slot by slot, its text with
// the kept entries of unreadable slots, written through the atomic writer. bench/kill_during_save.sh
// kills it at random moments to check that a save never leaves a broken file behind.
//
// Usage: save_project SOURCE.mlproj TARGET TITLE [named]
//   TITLE goes into project_meta.title, so that saves of the same project can be told apart.
//   "named" writes through a named temporary file, as on file systems without unnamed ones.
#include <cstdio>
#include <string>

#include "core/io/atomic_write.h"
#include "core/json/parse.h"
#include "core/project/project.h"

int main(int argc, char** argv) {
    const bool named = argc == 5 && std::string(argv[4]) == "named";
    if (argc != 4 && !named) {
        std::fputs("usage: save_project SOURCE.mlproj TARGET TITLE [named]\n", stderr);
        return 64;
    }
    auto parsed = quild::json::readJsonFile(argv[1]);
    if (!parsed) {
        std::fprintf(stderr, "%s: %s\n", argv[1], parsed.error().message.c_str());
        return 2;
    }
    quild::ReadProject read = quild::readProject(parsed.value());
    quild::Value meta = read.project["project_meta"].set("title", quild::Value(std::string(argv[3])));
    const std::string text = quild::projectText(read.project.set("project_meta", meta), read.keptSlots);
    auto written = quild::writeTextAtomically(argv[2], text,
                                              named ? quild::TempFile::Named : quild::TempFile::UnnamedWhereOffered);
    if (!written) {
        std::fprintf(stderr, "%s: %s\n", argv[2], written.error().message.c_str());
        return 1;
    }
    return 0;
}
