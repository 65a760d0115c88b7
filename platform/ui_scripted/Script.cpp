/*
 * Turns text with one action per line into steps and plays them on a ScriptTarget. Load reads the
 * text within a size and a time limit and passes it to Parse, which splits each line into words,
 * looks up its verb and checks its arguments, so that a bad number, key or path is reported with
 * its line before a step runs. Run then takes the kept steps in order, hands each to RunStep and
 * stops at the first failure. Loading and running share NumberKindOf, Argument and the small
 * parsers, so both read a word in the same way.
 */
#include "platform/ui_scripted/Script.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "platform/ui/DisplayText.h"

namespace plat::scripted {
namespace {

// Splits a line into words; quoted strings keep their blanks; '#' outside quotes ends the line.
bool Tokenize(const std::string& line, std::vector<std::string>& words, std::vector<bool>& quoted,
              std::string& error) {
    // The two lists grow together, one entry per word. Later checks need the flag: 129 is a
    // template id, while "129" in quotes is a caption.
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '#')
            break;
        if (c == '"') {
            std::string word;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    word += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
                    continue;
                }
                if (d == '"') {
                    closed = true;
                    break;
                }
                word += d;
            }
            if (!closed) {
                error = "unterminated string";
                return false;
            }
            // The closing quote ends the word even without a blank after it: "a"b gives two words,
            // a quoted and an unquoted one. An empty string still counts as a word.
            words.push_back(word);
            quoted.push_back(true);
            continue;
        }
        size_t start = i;
        // A bare word also ends at '#', so click 10#ok is read as click and 10. A quote inside a
        // bare word has no special meaning.
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#')
            ++i;
        words.push_back(line.substr(start, i - start));
        quoted.push_back(false);
    }
    return true;
}

// A number of the language and the range of what it means: ids travel in 16 bits (a command's id
// is the low word of its message), a time-out in milliseconds must fit a DWORD.
struct NumberKind {
    const char* noun;
    const char* unit;  // "" or " s", " ms"
    // Both bounds are inclusive and in the unit the script uses. They are wider than int so that a
    // value can be compared before it is narrowed.
    long long low;
    long long high;
};
constexpr NumberKind kControlId{"control id", "", 0, 0xFFFF};
// Starts at 1 because a WindowMatch with template id 0 is matched by its caption.
constexpr NumberKind kTemplateId{"template id", "", 1, 0xFFFF};
constexpr NumberKind kCommandId{"command id", "", 1, 0xFFFF};
// The top is 4294967 s: times 1000 that is 4294967000, which still fits 32 bits, while 4294968 s
// would not. Zero is excluded because the driver takes a limit of 0 as its default limit.
constexpr NumberKind kTimeout{"time-out", " s", 1, UINT32_MAX / 1000};
constexpr NumberKind kSleep{"sleep", " ms", 0, INT_MAX};
constexpr NumberKind kIndex{"index", "", 0, INT_MAX};
constexpr NumberKind kCheckState{"check state", "", 0, 2};
constexpr NumberKind kFunctionKey{"function key", "", 1, 12};
constexpr NumberKind kInteger{"number", "", INT_MIN, INT_MAX};
constexpr NumberKind kBitmapId{"bitmap id", "", 0, 0xFFFF};

// A number out of range is kept apart from a word that is no number, so that wait window 70000 is
// reported as a bad template id instead of being searched for as a caption.
enum class Reading { NotANumber, OutOfRange, Ok };

// A whole number, decimal or 0x hexadecimal with an optional sign, taken on its full value.
Reading ReadNumber(const std::string& word, const NumberKind& kind, int& out) {
    // Index of the first character after an optional sign.
    size_t digits = word.size() > 0 && (word[0] == '+' || word[0] == '-') ? 1 : 0;
    int base = 10;
    // The prefix counts only when something follows it. A bare 0x stays decimal and then fails on
    // its x. A leading zero does not mean octal: 010 is ten.
    if (word.size() > digits + 2 && word[digits] == '0' &&
        (word[digits + 1] == 'x' || word[digits + 1] == 'X'))
        base = 16;
    const size_t first = base == 16 ? digits + 2 : digits;
    if (first >= word.size())
        return Reading::NotANumber;
    // Every character is checked beforehand because strtoll stops quietly at the first one it
    // cannot use and would read 12ab as 12.
    for (size_t i = first; i < word.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(word[i]);
        if (!(base == 16 ? std::isxdigit(c) : std::isdigit(c)))
            return Reading::NotANumber;
    }
    // strtoll reports an overflow through errno but does not reset it on success, so an old ERANGE
    // has to be cleared first. A number too long even for long long then counts as out of range.
    errno = 0;
    const long long value = std::strtoll(word.c_str(), nullptr, base);
    if (errno == ERANGE || value < kind.low || value > kind.high)
        return Reading::OutOfRange;
    // The ranges of all kinds lie within int, so the cast loses nothing. For the other two
    // outcomes the caller's value stays as it was.
    out = static_cast<int>(value);
    return Reading::Ok;
}

Result Fail(const std::string& message) {
    return Result::Fail(message);
}

Result Number(const std::string& word, const NumberKind& kind, int& out) {
    switch (ReadNumber(word, kind, out)) {
    case Reading::Ok:
        return {};
    case Reading::OutOfRange:
        // For example, timeout 0 gives: time-out 0 s is out of range (1 to 4294967 s).
        return Fail(std::string(kind.noun) + " " + word + kind.unit + " is out of range (" +
                    std::to_string(kind.low) + " to " + std::to_string(kind.high) + kind.unit + ")");
    case Reading::NotANumber:
        break;
    }
    return Fail(std::string(kind.noun) + " \"" + word + "\" is not a number");
}

struct KeyName {
    const char* name;
    UINT key;
};
// Compared without regard to case and tried before function keys and single characters. Some keys
// have two names.
const KeyName kKeys[] = {{"Enter", VK_RETURN},  {"Return", VK_RETURN}, {"Escape", VK_ESCAPE},
                         {"Esc", VK_ESCAPE},    {"Tab", VK_TAB},       {"Space", VK_SPACE},
                         {"Up", VK_UP},         {"Down", VK_DOWN},     {"Left", VK_LEFT},
                         {"Right", VK_RIGHT},   {"Home", VK_HOME},     {"End", VK_END},
                         {"Delete", VK_DELETE}, {"Insert", VK_INSERT}, {"Backspace", VK_BACK},
                         {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}};

// "Ctrl+Shift+N", "Enter", "F6", "A".
bool ParseKey(const std::string& text, UINT& key, UINT& modifiers) {
    // Takes modifiers off the front until no separating plus is left, then looks up the rest. On
    // failure the modifiers read so far may already be set, so the caller must check the result
    // before using them.
    modifiers = 0;
    std::string rest = text;
    for (;;) {
        size_t plus = rest.find('+');
        // A plus at the very end is not a separator. Ctrl+Shift+N goes round twice and leaves N
        // with both modifiers; Ctrl+ is left whole, matches no key and is refused.
        if (plus == std::string::npos || plus == rest.size() - 1)
            break;
        CString mod(rest.substr(0, plus).c_str());
        if (mod.CompareNoCase("ctrl") == 0 || mod.CompareNoCase("control") == 0)
            modifiers |= KeyModControl;
        else if (mod.CompareNoCase("shift") == 0)
            modifiers |= KeyModShift;
        else if (mod.CompareNoCase("alt") == 0)
            modifiers |= KeyModAlt;
        else
            return false;
        rest = rest.substr(plus + 1);
    }
    for (const KeyName& k : kKeys) {
        if (CString(rest.c_str()).CompareNoCase(k.name) == 0) {
            key = k.key;
            return true;
        }
    }
    // F alone is passed on to the letters below. F6 gives VK_F1 + 5; F13 is outside the range of
    // kFunctionKey and ends as an unknown key.
    if ((rest[0] == 'F' || rest[0] == 'f') && rest.size() > 1) {
        int n = 0;
        if (ReadNumber(rest.substr(1), kFunctionKey, n) == Reading::Ok) {
            key = VK_F1 + static_cast<UINT>(n - 1);
            return true;
        }
    }
    // The virtual-key codes of letters and digits are their upper-case ASCII codes. Both a and A
    // give the same key, and neither adds Shift.
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        key = static_cast<UINT>(std::toupper(static_cast<unsigned char>(rest[0])));
        return true;
    }
    return false;
}

// The arguments that are numbers: one kind for each of the first two (null: not a number).
// "wait" and "expect" depend on their first word (NumberKindOf).
struct Verb {
    const char* name;
    // Counts the words after the verb. Parse enforces the limits, and the code below relies on
    // them when it uses words[0] or words[1] without a test of its own.
    size_t minArgs;
    size_t maxArgs;
    const NumberKind* numbers[2];
};
// A verb added here also needs its branch in RunStep. Names are matched exactly, in lower case.
const Verb kVerbs[] = {{"wait", 1, 3, {}},
                       {"answer", 1, 1, {}},
                       {"click", 1, 1, {&kControlId}},
                       {"type", 2, 2, {&kControlId}},
                       {"select", 2, 2, {&kControlId, &kIndex}},
                       {"check", 2, 2, {&kControlId, &kCheckState}},
                       {"spin", 2, 2, {&kControlId, &kInteger}},
                       {"focus", 1, 1, {&kControlId}},
                       {"key", 1, 2, {nullptr, &kControlId}},
                       {"next", 0, 0, {}},
                       {"back", 0, 0, {}},
                       {"finish", 0, 0, {}},
                       {"cancel", 0, 0, {}},
                       {"close", 0, 0, {}},
                       {"expect", 2, 4, {}},
                       {"save-as", 1, 1, {}},
                       {"timeout", 1, 1, {&kTimeout}},
                       {"sysmenu", 1, 1, {&kCommandId}},
                       {"menu", 1, 1, {&kCommandId}},
                       {"sleep", 1, 1, {&kSleep}},
                       {"on", 4, 4, {}},
                       {"bench", 1, 64, {}}};

const Verb* FindVerb(const std::string& name) {
    for (const Verb& v : kVerbs)
        if (name == v.name)
            return &v;
    return nullptr;
}

// A wizard button as "expect button" names it, and its control id.
struct WizardButtonName {
    const char* name;
    int controlId;
};
constexpr WizardButtonName kWizardButtons[] = {{"back", static_cast<int>(ID_WIZBACK)},
                                               {"next", static_cast<int>(ID_WIZNEXT)},
                                               {"finish", static_cast<int>(ID_WIZFINISH)},
                                               {"cancel", IDCANCEL}};

const WizardButtonName* FindWizardButton(const std::string& name) {
    for (const WizardButtonName& b : kWizardButtons)
        if (name == b.name)
            return &b;
    return nullptr;
}

// expect exit <code> | caption "<text>" | text|contains <id> "<text>" | item <id> <index> "<text>"
// | enabled|visible|checked|selection|count <id> <value> | button <name> <0|1> | button <name> "<text>"
const NumberKind* ExpectNumberKind(const std::string& what, size_t index) {
    // The index counts the words after expect, and 0 is the word that says what is expected. In
    // expect item 1005 2 "Low", argument 1 is a control id, argument 2 an index and argument 3
    // plain text.
    if (what == "exit")
        return index == 1 ? &kInteger : nullptr;
    if (what == "caption")
        return nullptr;
    if (what == "button")
        return nullptr;  // its name, then a state or a text (ExpectButton)
    if (index == 1)
        return &kControlId;
    if (what == "item")
        return index == 2 ? &kIndex : nullptr;
    // The expected text stays a text even when it looks like a number, as in expect text 1005 42.
    if (what == "text" || what == "contains")
        return nullptr;
    // A word that is not a known expectation also ends up here; RunExpect refuses it when the step
    // runs.
    return index == 2 ? &kInteger : nullptr;
}

// The argument that names a control in the steps that read one: a control id, or a path into a
// control's children (ControlPath.h).
bool NamesControl(const ScriptStep& step, size_t index) {
    // Only argument 1 can name a control, and the test for an empty list protects the uses of
    // words[0] below.
    if (index != 1 || step.words.empty())
        return false;
    if (step.verb == "wait")
        return step.words[0] == "bitmap";
    return step.verb == "expect" && step.words[0] != "exit" && step.words[0] != "caption";
}

// What the step's argument `index` is as a number; null when it is not one. The template id of
// "wait window" and "wait gone" is one only when the word is an unquoted number (else a caption).
const NumberKind* NumberKindOf(const ScriptStep& step, size_t index) {
    // Has to come first: a path stands where a control id could, and treating it as a number would
    // make it fail as one.
    if (NamesControl(step, index) && index < step.words.size() && ControlPath::IsPath(step.words[index]))
        return nullptr;
    if (step.verb == "wait" && step.words[0] == "bitmap")
        return index == 1 ? &kControlId : index == 2 ? &kBitmapId : nullptr;
    if (step.verb == "wait") {
        const bool window = step.words[0] == "window" || step.words[0] == "gone";
        int unused = 0;
        // Only NotANumber turns the word into a caption. A number out of range keeps its kind, so
        // that Argument can report the range.
        if (!window || index != 1 || index >= step.words.size() || step.quoted[1] ||
            ReadNumber(step.words[1], kTemplateId, unused) == Reading::NotANumber)
            return nullptr;
        return &kTemplateId;
    }
    if (step.verb == "expect")
        return ExpectNumberKind(step.words[0], index);
    const Verb* verb = FindVerb(step.verb);
    // The table describes two arguments, so any later one is not a number.
    return verb && index < 2 ? verb->numbers[index] : nullptr;
}

// The step's argument `index`, a number of its kind.
Result Argument(const ScriptStep& step, size_t index, int& out) {
    // Both a missing argument and one that is not a number lead to the same message, which counts
    // arguments from 1.
    const NumberKind* kind = index < step.words.size() ? NumberKindOf(step, index) : nullptr;
    if (!kind)
        return Fail(step.verb + " needs a number as its argument " + std::to_string(index + 1));
    return Number(step.words[index], *kind, out);
}

// "wait bitmap <control> <bitmap id>" takes both; the other waits one word at most.
bool CheckWaitArguments(const ScriptStep& step, std::string& why) {
    if (step.verb != "wait")
        return true;
    // wait bitmap needs exactly three words, itself included; the other waits take one or two.
    // Whether the first word is a known wait is decided in RunWait.
    const size_t words = step.words[0] == "bitmap" ? 3 : 2;
    if (step.words.size() == words || (words == 2 && step.words.size() < 2))
        return true;
    why = "wrong number of arguments for \"wait " + step.words[0] + "\"";
    return false;
}

// "expect button <name> 0|1|"<text>"" names a wizard button and a state or a text.
bool CheckButtonExpectation(const ScriptStep& step, std::string& why) {
    if (step.words.size() != 3) {
        why = "expect button needs a button (back, next, finish, cancel) and 0, 1 or a quoted text";
        return false;
    }
    if (!FindWizardButton(step.words[1])) {
        why = "\"" + step.words[1] + "\" is not a wizard button (back, next, finish, cancel)";
        return false;
    }
    // The quotes decide the meaning: an unquoted 1 asks whether the button can be pressed, while
    // "1" is compared with the text it shows.
    if (!step.quoted[2] && step.words[2] != "0" && step.words[2] != "1") {
        why = "expect button takes 0 (cannot be pressed), 1 (can be pressed) or a quoted text";
        return false;
    }
    return true;
}

// Every number of a step lies within the range of what it means, a control path leads somewhere
// and a key is a key.
bool CheckArguments(const ScriptStep& step, std::string& why) {
    if (!CheckWaitArguments(step, why))
        return false;
    // Paths need a pass of their own, since NumberKindOf returns null for them and the loop over
    // the numbers skips them.
    for (size_t i = 0; i < step.words.size(); ++i) {
        ControlPath path;
        if (NamesControl(step, i) && ControlPath::IsPath(step.words[i]) &&
            !ControlPath::Parse(step.words[i], path, why))
            return false;
    }
    for (size_t i = 0; i < step.words.size(); ++i) {
        int unused = 0;
        if (!NumberKindOf(step, i))
            continue;
        if (Result r = Argument(step, i, unused); !r) {
            why = r.error();
            return false;
        }
    }
    if (step.verb == "expect" && step.words[0] == "button")
        return CheckButtonExpectation(step, why);
    // The bench's channel takes one line.
    for (const std::string& word : step.words) {
        // A quoted string can bring in a line break through \n, which would split the command in
        // two. The cast keeps bytes from 0x80 up, such as those of UTF-8 letters, from comparing
        // as negative and being taken for control characters.
        const bool control = std::any_of(word.begin(), word.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
        });
        if (step.verb == "bench" && control) {
            why = "a bench command is one line of printable text";
            return false;
        }
    }
    UINT key = 0, modifiers = 0;
    // Only the verdict matters here; RunStep parses the key again when it is needed.
    if (step.verb == "key" && !ParseKey(step.words[0], key, modifiers)) {
        why = "\"" + step.words[0] + "\" is not a key";
        return false;
    }
    return true;
}

// The control a step reads: an id or a path.
Result ControlArgument(const ScriptStep& step, size_t index, ControlPath& path) {
    // Accepts both ways of naming a control. A plain id becomes a path without steps, which is how
    // RunExpect tells the two apart.
    if (index < step.words.size() && ControlPath::IsPath(step.words[index])) {
        std::string why;
        if (!ControlPath::Parse(step.words[index], path, why))
            return Fail(why);
        return {};
    }
    int id = 0;
    if (Result r = Argument(step, index, id); !r)
        return r;
    path = ControlPath(id);
    return {};
}

// wait bitmap <control> <bitmap id>: until the bitmap button shows that bitmap, for the lamps
// that a program changes on a timer.
Result RunWaitBitmap(ScriptTarget& target, const ScriptStep& step, DWORD timeoutMs) {
    ControlPath path;
    if (Result r = ControlArgument(step, 1, path); !r)
        return r;
    int want = 0;
    if (Result r = Argument(step, 2, want); !r)
        return r;
    return target.WaitBitmap(path, static_cast<UINT>(want), timeoutMs);
}

// "wait window 129", "wait gone \"Please wait.\"": a template id, or a caption when quoted or
// not a number.
Result WindowArgument(const ScriptStep& step, WindowMatch& window) {
    // The check at load lets wait window pass without a second word, so it is caught here.
    if (step.words.size() < 2)
        return Fail("wait " + step.words[0] + " needs a caption or a template id");
    // No number kind means a caption: the word was quoted or is not a number. Exactly one of the
    // two fields of the match is set.
    if (!NumberKindOf(step, 1)) {
        window.caption = step.words[1];
        return {};
    }
    int templateId = 0;
    if (Result r = Argument(step, 1, templateId); !r)
        return r;
    window.templateId = static_cast<UINT>(templateId);
    return {};
}

Result RunWait(ScriptTarget& target, const ScriptStep& step, DWORD timeoutMs) {
    const std::string& what = step.words[0];
    if (what == "window" || what == "gone") {
        WindowMatch window;
        if (Result r = WindowArgument(step, window); !r)
            return r;
        return what == "window" ? target.WaitWindow(window, timeoutMs) : target.WaitGone(window, timeoutMs);
    }
    // Without a text the target gets an empty string, which ModelScriptTarget passes on as no
    // condition on the box's text.
    if (what == "box")
        return target.WaitBox(step.words.size() > 1 ? step.words[1] : std::string(), timeoutMs);
    if (what == "idle")
        return target.WaitIdle(timeoutMs);
    if (what == "exit")
        return target.WaitExit(timeoutMs);
    if (what == "save-as")
        return target.WaitFileDialog(timeoutMs);
    if (what == "bitmap")
        return RunWaitBitmap(target, step, timeoutMs);
    return Fail("unknown wait \"" + what + "\" (window, gone, box, idle, exit, save-as, bitmap)");
}

// expect item <id> <index> "<text>": one entry of a list or combo box.
Result ExpectItem(const ControlReading& s, const ScriptStep& step, const std::string& control) {
    if (step.words.size() < 4)
        return Fail("expect item needs a control id, an index and a text");
    int index = 0;
    if (Result r = Argument(step, 2, index); !r)
        return r;
    // Indexes start at 0, so a list of three items has 0 to 2. The message gives the number of
    // items, which helps when the list was filled later than expected.
    if (index < 0 || static_cast<size_t>(index) >= s.items.size())
        return Fail(control + " has " + std::to_string(s.items.size()) + " items, none at index " +
                    std::to_string(index));
    const std::string& want = step.words[3];
    if (s.items[static_cast<size_t>(index)] != want.c_str())
        return Fail(control + " shows \"" + s.items[static_cast<size_t>(index)].str() + "\" at index " +
                    std::to_string(index) + ", not \"" + want + "\"");
    return {};
}

// expect button back|next|finish|cancel 0|1: whether the user can press it (shown and enabled);
// with a quoted text instead: what it shows ("Close" for a Cancel that became Close).
Result ExpectButton(ScriptTarget& target, const ScriptStep& step) {
    std::string why;
    // Besides checking the form, this guarantees that FindWizardButton below finds an entry, so
    // its result is used without a null test.
    if (!CheckButtonExpectation(step, why))
        return Fail(why);
    const WizardButtonName* button = FindWizardButton(step.words[1]);
    ControlReading s;
    if (Result r = target.ReadControl(button->controlId, s); !r)
        return r;
    const std::string& want = step.words[2];
    const std::string name = "the " + step.words[1] + " button";
    if (step.quoted[2]) {
        // As "expect text": the text as the program sets it, mnemonic marks and all.
        const CString text = s.textWithoutMnemonics ? DisplayTextOf(want.c_str()) : CString(want.c_str());
        if (s.text != text)
            return Fail(name + " shows \"" + s.text.str() + "\", not \"" + text.str() + "\"");
        return {};
    }
    // Both conditions are needed, and the failure message shows each of them, so that a hidden
    // button can be told from a disabled one.
    const bool pressable = s.visible && s.enabled;
    if (pressable != (want == "1"))
        return Fail(name + std::string(pressable ? " can be pressed" : " cannot be pressed") + " (" +
                    (s.visible ? "shown" : "hidden") + ", " + (s.enabled ? "enabled" : "disabled") + ")");
    return {};
}

Result RunExpect(ScriptTarget& target, const ScriptStep& step) {
    const std::string& what = step.words[0];
    if (what == "button")
        return ExpectButton(target, step);
    if (what == "exit") {
        int code = 0;
        if (Result r = Argument(step, 1, code); !r)
            return r;
        // This does not wait. A script puts wait exit before it when the program may still be
        // running.
        if (!target.Ended())
            return Fail("the program has not ended");
        if (target.ExitCode() != code)
            return Fail("exit code is " + std::to_string(target.ExitCode()) + ", not " +
                        std::to_string(code));
        return {};
    }
    if (what == "caption") {
        CString caption;
        if (Result r = target.ReadCaption(caption); !r)
            return r;
        if (caption != step.words[1].c_str())
            return Fail("the top window's caption is \"" + caption.str() + "\", not \"" + step.words[1] +
                        "\"");
        return {};
    }
    if (step.words.size() < 3)
        return Fail("expect " + what + " needs a control id and a value");
    ControlPath path;
    if (Result r = ControlArgument(step, 1, path); !r)
        return r;
    ControlReading s;
    // A plain id is read without a limit being passed; a path gets the target's default limit,
    // which a timeout step changes.
    if (Result r = path.steps.empty() ? target.ReadControl(path.controlId, s)
                                      : target.ReadControlAt(path, s, target.DefaultTimeout());
        !r)
        return r;
    // When the target can only read texts without mnemonic marks, the expected text goes through
    // DisplayTextOf too, so that both sides are compared in the same form.
    const CString want =
        s.textWithoutMnemonics ? DisplayTextOf(step.words[2].c_str()) : CString(step.words[2].c_str());
    std::string control = path.Describe();
    if (what == "text") {
        if (s.text != want)
            return Fail(control + " shows \"" + s.text.str() + "\", not \"" + want.str() + "\"");
        return {};
    }
    if (what == "contains") {
        if (s.text.Find(want.GetString()) < 0)
            return Fail(control + " shows \"" + s.text.str() + "\", which does not contain \"" + want.str() +
                        "\"");
        return {};
    }
    if (what == "item")
        return ExpectItem(s, step, control);
    int value = 0;
    if (Result r = Argument(step, 2, value); !r)
        return r;
    // Yes-or-no states are turned into 0 or 1, so one comparison and one message serve all the
    // numeric expectations: expect enabled 1002 1 fails with "has enabled 0, not 1" after the
    // control's name.
    int actual = 0;
    if (what == "enabled")
        actual = s.enabled ? 1 : 0;
    else if (what == "visible")
        actual = s.visible ? 1 : 0;
    else if (what == "checked")
        actual = s.check;
    else if (what == "selection")
        actual = s.selection;
    else if (what == "count")
        actual = static_cast<int>(s.items.size());
    else if (what == "bitmap")
        actual = static_cast<int>(s.bitmap);
    else
        return Fail("unknown expectation \"" + what +
                    "\" (text, contains, item, enabled, visible, checked, selection, count, bitmap, button, "
                    "caption, "
                    "exit)");
    if (actual != value)
        return Fail(control + " has " + what + " " + std::to_string(actual) + ", not " +
                    std::to_string(value));
    return {};
}

// on box "<text>" answer <button>: checked when the script loads.
bool ParseStandingAnswer(const ScriptStep& step, StandingAnswer& out, std::string& why) {
    // The fixed words are at 0 and 2. The verb table demands exactly four words, so these indexes
    // exist.
    if (step.words[0] != "box" || step.words[2] != "answer") {
        why = "on needs the form: on box \"<text>\" answer <button>";
        return false;
    }
    if (!step.quoted[1] || step.words[1].empty()) {
        why = "on box needs the text of the box in quotes";
        return false;
    }
    out.containing = step.words[1];
    out.answer = AnswerFromName(step.words[3]);
    // AnswerFromName gives 0 for a name it does not know, so 0 cannot serve as an answer.
    if (!out.answer) {
        why = "\"" + step.words[3] + "\" is not an answer (OK Cancel Yes No Retry Abort Ignore)";
        return false;
    }
    return true;
}

}  // namespace

// Applies the same range as the timeout step, so a limit given outside the script follows the same
// rules: "30" gives 30000 ms. On failure ms is left unchanged and why holds the reason.
bool ParseStepLimit(const std::string& seconds, DWORD& ms, std::string& why) {
    int value = 0;
    if (Result r = Number(seconds, kTimeout, value); !r) {
        why = r.error();
        return false;
    }
    ms = static_cast<DWORD>(value) * 1000;
    return true;
}

bool Script::Parse(const std::string& text, ScriptError& error) {
    // Steps of an earlier script are dropped first. When a line fails, the steps before it remain,
    // so the script should be run only after a true result.
    m_steps.clear();
    std::istringstream in(text);
    std::string line;
    int number = 0;
    // Sees the line counter by reference, so the error carries the line being read, and returns
    // false so that callers can return its result directly.
    auto fail = [&](const std::string& why) {
        error.line = number;
        error.reason = why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        // Accepts files with CR LF line ends; getline removes only the LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ScriptStep step;
        step.line = number;
        std::vector<std::string> words;
        std::vector<bool> quoted;
        std::string why;
        if (!Tokenize(line, words, quoted, why))
            return fail(why);
        // Blank lines and lines with only a comment make no step but are counted, so reported
        // lines match those in an editor.
        if (words.empty())
            continue;
        step.verb = words[0];
        // The verb is taken off both lists, which keeps words[i] and quoted[i] about the same
        // word.
        step.words.assign(words.begin() + 1, words.end());
        step.quoted.assign(quoted.begin() + 1, quoted.end());
        const Verb* verb = FindVerb(step.verb);
        if (!verb)
            return fail("unknown action \"" + step.verb + "\"");
        if (step.words.size() < verb->minArgs || step.words.size() > verb->maxArgs)
            return fail("wrong number of arguments for \"" + step.verb + "\"");
        // Parsed only to find errors early and then thrown away; the answer takes effect when its
        // step runs.
        StandingAnswer standing;
        if (step.verb == "on" && !ParseStandingAnswer(step, standing, why))
            return fail(why);
        if (!CheckArguments(step, why))
            return fail(why);
        m_steps.push_back(std::move(step));
    }
    return true;
}

namespace {

// No script comes near a mebibyte: an endless source such as /dev/zero is refused instead of
// filling memory.
constexpr size_t kMaxScriptBytes = size_t(1) << 20;

// Reads what `fd` holds to its end. A pipe, a FIFO or a device may keep the run waiting for its
// writer: their bytes are awaited only until `deadline`. False with the reason.
bool ReadScriptText(int fd, bool waits, std::chrono::steady_clock::time_point deadline, std::string& text,
                    std::string& why) {
    char chunk[8192];
    for (;;) {
        if (waits) {
            // Rounded up, so that a remaining 0.4 ms becomes a wait of 1 ms and not a wait of 0,
            // which would count as the deadline having passed.
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd readable{fd, POLLIN, 0};
            // Once the time is used up poll is skipped, and 0 stands for the same result as its
            // own time-out. The remaining time is computed anew in each round, so a writer that
            // sends a little now and then cannot extend the deadline.
            const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready == 0) {
                why = "came to no end within the step limit";
                return false;
            }
        }
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // The descriptor may be non-blocking, so a read can find nothing although poll reported it
        // ready. Going round again returns to the wait.
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n < 0) {
            why = std::string("cannot be read: ") + std::strerror(errno);
            return false;
        }
        // End of input is the one successful way out; every other return sets the reason.
        if (n == 0)
            return true;
        text.append(chunk, static_cast<size_t>(n));
        // Checked after each chunk, so the text passes the limit by at most one chunk before it is
        // refused. A script of exactly 1048576 bytes is accepted.
        if (text.size() > kMaxScriptBytes) {
            why = "is larger than 1 MiB";
            return false;
        }
    }
}

}  // namespace

bool Script::Load(const char* path, ScriptError& error, DWORD limitMs) {
    error.line = 0;
    // Taken before the open, so one limit covers the whole reading and not each read.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    // Without blocking: a FIFO's open would otherwise wait for a writer beyond any limit.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error.reason = std::string("cannot read the script ") + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info {};
    std::string why;
    std::string text;
    // Each test runs only if the ones before it passed. Restoring blocking mode for a regular file
    // is itself one of these tests: when it succeeds, control falls through to the final branch,
    // which reads the text. An empty reason afterwards means success, so every failing branch has
    // to set one.
    if (::fstat(fd, &info) != 0)
        why = std::string("cannot be read: ") + std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        why = "is a directory, not a script";
    // A regular file is read as it is; anything else (a pipe, a process substitution, a device)
    // only as long as a step may take.
    else if (S_ISREG(info.st_mode) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        why = std::string("cannot be read: ") + std::strerror(errno);
    else
        ReadScriptText(fd, !S_ISREG(info.st_mode), deadline, text, why);
    ::close(fd);
    if (!why.empty()) {
        error.reason = std::string("the script ") + path + " " + why;
        return false;
    }
    // From here on errors carry the number of their line.
    return Parse(text, error);
}

Result Script::RunStep(ScriptTarget& target, const ScriptStep& step, DWORD& timeoutMs, BenchChannel* bench) {
    const std::string& v = step.verb;
    // Stays 0 for a key step without a control, which the driver takes as the control that has the
    // focus.
    int id = 0;
    int value = 0;
    if (v == "timeout") {
        if (Result r = Argument(step, 0, value); !r)
            return r;
        // Stored in two places: waits get the limit passed to them from timeoutMs, while actions
        // such as click use the target's default.
        timeoutMs = static_cast<DWORD>(value) * 1000;
        target.SetDefaultTimeout(timeoutMs);
        return {};
    }
    if (v == "sleep") {
        if (Result r = Argument(step, 0, value); !r)
            return r;
        std::this_thread::sleep_for(std::chrono::milliseconds(value));
        return {};
    }
    if (v == "wait")
        return RunWait(target, step, timeoutMs);
    if (v == "expect")
        return RunExpect(target, step);
    if (v == "on") {
        StandingAnswer standing;
        std::string why;
        // Parsed again from the words, as a step keeps only its text.
        if (!ParseStandingAnswer(step, standing, why))
            return Fail(why);
        target.AddStandingAnswer(standing);
        return {};
    }
    if (v == "answer") {
        int answer = AnswerFromName(step.words[0]);
        if (!answer)
            return Fail("\"" + step.words[0] + "\" is not an answer (OK Cancel Yes No Retry Abort Ignore)");
        return target.AnswerBox(answer);
    }
    if (v == "next")
        return target.Wizard(WizardButton::Next);
    if (v == "back")
        return target.Wizard(WizardButton::Back);
    if (v == "finish")
        return target.Wizard(WizardButton::Finish);
    if (v == "cancel")
        return target.Wizard(WizardButton::Cancel);
    if (v == "close")
        return target.Close();
    if (v == "save-as") {
        // Only the bare word cancels the dialog; "cancel" in quotes is a path with that name.
        if (!step.quoted[0] && step.words[0] == "cancel")
            return target.CancelSaveAs();
        return target.AnswerSaveAs(step.words[0].c_str());
    }
    if (v == "sysmenu" || v == "menu") {
        if (Result r = Argument(step, 0, value); !r)
            return r;
        return v == "menu" ? target.Menu(static_cast<UINT>(value))
                           : target.SystemMenu(static_cast<UINT>(value));
    }
    if (v == "key") {
        UINT key = 0, modifiers = 0;
        if (!ParseKey(step.words[0], key, modifiers))
            return Fail("\"" + step.words[0] + "\" is not a key");
        // The control is optional: key Enter goes to the focused control, key Enter 1002 to that
        // one.
        if (step.words.size() > 1)
            if (Result r = Argument(step, 1, id); !r)
                return r;
        return target.Key(key, modifiers, id);
    }
    if (v == "bench") {
        std::string command;
        // Words are joined by one blank, and quotes are gone by now: bench set "a b" sends set a
        // b.
        for (const std::string& word : step.words)
            command += (command.empty() ? "" : " ") + word;
        // Used only when the script was given no channel of its own.
        EnvironmentBenchChannel environment;
        std::string answer;
        return (bench ? *bench : environment).Send(command, timeoutMs, answer);
    }
    // The verbs that get this far begin with a control id. The test comes before the argument is
    // read, so that an unknown verb is reported as such and not as a missing number.
    if (!FindVerb(v))
        return Fail("unknown action \"" + v + "\"");
    if (Result r = Argument(step, 0, id); !r)
        return r;
    if (v == "click")
        return target.Click(id);
    if (v == "focus")
        return target.Focus(id);
    if (v == "type")
        return target.Type(id, step.words[1].c_str());
    // Only select, check and spin are left, and each takes a second number.
    if (Result r = Argument(step, 1, value); !r)
        return r;
    if (v == "select")
        return target.Select(id, value);
    if (v == "check")
        return target.Check(id, value);
    if (v == "spin")
        return target.Spin(id, value);
    return Fail("unknown action \"" + v + "\"");
}

bool Script::Run(ScriptTarget& target, ScriptError& error) const {
    // Begins with the target's default and is passed to every step by reference, so a timeout step
    // holds for all steps after it until the next one.
    DWORD timeoutMs = target.DefaultTimeout();
    for (const ScriptStep& step : m_steps) {
        Result r;
        // The bench goes on after the program.
        if (step.verb != "wait" && step.verb != "timeout" && step.verb != "sleep" && step.verb != "on" &&
            step.verb != "bench" && target.Ended() &&
            !(step.verb == "expect" && !step.words.empty() && step.words[0] == "exit"))
            r = Fail("the program has ended (exit code " + std::to_string(target.ExitCode()) + ")");
        else
            r = RunStep(target, step, timeoutMs, m_bench);
        if (!r) {
            // The first failing step ends the run, and its line goes into the error; the steps
            // after it are not tried.
            error.line = step.line;
            error.reason = r.error();
            return false;
        }
    }
    return true;
}

}  // namespace plat::scripted
