#pragma once

#include <string>

// File-name routines on "/" paths. There is no drive letter on Linux, so "/"
// alone plays the part of both the folder separator and the drive mark.

// The part after the last "/".
std::string ExtractFileName(const std::string& path);

// From the last "." after the last "/", the dot included; "" when there is none.
std::string ExtractFileExt(const std::string& path);

// Everything before the last "/"; a file in the root gives "/", a bare name "".
std::string ExtractFileDir(const std::string& path);

// There are no short (8.3) names here: the path itself when it names an
// existing file or folder, "" otherwise.
std::string ExtractShortPathName(const std::string& path);

// True for an existing file (a link to one counts); false for a folder or a
// missing path.
bool FileExists(const std::string& path);
