// The error a malformed reply field raises while it is split or decoded: a length or
// a row count that is not a number, or a length that runs past the data.
#pragma once

#include "platform/datetime.h"

namespace velt::service {

// Derives from the platform's conversion error so that a caller that handles
// "a text that is not what it should be" catches both with one handler.
class EConvertError : public velt::platform::ConvertError {
public:
    using velt::platform::ConvertError::ConvertError;
};

}  // namespace velt::service
