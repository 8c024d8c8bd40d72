// TKmService without a server: the request bytes, the session check, the busy
// indicator and what Execute leaves behind. The client has no environment loaded,
// so a call that gets past the session check fails at tpstart (error 9).
#include "service/km_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "service/error_text.h"
#include "service/test_doubles.h"
#include "tmax/tmax.h"

namespace velt::service {
namespace {

using namespace std::string_literals;
using testing::Cp949;
using testing::LauncherSession;
using testing::RecordingBusy;
using testing::RecordingSink;

class KmServiceTest : public ::testing::Test {
protected:
    KmServiceHooks FixedHooks() {
        KmServiceHooks hooks;
        hooks.clock = [] { return velt::platform::DateTime{2008, 8, 5, 9, 30, 15, 123}; };
        hooks.workstationAddress = [] { return std::string("010.001.002.003"); };
        // Pauses are recorded instead of slept, so the retry test runs at once and can check the
        // 1000 ms that was asked for.
        hooks.pause = [this](std::chrono::milliseconds d) { pauses.push_back(d); };
        return hooks;
    }

    velt::tmax::Client client;
    RecordingSink sink;
    RecordingBusy busy;
    std::vector<std::chrono::milliseconds> pauses;
};

TEST_F(KmServiceTest, BuildsTheFileListRequestByteForByte) {
    TKmService service(client, sink, &busy, FixedHooks());
    service.ServiceName = "OMAN0307R6";
    service.ClearMessage();
    service.SetSession(LauncherSession());
    for (const char* param : {"42", "D", "20080805"}) service.AddParam(param);
    service.Execute(true);

    const std::string expected =
        "20080805" "093015123" "010.001.002.003" "000000000" "KMVER " "OMAN0307R6"
        "Y" "0" "0" "0" "        " "###\x1F" "42\x1F" "D\x1F" "20080805\x1F"s + '\0';
    // The 73 fixed bytes plus "42\x1F" (3), "D\x1F" (2) and "20080805\x1F" (9) make 87; the
    // terminator makes 88.
    ASSERT_EQ(expected.size(), 88u);
    // Execute fails at tpstart here, but the request it would send was already built.
    EXPECT_EQ(service.RequestMessage(), expected);

    // Executing the same request again sends the same bytes.
    service.Execute(true);
    // The stored request holds no terminator, so rebuilding it for the second Execute gives
    // identical bytes.
    EXPECT_EQ(service.RequestMessage(), expected);

    // ClearMessage drops the parameters and keeps the session values.
    service.ClearMessage();
    // Only the 73 fixed bytes and the terminator remain, while the personal number from the
    // session stays in its header field.
    EXPECT_EQ(service.RequestMessage().size(), 74u);
    EXPECT_EQ(service.GetHeaderField(kPersonalNumber), "000000000");
}

TEST_F(KmServiceTest, HeaderCutsLongValuesToTheirFields) {
    TKmService service(client, sink, nullptr, FixedHooks());
    service.ServiceName = "OMAN0307R6XY";
    service.ClearMessage();
    std::vector<std::string> session = LauncherSession();
    // Twelve digits go into the nine-byte personal number field, which must keep only the first
    // nine at bytes 32 to 40.
    session[2] = Cp949("개인번호=123456789012");
    service.SetSession(session);
    service.Execute(true);
    const std::string request = service.RequestMessage();
    EXPECT_EQ(request.substr(32, 9), "123456789");
    EXPECT_EQ(request.substr(41, 6), "KMVER ");
    EXPECT_EQ(request.substr(47, 10), "OMAN0307R6");
    // No parameters were added, so the request ends at byte 72 with the flags, eight blanks and
    // "###\x1F", unshifted by the over-long values.
    EXPECT_EQ(request.substr(57, 16), "Y000        ###\x1F");
}

TEST_F(KmServiceTest, FailedStartRetriesOnceAfterAPauseAndShowsTheBox) {
    TKmService service(client, sink, nullptr, FixedHooks());
    service.ServiceName = "OMAN0307R6";
    service.SetSession(LauncherSession());
    service.RcvMsgStatus = "Y";
    service.Execute(true);

    // Exactly one pause of 1000 ms means one second try after the first tpstart failed.
    EXPECT_EQ(pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(1000)});
    ASSERT_EQ(sink.shown.size(), 1u);
    // The box repeats error number 9 together with its error text.
    EXPECT_EQ(sink.shown[0], Cp949("TPStart 오류 : 9 (") + ErrorText(9, "") +
                                 Cp949(")\r전산부와 연결할 수 없습니다\r네트워크 장애 확인하세요 !!"));
    EXPECT_EQ(service.Fields, std::vector<std::string>{Cp949("TPAllocation 오류가 발생했읍니다")});
    EXPECT_EQ(service.RcvMsgStatus, "E");
    EXPECT_EQ(service.RcvMsgOutPos, "3");
}

TEST_F(KmServiceTest, BlankSessionFieldMakesNoConnection) {
    const std::string sessionMessage =
        Cp949("[OMAN0307R5] 세션정보가 정의되어 있지않음\r\r\"KmService1.SetSession(ParamLists);\"를 "
              "추가하거나\r\"KmService1.ServiceCall(ParamLists);\"를 사용");
    struct Case {
        const char* name;
        int replace;            // entry of the launcher's list to replace, -1 none
        const char* entry;      // UTF-8
        bool passes;
    };
    const Case cases[] = {
        {"screen number missing", 0, "화면명=X", false},
        {"personal number empty", 2, "개인번호=", false},
        {"personal number blanks", 2, "개인번호=         ", false},
        {"call kind one blank", 3, "CALL구분= ", false},
        {"recovery target missing", 4, "other=0", false},
        {"call kind 0 passes", -1, "", true},
        {"names ignore ASCII case", 3, "call구분=0", true},
    };
    for (const Case& c : cases) {
        // Each case gets a new sink, so the count of boxes belongs to that case alone.
        RecordingSink caseSink;
        pauses.clear();
        TKmService service(client, caseSink, nullptr, FixedHooks());
        service.ServiceName = "OMAN0307R5";
        service.ClearMessage();
        std::vector<std::string> session = LauncherSession();
        // The entry at the given index of the launcher's list is replaced, or the list is left
        // whole when replace is -1.
        if (c.replace >= 0) session[c.replace] = Cp949(c.entry);
        service.SetSession(session);
        service.AddParam("42");
        // Passing cases reach tpstart and show its box. Failing cases stop at the session check
        // with no box, no pause and the session text in Fields[0].
        service.Execute(true);

        EXPECT_EQ(service.RcvMsgStatus, "E") << c.name;
        EXPECT_EQ(service.RcvMsgOutPos, "3") << c.name;
        ASSERT_EQ(service.Fields.size(), 1u) << c.name;
        if (c.passes) {
            // It got as far as the connection, which fails without an environment.
            EXPECT_EQ(caseSink.shown.size(), 1u) << c.name;
        } else {
            EXPECT_TRUE(caseSink.shown.empty()) << c.name;
            EXPECT_TRUE(pauses.empty()) << c.name;
            EXPECT_EQ(service.Fields[0], sessionMessage) << c.name;
        }
    }
}

TEST_F(KmServiceTest, BusyIndicatorAroundTheCallOnlyWhenVisible) {
    {
        TKmService service(client, sink, &busy, FixedHooks());
        EXPECT_TRUE(service.Visible);
        service.Execute(true);
        // The indicator is shown and hidden around even a call that fails at tpstart.
        EXPECT_EQ(busy.events, (std::vector<std::string>{"show", "hide"}));
    }
    busy.events.clear();
    {
        TKmService service(client, sink, &busy, FixedHooks());
        service.Visible = false;
        service.Execute(true);
        EXPECT_TRUE(busy.events.empty());
    }
    {
        // Without an owner, Visible starts false. Setting it true only checks that Execute still
        // runs when there is no indicator to show.
        TKmService service(client, sink, nullptr, FixedHooks());
        EXPECT_FALSE(service.Visible);
        service.Visible = true;  // still nothing to show
        service.Execute(true);
    }
}

TEST_F(KmServiceTest, ExecuteWithoutSplitLeavesFields) {
    TKmService service(client, sink, nullptr, FixedHooks());
    service.ServiceName = "OMAN0307R6";
    service.ClearMessage();
    service.Fields = {"earlier", "fields"};
    service.Execute(false);
    EXPECT_EQ(service.Fields, (std::vector<std::string>{"earlier", "fields"}));
    EXPECT_EQ(service.RcvMsgStatus, "E");
    // A failed call stores a reply of 69 blank header bytes, followed by the failure text, which
    // begins with the bracketed service name.
    EXPECT_EQ(service.Reply().substr(0, 81), std::string(69, ' ') + "[OMAN0307R6]");
}

}  // namespace
}  // namespace velt::service
