#pragma once
// Standard base64 (RFC 4648 alphabet, with padding, no line breaks).
#include <string>
#include <string_view>

namespace farnook::common {

std::string base64Encode(std::string_view bytes);

}  // namespace farnook::common
