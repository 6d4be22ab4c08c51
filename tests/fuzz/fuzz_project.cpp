// Any bytes → the editor's decoding → parse → readProject → the project's text. Reading a project
// never fails and never crashes; what it reads writes a text that reads back to the same project,
// slot by slot, with no new warning.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/project/project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = quild::json::parse(quild::json::TextBuffer::decodeUtf8(bytes));
    if (!parsed) return 0;
    // Whatever the value is, it is read as a project (the caller's recognition is not needed for
    // reading to be safe).
    quild::ReadProject read = quild::readProject(parsed.value());
    if (!quild::isProjectValue(read.project)) std::abort();
    std::string text = quild::projectText(read.project);
    if (text.empty() || text.back() != '\n') std::abort();
    auto again = quild::json::parse(text);
    if (!again || !(again.value() == read.project)) std::abort();
    // Its own text reads back to the same project: every slot that loaded loads again as it is.
    quild::ReadProject reread = quild::readProject(again.value());
    if (!(reread.project == read.project)) std::abort();
    return 0;
}
