// A refusal or failure of the publishing command; the text is shown to the publisher.
#pragma once

#include <stdexcept>

namespace velt::release {

class PublishError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace velt::release
