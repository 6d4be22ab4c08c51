#pragma once
// The project container: up to four documents, one per slot, traced against each other.
// A project is recognised by its content ("schema"), not by its file name.
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/json/write.h"
#include "core/load/load_document.h"

namespace quild {

using json::Value;

inline constexpr std::string_view kProjectSchema = "orvikquild.project";

// A slot whose entry is there but holds no document that can be read.
struct UnreadableSlot {
    std::string slotKey;  // "basic_design"
    std::string reason;   // the warning's text without its "[slot] "
    bool operator==(const UnreadableSlot&) const = default;
};

struct ReadProject {
    Value project;
    std::vector<std::string> warnings;  // each begins with "[slot] "
    // The slots present in the file that could not be read, in slot order: a check of the
    // project must not pass them for empty slots.
    std::vector<UnreadableSlot> unreadable;
    // The entries of the slots that could not be read (a missing template, a broken shape, not an
    // object), by slot key: each entry's JSON text exactly as it stands in the file, byte for byte
    // (a number no double holds, a lone surrogate and a repeated key included). They are no
    // documents: nothing but the project writer looks at them, so that saving the project writes
    // them back unchanged.
    Value keptSlots = Value::emptyObject();
};

struct MergedProject {
    Value project;
    std::vector<std::string> warnings;
};

bool isProjectValue(const Value& value);
// A project whose `documents` is an object: what a check can vouch for. A file with the project's
// schema but no such table is not one (readProject still opens it, with no documents).
bool hasDocumentTable(const Value& value);
// Reads every slot it can; never fails. A value straight from the parser gives its kept entries
// their text from the file; any other value, their file form.
ReadProject readProject(const Value& value, LoadOptions options = {});
Value blankProject();
// The file text: the two-space form with a final line feed. The kept entries of slots that could
// not be read are written back in their slots as their text stands, in slot order with the
// documents.
std::string projectText(const Value& project, const Value& keptSlots = Value());
// The same text into a sink; false when the sink failed.
bool writeProjectFile(const Value& project, const Value& keptSlots, json::ByteSink& sink);
// The kept entries without the one of `slot`: a document put into that slot takes its place.
Value withoutKeptSlot(const Value& keptSlots, std::string_view slotKey);
// Places loaded documents into their slots by template.
MergedProject mergeDocumentsIntoProject(const std::vector<Value>& documents);
// The path without its document ending: ".mlproj", then ".mld", ".proj.json", ".json", each at
// most once and ignoring letter case ("old.json.mld" → "old").
std::string_view withoutDocumentEndings(std::string_view path);
// The name a loose file merged into a new project is set aside under ("manual.mld", 0 → "manual._json").
std::string backupFileName(std::string_view path, int n);

// The document of a slot, or null when the slot holds none.
const Value& projectSlotDocument(const Value& project, std::string_view slotKey);

}  // namespace quild
