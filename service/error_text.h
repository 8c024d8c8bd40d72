// The user's text (CP949) for a middleware error number.
#pragma once

#include <string>
#include <string_view>

namespace velt::service {

// Number 11 (the service failed and sent data) gives storedReply itself, every byte;
// numbers without a text of their own give the TPEUNKNOWN text.
std::string ErrorText(int errorNumber, std::string_view storedReply);

}  // namespace velt::service
