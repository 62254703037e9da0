// A small HTTP server on the loopback address for the tests of the
// downloader, the update check and the host's open: each path answers with
// a scripted status, headers and body; every request is recorded.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <vector>

namespace httptest {

struct Response {
    int status = 200;
    QByteArray reason = "OK";
    // A list of pairs rather than a map, so headers go out in the order given and a name may
    // repeat.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // The connection stays open after the body (a transfer still running).
    bool keepOpen = false;
};

struct Request {
    QByteArray method;
    QByteArray path; // with the query
    QMap<QByteArray, QByteArray> headers; // names lower-cased
};

class LocalHttpServer : public QObject {
public:
    LocalHttpServer()
    {
        // Port 0 lets the system pick a free port, so servers in parallel tests don't collide;
        // url() reads the chosen one back.
        mServer.listen(QHostAddress::LocalHost, 0);
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRead(socket); });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(mServer.serverPort()).arg(path);
    }
    // The answer for a path (without its query); unknown paths get 404.
    void serve(const QByteArray& path, Response response) { mResponses[path] = std::move(response); }
    // Once set, the handler answers every path, and responses given to serve() are no longer
    // consulted.
    void serveWith(std::function<Response(const Request&)> handler) { mHandler = std::move(handler); }

    // In the order their header blocks completed; each is added before its answer is chosen, so a
    // handler already finds the current request here.
    std::vector<Request> requests;

private:
    void onRead(QTcpSocket* socket)
    {
        // A request may arrive in several pieces, so bytes gather per socket until the blank line
        // that ends the headers; until then nothing is recorded or answered.
        QByteArray& buffer = mBuffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        buffer.remove(0, end + 4);
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.path = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            // Splitting at '\n' leaves the '\r' on each line, which trimming removes. "Range:
            // bytes=5-" is stored as "range" with the value "bytes=5-"; a line with no colon, or
            // with nothing before it, is skipped.
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon > 0)
                request.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
        }
        requests.push_back(request);
        Response response;
        // "/feed?v=2" is looked up as "/feed", while the recorded path keeps its query.
        const QByteArray bare = request.path.left(request.path.indexOf('?') < 0 ? request.path.size()
                                                                                : request.path.indexOf('?'));
        if (mHandler)
            response = mHandler(request);
        else if (mResponses.contains(bare))
            response = mResponses[bare];
        else
            response = Response{404, "Not Found", {}, "missing"};
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
        // A scripted Content-Length, in any letter case, is sent as given, so a test can announce
        // a size that differs from the body's.
        bool hasLength = false;
        for (const auto& [name, value] : response.headers) {
            out += name + ": " + value + "\r\n";
            hasLength = hasLength || name.toLower() == "content-length";
        }
        if (!hasLength)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        out += response.keepOpen ? "\r\n" : "Connection: close\r\n\r\n";
        out += response.body;
        socket->write(out);
        socket->flush();
        // Closing waits until the pending bytes are written, so the body isn't cut short.
        if (!response.keepOpen)
            socket->disconnectFromHost();
    }

    QTcpServer mServer;
    QMap<QByteArray, Response> mResponses;
    QMap<QTcpSocket*, QByteArray> mBuffers;
    std::function<Response(const Request&)> mHandler;
};

} // namespace httptest
