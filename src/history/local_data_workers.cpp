#include "history/local_data_workers.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json.hpp>
#include <cmath>

#include "common/js_date.h"
#include "common/js_number.h"
#include "common/log.h"
#include "store/comment_store.h"
#include "store/record_stores.h"

namespace farnook::history {
namespace asio = boost::asio;
namespace json = boost::json;
namespace {

constexpr const char* kDownloadChannel = "download_playback";
constexpr const char* kCommentsChannel = "comments";

asio::awaitable<void> pause(std::chrono::milliseconds ms) {
    asio::steady_timer timer(co_await asio::this_coro::executor, ms);
    co_await timer.async_wait(asio::use_awaitable);
}

bool resultTrue(const json::value& answer) {
    const auto* r = answer.is_object() ? answer.get_object().if_contains("result") : nullptr;
    return r && r->is_bool() && r->get_bool();
}

const json::value* answerData(const json::value& answer) {
    return answer.is_object() ? answer.get_object().if_contains("data") : nullptr;
}

std::vector<json::object> objectsOf(const json::array& items, std::size_t& skipped) {
    std::vector<json::object> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        if (item.is_object())
            out.push_back(item.get_object());
        else
            ++skipped;
    }
    return out;
}

// Runs a job on the worker's loop; a failure is told to the page and the job stops where it is.
template <class Job>
void spawnJob(workers::WorkerContext& context, Job job) {
    asio::co_spawn(context.io(), std::move(job), [&context](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            context.reportError(e.what());  // the runtime logs it under the kind
        }
    });
}

// Number(x) of the duration; the setting's default when it is not a number.
long durationOf(const json::value* v) {
    double d = js::toNumber(v);
    if (!v || std::isnan(d) || std::isinf(d)) return 48;
    return static_cast<long>(std::trunc(d));
}

json::value ratio(long step, long duration) {
    double p = static_cast<double>(step) / static_cast<double>(duration) * 100;
    // 0/0 and n/0 have no JSON form.
    return std::isfinite(p) ? json::value(p) : json::value(nullptr);
}

// One window's answer. A failed request (no answer, a failure status, a silence, text that is not JSON) is
// asked again after a pause that doubles each time, so a slow moment of the cloud store costs one window's
// delay, not the rest of the walk; nothing when the last attempt fails too.
asio::awaitable<std::optional<json::value>> fetchWindow(const LocalDataClient& client, std::string target,
                                                        const DownloadOptions& options, long step) {
    auto delay = options.retryDelay;
    for (int attempt = 0;; ++attempt) {
        std::string failure;
        try {
            co_return co_await client.getData(target);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        const bool last = attempt >= options.retries;
        log::warning("history_download",
                     "window " + std::to_string(step) + " failed (" + failure + ")" +
                         (last ? "; going on without it"
                               : "; asking again in " + std::to_string(delay.count()) + " ms"));
        if (last) co_return std::nullopt;
        co_await pause(delay);
        delay *= 2;
    }
}

asio::awaitable<void> rangeJob(workers::WorkerContext& context, DownloadOptions options, DownloadJob job) {
    LocalDataClient client(options.ports, options.inactivity);
    auto answer = co_await client.getData(dbRangeTarget(job.mongo, job.wellId));
    if (!resultTrue(answer)) co_return;
    const auto* data = answerData(answer);
    if (!data || !data->is_object()) co_return;
    log::log("range_worker", "cloud range: " + json::serialize(*data));
    store::RangeStore(context.profile()).insertOrReplace(data->get_object());
}

asio::awaitable<void> historyJob(workers::WorkerContext& context, bus::MemberId channel,
                                 DownloadOptions options, DownloadJob job) {
    constexpr double kWindow = HistoryDownloadWorker::kWindowMs;
    LocalDataClient client(options.ports, options.inactivity);
    store::PlaybackStore playback(context.profile());
    const long d = job.duration;
    double max = js::now(), min = max - kWindow;
    long step = 0, empty = 0;
    bool withError = false;
    auto moveBack = [&] {
        max = min;
        min -= kWindow;
    };
    for (;;) {
        std::size_t local = 0;
        try {
            local = playback.range(store::TimeRange{min, max, job.wellId}).size();
        } catch (const std::exception& e) {
            log::error("history_download", std::string("local query failed: ") + e.what());
        }
        const bool callService = local <= HistoryDownloadWorker::kLocalThreshold;
        context.postOnBus(channel, kDownloadChannel,
                          json::object{{"action", "download_progress"},
                                       {"percentage_completed", ratio(step, d)},
                                       {"fetch_count", step},
                                       {"call_api_server", callService},
                                       {"max_fetch_count", d}});
        if (!callService) {
            if (step > d) break;
            moveBack();
            co_await pause(options.pause);
            ++step;
            continue;
        }
        auto fetched = co_await fetchWindow(client, moreDataTarget(min, max, job.mongo, step, job.wellId),
                                            options, step);
        if (!fetched) {
            withError = true;
            ++step;
            co_await pause(options.pause);
            if (step > d) break;
            moveBack();
            continue;
        }
        const json::value& answer = *fetched;
        const auto* data = answerData(answer);
        if (resultTrue(answer) && data && data->is_array() && !data->get_array().empty()) {
            std::size_t refused = 0, stored = 0;
            auto records = objectsOf(data->get_array(), refused);
            try {
                stored = playback.insertOrReplace(records);
            } catch (const std::exception& e) {
                log::error("history_download", std::string("storing a window failed: ") + e.what());
            }
            refused += records.size() - stored;
            if (refused == 0) {
                co_await pause(options.pause);
                if (step > d) break;
                moveBack();
                ++step;
                continue;
            }
            log::error("history_download", std::to_string(refused) + " records of window " +
                                               std::to_string(step) + " were not stored");
            ++step;
            co_await pause(options.pause);
            if (step > d) {
                withError = true;
                break;
            }
            moveBack();
            continue;
        }
        if (++empty == d) {
            log::log("history_download", "No results returned from the local data service");
            withError = true;
            break;
        }
        ++step;
        co_await pause(options.pause);
        if (step > d) {
            withError = true;
            break;
        }
        moveBack();
    }
    context.postToPage(json::object{{"completed", "true"}, {"with_error", withError}});
    context.postOnBus(channel, kDownloadChannel, json::object{{"action", "self_close"}});
    context.close();
}

asio::awaitable<void> commentJob(workers::WorkerContext& context, bus::MemberId channel,
                                 DownloadOptions options, DownloadJob job) {
    LocalDataClient client(options.ports, options.inactivity);
    store::CommentStore comments(context.profile());
    auto stored = comments.forWell(job.wellId);
    log::log("comment_download", std::to_string(stored.size()) + " comments stored for the well");
    auto answer = co_await client.getData(commentsTarget(job.mongo, job.wellId));
    const auto* data = answerData(answer);
    if (data && data->is_array() && data->get_array().empty()) {
        log::log("comment_download", "No comments returned from the local data service");
    } else if (resultTrue(answer) && data && data->is_array()) {
        std::size_t refused = 0;
        auto items = objectsOf(data->get_array(), refused);
        refused += items.size() - comments.insertOrReplace(items);
        context.postOnBus(channel, kCommentsChannel,
                          json::object{{"action", "refresh_comments"}, {"data", ""}});
        if (refused) log::error("comment_download", std::to_string(refused) + " comments were not stored");
    }
    co_await pause(options.closeDelay);
    context.close();
}

}  // namespace

std::optional<DownloadJob> downloadJob(const json::value& message) {
    const auto* outer = message.is_object() ? &message.get_object() : nullptr;
    const auto* data = outer ? outer->if_contains("data") : nullptr;
    if (!data || !data->is_object()) return std::nullopt;
    const auto& body = data->get_object();
    const auto* well = body.if_contains("wellid");
    if (!well) return std::nullopt;
    DownloadJob job;
    job.wellId = *well;
    if (const auto* m = body.if_contains("mongo"); m && m->is_string())
        job.mongo = std::string(m->get_string());
    job.duration = durationOf(body.if_contains("duration"));
    return job;
}

void RangeWorker::message(workers::WorkerContext& context, const json::value& data) {
    auto job = downloadJob(data);
    if (!job || std::exchange(started_, true)) return;
    spawnJob(context, rangeJob(context, options_, std::move(*job)));
}

void HistoryDownloadWorker::start(workers::WorkerContext& context) {
    channel_ = context.openEndpoint(kDownloadChannel);
}

void HistoryDownloadWorker::message(workers::WorkerContext& context, const json::value& data) {
    auto job = downloadJob(data);
    if (!job || std::exchange(started_, true)) return;
    spawnJob(context, historyJob(context, channel_, options_, std::move(*job)));
}

void CommentDownloadWorker::start(workers::WorkerContext& context) {
    channel_ = context.openEndpoint(kCommentsChannel);
}

void CommentDownloadWorker::message(workers::WorkerContext& context, const json::value& data) {
    auto job = downloadJob(data);
    if (!job || std::exchange(started_, true)) return;
    spawnJob(context, commentJob(context, channel_, options_, std::move(*job)));
}

}  // namespace farnook::history
