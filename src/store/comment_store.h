#pragma once
// Comments and highlights of the `playback` database (table `comments`, key `id` as text).
// Every comment keeps its fields exactly as received. Database faults are logged and reported as false
// or an empty list, never thrown.
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace farnook::store {

// The two declarations of the table: key `id` with index `well_id`, or with indexes `well_id` and `time`.
// Opening with the second extends a stored table that lacks the `time` index; opening with the first
// leaves the stored table as it is.
enum class CommentsDeclaration { WellId, WellIdAndTime };

class CommentStore {
public:
    explicit CommentStore(const std::filesystem::path& profile,
                          CommentsDeclaration declaration = CommentsDeclaration::WellId);
    ~CommentStore();

    // Stores one comment; false when its `id` is already stored (the refusal is logged) or on failure.
    bool insert(const boost::json::object& comment);
    // Stores many, replacing those with the same `id`; returns how many were stored.
    std::size_t insertOrReplace(const std::vector<boost::json::object>& comments);
    // Removes the comment whose `id` equals `id` as text; false when there was none or on failure.
    bool remove(const std::string& id);
    // The comments whose `well_id` equals `wellId` strictly (a text id never equals a number).
    std::vector<boost::json::object> forWell(const boost::json::value& wellId);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace farnook::store
