/*
 * Maps a middleware error number to the text shown to the user, in CP949. A fixed UTF-8 table
 * indexed by number is converted once into a CP949 table of the same shape. ErrorText indexes that
 * table, except for number 11, which passes the stored reply through untouched.
 */
#include "service/error_text.h"

#include <array>

#include "platform/codepage.h"

namespace velt::service {

namespace {

// ErrorText folds numbers outside 0 to 31 to 0, whose entry is empty, so they get the TPEUNKNOWN
// text.
constexpr int kTableSize = 32;  // numbers 0 to 31

// The texts as the users know them, typing slips included. Numbers left empty take
// the TPEUNKNOWN text; 11 is the stored reply and is handled apart.
constexpr std::array<const char*, kTableSize> kUtf8Texts = {
    /* 0 */ nullptr,
    /* 1 */ nullptr,
    /* 2 */ "(TPEBADDESC) return받은 구별자가 유효하지 않음.",
    /* 3 */ "(TPEBLOCK) 요청한 service가 blocking됨.",
    /* 4 */ "(TPEINVAL) 인수가 유효하지 않음.",
    /* 5 */ "(TPELIMIT) 시스템 자원 또는 Tmax에서 제공하는 자원이 부족함.",
    /* 6 */ "(TPENOENT) service table에 해당 servie가 존재하지 않거나 Tmax 엔진에서 service를 인식하지 못함.",
    /* 7 */ "(TPEOS) 운영체제 오류임.",
    /* 8 */ nullptr,
    /* 9 */ "(TPEPROTO) 부적절한 상황에서 API가 호출되었음.",
    /* 10 */ "지정된 수행시간을 초과하였습니다. 검색 범위를 줄이거나 잠시 후 다시 작업하시기 바랍니다.",
    /* 11 */ nullptr,
    /* 12 */ "(TPESYSTEM) Tmax system에 이상이 발견됨.",
    /* 13 */ "(TPETIME) blocking되어 있거나 어떤 원인에 의해 지정된 시간을 초과함.",
    /* 14 */ "(TPETRAN) Transaction 처리시 이상이 발견됨",
    /* 15 */ nullptr,
    /* 16 */ nullptr,
    /* 17 */ "(TPEITYPE) 입력된 버퍼의 유형을 알 수 없는 경우.",
    /* 18 */ "(TPEOTYPE) 입력된 버퍼의 유형을 호출자가 알지 못하는 것으로 데이터의 유형 및 하위 유형과 입력된 버퍼의 유형이 일치하지 않는 경우.",
    /* 19 */ nullptr,
    /* 20 */ nullptr,
    /* 21 */ nullptr,
    /* 22 */ "(TPEEVENT) Conversation mode에서 발생하는 에러.",
    /* 23 */ "(TPEMATCH) service도중에 입력된 정보와 기설정된 정보가 불일치하는 경우.",
    /* 24 */ "(TPENOREADY) 서비스가 준비되지 않은 것이나 구동은 되어 있으나 활성화가 안되어 있는 경우.",
    /* 25 */ "(TPESECURITY) 보안설정 사용시, 허용된 사용자 인지를 확인.",
    /* 26 */ "(TPEQFULL) 요청된 서비스가 지정한 Max Queue에 도달함.",
    /* 27 */ "(TPEQPURGE) 관리자가 강제로 Queue를 Purge시켰음.",
    /* 28 */ "(TPECLOSE) Tmax가 구동되지 않았거나 접속을 할 수 없는 경우.",
    /* 29 */ "(TPESVRDOWN) tpcall()한 서비스 때문에 서버가 다운된 상황.",
    /* 30 */ nullptr,
    /* 31 */ "(TPEMAXNO) 사용자 수가 Max User수에 도달함.",
};

constexpr const char* kUnknownUtf8 = "(TPEUNKNOWN) 알수없는 오류가 발생함.";
constexpr int kServiceFailedWithData = 11;

// Converted to CP949 once, on first use.
const std::array<std::string, kTableSize>& Cp949Texts() {
    // A function-local static is built on the first call only, and C++ runs that initialisation
    // once even with concurrent callers. Each null entry receives a copy of the converted unknown
    // text.
    static const std::array<std::string, kTableSize> texts = [] {
        std::array<std::string, kTableSize> out;
        const std::string unknown = velt::platform::Utf8ToCp949(kUnknownUtf8);
        for (int i = 0; i < kTableSize; ++i) {
            out[i] = kUtf8Texts[i] ? velt::platform::Utf8ToCp949(kUtf8Texts[i]) : unknown;
        }
        return out;
    }();
    return texts;
}

}  // namespace

std::string ErrorText(int errorNumber, std::string_view storedReply) {
    // This is checked before the range test so that the stored reply comes back byte for byte: not
    // converted and not cut at a 0x00. The table's null entry at 11 is therefore never read.
    if (errorNumber == kServiceFailedWithData) return std::string(storedReply);
    if (errorNumber < 0 || errorNumber >= kTableSize) errorNumber = 0;  // TPEUNKNOWN
    return Cp949Texts()[errorNumber];
}

}  // namespace velt::service
