// The only script language an action object understands: beeps. A
// document's script text is never handed to a shell, an interpreter or a
// child process. The accepted text is, line by line (carriage returns or
// line feeds; blank lines and surrounding blanks ignored, keywords in any
// case):
//
//     tell application "Any Name"     (optional, with its "end tell")
//         beep                        (one beep)
//         beep N                      (N beeps, N from 1 to 10)
//     end tell
//
// A script beeps at most kMaxBeeps times in all. Anything else does not
// compile; running a script that did not compile
// does nothing.
#pragma once

#include <QString>

class ANRestrictedScript {
public:
    static constexpr int kMaxBeeps = 10;

    explicit ANRestrictedScript(const QString& source) : mSource(source) {}

    // Answers whether the text is a script of the language above; the
    // reason of a failure is in error.
    bool Compile(QString* error = nullptr);
    bool isCompiled() const { return mCompiled; }
    // Beeps the compiled count through the action objects' host; nothing
    // when not compiled.
    void Execute() const;
    // The beeps the compiled script gives.
    int beepCount() const { return mCompiled ? mBeeps : 0; }
    const QString& source() const { return mSource; }

private:
    QString mSource;
    bool mCompiled = false;
    int mBeeps = 0;
};
