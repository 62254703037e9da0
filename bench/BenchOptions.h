// The options of every benchmark program, read one way before anything is
// measured: "--name=VALUE" or "--name VALUE" for an option with a value,
// "--name" for a switch. "--help" prints the program's usage and ends it
// with status 0; an option it does not know, a value missing or out of
// range, ends it with a message and status 2. Programs built on Google
// Benchmark also take the library's own "--benchmark_..." options, which
// are passed on to it and checked at once (BenchReporter.h).
//
// Kept free of Google Benchmark itself: the floors that load only the
// libraries they use read their arguments here too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace benchoptions {

class Options {
public:
    // `about` says in a few lines what the program measures.
    Options(std::string program, std::string about) : mProgram(std::move(program)), mAbout(std::move(about)) {}

    // A whole number of at least `minimum`.
    Options& number(const char* name, const char* help, int* out, int minimum = 1)
    {
        return add(name, "N", help, [this, name, out, minimum](const std::string& v) {
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            if (v.empty() || *end != '\0' || n < minimum || n > 1000000000) {
                std::fprintf(stderr, "%s: --%s takes a whole number of at least %d, not \"%s\"\n", mProgram.c_str(),
                             name, minimum, v.c_str());
                return false;
            }
            *out = int(n);
            return true;
        });
    }
    // Any text (a path, a name); `value` names it in the usage.
    Options& text(const char* name, const char* value, const char* help, std::string* out)
    {
        return add(name, value, help, [out](const std::string& v) {
            *out = v;
            return true;
        });
    }
    // One of the texts in `choices`.
    Options& choice(const char* name, const char* help, std::vector<std::string> choices, std::string* out)
    {
        std::string value;
        for (const std::string& c : choices)
            value += (value.empty() ? "" : "|") + c;
        return add(name, value.c_str(), help, [this, name, choices, out](const std::string& v) {
            for (const std::string& c : choices)
                if (v == c) {
                    *out = v;
                    return true;
                }
            std::fprintf(stderr, "%s: --%s takes one of %s, not \"%s\"\n", mProgram.c_str(), name,
                         describe(choices).c_str(), v.c_str());
            return false;
        });
    }
    // A switch.
    Options& flag(const char* name, const char* help, bool* out)
    {
        mOptions.push_back({name, "", help, [out](const std::string&) {
                                *out = true;
                                return true;
                            }});
        return *this;
    }
    // The option added last is one the program gives itself when it runs
    // itself as a child: taken, but not shown in the usage.
    Options& internal()
    {
        if (!mOptions.empty())
            mOptions.back().internal = true;
        return *this;
    }
    // Arguments without "--", in order; the first `required` must be there.
    Options& positional(const char* name, const char* help, std::string* out)
    {
        mPositionals.push_back({name, help, out});
        return *this;
    }
    Options& required(int count)
    {
        mRequired = count;
        return *this;
    }
    // Options beginning with `prefix` (without "--") are left for another
    // reader; `check` is given them all (with the program's name first)
    // and answers false, having said why, when one is wrong.
    Options& passOn(const char* prefix, const char* shown,
                    std::function<bool(std::vector<std::string>& arguments)> check)
    {
        mPassOnPrefix = prefix;
        mPassOnShown = shown;
        mPassOnCheck = std::move(check);
        return *this;
    }

    // Reads the arguments. Leaves in argv only the program's name and what
    // is passed on, for QApplication and the library; exits on "--help" and
    // on a wrong argument.
    void parse(int& argc, char** argv) const
    {
        std::vector<std::string> passed{argc > 0 ? argv[0] : mProgram};
        std::vector<char*> kept{argc > 0 ? argv[0] : nullptr};
        size_t positionals = 0;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--help" || arg == "-h") {
                usage();
                std::exit(0);
            }
            if (arg.rfind("--", 0) != 0 || arg == "--") {
                if (positionals >= mPositionals.size())
                    fail("unexpected argument \"" + arg + "\"");
                *mPositionals[positionals++].out = arg;
                continue;
            }
            const size_t equals = arg.find('=');
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (!mPassOnPrefix.empty() && name.rfind(mPassOnPrefix, 0) == 0) {
                passed.push_back(arg);
                kept.push_back(argv[i]);
                continue;
            }
            const Option* option = find(name);
            if (!option)
                fail("unknown option \"" + arg + "\"");
            std::string value;
            if (option->value.empty()) {
                if (equals != std::string::npos)
                    fail("--" + name + " takes no value");
            } else if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                fail("--" + name + " needs a value (" + option->value + ")");
            }
            if (!option->take(value))
                fail("");
        }
        if (positionals < size_t(mRequired))
            fail("missing " + std::string(mPositionals[positionals].name));
        if (mPassOnCheck && !mPassOnCheck(passed))
            fail("");
        for (size_t k = 0; k < kept.size(); ++k)
            argv[k] = kept[k];
        argc = int(kept.size());
        if (argc >= 0)
            argv[argc] = nullptr;
    }

    void usage() const
    {
        std::string line = "usage: " + mProgram;
        for (size_t k = 0; k < mPositionals.size(); ++k)
            line += k < size_t(mRequired) ? " " + std::string(mPositionals[k].name)
                                          : " [" + std::string(mPositionals[k].name) + "]";
        line += " [options]";
        std::printf("%s\n\n%s\n\n", line.c_str(), mAbout.c_str());
        for (const Positional& p : mPositionals)
            std::printf("  %-26s %s\n", p.name, p.help);
        for (const Option& o : mOptions) {
            if (o.internal)
                continue;
            const std::string shown = "--" + o.name + (o.value.empty() ? "" : "=" + o.value);
            std::printf("  %-26s %s\n", shown.c_str(), o.help.c_str());
        }
        std::printf("  %-26s %s\n", "--help", "this text");
        if (!mPassOnShown.empty())
            std::printf("\n%s\n", mPassOnShown.c_str());
        std::fflush(stdout);
    }

private:
    struct Option {
        std::string name;
        std::string value; // empty for a switch
        std::string help;
        std::function<bool(const std::string&)> take;
        bool internal = false;
    };
    struct Positional {
        const char* name;
        const char* help;
        std::string* out;
    };

    Options& add(const char* name, const char* value, const char* help, std::function<bool(const std::string&)> take)
    {
        mOptions.push_back({name, value, help, std::move(take)});
        return *this;
    }
    const Option* find(const std::string& name) const
    {
        for (const Option& o : mOptions)
            if (o.name == name)
                return &o;
        return nullptr;
    }
    static std::string describe(const std::vector<std::string>& choices)
    {
        std::string out;
        for (size_t k = 0; k < choices.size(); ++k)
            out += (k == 0 ? "" : k + 1 == choices.size() ? " or " : ", ") + ("\"" + choices[k] + "\"");
        return out;
    }
    // Says why (unless the reader of a value said it already), and how to
    // see the options; nothing is measured.
    [[noreturn]] void fail(const std::string& why) const
    {
        if (!why.empty())
            std::fprintf(stderr, "%s: %s\n", mProgram.c_str(), why.c_str());
        std::fprintf(stderr, "%s: nothing measured; --help lists the options\n", mProgram.c_str());
        std::exit(2);
    }

    std::string mProgram;
    std::string mAbout;
    std::vector<Option> mOptions;
    std::vector<Positional> mPositionals;
    int mRequired = 0;
    std::string mPassOnPrefix;
    std::string mPassOnShown;
    std::function<bool(std::vector<std::string>&)> mPassOnCheck;
};

} // namespace benchoptions
