/*
 * Checks the text helpers, the stored command line and the exception message, mostly with tables
 * of input and expected output. Many inputs are bytes that are not valid UTF-8, since file names
 * may hold such bytes.
 */
#include "rtl/CommandLine.h"
#include "rtl/Exception.h"
#include "rtl/Text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, TrimRemovesCodesBelow33AtBothEnds)
{
    // The NUL case gives its length, as a plain literal would end at the first byte. "\x7f" is
    // split from "a" because the escape would take the "a" as another hex digit. Code 127 stays,
    // and so do the bytes of "é", which are negative where char is signed.
    const struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {" a b ", "a b"},
        {"\t\r\n/x y.avi \x01\x1f", "/x y.avi"},
        {std::string("\0a\0", 3), "a"},
        {"\x7f" "a", "\x7f" "a"},
        {" é ", "é"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Trim(c.in), c.out) << c.in;
}

TEST(Text, AnsiLowerCaseHandlesUtf8)
{
    // Bytes that are not UTF-8 pass through unchanged and the letters after them are still
    // lowered: "BYTES" becomes "bytes" behind \xff\xfe.
    const struct {
        std::string in, out;
    } cases[] = {
        {".AVI", ".avi"},
        {"SONG.MP3", "song.mp3"},
        {"ÉTÉ.WAV", "été.wav"},
        {"ΣΟΦΊΑ", "σοφία"},
        {"Ärger Ölung", "ärger ölung"},
        {"already lower", "already lower"},
        {"bad \xff\xfe BYTES", "bad \xff\xfe bytes"},
        {"cut \xc3", "cut \xc3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnsiLowerCase(c.in), c.out) << c.in;
}

TEST(Text, IsUtf8AcceptsOnlyWellFormedText)
{
    const struct {
        std::string bytes;
        bool utf8;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"ä 日本 \xf0\x9f\x8e\xac", true},
        {"caf\xe9", false},             // Latin-1
        {"\xc0\x80", false},             // an overlong NUL
        {"\xed\xa0\x80", false},         // a surrogate
        {"\xf4\x90\x80\x80", false},     // past U+10FFFF
        {"cut \xe2\x82", false},          // cut short
        {"\x80 alone", false},            // a continuation byte first
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsUtf8(c.bytes), c.utf8) << c.bytes;
}

TEST(Text, AppendUtf8WritesEachLength)
{
    std::string text;
    // One character for each UTF-8 length, from one byte for "A" to four for U+1F3AC.
    for (const char32_t code : {U'A', U'é', U'日', U'\U0001F3AC'})
        AppendUtf8(text, code);
    EXPECT_EQ(text, "Aé日\xf0\x9f\x8e\xac");
    EXPECT_TRUE(IsUtf8(text));
}

TEST(CommandLine, CountsArgumentsAfterTheProgram)
{
    SetCommandLine({"tarnview", "/My Movies/a", "b.avi"});
    EXPECT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(0), "tarnview");
    EXPECT_EQ(ParamStr(1), "/My Movies/a");
    EXPECT_EQ(ParamStr(2), "b.avi");
    // An index outside the list, above or below, gives an empty text and no error.
    EXPECT_EQ(ParamStr(3), "");
    EXPECT_EQ(ParamStr(-1), "");

    SetCommandLine({"tarnview"});
    EXPECT_EQ(ParamCount(), 0);
    // Without even a program name the count is 0, not -1.
    SetCommandLine(std::vector<std::string>{});
    EXPECT_EQ(ParamCount(), 0);
}

TEST(ExceptionTest, CarriesItsMessage)
{
    try {
        throw Exception("No MCI device open");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "No MCI device open");
    }
}

} // namespace
