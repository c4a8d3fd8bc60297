/*
 * Runs scripts of registry calls against a TRegistry and checks what each call returns, reads back
 * or throws. A script is a list of small step structs held in a variant; the test walks the list
 * once and picks the call and the check from the step's type. The steps share one registry object,
 * so the selected root and the open key carry over from step to step and their order matters. Some
 * steps use a second, short-lived object to change the same root in between, and a script may
 * start from a planted hive file. Each script becomes a test named after its title.
 */
#include "TempConfigHome.h"

#include "registry/RegistryError.h"
#include "registry/TRegistry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <variant>

namespace {

using namespace std::string_literals;

// One call on the registry object under test and its expected outcome.
struct SetRoot {
    HKEY root;
};
struct ExpectRoot {
    HKEY root;
};
struct Open {
    std::string name;
    bool canCreate;
    // What OpenKey must return. On false the key open before stays open, as the read of "v" after
    // the failed "Missing" shows.
    bool opens;
};
struct Read {
    std::string name;
    // Empty for a missing value, for an unset default, and when no key is open or the open one was
    // deleted: none of these raise.
    std::string text;
};
struct Write {
    std::string name;
    std::string text;
};
struct ReadNumber {
    std::string name;
    // Empty when the value is missing or of another kind; unlike with ReadString, a wrong kind
    // raises nothing.
    std::optional<std::uint32_t> number;
};
struct WriteNumber {
    std::string name;
    std::uint32_t number;
};
struct Delete {
    std::string name;
    // False for a missing key and for the empty name, which would be the open key itself.
    bool deletes;
};
struct Close {};
struct KeyNames {
    // Direct subkeys only, compared in order: deep\er is made below A\alpha, so listing A gives
    // just Zeta and alpha.
    std::vector<std::string> names;
};
// The call raises a RegistryError with this message.
struct ReadRaises {
    std::string name;
    std::string message;
};
struct WriteRaises {
    std::string name;
    std::string message;
};
// A second registry object (another player) changes the same root meanwhile.
struct OtherWrites {
    // Taken from the root, whichever key the object under test has open, and created if missing.
    std::string key;
    std::string name;
    std::string text;
};
struct OtherDeletes {
    std::string key;
};

using Step = std::variant<SetRoot, ExpectRoot, Open, Read, Write, ReadNumber, WriteNumber, Delete,
                          Close, KeyNames, ReadRaises, WriteRaises, OtherWrites, OtherDeletes>;

struct ScriptCase {
    // Also the source of the test's name. GoogleTest refuses duplicate names, so two titles must
    // differ in more than punctuation.
    const char* title;
    std::vector<Step> steps;
    // Planted as current-user.hive before the script runs.
    std::optional<std::string> hive = std::nullopt;
};

// Planted as a file because no step can write the binary and expand kinds. It has to stay above
// kScripts, which copies it: both are initialised in order of definition.
const std::string kTypedValues = "tarnview-hive 1\n"
                                 "key \"Software\" \"Tarnview\" \"Startup\"\n"
                                 "value \"Open Dir\" number 7\n"
                                 "value \"Blob\" binary \"00ff\"\n"
                                 "value \"Path\" expand \"$HOME/films\"\n"
                                 "end\n";

const std::string kOpenCommand = "c:\\windows\\Tarnview.exe %1";

// A key name is taken below the open key, or from the root when none is open or it starts with a
// backslash. After A, B and Close, "A\B" opens; "B" then fails, since it would mean A\B\B. Close
// drops the key, so the next "B" is looked for at the root and fails too. The empty name means the
// open key, or the root after Close; a root has to be opened that way before it can be written.
// Delete takes the whole branch: once "shell" is gone, Shell\Open\Command cannot be opened either.
const ScriptCase kScripts[] = {
    {"a new object works below the current user with no key open",
     {ExpectRoot{HKEY_CURRENT_USER}, Read{"Open Dir", ""},
      WriteRaises{"Open Dir", "Failed to set data for 'Open Dir'"}}},
    {"keys opened one level at a time with creation keep the value",
     {Open{"Software", true, true}, Open{"Tarnview", true, true}, Open{"Startup", true, true},
      Write{"Open Dir", "/home/ann/films"}, Close{},
      Open{"Software\\Tarnview\\Startup", false, true}, Read{"Open Dir", "/home/ann/films"}}},
    {"opening a missing key without creation fails and keeps the open key",
     {Open{"Software", true, true}, Write{"v", "1"}, Open{"Missing", false, false},
      Read{"v", "1"}}},
    {"names are taken below the open key",
     {Open{"A", true, true}, Open{"B", true, true}, Close{}, Open{"A\\B", false, true},
      Open{"B", false, false}, Close{}, Open{"B", false, false}}},
    {"the empty name opens the base key itself",
     {SetRoot{HKEY_CLASSES_ROOT}, Open{"", false, true}, Write{"", "root default"},
      Open{".AVI", true, true}, Write{"", "avifile"}, Open{"", false, true}, Read{"", "avifile"},
      Close{}, Open{"", false, true}, Read{"", "root default"}}},
    {"a leading backslash starts at the root",
     {Open{"A", true, true}, Open{"\\B", true, true}, Close{}, Open{"B", false, true},
      Open{"\\A", false, true}, Open{"A", false, false}}},
    {"empty levels in a key name are refused",
     {Open{"A\\\\B", true, false}, Open{"A\\", true, false}, Open{"\\\\A", true, false},
      Open{"A", false, false}}},
    {"key and value names compare without regard to case",
     {Open{"Shell", true, true}, Write{"Open Dir", "1"}, Read{"open dir", "1"},
      Write{"OPEN DIR", "2"}, Read{"Open Dir", "2"}, Close{}, Open{"SHELL", false, true}, Close{},
      Open{"Ärger", true, true}, Close{}, Open{"äRGER", false, true}}},
    {"DeleteKey(\"shell\") removes the key created as Shell with all below it",
     {SetRoot{HKEY_CLASSES_ROOT}, Open{".AVI", true, true}, Open{"Shell", true, true},
      Open{"Open", true, true}, Open{"Command", true, true}, Write{"", kOpenCommand}, Close{},
      Open{"", false, true}, Open{".AVI", true, true}, Delete{"shell", true},
      Open{"Shell", false, false}, Open{"Shell\\Open\\Command", false, false},
      Delete{"shell", false}, Write{"", "avifile"}, Read{"", "avifile"}}},
    {"GetKeyNames lists the open key's subkeys in the order they were made",
     {KeyNames{{}}, Open{"A", true, true}, KeyNames{{}}, Open{"Zeta", true, true}, Close{},
      Open{"A\\alpha", true, true}, Open{"deep\\er", true, true}, Close{}, Open{"a", false, true},
      KeyNames{{"Zeta", "alpha"}}, OtherDeletes{"A\\Zeta"}, KeyNames{{"alpha"}}, OtherDeletes{"A"},
      KeyNames{{}}}},
    {"DeleteKey of nothing, or of the base key itself, deletes nothing",
     {Open{"A", true, true}, Delete{"", false}, Delete{"Missing", false}, Close{},
      Open{"A", false, true}}},
    {"a missing value and an unset default value read as empty text",
     {Open{"K", true, true}, Read{"nothing", ""}, Read{"", ""}, Write{"", "d"}, Read{"", "d"},
      Read{"nothing", ""}}},
    {"values that are not strings raise; WriteString replaces them",
     {Open{"Software\\Tarnview\\Startup", false, true},
      ReadRaises{"Open Dir", "Invalid data type for 'Open Dir'"},
      ReadRaises{"Blob", "Invalid data type for 'Blob'"}, Read{"Path", "$HOME/films"},
      Write{"Open Dir", "/tmp"}, Read{"Open Dir", "/tmp"}, Write{"Blob", ""}, Read{"Blob", ""}},
     kTypedValues},
    {"numbers are kept as numbers; any other value, or none, reads as no number",
     {Open{"Software\\Tarnview\\Startup", false, true}, ReadNumber{"Open Dir", 7},
      ReadNumber{"Blob", std::nullopt}, ReadNumber{"Path", std::nullopt},
      ReadNumber{"missing", std::nullopt}, WriteNumber{"Volume", 4294967295u},
      ReadNumber{"Volume", 4294967295u}, ReadRaises{"Volume", "Invalid data type for 'Volume'"},
      WriteNumber{"Path", 45}, ReadNumber{"path", 45}, Close{}, ReadNumber{"Volume", std::nullopt}},
     kTypedValues},
    {"selecting a root closes the open key",
     {Open{"A", true, true}, Write{"v", "cu"}, SetRoot{HKEY_CLASSES_ROOT},
      ExpectRoot{HKEY_CLASSES_ROOT}, Read{"v", ""}, WriteRaises{"v", "Failed to set data for 'v'"},
      Open{"A", false, false}, SetRoot{HKEY_CURRENT_USER}, Open{"A", false, true},
      Read{"v", "cu"}}},
    {"CloseKey keeps the root selected",
     {SetRoot{HKEY_CLASSES_ROOT}, Open{"X", true, true}, Close{}, ExpectRoot{HKEY_CLASSES_ROOT},
      Open{"X", false, true}}},
    {"text of any kind is kept exactly",
     {Open{"Päth \"x\" é", true, true}, Write{"quote\"back\\slash", "a\nb\r\tc\"d\\e ü 日本"},
      Write{"nul", "a\0b\x7f\xff"s}, Close{}, Open{"päth \"X\" É", false, true},
      Read{"quote\"back\\slash", "a\nb\r\tc\"d\\e ü 日本"}, Read{"nul", "a\0b\x7f\xff"s}}},
    {"changes by another object are seen at once",
     {Open{"A", true, true}, OtherWrites{"A", "v", "from the other"}, Read{"v", "from the other"},
      Write{"w", "mine"}, OtherWrites{"A", "v", "again"}, Read{"v", "again"}, Read{"w", "mine"}}},
    {"a key deleted by another object can no longer be read, written or opened below",
     {Open{"A", true, true}, Write{"v", "1"}, OtherDeletes{"A"}, Read{"v", ""},
      WriteRaises{"v", "Failed to set data for 'v'"}, Open{"B", true, false}, Close{},
      Open{"A", false, false}}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ScriptCase's namespace;
// without it a failure would print the struct's raw bytes.
void PrintTo(const ScriptCase& script, std::ostream* out)
{
    *out << script.title;
}

class RegistryScript : public ::testing::TestWithParam<ScriptCase> {
protected:
    // GoogleTest makes a new fixture for each script, so this home is in place before the registry
    // object and no script shares it with another.
    TempConfigHome m_home;
};

std::string describe(const Step& step)
{
    // The lambda is compiled once per step type, and if constexpr drops the branches whose fields
    // that type lacks. SetRoot, ExpectRoot and Close end up in the last one.
    return std::visit(
        [](const auto& s) -> std::string {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Open>)
                return "OpenKey(\"" + s.name + "\", " + (s.canCreate ? "true" : "false") + ")";
            else if constexpr (std::is_same_v<T, Read> || std::is_same_v<T, ReadRaises>)
                return "ReadString(\"" + s.name + "\")";
            else if constexpr (std::is_same_v<T, Write> || std::is_same_v<T, WriteRaises>)
                return "WriteString(\"" + s.name + "\")";
            else if constexpr (std::is_same_v<T, ReadNumber>)
                return "ReadNumber(\"" + s.name + "\")";
            else if constexpr (std::is_same_v<T, WriteNumber>)
                return "WriteNumber(\"" + s.name + "\")";
            else if constexpr (std::is_same_v<T, KeyNames>)
                return "GetKeyNames()";
            else if constexpr (std::is_same_v<T, Delete>)
                return "DeleteKey(\"" + s.name + "\")";
            else if constexpr (std::is_same_v<T, OtherWrites> || std::is_same_v<T, OtherDeletes>)
                return "another object on \"" + s.key + "\"";
            else
                return "root or close";
        },
        step);
}

TEST_P(RegistryScript, GivesTheDocumentedResults)
{
    const ScriptCase& script = GetParam();
    SCOPED_TRACE(script.title);
    if (script.hive)
        m_home.writeHive("current-user.hive", *script.hive);
    TRegistry registry;
    std::size_t number = 0;
    for (const Step& step : script.steps) {
        // Lives to the end of this pass, so a failure inside the visit names the step, counted
        // from 1, and its call.
        SCOPED_TRACE("step " + std::to_string(++number) + ": " + describe(step));
        // A new step type needs a branch here: the chain has no final else, so without one its
        // steps would do nothing and the script would still pass.
        std::visit(
            [&](const auto& s) {
                using T = std::decay_t<decltype(s)>;
                if constexpr (std::is_same_v<T, SetRoot>) {
                    registry.SetRootKey(s.root);
                } else if constexpr (std::is_same_v<T, ExpectRoot>) {
                    EXPECT_EQ(registry.RootKey(), s.root);
                } else if constexpr (std::is_same_v<T, Open>) {
                    EXPECT_EQ(registry.OpenKey(s.name, s.canCreate), s.opens);
                } else if constexpr (std::is_same_v<T, Read>) {
                    EXPECT_EQ(registry.ReadString(s.name), s.text);
                } else if constexpr (std::is_same_v<T, Write>) {
                    EXPECT_NO_THROW(registry.WriteString(s.name, s.text));
                } else if constexpr (std::is_same_v<T, ReadNumber>) {
                    EXPECT_EQ(registry.ReadNumber(s.name), s.number);
                } else if constexpr (std::is_same_v<T, WriteNumber>) {
                    EXPECT_NO_THROW(registry.WriteNumber(s.name, s.number));
                } else if constexpr (std::is_same_v<T, Delete>) {
                    EXPECT_EQ(registry.DeleteKey(s.name), s.deletes);
                } else if constexpr (std::is_same_v<T, Close>) {
                    registry.CloseKey();
                } else if constexpr (std::is_same_v<T, KeyNames>) {
                    EXPECT_EQ(registry.GetKeyNames(), s.names);
                } else if constexpr (std::is_same_v<T, ReadRaises>) {
                    // Caught by hand because EXPECT_THROW checks the type alone and the message
                    // matters here too. An exception of another type is not caught and fails the
                    // test.
                    try {
                        registry.ReadString(s.name);
                        ADD_FAILURE() << "no error raised";
                    } catch (const RegistryError& error) {
                        EXPECT_EQ(error.Message(), s.message);
                    }
                } else if constexpr (std::is_same_v<T, WriteRaises>) {
                    try {
                        registry.WriteString(s.name, "x");
                        ADD_FAILURE() << "no error raised";
                    } catch (const RegistryError& error) {
                        EXPECT_EQ(error.Message(), s.message);
                    }
                } else if constexpr (std::is_same_v<T, OtherWrites>) {
                    TRegistry other;
                    // A new object starts at HKEY_CURRENT_USER, as the first script checks;
                    // without this line the change would miss the root of a script that selected
                    // another.
                    other.SetRootKey(registry.RootKey());
                    // On failure ASSERT_TRUE returns from the lambda only, so the write is skipped
                    // but the next step still runs.
                    ASSERT_TRUE(other.OpenKey(s.key, true));
                    other.WriteString(s.name, s.text);
                } else if constexpr (std::is_same_v<T, OtherDeletes>) {
                    TRegistry other;
                    other.SetRootKey(registry.RootKey());
                    // No key is opened first, so the name counts from the root. The key must
                    // exist, which catches a mistyped script.
                    ASSERT_TRUE(other.DeleteKey(s.key));
                }
            },
            step);
    }
}

// "a key deleted by another object" → "AKeyDeletedByAnotherObject".
std::string testName(const char* title)
{
    std::string name;
    bool startWord = true;
    for (const char* c = title; *c; ++c) {
        // GoogleTest allows only letters, digits and underscores in a parameter's name. The cast
        // is needed because isalnum() is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(*c))) {
            startWord = true;
            continue;
        }
        // Only the first letter of a word changes, so "GetKeyNames lists" becomes
        // "GetKeyNamesLists".
        name += startWord ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
        startWord = false;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Rules, RegistryScript, ::testing::ValuesIn(kScripts),
                         [](const auto& test) { return testName(test.param.title); });

// Checked at compile time: dropping Exception as a base breaks the build here, before a handler
// written for Exception could miss a registry error.
static_assert(std::is_base_of_v<Exception, RegistryError>);

} // namespace
