// The engine's HTTP client on libcurl against loopback peers that answer,
// fail and stall: every final state, the answer cap, abort and shutdown.
#include "engine/net/http_request.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/main_thread.h"
#include "engine/net/curl_transport.h"
#include "support/fault_server.h"

using engine::HttpRequest;
using engine::HttpRequestState;
using engine::HttpResponse;
using test_support::FaultServer;
using namespace std::chrono_literals;

namespace {

// Starts a loopback peer in each test, sends it a POST and checks how the request ends. The
// completion callback arrives through the main-thread queue, so the tests drain that queue by hand
// and would otherwise see nothing. The callback notes the number of calls, the final state and, in
// SendAndWait, a copy of the response, and the test compares these once the wait is over. The
// fixture clears the queue before each test and stops the transport after it, so a late callback
// cannot run inside the next test.
struct Ending {
    int calls = 0;
    HttpRequestState state = HttpRequestState::Initial;
    std::optional<HttpResponse> response;
};

// Sends a POST and drains the main-thread queue until it ends (or 10 s pass).
std::shared_ptr<Ending> SendAndWait(const std::string& url, std::chrono::milliseconds timeout = 2000ms,
                                    std::chrono::milliseconds connectTimeout = 2000ms,
                                    engine::HttpRequestPtr* keep = nullptr) {
    // Shared with the callback by value: if the 10 s pass first, this function returns while the
    // request may still hold the callback, and the record must outlive both.
    auto ending = std::make_shared<Ending>();
    auto request = HttpRequest::Post(url, [ending](HttpRequest& r, HttpResponse* response) {
        ++ending->calls;
        ending->state = r.state();
        // An ending without an answer passes null here, and the empty optional is what the tests
        // read as "no response".
        if (response) ending->response = *response;
    });
    request->SetHeader("Content-Type", "application/json");
    const std::string body = "eyJhIjoxfQ==";
    request->SetRawData({body.begin(), body.end()});
    request->tag = 3;
    request->timeout = timeout;
    request->connectTimeout = connectTimeout;
    request->Send();
    if (keep) *keep = request;
    // Longer than the largest time-out used here (5000 ms), so a request has room to end by
    // itself. When it does not, calls stays 0 and state stays Initial, and the test fails instead
    // of hanging.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ending->calls == 0 && std::chrono::steady_clock::now() < deadline) {
        engine::MainThread::Drain();
        std::this_thread::sleep_for(2ms);
    }
    return ending;
}

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override { engine::MainThread::Clear(); }
    void TearDown() override {
        // The transport stops before the queue is cleared; the other way round, a request ending
        // in between could leave a new entry behind.
        engine::CurlTransport::Shutdown();
        engine::MainThread::Clear();
    }
};

}  // namespace

TEST_F(HttpRequestTest, FinishedCarriesStatusReasonAndBodyAndSendsHeadersAndBody) {
    FaultServer server(FaultServer::Mode::Answer, FaultServer::Response(200, "OK", "aGVsbG8="));
    engine::HttpRequestPtr request;
    auto ending = SendAndWait(server.url() + "/user/info", 2000ms, 2000ms, &request);
    ASSERT_EQ(ending->calls, 1);
    EXPECT_EQ(ending->state, HttpRequestState::Finished);
    ASSERT_TRUE(ending->response);
    EXPECT_EQ(ending->response->statusCode, 200);
    EXPECT_EQ(ending->response->message, "OK");
    EXPECT_EQ(ending->response->dataAsText, "aGVsbG8=");
    EXPECT_EQ(request->tag, 3);
    const std::string sent = server.lastRequest();
    EXPECT_NE(sent.find("POST /user/info HTTP/1.1\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("Content-Type: application/json\r\n"), std::string::npos) << sent;
    // The body must follow the blank line directly and be the last thing sent, so extra bytes
    // after it fail too.
    EXPECT_TRUE(sent.ends_with("\r\n\r\neyJhIjoxfQ==")) << sent;
}

TEST_F(HttpRequestTest, ServerErrorIsFinishedWithItsStatusAndBody) {
    FaultServer server(FaultServer::Mode::Answer,
                       FaultServer::Response(500, "Internal Server Error", "boom"));
    auto ending = SendAndWait(server.url());
    // A 500 is still a complete exchange, hence Finished; IsSuccess is what tells it from a good
    // answer.
    EXPECT_EQ(ending->state, HttpRequestState::Finished);
    ASSERT_TRUE(ending->response);
    EXPECT_EQ(ending->response->statusCode, 500);
    EXPECT_EQ(ending->response->message, "Internal Server Error");
    EXPECT_EQ(ending->response->dataAsText, "boom");
    EXPECT_FALSE(ending->response->IsSuccess());
}

TEST_F(HttpRequestTest, AnswerOverOneMebibyteIsCutOffAsError) {
    // 2 << 20 is 2097152 bytes, twice the cap of 1048576, so the transfer is stopped partway.
    FaultServer server(FaultServer::Mode::Answer,
                       FaultServer::Response(200, "OK", std::string(2 << 20, 'A')));
    engine::HttpRequestPtr request;
    auto ending = SendAndWait(server.url(), 5000ms, 2000ms, &request);
    EXPECT_EQ(ending->state, HttpRequestState::Error);
    EXPECT_FALSE(ending->response);
    ASSERT_TRUE(request->exception());
    EXPECT_NE(request->exception()->message.find("larger than 1048576 bytes"), std::string::npos);
}

TEST_F(HttpRequestTest, RefusedConnectionIsError) {
    engine::HttpRequestPtr request;
    auto ending = SendAndWait("http://127.0.0.1:" + std::to_string(test_support::ClosedPort()), 2000ms,
                              2000ms, &request);
    EXPECT_EQ(ending->calls, 1);
    EXPECT_EQ(ending->state, HttpRequestState::Error);
    ASSERT_TRUE(request->exception());
    EXPECT_FALSE(request->exception()->message.empty());
}

TEST_F(HttpRequestTest, PeerThatNeverAnswersOrStallsMidBodyTimesOut) {
    // One peer is silent from the start, the other stops after it began to answer. Both accept the
    // connection, so the overall 300 ms limit ends the request, not the connect limit.
    for (auto mode : {FaultServer::Mode::NeverAnswer, FaultServer::Mode::StallInBody}) {
        FaultServer server(mode);
        auto ending = SendAndWait(server.url(), 300ms);
        EXPECT_EQ(ending->calls, 1);
        EXPECT_EQ(ending->state, HttpRequestState::TimedOut) << static_cast<int>(mode);
        EXPECT_FALSE(ending->response);
    }
}

TEST_F(HttpRequestTest, NoConnectionWithinTheConnectTimeOutIsConnectionTimedOut) {
    // A listener whose accept queue is full and never drained drops further
    // connection attempts, so the next connect waits until its time-out.
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero, so the system picks a free one, which getsockname reads back below.
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 0);
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        // Non-blocking, or the connect that finds the queue full would hang the test itself.
        fcntl(fd, F_SETFL, O_NONBLOCK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers.push_back(fd);
    }
    std::this_thread::sleep_for(50ms);
    // The connect limit of 300 ms runs out long before the overall 5000 ms, which keeps the two
    // time-out states apart.
    auto ending = SendAndWait("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)), 5000ms, 300ms);
    EXPECT_EQ(ending->state, HttpRequestState::ConnectionTimedOut);
    for (int fd : fillers) close(fd);
    close(listener);
}

TEST_F(HttpRequestTest, AbortEndsARunningRequestOnceAsAborted) {
    FaultServer server(FaultServer::Mode::NeverAnswer);
    auto ending = std::make_shared<Ending>();
    auto request = HttpRequest::Post(server.url(), [ending](HttpRequest& r, HttpResponse*) {
        ++ending->calls;
        ending->state = r.state();
    });
    request->Send();
    std::this_thread::sleep_for(50ms);
    request->Abort();
    // Aborting twice must not call back twice.
    request->Abort();
    for (int i = 0; i < 200 && ending->calls == 0; ++i) {
        engine::MainThread::Drain();
        std::this_thread::sleep_for(5ms);
    }
    // One more drain after the first callback, so that a second one waiting in the queue would be
    // counted.
    engine::MainThread::Drain();
    EXPECT_EQ(ending->calls, 1);
    EXPECT_EQ(ending->state, HttpRequestState::Aborted);
    EXPECT_EQ(request->state(), HttpRequestState::Aborted);
}

TEST_F(HttpRequestTest, ShutdownEndsRequestsInFlightWithoutCallingBack) {
    FaultServer server(FaultServer::Mode::NeverAnswer);
    int calls = 0;
    auto request = HttpRequest::Post(server.url(), [&](HttpRequest&, HttpResponse*) { ++calls; });
    request->Send();
    std::this_thread::sleep_for(50ms);
    engine::CurlTransport::Shutdown();  // returns without waiting for the peer
    // Had the shutdown queued a callback, it would run here and raise calls.
    engine::MainThread::Drain();
    EXPECT_EQ(calls, 0);
    // The next request starts the worker again.
    FaultServer again(FaultServer::Mode::Answer, FaultServer::Response(204, "No Content", ""));
    EXPECT_EQ(SendAndWait(again.url())->state, HttpRequestState::Finished);
}
