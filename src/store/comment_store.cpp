#include "store/comment_store.h"

#include <boost/json.hpp>
#include <optional>

#include "common/json_text.h"
#include "common/log.h"
#include "store/record_stores.h"
#include "store/sqlite_db.h"

namespace farnook::store {
namespace json = boost::json;
namespace {

constexpr const char* kOrigin = "store";

// `id` and `well_id` keep the type they arrive with (text or number); `time` is kept for its index.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS comments (id PRIMARY KEY NOT NULL, well_id, well_type TEXT, time,"
    " record TEXT NOT NULL);"
    "CREATE INDEX IF NOT EXISTS comments_well_id ON comments (well_id);";

bool validKey(const json::value* id) { return id && (id->is_string() || id->is_number()); }

}  // namespace

struct CommentStore::Impl {
    std::filesystem::path profile;
    CommentsDeclaration declaration;
    std::optional<Database> open;

    // Opens and declares on first use, and again after a failed open: a database fault never throws out.
    Database& db() {
        if (!open) {
            open.emplace(profile, "playback");
            try {
                declare(declaration);
            } catch (...) {
                open.reset();
                throw;
            }
        }
        return *open;
    }

    void declare(CommentsDeclaration declaration) {
        Database& db = *open;
        db.exec(kSchema);
        if (declaration != CommentsDeclaration::WellIdAndTime) return;
        Transaction t(db);
        Statement has = db.prepare(
            "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'comments_time' AND tbl_name = "
            "'comments'");
        if (!has.step()) {
            log::warning(kOrigin, "playback: the stored comments table lacks the time index; extending it");
            db.exec("CREATE INDEX comments_time ON comments (time);");
            Statement version = db.prepare("PRAGMA user_version");
            version.step();
            const auto next = std::to_string(version.integer(0) + 1);
            db.exec(("PRAGMA user_version = " + next).c_str());  // a number we made, not outside text
        }
        t.commit();
    }

    void write(const json::object& comment, bool replace) {
        Statement s =
            db().prepare(replace ? "INSERT OR REPLACE INTO comments (id, well_id, well_type, time, record)"
                                   " VALUES (?1, ?2, ?3, ?4, ?5)"
                                 : "INSERT INTO comments (id, well_id, well_type, time, record)"
                                   " VALUES (?1, ?2, ?3, ?4, ?5)");
        bindJsonValue(s, 1, comment.if_contains("id"));
        const auto* well = comment.if_contains("well_id");
        bindJsonValue(s, 2, well);
        if (const char* type = jsonTypeName(well))
            s.bind(3, std::string_view(type));
        else
            s.bindNull(3);
        const auto* time = comment.if_contains("time");
        bindJsonValue(s, 4, time && (time->is_string() || time->is_number()) ? time : nullptr);
        s.bind(5, json_text::serialize(comment));
        s.step();
    }
};

CommentStore::CommentStore(const std::filesystem::path& profile, CommentsDeclaration declaration)
    : impl_(new Impl{profile, declaration, {}}) {
    try {
        impl_->db();
    } catch (const std::exception& e) {
        log::error(kOrigin, std::string("comments: cannot open the database: ") + e.what());
    }
}

CommentStore::~CommentStore() = default;

bool CommentStore::insert(const json::object& comment) {
    if (!validKey(comment.if_contains("id"))) {
        log::error(kOrigin, "comments: a comment without a text or number id was not stored");
        return false;
    }
    try {
        impl_->write(comment, false);
        return true;
    } catch (const std::exception& e) {
        if (impl_->open && sqlite3_extended_errcode(impl_->open->handle()) == SQLITE_CONSTRAINT_PRIMARYKEY)
            log::warning(kOrigin, "comments: a comment with this id is already stored: " +
                                      json::serialize(comment.at("id")));
        else
            log::error(kOrigin, std::string("comments: insert failed: ") + e.what());
        return false;
    }
}

std::size_t CommentStore::insertOrReplace(const std::vector<json::object>& comments) {
    std::size_t stored = 0;
    try {
        Transaction t(impl_->db());
        for (const auto& c : comments) {
            if (!validKey(c.if_contains("id"))) {
                log::error(kOrigin, "comments: a comment without a text or number id was skipped");
                continue;
            }
            impl_->write(c, true);
            ++stored;
        }
        t.commit();
    } catch (const std::exception& e) {
        log::error(kOrigin, std::string("comments: bulk insert failed: ") + e.what());
        return 0;
    }
    return stored;
}

bool CommentStore::remove(const std::string& id) {
    try {
        Statement s = impl_->db().prepare("DELETE FROM comments WHERE id = ?1");
        s.bind(1, std::string_view(id));
        s.step();
        return sqlite3_changes(impl_->db().handle()) > 0;
    } catch (const std::exception& e) {
        log::error(kOrigin, std::string("comments: delete failed: ") + e.what());
        return false;
    }
}

std::vector<json::object> CommentStore::forWell(const json::value& wellId) {
    std::vector<json::object> out;
    if (wellId.is_object() || wellId.is_array()) return out;
    try {
        Statement s = impl_->db().prepare(
            "SELECT record FROM comments WHERE well_type = ?1 AND well_id IS ?2 ORDER BY id");
        s.bind(1, std::string_view(jsonTypeName(&wellId)));
        bindJsonValue(s, 2, &wellId);
        while (s.step()) out.push_back(json_text::parse(s.text(0)).as_object());
    } catch (const std::exception& e) {
        log::error(kOrigin, std::string("comments: query failed: ") + e.what());
    }
    return out;
}

}  // namespace farnook::store
