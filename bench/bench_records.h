#pragma once
// Well records shaped like live ones for the benchmarks: every recorded field, mostly numbers, some numbers
// as text, the null value -999.25 and a text that is no number; one record per second of one well.
#include <boost/json.hpp>
#include <cmath>
#include <random>
#include <string>

#include "common/js_date.h"
#include "store/chart_fields.h"

namespace farnook::bench {

constexpr double kStart = 1765792800000;  // 2025-12-15T10:00:00.000Z
constexpr const char* kWellId = "W1";

class RecordMaker {
public:
    boost::json::object wellRecord(int second) {
        boost::json::object r;
        r.reserve(store::kRecordedFieldCount);
        std::size_t k = 0;
        for (auto field : store::kRecordedFields) {
            boost::json::string_view key(field.data(), field.size());
            const double v = std::round(value_(gen_) * 100) / 100;
            if (++k % 10 == 0)
                r[key] = std::to_string(v);  // some loggers send numbers as text
            else
                r[key] = v;
        }
        r["well_id"] = kWellId;
        r["well_name"] = "Bench Well";
        r["company_id"] = "C1";
        r["company_name"] = "Bench Drilling";
        r["rig_activity_text"] = "Drilling";
        r["pit_3_volume"] = -999.25;
        r["gas_attenuation"] = "N/A";
        r["timestamp"] = js::toIsoString(kStart + second * 1000.0);
        r.erase("createdAt");
        r.erase("marker");
        return r;
    }

private:
    std::mt19937 gen_{42};
    std::uniform_real_distribution<double> value_{0, 5000};
};

}  // namespace farnook::bench
