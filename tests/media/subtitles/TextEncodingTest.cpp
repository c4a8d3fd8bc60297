#include "media/subtitles/TextEncoding.h"

#include <gtest/gtest.h>

namespace tarnview::media {
namespace {

struct EncodingCase {
    const char* name;
    std::string bytes;
    std::string utf8;
};

const EncodingCase kEncodingCases[] = {
    {"ASCII", "Hello\n", "Hello\n"},
    {"UTF-8", "Caf\xC3\xA9", "Caf\xC3\xA9"},
    {"UTF-8 with a mark",
     "\xEF\xBB\xBF"
     "Caf\xC3\xA9",
     "Caf\xC3\xA9"},
    {"UTF-16 little-endian with a mark",
     std::string("\xFF\xFE"
                 "C\0a\0f\0\xE9\0",
                 10),
     "Caf\xC3\xA9"},
    {"UTF-16 big-endian with a mark", std::string("\xFE\xFF\0C\0a\0f\0\xE9", 10), "Caf\xC3\xA9"},
    {"UTF-16 beyond the first plane", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6),
     "\xF0\x9F\x98\x80"},
    {"UTF-16 with a lone surrogate",
     std::string("\xFF\xFE\x3D\xD8"
                 "A\0",
                 6),
     "\xEF\xBF\xBD"
     "A"},
    {"Windows-1252 accents", "Caf\xE9 cr\xE8me \xE0 c\xF4t\xE9",
     "Caf\xC3\xA9 cr\xC3\xA8me \xC3\xA0 c\xC3\xB4t\xC3\xA9"},
    {"Windows-1252 quotes and euro",
     "\x93quoted\x94 \x80"
     "5",
     "\xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x82\xAC"
     "5"},
    {"Windows-1251 Cyrillic", "\xCF\xF0\xE8\xE2\xE5\xF2",
     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    {"UTF-8 cut short is not UTF-8", "Caf\xC3", "Caf\xC3\x83"},
    {"an overlong UTF-8 form is not UTF-8", "a\xC0\xAF", "a\xC3\x80\xC2\xAF"},
};

TEST(TextEncodingTest, GivesUtf8WhateverTheFileWasWrittenIn)
{
    for (const EncodingCase& c : kEncodingCases)
        EXPECT_EQ(toUtf8(c.bytes), c.utf8) << c.name;
}

} // namespace
} // namespace tarnview::media
