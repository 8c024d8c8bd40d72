// Errors the update steps raise and let pass to the run sequence, which shows their
// text and ends there.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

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

// An archive that inflated past the size it was allowed (the file size a signed list
// promised, or the launcher's bounds for a file nobody promised a size of). Inflating
// stopped there; the installed file stays as it was. The text names the file and the
// limit.
class InflateLimitError : public UpdateError {
public:
    InflateLimitError(std::string text, uint64_t limit) : UpdateError(std::move(text)), limit_(limit) {}
    uint64_t Limit() const { return limit_; }

private:
    uint64_t limit_;
};

}  // namespace velt::update
