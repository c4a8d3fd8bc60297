#pragma once

#include <optional>
#include <string>
#include <vector>

// The file to open after (direction 1) or before (direction -1) the one at
// current: the next of list when list holds current (files named together on
// the command line), otherwise the next media file of current's folder in the
// order a file manager shows them. Nothing at either end, for a web address,
// or for a folder that cannot be read. Files of other kinds are skipped;
// current itself need not be of a kind the player knows.
std::optional<std::string> NeighbourFile(const std::string& current, int direction,
                                         const std::vector<std::string>& list);
