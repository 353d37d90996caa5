#include "common/json_text.h"

#include <boost/json/parse.hpp>
#include <boost/system/system_error.hpp>
#include <cmath>

namespace farnook::json_text {
namespace {

void zeroNaNs(boost::json::value& v) {
    switch (v.kind()) {
        case boost::json::kind::double_:
            if (std::isnan(v.get_double())) v.get_double() = 0.0;
            break;
        case boost::json::kind::array:
            for (auto& e : v.get_array()) zeroNaNs(e);
            break;
        case boost::json::kind::object:
            for (auto& e : v.get_object()) zeroNaNs(e.value());
            break;
        default:
            break;
    }
}

}  // namespace

boost::json::value parse(std::string_view text, boost::system::error_code& ec) {
    boost::json::value v = boost::json::parse(text, ec);
    if (!ec) zeroNaNs(v);
    return v;
}

boost::json::value parse(std::string_view text) {
    boost::system::error_code ec;
    boost::json::value v = parse(text, ec);
    if (ec) throw boost::system::system_error(ec);
    return v;
}

}  // namespace farnook::json_text
