// The REST Client's window while a 40 MB response arrives from a loopback
// server: the longest time the UI thread is held from Send until the body
// shows (and a second of idle loop after), against showing the same body
// with a plain SetText on the UI thread. And the longest hold while a 1 MB
// gzip or deflate bomb is decoded up to the 50 MB cap, against inflating it
// to the cap in one go.
#include "editor/control/Editor.h"
#include "toolkit/BackgroundRunner.h"
#include "tools/network/ui/RestClientTool.h"
#include "tools/network/ContentDecoder.h"
#include "tools/network/RestResponse.h"
#include "tools/network/RestSender.h"
#include "tools/network/ui/RestClientUI.h"
#include "CodedBodies.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <random>
#include <zlib.h>

namespace {

// Log-like text with accents and emoji, too large to be pretty-printed.
QByteArray Body(qsizetype bytes)
{
    std::mt19937 rng(11);
    const char* words[] = {"request", "réponse", "größe", "token", "😀", "cache", "日本語", "timeout"};
    QByteArray out;
    out.reserve(bytes + 256);
    while (out.size() < bytes) {
        out += "2026-12-14T10:" + QByteArray::number(int(rng() % 60)) + " INFO ";
        for (int w = int(rng() % 12) + 3; w > 0; --w)
            out += QByteArray(words[rng() % 8]) + ' ';
        out += '\n';
    }
    return out;
}

class Server : public QTcpServer {
public:
    explicit Server(QByteArray answer) : mAnswer(std::move(answer)) { listen(QHostAddress::LocalHost); }

protected:
    void incomingConnection(qintptr handle) override
    {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(handle);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
            if (!socket->readAll().contains("\r\n\r\n"))
                return;
            socket->write(mAnswer);
            socket->disconnectFromHost();
        });
    }

private:
    QByteArray mAnswer;
};

void BM_LargeResponseStall(benchmark::State& state)
{
    const QByteArray body = Body(40 * 1000 * 1000);
    Server server("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\nConnection: close\r\n\r\n" + body);
    for (auto _ : state) {
        RestClientTool tool;
        std::unique_ptr<RestClientUI> view(static_cast<RestClientUI*>(tool.CreateView()));
        view->resize(1000, 780);
        view->show();
        view->Open();
        view->ArrangeControls();
        QApplication::processEvents();
        view->UrlField()->setText(QStringLiteral("http://127.0.0.1:%1/log").arg(server.serverPort()));

        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0, longestEnd = 0, shownAt = -1, arrived = -1, prepared = -1;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (clock.elapsed() - last > longest) {
                longest = clock.elapsed() - last;
                longestEnd = clock.elapsed();
            }
            last = clock.elapsed();
        });
        QObject::connect(view->Connection(), &RestSender::Finished, [&] { arrived = clock.elapsed(); });
        QObject::connect(view->Runner(), &BackgroundRunner::Finished, [&] { prepared = clock.elapsed(); });
        QEventLoop loop;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (shownAt < 0 && !view->IsSending() && !view->Runner()->IsBusy() && !view->BodyText().isEmpty())
                shownAt = clock.elapsed();
            if ((shownAt >= 0 && clock.elapsed() - shownAt > 1000) || clock.elapsed() > 120000)
                loop.quit();
        });
        QTimer::singleShot(0, [&] {
            last = clock.elapsed();
            tick.start();
            view->SendButton()->click();
        });
        watch.start(10);
        loop.exec();
        tick.stop();
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
        state.counters["body_shown_ms"] = double(shownAt);
        state.counters["longest_stall_ms"] = double(longest);
        state.counters["longest_stall_end_ms"] = double(longestEnd);
        state.counters["response_ms"] = double(arrived);
        state.counters["prepared_ms"] = double(prepared);

        // The same body shown the old way, on the UI thread.
        const QString text = view->BodyText();
        view->ResponseBodyArea()->SetText(QString());
        QElapsedTimer plain;
        plain.start();
        view->ResponseBodyArea()->SetText(text);
        state.counters["plain_settext_ms"] = double(plain.elapsed());
        state.counters["shown_chars_M"] = double(text.size()) / 1e6;
    }
}
BENCHMARK(BM_LargeResponseStall)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);


// Arg 0: gzip, 1: deflate. From Start until the sender gives up over the
// cap, the longest gap between 5 ms ticks of the UI thread's loop.
void BM_BombStall(benchmark::State& state)
{
    const bool gzip = state.range(0) == 0;
    // About 1 GB of zeros, deflated: a body of about 1 MB.
    const QByteArray bomb = CodedBodies::Bomb(qint64(1000) << 20, gzip ? 16 + MAX_WBITS : MAX_WBITS);
    Server server("HTTP/1.1 200 OK\r\nContent-Encoding: " + QByteArray(gzip ? "gzip" : "deflate")
                  + "\r\nContent-Length: " + QByteArray::number(bomb.size()) + "\r\nConnection: close\r\n\r\n" + bomb);
    for (auto _ : state) {
        RestSender sender;
        RestSpec spec;
        spec.Url = QStringLiteral("http://127.0.0.1:%1/bomb").arg(server.serverPort());
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0, longest = 0, done = -1;
        QString error;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = qMax(longest, clock.elapsed() - last);
            last = clock.elapsed();
        });
        QEventLoop loop;
        QObject::connect(&sender, &RestSender::Finished, [&](const RestReply& reply) {
            done = clock.elapsed();
            error = reply.error;
            loop.quit();
        });
        QTimer::singleShot(0, [&] {
            last = clock.elapsed();
            tick.start();
            sender.Start(spec);
        });
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        longest = qMax(longest, clock.elapsed() - last);
        tick.stop();

        // The same ticks for a second with nothing to do: the machine's own noise.
        qint64 idle = 0;
        {
            QElapsedTimer quiet;
            quiet.start();
            qint64 before = 0;
            QTimer idleTick;
            idleTick.setInterval(5);
            QObject::connect(&idleTick, &QTimer::timeout, [&] {
                idle = qMax(idle, quiet.elapsed() - before);
                before = quiet.elapsed();
            });
            QEventLoop wait;
            QTimer::singleShot(1000, &wait, &QEventLoop::quit);
            idleTick.start();
            wait.exec();
        }
        state.counters["idle_stall_ms"] = double(idle);
        state.SetIterationTime(double(clock.elapsed()) / 1000.0);
        state.counters["longest_stall_ms"] = double(longest);
        state.counters["finished_ms"] = double(done);
        state.counters["over_cap"] = error.contains(QStringLiteral("larger than 50 MB")) ? 1 : 0;

        // What one read used to do: inflate to the cap in one go.
        ContentDecoder whole(gzip ? ContentDecoder::Kind::Gzip : ContentDecoder::Kind::Deflate,
                             RestResponse::MaxBodyBytes);
        whole.Add(bomb);
        QByteArray out;
        QElapsedTimer once;
        once.start();
        whole.Step(out, RestResponse::MaxBodyBytes + 1);
        state.counters["one_go_ms"] = double(once.elapsed());
        state.counters["bomb_KB"] = double(bomb.size()) / 1024.0;
    }
}
BENCHMARK(BM_BombStall)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// A pasted cURL command of about 1 MB with one option repeated (-b, or
// distinct removed headers -H 'X-i:'), imported by the view as a paste is:
// how long the window is held.
void BM_PasteLargeCommand(benchmark::State& state)
{
    QString command = QStringLiteral("curl http://127.0.0.1:9/x");
    for (qsizetype i = 0; command.size() < 1024 * 1024; ++i)
        command += state.range(0) == 0 ? QStringLiteral(" -b a=1") : QStringLiteral(" -H 'X-%1:'").arg(i);
    RestClientTool tool;
    std::unique_ptr<RestClientUI> view(static_cast<RestClientUI*>(tool.CreateView()));
    view->Open();
    QApplication::processEvents();
    for (auto _ : state) {
        view->ReceiveText(command);
        QApplication::processEvents();
    }
    state.counters["bytes"] = double(command.size());
}
BENCHMARK(BM_PasteLargeCommand)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
