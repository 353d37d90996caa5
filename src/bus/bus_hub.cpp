#include "bus/bus_hub.h"

namespace farnook::bus {

MemberId BusHub::join(const std::string& owner, const std::string& channel, Deliver deliver) {
    MemberId id;
    {
        std::lock_guard lock(mutex_);
        id = next_++;
        members_.emplace(id, Member{owner, channel, std::make_shared<Deliver>(std::move(deliver))});
    }
    membershipChanged();
    return id;
}

void BusHub::leave(MemberId member) {
    {
        std::lock_guard lock(mutex_);
        if (members_.erase(member) == 0) return;
    }
    membershipChanged();
}

void BusHub::leaveAll(const std::string& owner) {
    {
        std::lock_guard lock(mutex_);
        if (std::erase_if(members_, [&](const auto& entry) { return entry.second.owner == owner; }) == 0)
            return;
    }
    membershipChanged();
}

std::set<std::string> BusHub::channelsHeardBeyond(const std::string& owner) const {
    std::lock_guard lock(mutex_);
    std::set<std::string> channels;
    for (const auto& [id, m] : members_)
        if (m.owner != owner) channels.insert(m.channel);
    return channels;
}

void BusHub::onMembershipChange(MembershipChanged observer) {
    std::lock_guard lock(mutex_);
    observer_ = observer ? std::make_shared<MembershipChanged>(std::move(observer)) : nullptr;
}

void BusHub::membershipChanged() {
    std::shared_ptr<MembershipChanged> observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    if (observer) (*observer)();
}

void BusHub::postFromPage(const std::string& owner, const std::string& channel,
                          const boost::json::value& message) {
    send(channel, message, [&](MemberId, const Member& m) { return m.owner == owner; });
}

void BusHub::postFromMember(MemberId from, const std::string& channel, const boost::json::value& message) {
    send(channel, message, [&](MemberId id, const Member&) { return id == from; });
}

std::size_t BusHub::memberCount(const std::string& channel) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& [id, m] : members_) n += m.channel == channel;
    return n;
}

void BusHub::send(const std::string& channel, const boost::json::value& message,
                  const std::function<bool(MemberId, const Member&)>& skip) {
    // Collect under the lock, deliver outside it: a delivery function may post again.
    std::vector<std::shared_ptr<Deliver>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, m] : members_)
            if (m.channel == channel && !skip(id, m)) targets.push_back(m.deliver);
    }
    // Each receiver gets its own copy, so no receiver sees another's changes.
    for (const auto& deliver : targets) (*deliver)(channel, message);
}

}  // namespace farnook::bus
