// The HTTP client of the description sources against a local server.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "core/fake_clock.h"
#include "native/event_loop.h"
#include "native/task_outcome.h"
#include "parameters/metadata_http_data_source.h"
#include "printers.h"

namespace kestrix {
namespace {

using namespace std::chrono_literals;

// Answers every request with the same bytes, or never when they are empty.
class OneAnswerServer {
  public:
    // The lambdas capture this, so the server object must stay in place while connections are
    // open. The inner connection uses the socket as its context and therefore ends with the
    // socket.
    explicit OneAnswerServer(QByteArray answer) : _answer(std::move(answer)) {
        QObject::connect(&_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = _server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                ++requests;
                // The request is counted before this return, so a test can see that a silent
                // server was reached. The connection stays open without an answer.
                if (_answer.isEmpty()) return;
                socket->write(_answer);
                // Qt closes the connection only after the pending bytes are written, so the answer
                // is not cut off.
                socket->disconnectFromHost();
            });
        });
        _server.listen(QHostAddress::LocalHost, 0);  // a free port
    }
    // The port is known only after listen has run, which the constructor does, so the address is
    // built on demand.
    QString url(const char* path = "/param.json") const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(_server.serverPort()).arg(QLatin1String(path));
    }
    int requests = 0;

  private:
    QTcpServer _server;
    QByteArray _answer;
};

// Content-Length is taken from the body, for example 4 for "gone", so the client can tell a
// complete response from a short one.
QByteArray response(const char* status, const QByteArray& body) {
    return QByteArray("HTTP/1.1 ") + status + "\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// Rethrowing is the way to read the text of an exception_ptr. The fixed fallback text makes a
// comparison fail readably when no error occurred.
std::string errorOf(const test::TaskOutcome<QByteArray>& outcome) {
    try {
        if (outcome.error) std::rethrow_exception(outcome.error);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(MetadataHttp, ABodyOf200ComesBackWhole) {
    OneAnswerServer server(response("200 OK", "{\"parameters\":[]}"));
    MetadataHttpClientDataSource http;
    const auto outcome = QCoro::waitFor(test::settle(http.get(server.url())));
    ASSERT_TRUE(outcome.value) << errorOf(outcome);
    EXPECT_EQ(*outcome.value, QByteArray("{\"parameters\":[]}"));
}

TEST(MetadataHttp, OtherStatusesFailNamingStatusAndUri) {
    OneAnswerServer server(response("404 Not Found", "gone"));
    MetadataHttpClientDataSource http;
    const auto outcome = QCoro::waitFor(test::settle(http.get(server.url())));
    EXPECT_EQ(errorOf(outcome), "HTTP 404 (" + server.url().toStdString() + ")");
}

TEST(MetadataHttp, BodiesAboveTheLimitAreRefused) {
    OneAnswerServer server(response("200 OK", QByteArray(4096, 'x')));
    // The second argument lowers the size limit to 1024 bytes, so a 4096-byte body is enough to
    // exceed it.
    MetadataHttpClientDataSource http(systemClock(), 1024);
    const auto outcome = QCoro::waitFor(test::settle(http.get(server.url())));
    EXPECT_EQ(errorOf(outcome), "response larger than 16 MiB (" + server.url().toStdString() + ")");
}

TEST(MetadataHttp, OnlyHttpAndHttpsAreFetched) {
    MetadataHttpClientDataSource http;
    // No server is started here, because the address must be refused before any connection is
    // made. The last entry has no scheme at all.
    for (const char* uri : {"file:///etc/passwd", "ftp://example.com/a.json", "not a url"}) {
        const auto outcome = QCoro::waitFor(test::settle(http.get(QString::fromLatin1(uri))));
        EXPECT_EQ(errorOf(outcome), std::string("not an http(s) URL: ") + uri);
    }
}

TEST(MetadataHttp, ASilentServerTimesOutAfterTwentySeconds) {
    OneAnswerServer server{QByteArray()};
    FakeClock clock;
    MetadataHttpClientDataSource http(clock);
    // The coroutine below holds its own copy of this pointer, so the slot it writes to exists even
    // if the test returns early on a failed ASSERT.
    auto outcome = std::make_shared<std::optional<test::TaskOutcome<QByteArray>>>();
    // The task and the slot are passed as parameters, which are kept in the coroutine frame.
    // Captures would belong to the temporary lambda and be gone after the first suspension.
    [](QCoro::Task<QByteArray> task, auto out) -> QCoro::Task<void> {
        out->emplace(co_await test::settle(std::move(task)));
    }(http.get(server.url()), outcome);
    // Wait in real time until the request has reached the server, then move the fake clock, so
    // that the request is under way when its time runs out.
    ASSERT_TRUE(test::runUntil([&] { return server.requests == 1; }, 5000));
    clock.advance(19s);
    // Let a timeout that fired too early deliver its result before the check that nothing has
    // arrived after 19 s.
    QCoreApplication::processEvents();
    EXPECT_FALSE(outcome->has_value());
    clock.advance(1s);
    ASSERT_TRUE(test::runUntil([&] { return outcome->has_value(); }, 5000));
    EXPECT_EQ(errorOf(**outcome), "no complete response within 20 s (" + server.url().toStdString() + ")");
}

}  // namespace
}  // namespace kestrix
