// The launcher's own call path (TKmService over the client library) as a client of
// the load and fault tools: the file list and the download of one archive, each
// timed. One per thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velt::faults {

struct OfferedArchive {
    std::string name;
    uint64_t size = 0;
};

struct CallResult {
    bool ok = false;                    // status "Y" and a payload that decodes
    std::chrono::microseconds elapsed{0};
    std::string failure;                // what went wrong, for the report
};

class ServiceClient {
public:
    // Writes nothing: the environment file must exist at the Windows-form path.
    explicit ServiceClient(const std::string& environmentFile);
    ~ServiceClient();
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    bool Loaded() const;
    CallResult FileList(std::vector<OfferedArchive>* offered = nullptr);
    // ok only when the decoded archive has the size the list announced.
    CallResult Download(const OfferedArchive& archive);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace velt::faults
