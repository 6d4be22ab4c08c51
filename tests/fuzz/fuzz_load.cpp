// Any bytes → readJsonFile's decoding → parse → loadDocument → both writers. Nothing may crash,
// and a document that loads must write a text that reads back to the same document.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = quild::json::parse(quild::json::TextBuffer::decodeUtf8(bytes));
    if (!parsed) return 0;
    (void)quild::json::compactSortedText(parsed.value());
    auto loaded = quild::loadDocument(parsed.value());
    if (!loaded) return 0;
    std::string text = quild::json::fileFormText(loaded->document);
    auto again = quild::json::parse(text);
    if (!again || !(again.value() == loaded->document)) std::abort();
    return 0;
}
