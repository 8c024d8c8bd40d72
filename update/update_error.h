// Errors the update steps raise and let pass to the run sequence, which shows their
// text and ends there.
#pragma once

#include <stdexcept>

namespace velt::update {

// A file that cannot be opened, created or written, or a server list row that lacks
// cells. The text says which.
class UpdateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An archive that is not one complete zlib stream: bad data, a stream cut short, or
// bytes after its end. The text is "Error".
class InflateError : public UpdateError {
public:
    InflateError() : UpdateError("Error") {}
};

// An inflated file that the install check refused: the installed file stays as it
// was. The download step goes on with the next row.
class VerificationError : public UpdateError {
public:
    using UpdateError::UpdateError;
};

}  // namespace velt::update
