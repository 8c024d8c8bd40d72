/*
 * Checks ErrorText against UTF-8 texts converted with the test helper, the raw bytes of one
 * converted text, and the whole pass-through of number 11.
 */
#include "service/error_text.h"

#include <gtest/gtest.h>

#include <string>

#include "service/test_doubles.h"

namespace velt::service {
namespace {

using namespace std::string_literals;
using testing::Cp949;

TEST(ErrorText, GivesTheTextOfEachNumber) {
    const std::string unknown = "(TPEUNKNOWN) 알수없는 오류가 발생함.";
    // The cases cover both ends of the table, its empty entries, and numbers below it, just past
    // it and far past it, all of which give the unknown text.
    const struct {
        int number;
        std::string utf8;
    } cases[] = {
        {2, "(TPEBADDESC) return받은 구별자가 유효하지 않음."},
        {6, "(TPENOENT) service table에 해당 servie가 존재하지 않거나 Tmax 엔진에서 service를 인식하지 못함."},
        {10, "지정된 수행시간을 초과하였습니다. 검색 범위를 줄이거나 잠시 후 다시 작업하시기 바랍니다."},
        {13, "(TPETIME) blocking되어 있거나 어떤 원인에 의해 지정된 시간을 초과함."},
        {14, "(TPETRAN) Transaction 처리시 이상이 발견됨"},
        {28, "(TPECLOSE) Tmax가 구동되지 않았거나 접속을 할 수 없는 경우."},
        {31, "(TPEMAXNO) 사용자 수가 Max User수에 도달함."},
        {0, unknown}, {1, unknown}, {8, unknown}, {15, unknown}, {21, unknown},
        {30, unknown}, {32, unknown}, {-1, unknown}, {1000000, unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ErrorText(c.number, "reply"), Cp949(c.utf8)) << c.number;
    }
}

TEST(ErrorText, TextsAreCp949) {
    // "Tmax가": 가 is B0 A1 in code page 949.
    EXPECT_EQ(ErrorText(28, "").substr(11, 6), "Tmax\xB0\xA1");
}

TEST(ErrorText, ElevenIsTheWholeStoredReply) {
    EXPECT_EQ(ErrorText(11, ""), "");
    EXPECT_EQ(ErrorText(11, "\0"s), "\0"s);
    const std::string reply = std::string(69, ' ') + "fail\x1Fmore\0"s;
    // The embedded 0x1F and trailing 0x00 show that the reply is neither split nor cut short.
    EXPECT_EQ(ErrorText(11, reply), reply);
}

}  // namespace
}  // namespace velt::service
