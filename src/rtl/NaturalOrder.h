#pragma once

#include <string_view>

// The order a file manager shows names in: letters without regard to case, and
// a run of digits by its number, so "ep2" comes before "ep10". Names that
// differ only in case or in leading zeros still have a fixed order between
// them, so sorting a folder gives the same list every time.
bool NaturalLess(std::string_view a, std::string_view b);
