// Runs a fuzz target once over each file given, or each file of each
// folder given, without libFuzzer: the test suite replays the seeds and the
// regression inputs this way under whatever sanitizers the build has.
// One program holds the targets of a group (fuzz/ReplayTargets.h); it is
// called by the name fuzz_replay_<name> of the target to run.
#include "fuzz/ReplayTargets.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

const fuzz::ReplayTarget* gTarget = nullptr;

// The target whose name follows "fuzz_replay_" in the program's name.
const fuzz::ReplayTarget* targetCalledBy(const char* program)
{
    const char* base = std::strrchr(program, '/');
    base = base ? base + 1 : program;
    static const char kPrefix[] = "fuzz_replay_";
    if (std::strncmp(base, kPrefix, sizeof kPrefix - 1) != 0)
        return nullptr;
    for (const fuzz::ReplayTarget& target : fuzz::replayTargets()) {
        if (std::strcmp(base + sizeof kPrefix - 1, target.name) == 0)
            return &target;
    }
    return nullptr;
}

} // namespace

// The shared support (seed writing, libFuzzer's entry) reaches the chosen
// target through these.
std::vector<fuzz::Seed> fuzz::seeds()
{
    return gTarget->seeds();
}

bool fuzz::testOneInput(const uint8_t* data, size_t size)
{
    return gTarget->testOneInput(data, size);
}

int main(int argc, char** argv)
{
    gTarget = argc > 0 ? targetCalledBy(argv[0]) : nullptr;
    if (!gTarget) {
        std::fprintf(stderr, "run this program as fuzz_replay_<name>; its targets:");
        for (const fuzz::ReplayTarget& target : fuzz::replayTargets())
            std::fprintf(stderr, " %s", target.name);
        std::fprintf(stderr, "\n");
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    QStringList files;
    long long seeds = 0;
    for (int i = 1; i < argc; ++i) {
        // --with-seeds: the seeds, made in this process, come first.
        if (QByteArray(argv[i]) == "--with-seeds") {
            for (const fuzz::Seed& seed : fuzz::seeds()) {
                std::fprintf(stderr, "replaying seed %s (%lld bytes)\n", qPrintable(seed.name),
                             static_cast<long long>(seed.bytes.size()));
                // A copy of its own, so that reads past the end are caught.
                std::vector<uint8_t> copy(seed.bytes.begin(), seed.bytes.end());
                if (!fuzz::testOneInput(copy.data(), copy.size())) {
                    std::fprintf(stderr, "the reader refuses seed %s, made by the program's own writer\n",
                                 qPrintable(seed.name));
                    return 1;
                }
                ++seeds;
            }
            continue;
        }
        const QString path = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(path);
        if (info.isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            QStringList inFolder;
            while (it.hasNext())
                inFolder << it.next();
            inFolder.sort();
            files << inFolder;
        } else if (info.isFile()) {
            files << path;
        } else {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 2;
        }
        const QByteArray bytes = file.readAll();
        std::fprintf(stderr, "replaying %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(bytes.size()));
        std::vector<uint8_t> copy(bytes.begin(), bytes.end());
        LLVMFuzzerTestOneInput(copy.data(), copy.size());
    }
    const long long total = seeds + static_cast<long long>(files.size());
    std::printf("%lld inputs replayed\n", total);
    return total == 0 ? 1 : 0;
}
