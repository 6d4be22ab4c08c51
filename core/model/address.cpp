/*
 * Renders an Address as slash-separated zero-based positions, leaving out absent child and item
 * indices, for messages and streams.
 */
#include "core/model/address.h"

#include <ostream>

namespace quild {

std::string describe(const Address& at) {
    std::string text = "g" + std::to_string(at.gi);
    if (at.ci) text += "/c" + std::to_string(*at.ci);
    if (at.ii) text += "/i" + std::to_string(*at.ii);
    return text;
}

std::ostream& operator<<(std::ostream& out, const Address& at) { return out << describe(at); }

}  // namespace quild
