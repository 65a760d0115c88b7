/*
 * Changes and reads the event's flag through ChangeState and ReadState of its base.
 */
#include "platform/os/Event.h"

namespace plat {

void Event::Set() {
    ChangeState([this] { m_set = true; });
}

void Event::Reset() {
    ChangeState([this] { m_set = false; });
}

bool Event::IsSet() const {
    return ReadState([this] { return m_set; });
}

}  // namespace plat
