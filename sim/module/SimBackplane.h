#pragma once
// What the bench's modules know of each other: a frame's modules joined by merge cables form one
// merged set, and a deskew test fixture on any module of the set takes its clock from the set's
// deskew clock (the clock cable stays on the master's CAL OUT), so what drives one module's
// inputs may sit on another. Each module shows its neighbours a card of what matters here (its
// place, its merge cables, its deskew clock, the test fixtures in its connectors) and reads
// theirs; the backplane has a lock of its own, so a module answering a message never waits for
// another module's lock.
//
// Modules are joined when two slots apart in one frame with cables on the facing sides (the
// lower module's right, the higher module's left), as SYST:CONF:WELD:RES? reports them; the set
// is everything joined that way, whatever weld mode the program set.
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct SimCard {
    std::string frame;  // the frame's host and section: "local/frame.0"
    int slot = 0;
    bool leftCable = false;
    bool rightCable = false;
    bool deskewClockOn = false;
    struct Fixture {
        int section = 0;
        std::string companion;  // "" for the manufacturing fixture
        bool outputsOn = false;
        double thresholdVolts = 0.0;
    };
    std::vector<Fixture> fixtures;
};

class SimBackplane {
public:
    // A place for one module's card; the id names it from then on.
    int Join(SimCard card);
    void Publish(int id, SimCard card);
    // The cards of the modules in the merged set of module `id` other than itself, `self` being
    // its card as it is now.
    std::vector<SimCard> SetOf(int id, const SimCard& self) const;

private:
    static bool Joined(const SimCard& lower, const SimCard& higher);

    mutable std::mutex m_lock;
    std::vector<SimCard> m_cards;
};

}  // namespace sim
