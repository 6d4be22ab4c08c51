#pragma once
// The fingerprints of the open project's records as the editor's marks read them. Every view shows
// the one open project, so one set serves them all: it follows the project from value to value,
// walking the old and the new project side by side and skipping every document, group and item
// that is the same value, so an edit of one record works out that record's fingerprint alone.
// A project of another shape (loaded, made new, records added or taken away, undone to one) is
// worked out afresh.
#include <cstddef>

#include "core/json/value.h"
#include "core/trace/link_stamps.h"

namespace quild {

class CurrentFingerprints {
public:
    // The fingerprints of `project`'s records, from what changed since the last project asked for.
    const UpstreamFingerprints& of(const Value& project);
    // How many records the last call worked out again (all of them when it started afresh).
    std::size_t lastWorked() const { return lastWorked_; }

private:
    Value project_;
    UpstreamFingerprints fingerprints_;
    std::size_t lastWorked_ = 0;
};

// The editor's one set, for the project open now (the views run on one thread).
const UpstreamFingerprints& openProjectFingerprints(const Value& project);

// The item holds a link whose upstream changed since it was stamped.
inline bool itemHasSuspectLink(const Value& item, const Value& project) {
    return hasSuspectLink(item, openProjectFingerprints(project));
}

}  // namespace quild
