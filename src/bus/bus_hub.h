#pragma once
// Routes bus posts between windows and native workers by channel name.
//
// Members register under an owner id. A page registers once per channel it listens on and fans a delivery
// out to its own endpoints itself (it also delivers between its own endpoints without the hub), so the hub
// never sends a page's post back to that page. A worker endpoint is its own member; a worker's post reaches
// every other member of the channel, its other endpoints included, never the posting one.
//
// Delivery is asynchronous and in order per receiver: each member has a delivery function that queues the
// message on the receiver's own event loop (the main thread for pages, the worker's thread for workers).
#include <boost/json/value.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace farnook::bus {

using MemberId = std::uint64_t;
// Receives (channel, message). Called with the hub unlocked; must only queue the message.
using Deliver = std::function<void(const std::string& channel, const boost::json::value& message)>;
// Told that members joined or left, with the hub unlocked, on the thread that changed them, before that
// change returns (so before the new member can post).
using MembershipChanged = std::function<void()>;

class BusHub {
public:
    // Adds a member listening on `channel`. `owner` groups the members of one page (see above).
    MemberId join(const std::string& owner, const std::string& channel, Deliver deliver);
    void leave(MemberId member);
    // Removes every member of `owner` (a window closed, a worker ended).
    void leaveAll(const std::string& owner);

    // From a page: reaches every member of `channel` whose owner is not `owner`.
    void postFromPage(const std::string& owner, const std::string& channel,
                      const boost::json::value& message);
    // From a worker endpoint: reaches every member of `channel` except `from`.
    void postFromMember(MemberId from, const std::string& channel, const boost::json::value& message);

    std::size_t memberCount(const std::string& channel) const;
    // The channels on which some member of another owner listens: where a post of `owner` reaches anyone.
    std::set<std::string> channelsHeardBeyond(const std::string& owner) const;
    // One observer; an empty function removes it.
    void onMembershipChange(MembershipChanged observer);

private:
    struct Member {
        std::string owner;
        std::string channel;
        std::shared_ptr<Deliver> deliver;
    };
    void send(const std::string& channel, const boost::json::value& message,
              const std::function<bool(MemberId, const Member&)>& skip);
    void membershipChanged();

    mutable std::mutex mutex_;
    MemberId next_ = 1;
    std::map<MemberId, Member> members_;
    std::shared_ptr<MembershipChanged> observer_;
};

}  // namespace farnook::bus
