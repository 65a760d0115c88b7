/*
 * Keeps one card per module behind a mutex and works out which modules the merge cables link. Join
 * returns a card's position in m_cards as its id, Publish overwrites the card there, and SetOf
 * searches a copy of the list. Cards are not removed, so an id stays valid.
 */
#include "sim/module/SimBackplane.h"

namespace sim {

int SimBackplane::Join(SimCard card) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_cards.push_back(std::move(card));
    return int(m_cards.size()) - 1;
}

void SimBackplane::Publish(int id, SimCard card) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (id >= 0 && id < int(m_cards.size()))
        m_cards[size_t(id)] = std::move(card);
}

// The order of the arguments matters, so SetOf tries each pair both ways round.
bool SimBackplane::Joined(const SimCard& lower, const SimCard& higher) {
    return lower.frame == higher.frame && higher.slot == lower.slot + 2 && lower.rightCable &&
           higher.leftCable;
}

std::vector<SimCard> SimBackplane::SetOf(int id, const SimCard& self) const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<SimCard> cards = m_cards;
    if (id < 0 || id >= int(cards.size()))
        return {};
    // The caller's card replaces the published one in this copy only; other modules see it after
    // Publish.
    cards[size_t(id)] = self;
    // Walk outwards from the module while the chain holds, as the merge cables join it.
    std::vector<bool> inSet(cards.size(), false);
    inSet[size_t(id)] = true;
    // One pass may meet a link before either end is in the set. With cards stored as slots 1, 3, 5
    // and a start at 5, the first pass adds 3 and the second adds 1; the loop ends after a pass
    // that adds nothing.
    for (bool grown = true; grown;) {
        grown = false;
        for (size_t a = 0; a < cards.size(); ++a) {
            for (size_t b = 0; b < cards.size(); ++b) {
                if (inSet[a] == inSet[b] || !(Joined(cards[a], cards[b]) || Joined(cards[b], cards[a])))
                    continue;
                inSet[a] = inSet[b] = true;
                grown = true;
            }
        }
    }
    std::vector<SimCard> set;
    for (size_t i = 0; i < cards.size(); ++i) {
        if (inSet[i] && int(i) != id)
            set.push_back(cards[i]);
    }
    return set;
}

}  // namespace sim
