// The editor as its own process, as a user runs it: launched with its
// timing trace on (ANIMORA_TIMING_TRACE), so that it says on stderr when
// its document has opened ("open") and each time its clock draws the
// stage ("clock"); its other stderr lines are passed on. The benches that
// measure what a user meets (bench_idle, bench_picture) watch it through
// this.
#pragma once

#include "bench/BenchReporter.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <cstdio>

namespace benchfigures {

class EditorProcess {
public:
    explicit EditorProcess(const QProcessEnvironment& environment)
    {
        QProcessEnvironment traced = environment;
        traced.insert(QStringLiteral("ANIMORA_TIMING_TRACE"), QStringLiteral("1"));
        mProcess.setProcessEnvironment(traced);
        mProcess.setProcessChannelMode(QProcess::SeparateChannels);
        mProcess.setStandardOutputFile(QProcess::nullDevice());
        mProcess.setReadChannel(QProcess::StandardError);
    }
    ~EditorProcess()
    {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished(5000);
        }
    }
    EditorProcess(const EditorProcess&) = delete;
    EditorProcess& operator=(const EditorProcess&) = delete;

    bool start(const QString& program, const QStringList& arguments)
    {
        mProcess.start(program, arguments);
        mStarted = std::chrono::steady_clock::now();
        return mProcess.waitForStarted(10000);
    }
    bool running() const { return mProcess.state() == QProcess::Running; }
    qint64 pid() const { return mProcess.processId(); }
    double secondsSinceStart() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - mStarted).count();
    }

    // Reads what the editor wrote for at most that long; counts its
    // traced opens and clock drawings.
    void read(int ms)
    {
        if (mProcess.bytesAvailable() == 0)
            mProcess.waitForReadyRead(ms);
        while (mProcess.canReadLine()) {
            const QByteArray line = mProcess.readLine();
            const QList<QByteArray> words = line.simplified().split(' ');
            if (words.size() == 6 && words[0] == "timing") {
                if (words[2] == "open") {
                    ++opens;
                    openedAt = secondsSinceStart();
                } else if (words[2] == "clock") {
                    ++clockDrawings;
                    if (opens > 0 && firstFrameAt < 0)
                        firstFrameAt = secondsSinceStart();
                    lastDrawingAt = secondsSinceStart();
                }
                continue;
            }
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
        }
    }

    // Waits until the document has opened and been drawn, then until the
    // process has used at most one clock tick of CPU (10 ms) in a whole
    // second: the window has settled. Answers the process's CPU seconds (every thread)
    // when it went quiet, and *settledAt the seconds after the launch; -1
    // when the editor ended, never drew its document or never settled
    // within the limit.
    double cpuSecondsUntilSettled(double* settledAt = nullptr, double limitSeconds = 120)
    {
        while (running() && firstFrameAt < 0 && secondsSinceStart() < limitSeconds)
            read(50);
        if (firstFrameAt < 0)
            return -1;
        struct Sample {
            double at, cpu;
        };
        QList<Sample> samples;
        constexpr double kQuietSeconds = 1.0;
        while (running() && secondsSinceStart() < limitSeconds) {
            read(50);
            const Sample now{secondsSinceStart(), processCpuSeconds(pid())};
            if (now.cpu < 0)
                return -1;
            samples.append(now);
            // The latest sample a whole quiet span ago.
            const Sample* before = nullptr;
            for (const Sample& s : samples)
                if (s.at <= now.at - kQuietSeconds)
                    before = &s;
            if (before && now.cpu - before->cpu <= 0.0101 * kQuietSeconds) {
                if (settledAt)
                    *settledAt = before->at;
                return before->cpu;
            }
        }
        return -1;
    }

    int opens = 0;
    long long clockDrawings = 0;
    double openedAt = -1;     // seconds after the launch
    double firstFrameAt = -1; // the first drawing after the open
    double lastDrawingAt = -1;

private:
    QProcess mProcess;
    std::chrono::steady_clock::time_point mStarted;
};

} // namespace benchfigures
