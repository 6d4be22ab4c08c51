// Any bytes → readJsonFile's decoding → parse → loadDocument → both writers. Nothing may crash,
// the reader must agree with the simple checker, and a document that loads must write a text
// that reads back to the same document.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/json/parse.h"
#include "core/json/write.h"
#include "core/load/load_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto text = quild::json::TextBuffer::decodeUtf8(bytes);
    auto parsed = quild::json::parse(text);
    // The fast reader and the simple checker must agree on what is well-formed JSON; only a
    // number beyond the double range is refused without a syntax fault.
    bool wellFormed = quild::json::findSyntaxFault(text->text()).reason.empty();
    if (parsed.ok() && !wellFormed) std::abort();
    if (!parsed.ok() && wellFormed &&
        parsed.error().message.find("数値が扱える範囲") == std::string::npos)
        std::abort();
    if (!parsed) return 0;
    (void)quild::json::compactSortedText(parsed.value());
    auto loaded = quild::loadDocument(parsed.value());
    if (!loaded) return 0;
    std::string written = quild::json::fileFormText(loaded->document);
    auto again = quild::json::parse(written);
    if (!again || !(again.value() == loaded->document)) std::abort();
    return 0;
}
