/*
 * Checks the text form of a hive in both directions: formatHive against exact text, and parseHive
 * against text that is loosely spaced, damaged or too deep. Trees are built in memory with
 * createKey and setValue and compared as whole HiveKey values. The parser hands back either a tree
 * or a HiveSyntaxError, so the tests for bad text look at the error's line and reason rather than
 * catch an exception.
 */
#include "registry/HiveText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// Text that does not parse is recorded as a failure together with its error, and an empty tree is
// returned so that the calling test can go on to its comparisons.
HiveKey parsed(const std::string& text)
{
    auto result = parseHive(text);
    if (auto* error = std::get_if<HiveSyntaxError>(&result))
        ADD_FAILURE() << error->text() << "\n" << text;
    return std::get_if<HiveKey>(&result) ? std::get<HiveKey>(std::move(result)) : HiveKey();
}

TEST(HiveText, WritesTheDocumentedForm)
{
    HiveKey root;
    // createKey makes the missing levels on the way and returns the deepest one, so this single
    // call accounts for three key lines in the text.
    root.createKey({"Software", "Tarnview", "Startup"})
        .setValue("Open Dir", {ValueType::String, "/home/ann/Films \"2024\"", 0});
    HiveKey& mid = root.createKey({".MID"});
    mid.setValue("", {ValueType::String, "MIDfile", 0});
    mid.setValue("Flags", {ValueType::Number, {}, 42});
    mid.setValue("Path", {ValueType::ExpandString, "$HOME/a\nb", 0});
    // The s suffix keeps all three bytes; as a plain literal the text would end at its leading
    // zero byte and be empty.
    mid.setValue("Blob", {ValueType::Binary, "\x00\xff\x7f"s, 0});

    // Keys appear in the order they were created, not sorted: .MID follows Software. Quotes and
    // the line break are escaped, $HOME is stored unexpanded, and binary data becomes two hex
    // digits a byte.
    EXPECT_EQ(formatHive(root), "tarnview-hive 1\n"
                                "# Tarnview settings. Edit only while no Tarnview is running.\n"
                                "key \"Software\"\n"
                                "key \"Software\" \"Tarnview\"\n"
                                "key \"Software\" \"Tarnview\" \"Startup\"\n"
                                "value \"Open Dir\" string \"/home/ann/Films \\\"2024\\\"\"\n"
                                "key \".MID\"\n"
                                "value \"\" string \"MIDfile\"\n"
                                "value \"Flags\" number 42\n"
                                "value \"Path\" expand \"$HOME/a\\nb\"\n"
                                "value \"Blob\" binary \"00ff7f\"\n"
                                "end\n");
    // An empty root gets no key line, but the header and the end line are still there, so that an
    // empty hive differs from a cut one.
    EXPECT_EQ(formatHive(HiveKey()),
              "tarnview-hive 1\n"
              "# Tarnview settings. Edit only while no Tarnview is running.\n"
              "end\n");
}

TEST(HiveText, ReadsBackEverythingItWrites)
{
    std::string allBytes;
    // The counter is an int because a char could not reach 256. The text gets every byte value,
    // including zero, control characters, quotes and bytes that are not valid UTF-8 in this order.
    for (int byte = 0; byte < 256; ++byte)
        allBytes += static_cast<char>(byte);
    HiveKey root;
    root.setValue("", {ValueType::String, "root default", 0});
    HiveKey& key = root.createKey({"Ünïcode \"quoted\" 日本", "deeper", "deepest"});
    key.setValue("all bytes", {ValueType::String, allBytes, 0});
    key.setValue("expand", {ValueType::ExpandString, allBytes, 0});
    key.setValue("binary", {ValueType::Binary, allBytes, 0});
    key.setValue("empty binary", {ValueType::Binary, "", 0});
    key.setValue("zero", {ValueType::Number, {}, 0});
    key.setValue("largest", {ValueType::Number, {}, 4294967295u});
    key.setValue("back\\slash \"and\" quote", {ValueType::String, "", 0});
    // A key without values must survive the round trip too.
    root.createKey({"empty key"});

    const std::string text = formatHive(root);
    const HiveKey again = parsed(text);
    EXPECT_EQ(again, root);
    // Formatting the parsed tree again must give the same bytes, so a rewrite without a change
    // leaves the text alone.
    EXPECT_EQ(formatHive(again), text);
}

TEST(HiveText, AcceptsCommentsSpacingAndRepeatedKeys)
{
    // Key names match without regard to case, so "a" returns to A, and "A" "b" returns to B below
    // it, instead of creating new keys. Leading zeros do not make a number octal, and hex digits
    // may be of either case.
    const HiveKey root = parsed("\n# a comment\n"
                                "  tarnview-hive\t1\r\n"
                                "key \"A\" \"B\"\r\n"
                                "   # indented comment\n"
                                "value\t\"x\"   string \"1\"\n"
                                "key \"a\"\n"
                                "value \"y\" number 007\n"
                                "key \"A\" \"b\"\n"
                                "value \"z\" binary \"AbCd\"\n"
                                "end\n"
                                "# trailing comment\n\n");
    HiveKey expected;
    expected.createKey({"A", "B"}).setValue("x", {ValueType::String, "1", 0});
    // Both keys were created by the statement above, so findKey cannot give null here or in the
    // next line.
    expected.findKey({"A"})->setValue("y", {ValueType::Number, {}, 7});
    expected.findKey({"A", "B"})->setValue("z", {ValueType::Binary, "\xab\xcd", 0});
    EXPECT_EQ(root, expected);
}

TEST(HiveText, RefusesDamagedText)
{
    const std::string header = "tarnview-hive 1\n";
    const struct {
        const char* title;
        std::string text;
        std::size_t line;
        const char* reason;
    } cases[] = {
        {"empty file", "", 1, "not a Tarnview hive"},
        {"only comments", "# nothing\n", 1, "not a Tarnview hive"},
        {"other file", "[Settings]\nx=1\n", 1, "not a Tarnview hive"},
        {"newer version", "tarnview-hive 2\nend\n", 1, "unsupported hive version \"2\""},
        {"cut short", header + "key \"A\"\n", 3, "end line is missing"},
        {"cut inside a line", header + "key \"A\"\nvalue \"x\" str", 3, "name, a type"},
        {"text after end", header + "end\nkey \"A\"\n", 3, "text after the end line"},
        {"end with extra words", header + "end now\n", 2, "end takes nothing"},
        {"unknown line", header + "keys \"A\"\nend\n", 2, "unknown line kind \"keys\""},
        {"line starting quoted", header + "\"key\"\nend\n", 2, "must start with"},
        {"unquoted key name", header + "key A\nend\n", 2, "key names must be quoted"},
        {"empty key name", header + "key \"A\" \"\"\nend\n", 2, "empty key name"},
        {"backslash in key name", header + "key \"A\\\\B\"\nend\n", 2, "backslash"},
        {"missing quote", header + "key \"A\nend\n", 2, "missing closing quote"},
        {"quote inside a word", header + "key A\"B\"\nend\n", 2, "unexpected character"},
        {"words run together", header + "key \"A\"\"B\"\nend\n", 2, "separated by blanks"},
        {"unknown escape", header + "key \"A\\q\"\nend\n", 2, "unknown escape \\q"},
        {"short hex escape", header + "key \"A\\x4\"\nend\n", 2, "two hex digits"},
        {"raw control character", header + "key \"A\x01\"\nend\n", 2, "control character"},
        {"value before a key", header + "value \"x\" string \"1\"\nend\n", 2, "before any key"},
        {"value without data", header + "key\nvalue \"x\" string\nend\n", 3, "name, a type"},
        {"unquoted value name", header + "key\nvalue x string \"1\"\nend\n", 3, "quoted"},
        {"unknown type", header + "key\nvalue \"x\" dword 1\nend\n", 3, "\"dword\""},
        {"unquoted text", header + "key\nvalue \"x\" string abc\nend\n", 3, "must be quoted"},
        {"number too large", header + "key\nvalue \"x\" number 4294967296\nend\n", 3,
         "0 to 4294967295"},
        {"negative number", header + "key\nvalue \"x\" number -1\nend\n", 3, "0 to"},
        {"quoted number", header + "key\nvalue \"x\" number \"1\"\nend\n", 3, "0 to"},
        {"odd hex", header + "key\nvalue \"x\" binary \"abc\"\nend\n", 3, "hex digits"},
        {"bad hex", header + "key\nvalue \"x\" binary \"zz\"\nend\n", 3, "hex digits"},
        {"value twice", header + "key\nvalue \"X\" number 1\nvalue \"x\" number 2\nend\n", 4,
         "value \"x\" given twice"},
    };
    for (const auto& c : cases) {
        const auto result = parseHive(c.text);
        const auto* error = std::get_if<HiveSyntaxError>(&result);
        if (!error) {
            ADD_FAILURE() << c.title << ": accepted";
            // Without an error there is no line or reason to look at, so the next case follows.
            continue;
        }
        EXPECT_EQ(error->line, c.line) << c.title;
        // The expected reason is only a fragment, so the rest of the wording may change freely.
        EXPECT_NE(error->reason.find(c.reason), std::string::npos)
            << c.title << ": " << error->reason;
    }
}

TEST(HiveText, RefusesPathsDeeperThanTheLimit)
{
    std::string line = "key";
    // With <= the loop runs kMaxKeyDepth + 1 times, which gives a path exactly one level deeper
    // than allowed.
    for (std::size_t level = 0; level <= kMaxKeyDepth; ++level)
        line += " \"k\"";
    const auto result = parseHive("tarnview-hive 1\n" + line + "\nend\n");
    ASSERT_TRUE(std::holds_alternative<HiveSyntaxError>(result));
    EXPECT_NE(std::get<HiveSyntaxError>(result).reason.find("deeper"), std::string::npos);
}

} // namespace
