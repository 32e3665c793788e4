/*
 * Decides whether a save appends ".lif" to the chosen name.
 */
#include "files/lifname.h"

namespace hexlife {

bool NeedsLifExtension(std::string_view name) {
    return !(name.size() > 5 && name.ends_with(LifExtension));
}

}  // namespace hexlife
