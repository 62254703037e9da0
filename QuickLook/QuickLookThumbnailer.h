// What the animora-thumbnailer program does, apart from its main so that
// tests can parse its arguments in process.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct ThumbnailerOptions {
    QString input;
    QString output;
    // The largest side of a thumbnail; 0: the stored size. Previews are
    // written at their stored size.
    int size = 0;
    bool preview = false;
    // -h or --help: the usage is asked for, nothing else is done.
    bool help = false;
};

// Nothing, with *error set, for arguments that make no sense.
std::optional<ThumbnailerOptions> ParseThumbnailerArguments(const QStringList& arguments, QString* error);
// What the program takes, for --help and after a usage error.
QString ThumbnailerUsage();

// The stored thumbnail (never enlarged, shrunk to fit options.size) or the
// preview, drawn through the generator's own calls and written as a PNG
// into the output file (made when it does not exist). False when nothing
// was drawn, and the output is left as it was; or when it could not be
// written, and the output is left empty (or not made). An output that is a
// link, or the document itself under any of its names, is refused and
// left as it is, and so is the file it names.
bool RunThumbnailer(const ThumbnailerOptions& options, QString* error);
