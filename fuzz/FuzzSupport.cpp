#include "fuzz/FuzzTarget.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimeZone>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

namespace fuzz {

namespace {

std::unique_ptr<QTemporaryDir>& scratch()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

QString gScratchPath;

} // namespace

const QString& scratchFolder()
{
    return gScratchPath;
}

void fail(const char* what)
{
    std::fprintf(stderr, "fuzz target: %s\n", what);
    std::fflush(stderr);
    // abort() runs no destructor: the scratch folder goes first.
    scratch().reset();
    std::abort();
}

std::vector<platform::Value> sampleValues()
{
    using platform::Array;
    using platform::Dict;
    using platform::Value;
    QByteArray bytes;
    for (int i = 0; i < 64; ++i)
        bytes.append(static_cast<char>(i * 4));
    const QString bom(QChar(0xFEFF));
    Array numbers{0, -1, 255, 65536, 4294967296LL, std::numeric_limits<long long>::max(),
                  std::numeric_limits<long long>::min(), 0.1, -0.0, 1e300, -1e-300,
                  std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), true, false};
    Dict sprite{{"name", "Sprite \u00e9\u65e5\u672c \U0001F600"},
                {"markup", "a < b && c > d ]]> <dict>"},
                {bom + "key", bom + "value"},
                {"empty", ""},
                {"emptyArray", Array{}},
                {"emptyDict", Dict{}},
                {"bytes", bytes},
                {"when", QDateTime::fromMSecsSinceEpoch(1700000000123LL, QTimeZone::utc())}};
    Value nested = Array{1};
    for (int i = 0; i < 12; ++i)
        nested = i % 2 ? Value(Array{nested, "x"}) : Value(Dict{{"k", nested}});
    const Value shared = Array{"same", "same", 1.5, 1.5};
    return {Value(Dict{{"sprite", sprite}, {"numbers", numbers}}), nested, Value(Array{shared, shared, shared}),
            Value("just a string"), Value(42)};
}

int writeSeeds(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }
    int written = 0;
    for (const Seed& seed : seeds()) {
        QFile file(QDir(folder).filePath(seed.name));
        if (!file.open(QIODevice::WriteOnly) || file.write(seed.bytes) != seed.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return 1;
        }
        ++written;
    }
    std::printf("%d seeds written to %s\n", written, qPrintable(folder));
    return 0;
}

void initialize(int* argc, char*** argv)
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Tools of the fuzz build run on a machine without a display, and must
    // not touch the user's files. Memory-based folders keep the fuzzer fast.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A TMPDIR given (CI gives each run one of its own) holds the scratch
    // folder; otherwise memory does.
    const QString base = !qEnvironmentVariableIsEmpty("TMPDIR") || !QDir("/dev/shm").exists()
                             ? QDir::tempPath()
                             : QStringLiteral("/dev/shm");
    scratch() = std::make_unique<QTemporaryDir>(base + QStringLiteral("/animora-fuzz-XXXXXX"));
    if (!scratch()->isValid())
        fail("cannot create a scratch folder");
    gScratchPath = scratch()->path();
    for (const char* sub : {"home", "config", "cache", "data", "runtime"})
        QDir(gScratchPath).mkpath(QString::fromLatin1(sub));
    qputenv("HOME", QFile::encodeName(gScratchPath + "/home"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(gScratchPath + "/config"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(gScratchPath + "/cache"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(gScratchPath + "/data"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(gScratchPath + "/runtime"));
    QFile::setPermissions(gScratchPath + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Readers log what they refuse; a fuzzer's output stays readable.
    if (!qEnvironmentVariableIsSet("ANIMORA_FUZZ_VERBOSE"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");

    static int appArgc = 1;
    static char appName[] = "animora-fuzz";
    static char* appArgv[] = {appName, nullptr};
    static QGuiApplication* app = new QGuiApplication(appArgc, appArgv);
    (void)app;
    std::setlocale(LC_NUMERIC, "C");

    // `--write-seeds FOLDER` writes the seed corpus and ends the process.
    if (argc && argv) {
        for (int i = 1; i + 1 < *argc; ++i) {
            if (std::strcmp((*argv)[i], "--write-seeds") == 0)
                std::exit(writeSeeds(QString::fromLocal8Bit((*argv)[i + 1])));
        }
    }
}

} // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)fuzz::testOneInput(data, size);
    return 0;
}

std::vector<fuzz::Seed> fuzz::sampleSeeds(const QString& suffix,
                                          const std::function<QByteArray(const platform::Value&)>& write)
{
    std::vector<Seed> out;
    int i = 0;
    for (const platform::Value& v : sampleValues())
        out.push_back({QStringLiteral("value-%1").arg(i++) + suffix, write(v)});
    return out;
}
