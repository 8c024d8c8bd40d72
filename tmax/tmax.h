// Our middleware client library: the operations the service-call layer uses, with
// the error numbers of the call protocol. One Client is one process's middleware
// state; it is used from one thread. Tests make as many as they like.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velt::tmax {

// Error numbers gettperrno gives.
enum : int {
    TPEBADDESC = 2,
    TPEBLOCK = 3,
    TPEINVAL = 4,
    TPELIMIT = 5,
    TPENOENT = 6,
    TPEOS = 7,
    TPEPROTO = 9,
    TPESVCERR = 10,
    TPESVCFAIL = 11,
    TPESYSTEM = 12,
    TPETIME = 13,
    TPECLOSE = 28,
    TPESVRDOWN = 29,
};

class Client {
public:
    Client();
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Loads TMAX_HOST_ADDR, TMAX_HOST_PORT, TMAX_CONNECT_TIMEOUT and the optional
    // TMAX_BLOCK_TIMEOUT and TMAX_MAX_REPLY from the section "[name]" of the
    // environment file (a Windows-form path, found case-blind). -1 on failure.
    int tmaxreadenv(std::string_view windowsFile, std::string_view section);

    // "TPSTART", "CARRAY" (subtype ignored). Null with gettperrno 6 for an unknown
    // type, 5 when memory runs out.
    char* tpalloc(const char* type, const char* subtype, long size);
    void tpfree(char* buffer);

    // Opens the connection. -1 with 28 (cannot connect) or 9 (no environment).
    int tpstart(char* tpstartBuffer);

    // Sends one call frame, reads one reply frame. Grows *reply (a tpalloc buffer)
    // as needed and writes its new address back; *replyLength gets the data length.
    int tpcall(const char* service, char* request, long requestLength, char** reply,
               long* replyLength, long flags);

    // As tpcall, but the reply data is read straight into two strings instead of a
    // buffer: its first headSize bytes into head, the rest into body (empty when
    // there is no more). body keeps room for one more byte beyond the data, so that
    // the caller can end it with a terminator without moving it. Result, error
    // numbers and limits are those of tpcall; both strings are empty when no reply
    // data came. For a caller that keeps the reply as strings (an archive of many
    // megabytes), this saves copying it out of a buffer and holding it twice.
    int tpcall(const char* service, const char* request, long requestLength, std::size_t headSize,
               std::string& head, std::string& body, long flags);

    int gettperrno() const { return errno_; }

    // Closes the connection; harmless with none open.
    int tpend();

private:
    enum class IoResult { Ok, Timeout, Closed };

    // The common part of both tpcall forms: sends the call and reads the reply
    // header; the data length on success, or -1 with errno_ set.
    long SendCallReadHeader(const char* service, const char* request, long requestLength,
                            uint32_t& replyError);
    // Ends the connection and notes the error; -1.
    int Fail(int error);
    // The result once the reply data is in (or failed to come).
    int Received(IoResult got, uint32_t replyError);
    struct State;
    State* state_;
    int errno_ = 0;
};

}  // namespace velt::tmax
