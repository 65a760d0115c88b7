#pragma once
// How a script names a control: by its control id ("1096"), or, where windows repeat their ids
// (the rows of a scrolling box), by a path into a control's child windows: "1072/0/1096" is
// control 1096 inside child 0 of control 1072, children counted from 0 in the order they were
// made (the rows of the probe activity monitor's box from the top). Steps repeat:
// "1072/3/2000/1/1096".
#include <string>
#include <utility>
#include <vector>

namespace plat::scripted {

struct ControlPath {
    int controlId = 0;
    // Then, in turn: the child's index among the children of the control reached so far, and the
    // control id inside that child (at any depth).
    std::vector<std::pair<int, int>> steps;

    ControlPath() = default;
    explicit ControlPath(int id) : controlId(id) {}

    // The id of the control the path ends at.
    int LastId() const { return steps.empty() ? controlId : steps.back().second; }
    // "control 1011", "control 1096 in child 0 of control 1072".
    std::string Describe() const;

    // A word with a '/' is meant as a path.
    static bool IsPath(const std::string& word) { return word.find('/') != std::string::npos; }
    // Ids 0 to 65535, indexes 0 and up, decimal or 0x hexadecimal; false with the reason.
    static bool Parse(const std::string& word, ControlPath& out, std::string& why);
};

}  // namespace plat::scripted
