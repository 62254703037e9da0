// What every fuzz target defines, and the help they share.
//
// A target is one file in fuzz/targets/: it defines fuzz::seeds() (inputs
// made with the program's own writers, the start of its corpus) and
// fuzz::testOneInput() (hands one input to the reader under test and
// aborts when the reader breaks a promise). The build makes two programs of
// each file: fuzz_<name>, a libFuzzer program (clang, `make fuzz`), and
// fuzz_replay_<name>, which runs given inputs once (any compiler; the test
// suite replays the seeds and fuzz/regressions/<name>/ through it).
// Both write the seeds with `--write-seeds FOLDER`.
#pragma once

#include "Platform/Value.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fuzz {

struct Seed {
    QString name;
    QByteArray bytes;
};

// Defined by each target. testOneInput answers whether the reader accepted
// the input: every seed must be accepted (the replay checks it), since the
// program's own output must read back.
std::vector<Seed> seeds();
bool testOneInput(const uint8_t* data, size_t size);

// Shared set-up, done once before the first input: the offscreen Qt
// platform, a private home and configuration folder, the C numeric
// locale, and a GUI application object.
void initialize(int* argc, char*** argv);

// A private folder for this process, created by initialize().
const QString& scratchFolder();

// Ends the process so that the fuzzer reports the input (with the
// reason on stderr).
[[noreturn]] void fail(const char* what);

// Property-list values touching every kind of value, nesting, sharing,
// Unicode and the edges of numbers and dates: the start of the property
// list and archive corpora.
std::vector<platform::Value> sampleValues();
// Those values as seeds, written by `write`, named "value-N" + suffix.
std::vector<Seed> sampleSeeds(const QString& suffix, const std::function<QByteArray(const platform::Value&)>& write);

// Writes seeds() as files named after each seed into folder.
int writeSeeds(const QString& folder);

} // namespace fuzz
