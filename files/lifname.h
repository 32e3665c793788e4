#pragma once

#include <string_view>

namespace hexlife {

// The extension of position files.
inline constexpr std::string_view LifExtension = ".lif";

// Whether the save command appends LifExtension to a chosen name, given as the bytes the file
// system sees: every name does, except one longer than 5 bytes that ends in ".lif" exactly
// (so "glider.LIF" gets it too, and ".lif" or "a.lif" alone do).
bool NeedsLifExtension(std::string_view name);

}  // namespace hexlife
